#pragma once

// The assistant's providers on the loopback test cloud for one test: the test
// cloud allowed (plain http to loopback), one network access manager for the
// providers' HTTP client, the cloud with its Anthropic and OpenAI origins. The
// client is taken back when it goes.

#include <Corvane.Assistant/Providers/ProviderHttp.h>
#include <Corvane.Core/AzureEndpoints.h>
#include <Corvane.Core/Http/HttpClient.h>
#include <fakes/FakeProviders.h>

#include <QNetworkAccessManager>

namespace CorvaneTest {

class ProviderCloud
{
public:
    ProviderCloud()
    {
        qputenv(Corvane::Core::AzureEndpoints::testCloudVariable, "http://127.0.0.1:1");
        Corvane::Core::Http::HttpClient::configure(m_network);
        Corvane::Assistant::Providers::ProviderHttp::setClient(Corvane::Core::Http::HttpClient(&m_network));
    }
    ~ProviderCloud()
    {
        Corvane::Assistant::Providers::ProviderHttp::setClient(std::nullopt);
        qunsetenv(Corvane::Core::AzureEndpoints::testCloudVariable);
    }
    ProviderCloud(const ProviderCloud &) = delete;
    ProviderCloud &operator=(const ProviderCloud &) = delete;

private:
    QNetworkAccessManager m_network;

public:
    Corvane::Fakes::FakeCloud cloud;
    Corvane::Fakes::FakeProviders providers{cloud};
};

} // namespace CorvaneTest
