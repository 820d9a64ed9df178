#pragma once

// Web apps for the tests of a KeyVaultTestHub: sites and slots listed by the
// hub's Resource Graph beside its vaults, restarted through a Resource Manager
// of their own, each answering its health checks on a loopback origin.
//
//     CorvaneTest::WebApps web(hub);
//     web.apps.add("rg-web", "app-web", "staging");
//
// Its Resource Manager answers every Resource Manager path of the cloud, so it
// does not go together with AuditLogs in one test.

#include "KeyVaultTestHub.h"

#include <fakes/FakeResourceManager.h>
#include <fakes/FakeWebApps.h>

namespace CorvaneTest {

class WebApps
{
public:
    Corvane::Fakes::FakeResourceManager manager;
    Corvane::Fakes::FakeWebApps apps;

    explicit WebApps(KeyVaultTestHub &hub)
        : manager(hub.azure.cloud)
        , apps(hub.azure.cloud, hub.graph, manager)
    {
    }
};

} // namespace CorvaneTest
