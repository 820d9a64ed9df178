#pragma once

#include "FakeCloud.h"
#include "FakeCredential.h"

#include <Corvane.Core/AzureEndpoints.h>
#include <Corvane.Core/Http/HttpClient.h>

#include <QNetworkAccessManager>

#include <memory>

namespace Corvane::Fakes {

// What a client of Azure needs to run against the test cloud in a test: a
// network manager set up as the application sets it up, a fresh test cloud, a
// fake credential, and endpoints that point at the cloud.
struct FakeAzure
{
    QNetworkAccessManager network;
    FakeCloud cloud;
    std::shared_ptr<FakeCredential> credential = std::make_shared<FakeCredential>();

    FakeAzure() { Corvane::Core::Http::HttpClient::configure(network); }

    Corvane::Core::Http::HttpClient http(
        std::chrono::milliseconds timeout = Corvane::Core::Http::HttpClient::defaultTimeout)
    {
        return Corvane::Core::Http::HttpClient(&network, timeout);
    }
    Corvane::Core::AzureEndpoints endpoints() const
    {
        return Corvane::Core::AzureEndpoints::testCloud(cloud.url().toString());
    }
};

} // namespace Corvane::Fakes
