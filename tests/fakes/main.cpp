// corvane-fake-cloud [--port N]: the loopback test cloud as a program of its
// own, seeded with a few demo resources, for end-to-end runs and for trying the
// application without Azure. Prints its origin, then serves until killed.

#include "FakeCloud.h"
#include "FakeResourceGraph.h"
#include "FakeResourceManager.h"
#include "FakeSignIn.h"

#include <QCommandLineParser>
#include <QCoreApplication>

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
        const auto vault = [](const QString &group, const QString &name) {
            return demoRow(QStringLiteral("Microsoft.KeyVault/vaults"), group, name,
                           {{"vaultUri", QStringLiteral("https://%1.vault.azure.net/").arg(name)}});
        };
        const auto site = [](const QString &group, const QString &name) {
            return demoRow(QStringLiteral("Microsoft.Web/sites"), group, name,
                           {{"defaultHostName", QStringLiteral("%1.azurewebsites.net").arg(name)}, {"state", "Running"}});
        };
        for (const auto &row : {vault(QStringLiteral("rg-demo"), QStringLiteral("kv-demo-dev")),
                                vault(QStringLiteral("rg-demo"), QStringLiteral("kv-demo-test")),
                                vault(QStringLiteral("rg-demo-prod"), QStringLiteral("kv-demo-prod")),
                                site(QStringLiteral("rg-demo"), QStringLiteral("app-demo-web")),
                                site(QStringLiteral("rg-demo-prod"), QStringLiteral("app-demo-api"))}) {
            graph.addRow(row);
            manager.put(QString::fromStdString(row["id"].get<std::string>()), row);
        }
        std::printf("%s\n", cloud.url().toString().toUtf8().constData());
        std::fflush(stdout);
        return app.exec();
    } catch (const std::exception &error) {
        std::fprintf(stderr, "corvane-fake-cloud: %s\n", error.what());
        return 1;
    }
}
