// corvane-fake-cloud [--port N]: the loopback test cloud as a program of its
// own, seeded with a few demo resources, for end-to-end runs and for trying the
// application without Azure. Prints its origin, then serves until killed.

#include "FakeCloud.h"
#include "FakeKeyVault.h"
#include "FakeLogAnalytics.h"
#include "FakeProviders.h"
#include "FakeResourceGraph.h"
#include "FakeResourceManager.h"
#include "FakeSignIn.h"
#include "FakeWebApps.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>

#include <cstdio>

using namespace Corvane::Fakes;

namespace {

nlohmann::ordered_json demoRow(const QString &type, const QString &resourceGroup, const QString &name,
                               nlohmann::ordered_json properties)
{
    const QString subscription = QStringLiteral("00000000-0000-0000-0000-00000000c0de");
    const QString provider = type.section(QLatin1Char('/'), 0, 0);
    const QString kind = type.section(QLatin1Char('/'), 1);
    nlohmann::ordered_json row;
    row["id"] = QStringLiteral("/subscriptions/%1/resourceGroups/%2/providers/%3/%4/%5")
                    .arg(subscription, resourceGroup, provider, kind, name);
    row["name"] = name;
    row["type"] = type.toLower();
    row["tenantId"] = "00000000-0000-0000-0000-0000000000aa";
    row["location"] = "westeurope";
    row["resourceGroup"] = resourceGroup;
    row["subscriptionId"] = subscription;
    row["properties"] = std::move(properties);
    return row;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("corvane-fake-cloud"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The loopback test cloud of Corvane Key Vault."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port to listen on (0: any free one)."),
                                        QStringLiteral("N"), QStringLiteral("0"));
    parser.addOption(portOption);
    parser.process(app);
    bool ok = false;
    const uint port = parser.value(portOption).toUInt(&ok);
    if (!ok || port > 65535) {
        std::fprintf(stderr, "corvane-fake-cloud: --port wants a number from 0 to 65535.\n");
        return 2;
    }

    try {
        FakeCloud cloud{quint16(port)};
        FakeResourceGraph graph(cloud);
        FakeResourceManager manager(cloud);
        // A real browser signs in here too: the sign-in page only sends it back.
        FakeSignIn signIn(cloud);
        // Each demo vault serves its data plane on an origin of its own.
        std::vector<std::unique_ptr<FakeKeyVault>> vaults;
        const auto vault = [&](const QString &group, const QString &name) {
            auto &served = vaults.emplace_back(std::make_unique<FakeKeyVault>(cloud, name));
            served->setSecret(QStringLiteral("ConnectionStrings--Main"), QStringLiteral("Server=demo;Database=%1").arg(name));
            served->setSecret(QStringLiteral("Api--Key"), QStringLiteral("demo-key-of-%1").arg(name));
            served->setSecret(QStringLiteral("Legacy--Password"), QStringLiteral("old"), {.enabled = false});
            auto row = demoRow(QStringLiteral("Microsoft.KeyVault/vaults"), group, name,
                               {{"vaultUri", served->vaultUri().toString()}});
            // The columns the application's vault query projects out of the resource.
            row["vaultUri"] = served->vaultUri().toString();
            row["subscriptionName"] = "Demo subscription";
            return row;
        };
        const auto vaultRows = {vault(QStringLiteral("rg-demo"), QStringLiteral("kv-demo-dev")),
                                vault(QStringLiteral("rg-demo"), QStringLiteral("kv-demo-test")),
                                vault(QStringLiteral("rg-demo-prod"), QStringLiteral("kv-demo-prod"))};
        for (const auto &row : vaultRows) {
            graph.addRow(row);
            manager.put(QString::fromStdString(row["id"].get<std::string>()), row);
        }
        // kv-demo-dev sends its audit logs to a workspace with a few recent changes.
        FakeLogAnalytics logs(cloud, manager);
        const QString devVault = QString::fromStdString((*vaultRows.begin())["id"].get<std::string>());
        const QString workspace = QStringLiteral("/subscriptions/00000000-0000-0000-0000-00000000c0de/resourceGroups/"
                                                 "rg-demo/providers/Microsoft.OperationalInsights/workspaces/log-demo");
        const QString customerId = QStringLiteral("00000000-0000-0000-0000-00000000d0d0");
        logs.addDiagnosticSetting(devVault, QStringLiteral("audit-to-workspace"), {{"workspaceId", workspace}});
        logs.addWorkspace(workspace, customerId);
        const auto hoursAgo = [](int hours) {
            return QDateTime::currentDateTimeUtc().addSecs(-3600 * hours).toString(Qt::ISODateWithMs);
        };
        logs.setTable(customerId,
                      FakeLogAnalytics::columns({QStringLiteral("TimeGenerated"), QStringLiteral("Who"),
                                                 QStringLiteral("OperationName"), QStringLiteral("SecretName")}),
                      {{hoursAgo(2), "dana@contoso.example", "SecretSet", "db-password"},
                       {hoursAgo(26), "pipeline-app", "SecretSet", "api-key"},
                       {hoursAgo(50), "dana@contoso.example", "SecretDelete", "old-token"}});
        // Web apps whose health endpoints answer on loopback ports of their own.
        FakeWebApps webApps(cloud, graph, manager);
        webApps.add(QStringLiteral("rg-demo-prod"), QStringLiteral("app-demo-api"));
        webApps.add(QStringLiteral("rg-demo"), QStringLiteral("app-demo-web"), std::nullopt, std::nullopt);
        webApps.add(QStringLiteral("rg-demo"), QStringLiteral("app-demo-web"), QStringLiteral("staging"));
        // The assistant's two vendors, each on an origin of its own: point the
        // assistant's endpoint at one of them.
        FakeProviders providers(cloud);
        std::printf("%s\n", cloud.url().toString().toUtf8().constData());
        std::fprintf(stderr, "Anthropic endpoint: %s\nOpenAI endpoint: %s\n",
                     providers.url(FakeProviders::Vendor::Anthropic).toString().toUtf8().constData(),
                     providers.url(FakeProviders::Vendor::OpenAI).toString().toUtf8().constData());
        std::fflush(stdout);
        return app.exec();
    } catch (const std::exception &error) {
        std::fprintf(stderr, "corvane-fake-cloud: %s\n", error.what());
        return 1;
    }
}
