#include <Corvane.Core/Apps/WebAppService.h>
#include <Corvane.Core/Http/HttpClient.h>
#include <Corvane.Vault/Rules/VaultRules.h>
#include <Corvane.Vault/VaultService.h>
#include <fakes/DemoCloud.h>
#include <fakes/FakeCredential.h>
#include <support/TestMain.h>

#include <QNetworkAccessManager>

#include <algorithm>

using namespace Corvane::Core;
using namespace Corvane::Vault;
using namespace Corvane::Vault::Rules;
using namespace std::chrono_literals;
using Corvane::Fakes::DemoCloud;

namespace {

const QString demoRulesFile = QStringLiteral(CORVANE_TEST_SOURCE_DIR "/../scripts/demo/corvane.json");

template<typename List, typename Predicate>
int countOf(const List &list, Predicate predicate)
{
    return int(std::count_if(list.begin(), list.end(), predicate));
}

} // namespace

// What the demo cloud serves, read through the application's own services: the
// drift, the attention marks, the versions and recent changes, the web apps'
// health and the problems of the demo's rules file that the demo is there to
// show.
class DemoCloudTest : public QObject
{
    Q_OBJECT

    QNetworkAccessManager m_network;
    std::shared_ptr<Corvane::Fakes::FakeCredential> m_credential = std::make_shared<Corvane::Fakes::FakeCredential>();
    std::optional<DemoCloud> m_demo;

    AzureEndpoints endpoints() const { return AzureEndpoints::testCloud(m_demo->cloud.url().toString()); }
    VaultService service() { return VaultService(m_credential, Http::HttpClient(&m_network), endpoints()); }
    // The demo's vaults as the vault listing finds them, in its order.
    QList<VaultReference> vaults()
    {
        QList<VaultReference> found;
        for (const VaultInfo &vault : CorvaneTest::wait(service().getVaultsAsync(std::nullopt)))
            found.append(VaultReference::from(vault));
        return found;
    }
    VaultReference vault(const QString &name)
    {
        const QList<VaultReference> all = vaults();
        const auto found = std::find_if(all.begin(), all.end(), [&](const auto &vault) { return vault.name == name; });
        return found == all.end() ? VaultReference{} : *found;
    }
    std::vector<SecretSummary> secretsOf(const VaultReference &vault)
    {
        return CorvaneTest::wait(service().getSecretsAsync(vault.vaultUri, false));
    }

private Q_SLOTS:
    void initTestCase()
    {
        Http::HttpClient::configure(m_network);
        m_demo.emplace();
    }

    void threeVaultsOfAboutTwentyFiveSecrets()
    {
        QStringList names;
        for (const VaultReference &vault : vaults()) {
            names.append(vault.name);
            const auto count = secretsOf(vault).size();
            QVERIFY2(count >= 20 && count <= 30, qPrintable(QStringLiteral("%1: %2 secrets").arg(vault.name).arg(count)));
        }
        names.sort();
        QCOMPARE(names, (QStringList{"kv-demo-dev", "kv-demo-prod", "kv-demo-test"}));
    }

    // Listed across the three vaults: one expired, one expiring within a month,
    // at least one unchanged for over a year, and one disabled.
    void secretsNeedingAttention()
    {
        std::vector<SecretSummary> all;
        for (const VaultReference &vault : vaults())
            std::ranges::copy(secretsOf(vault), std::back_inserter(all));
        const auto withAttention = [&](SecretAttention attention) {
            return countOf(all, [&](const SecretSummary &secret) { return secret.attention == attention; });
        };
        QCOMPARE(withAttention(SecretAttention::Expired), 1);
        QCOMPARE(withAttention(SecretAttention::ExpiresSoon), 1);
        QVERIFY(withAttention(SecretAttention::Stale) >= 1);
        QCOMPARE(countOf(all, [](const SecretSummary &secret) { return !secret.enabled; }), 1);
        // The vault opened first shows both expiry marks.
        const auto dev = secretsOf(vault(QStringLiteral("kv-demo-dev")));
        QCOMPARE(countOf(dev, [](const SecretSummary &secret) {
                     return secret.attention == SecretAttention::Expired || secret.attention == SecretAttention::ExpiresSoon;
                 }),
                 2);
    }

    // Compared by value, as without rules: secrets missing in one vault, some
    // with a value per vault, some the same everywhere, one disabled cell and
    // one the user may not read (noted for its vault).
    void valuesDriftBetweenVaults()
    {
        const QList<VaultReference> all = vaults();
        const ValueDriftReport report = CorvaneTest::wait(service().getValueDriftAsync(all, false));
        const auto &rows = report.rows();
        const auto cellsWith = [](const ValueDriftRow &row, ValueState state) {
            return countOf(row.cells, [&](const ValueCell &cell) { return cell.state == state; });
        };
        const auto groups = [](const ValueDriftRow &row) {
            QList<int> seen;
            for (const ValueCell &cell : row.cells)
                if (cell.state == ValueState::Present && !seen.contains(cell.group))
                    seen.append(cell.group);
            return seen.size();
        };
        QVERIFY(countOf(rows, [&](const auto &row) { return cellsWith(row, ValueState::Missing) == 1; }) >= 3);
        QVERIFY(countOf(rows, [&](const auto &row) { return cellsWith(row, ValueState::Present) == 3 && groups(row) == 3; })
                >= 5);
        QVERIFY(countOf(rows, [&](const auto &row) { return cellsWith(row, ValueState::Present) == 3 && groups(row) == 1; })
                >= 3);
        // Two vaults alike, the third not.
        QVERIFY(countOf(rows, [&](const auto &row) { return cellsWith(row, ValueState::Present) == 3 && groups(row) == 2; })
                >= 2);
        QCOMPARE(countOf(rows, [&](const auto &row) { return cellsWith(row, ValueState::Disabled) == 1; }), 1);
        QCOMPARE(countOf(rows, [&](const auto &row) { return cellsWith(row, ValueState::Unreadable) == 1; }), 1);
        QCOMPARE(countOf(report.errors(), [](const auto &error) { return error.has_value(); }), 1);
    }

    // Several secrets have earlier versions; a rotated one shows a value per
    // version and who set the newest, from its vault's audit logs.
    void historiesHaveVersions()
    {
        int withHistory = 0;
        for (const VaultReference &vault : vaults())
            for (const SecretSummary &secret : secretsOf(vault)) {
                const auto history =
                    CorvaneTest::wait(service().getSecretHistoryAsync(vault, secret.name, false, false, std::nullopt));
                withHistory += history.versions.size() >= 3 ? 1 : 0;
            }
        QVERIFY2(withHistory >= 3, qPrintable(QString::number(withHistory)));

        const auto history = CorvaneTest::wait(service().getSecretHistoryAsync(
            vault(QStringLiteral("kv-demo-prod")), QStringLiteral("Auth--Jwt--SigningKey"), true, true, std::nullopt));
        QCOMPARE(history.versions.size(), 3);
        QList<int> groups;
        for (const auto &version : history.versions)
            groups.append(version.value.value_or(ValueCell{}).group);
        QCOMPARE(groups, (QList<int>{0, 1, 2}));
        QVERIFY(history.versions.first().changedBy.has_value());
    }

    void everyVaultHasRecentChanges_data()
    {
        QTest::addColumn<QString>("vault");
        for (const QString &name : DemoCloud::vaultNames)
            QTest::newRow(qPrintable(name)) << name;
    }
    void everyVaultHasRecentChanges()
    {
        QFETCH(QString, vault);
        const auto changes = CorvaneTest::wait(service().getVaultChangesAsync(this->vault(vault), 7, std::nullopt));
        QVERIFY2(!changes.note, qPrintable(changes.noteOrNull()));
        QVERIFY(changes.changes.size() >= 2);
        const QDateTime weekAgo = QDateTime::currentDateTimeUtc().addDays(-7);
        for (const auto &change : changes.changes)
            QVERIFY2(change.at >= weekAgo, qPrintable(change.toString()));
    }

    // The rules file that ships with the demo loads, and the demo breaks a few
    // of its rules: a required secret missing, a flag outside its allowed
    // values, an address that is not https; the secret the user may not read
    // is left unchecked. Compared with the rules, values expected to differ
    // are no drift, while the rest still is.
    void theDemoRulesFindProblems()
    {
        const VaultRules rules = CorvaneTest::wait(VaultRules::loadOptionalAsync(demoRulesFile));
        const QList<VaultReference> all = vaults();
        const RuleCheckReport report = CorvaneTest::wait(service().checkRulesAsync(all, rules, false));
        QList<RuleProblem> problems = report.problems;
        std::ranges::sort(problems, {}, [](const RuleProblem &problem) { return problem.secretName; });
        QCOMPARE(problems,
                 (QList<RuleProblem>{
                     {"kv-demo-test", "ConnectionStrings--Cosmos", "ConnectionStrings--Cosmos is required but missing."},
                     {"kv-demo-dev", "FeatureFlags--BetaReports", "FeatureFlags--BetaReports must be one of: on, off."},
                     {"kv-demo-test", "Urls--PublicSite", "Urls--PublicSite does not match the pattern ^https://."}}));
        QCOMPARE(report.notChecked, (QList<RuleProblem>{{"kv-demo-prod", "Api--Stripe--WebhookSecret",
                                                         "no permission to read the value."}}));

        const ValueDriftReport drift = CorvaneTest::wait(service().getValueDriftAsync(all, false)).applyRules(rules);
        QVERIFY(countOf(drift.rows(), [](const ValueDriftRow &row) { return row.expectedToDiffer && row.valuesDiffer(); })
                >= 5);
        QVERIFY(countOf(drift.rows(), [](const ValueDriftRow &row) { return row.hasDrift(); }) >= 5);
        QVERIFY(!rules.isIgnored(QStringLiteral("ConnectionStrings--Sql")));
        QCOMPARE(countOf(drift.rows(), [&](const ValueDriftRow &row) { return rules.isIgnored(row.secretName); }), 0);
    }

    // One app answers its health check, one fails it.
    void webAppsOneHealthyOneFailing()
    {
        Apps::WebAppService apps(m_credential, &m_network, endpoints());
        QStringList healthy;
        QStringList failing;
        for (const Apps::WebAppInfo &app : CorvaneTest::wait(apps.getWebAppsAsync(std::nullopt))) {
            const auto path = CorvaneTest::wait(apps.getHealthCheckPathAsync(app, std::nullopt));
            if (!path)
                continue;
            const Apps::HealthResult health =
                CorvaneTest::wait(apps.waitForHealthAsync(apps.healthUrl(app, *path), 0ms, 10ms, 200ms));
            (health.healthy ? healthy : failing).append(app.displayName());
        }
        QCOMPARE(healthy, QStringList{"app-demo-api"});
        QCOMPARE(failing, QStringList{"app-demo-web"});
    }
};

CORVANE_TEST_MAIN(DemoCloudTest)

#include "DemoCloudTest.moc"
