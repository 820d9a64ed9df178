#pragma once

#include "FakeCloud.h"
#include "FakeKeyVault.h"
#include "FakeLogAnalytics.h"
#include "FakeProviders.h"
#include "FakeResourceGraph.h"
#include "FakeResourceManager.h"
#include "FakeSignIn.h"
#include "FakeWebApps.h"

#include <QDateTime>
#include <QStringList>

#include <memory>
#include <vector>

namespace Corvane::Fakes {

// The demo cloud that corvane-fake-cloud serves (and the screenshots of the
// README are made from): the loopback test cloud seeded with data worth
// exploring, made afresh on every start, relative to the time of the start.
//
// Three vaults, kv-demo-dev, kv-demo-test and kv-demo-prod, each on an origin
// of its own with about 25 secrets that have drifted apart the way real
// environments do: some missing in one vault, some with a value per vault,
// some the same everywhere, one disabled, one the user may not read, one
// expiring soon, one expired and one unchanged for over a year; several with
// earlier versions. Each vault sends its audit logs to a workspace of its own
// whose rows are the versions set in the last seven days. Two web apps and a
// slot: one answers its health check, one fails it, the slot has none. The
// assistant's two vendors and a sign-in page for a real browser complete it.
class DemoCloud
{
public:
    static inline const QStringList vaultNames = {QStringLiteral("kv-demo-dev"), QStringLiteral("kv-demo-test"),
                                                  QStringLiteral("kv-demo-prod")};
    // Audit rows go back this far; older versions were set before the logs start.
    static constexpr int auditDays = 7;

    // Port 0 listens on any free port.
    explicit DemoCloud(quint16 port = 0);

    FakeKeyVault &vault(const QString &name);

    FakeCloud cloud;
    FakeResourceGraph graph{cloud};
    FakeResourceManager manager{cloud};
    // A real browser signs in here too: the sign-in page only sends it back.
    FakeSignIn signIn{cloud};
    FakeLogAnalytics logs{cloud, manager};
    FakeWebApps webApps{cloud, graph, manager};
    // The assistant's two vendors, each on an origin of its own.
    FakeProviders providers{cloud};

private:
    void addVaults(const QDateTime &now);
    void addWebApps();

    std::vector<std::unique_ptr<FakeKeyVault>> m_vaults;
};

} // namespace Corvane::Fakes
