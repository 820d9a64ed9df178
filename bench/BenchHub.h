#pragma once

// The application's service hub for the benchmarks that drive its view models:
// the tests' hub, its vault services reaching the cloud served by a benchmark
// through the benchmark's client.

#include "BenchCloud.h"

#include <CorvaneKeyVault/Services/KeyVaultServices.h>
#include <support/KeyVaultTestHub.h>

#include <memory>

inline std::shared_ptr<CorvaneKeyVault::Services::KeyVaultServices> benchServices(CorvaneTest::KeyVaultTestHub &hub,
                                                                                  CloudThread &served,
                                                                                  BenchClient &client)
{
    auto members = hub.members();
    members.vaultFactory = [&served, &client](auto) -> std::shared_ptr<Corvane::Vault::IVaultService> {
        return std::make_shared<Corvane::Vault::VaultService>(
            std::make_shared<Corvane::Fakes::FakeCredential>(), Corvane::Core::Http::HttpClient(&client.network),
            Corvane::Core::AzureEndpoints::testCloud(served.cloud().url().toString()));
    };
    return std::make_shared<CorvaneKeyVault::Services::KeyVaultServices>(std::move(members));
}
