/*
 * Drives VaultService's cross-vault operations against fake vaults: name drift, value drift, one
 * secret's state, rules checks and name search. Each test starts with three empty fake vaults on
 * one fake cloud, which records every request so tests can count value reads, in-flight peaks and
 * requests still running. The two rowsOf helpers flatten reports into short strings, so whole
 * tables compare at once. The failure tests pin down that a call fails only after every vault's
 * work has ended, with the error of the earliest vault in the given order.
 */
#include <Corvane.Vault/KeyVault/KeyVaultRequestException.h>
#include <Corvane.Vault/Rules/VaultRules.h>
#include <Corvane.Vault/VaultService.h>

#include <fakes/FakeAzure.h>
#include <fakes/FakeKeyVault.h>
#include <support/TestMain.h>
#include <support/Wait.h>

#include <algorithm>
#include <memory>

using namespace Corvane::Vault;
using namespace std::chrono_literals;
using Corvane::Fakes::FakeAzure;
using Corvane::Fakes::FakeKeyVault;
using Corvane::Fakes::FakeResponse;
using Corvane::Vault::KeyVault::KeyVaultRequestException;
using Corvane::Vault::Rules::RuleProblem;
using Corvane::Vault::Rules::VaultRules;

namespace {

// Follows a count in a vault's error text when some of its values could not be read.
const QString unreadableNote =
    u" value(s) could not be read. Check you have Get permission on secrets in this vault."_qs;

// Same quote swap as the rules tests, with corvane.json as the source label.
VaultRules rules(const char *text)
{
    return VaultRules::parse(QString::fromUtf8(text).replace(u'\'', u'"'), u"corvane.json"_qs);
}

// A value report's rows as "name: cell cell cell", a cell being its group
// number when present, else M (missing), D (disabled) or U (unreadable).
QStringList rowsOf(const ValueDriftReport &report)
{
    QStringList rows;
    for (const auto &row : report.rows()) {
        QStringList cells;
        for (const auto &cell : row.cells) {
            switch (cell.state) {
            // In every expectation below, equal values share a number, counted from 0 in order of
            // first appearance along the row, for example Url: dev 0, test 1, prod 0.
            case ValueState::Present: cells.append(QString::number(cell.group)); break;
            case ValueState::Missing: cells.append(u"M"_qs); break;
            case ValueState::Disabled: cells.append(u"D"_qs); break;
            case ValueState::Unreadable: cells.append(u"U"_qs); break;
            }
        }
        rows.append(row.secretName + u": "_qs + cells.join(u' ') + (row.expectedToDiffer ? u" (differs)"_qs : u""_qs));
    }
    return rows;
}

// One + or - per vault, in the report's vault order, for whether the name exists there.
QStringList rowsOf(const NameDriftReport &report)
{
    QStringList rows;
    for (const auto &row : report.rows()) {
        QStringList cells;
        for (bool present : row.present)
            cells.append(present ? u"+"_qs : u"-"_qs);
        rows.append(row.secretName + u": "_qs + cells.join(u' '));
    }
    return rows;
}

} // namespace

class VaultCompareTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeAzure> m_azure;
    // Owned here and rebuilt in init, so each test starts with empty vaults.
    std::unique_ptr<FakeKeyVault> m_dev, m_test, m_prod;

    FakeKeyVault &dev() { return *m_dev; }
    FakeKeyVault &test() { return *m_test; }
    FakeKeyVault &prod() { return *m_prod; }

    // A fresh service with default options; tests that need no retries build their own.
    VaultService service() { return VaultService(m_azure->credential, m_azure->http(), m_azure->endpoints()); }

    QList<VaultReference> vaults() const
    {
        return {{u"kv-dev"_qs, m_dev->vaultUri()}, {u"kv-test"_qs, m_test->vaultUri()},
                {u"kv-prod"_qs, m_prod->vaultUri()}};
    }

    std::vector<VaultInfo> vaultInfos() const
    {
        std::vector<VaultInfo> infos;
        for (const auto &vault : vaults())
            infos.push_back(VaultInfo{vault.name, vault.vaultUri, u"westeurope"_qs, {}, {}, {}, {}, {}});
        return infos;
    }

    // Value reads of one secret that reached a vault.
    int readsOf(const FakeKeyVault &vault, const QString &name) const
    {
        int count = 0;
        for (const auto &request : m_azure->cloud.requests("GET", u"/secrets/{name}"_qs, vault.name()))
            count += request.params.value(u"name"_qs).compare(name, Qt::CaseInsensitive) == 0;
        return count;
    }

    int valueReads(const FakeKeyVault &vault) const
    {
        // Counts value reads of every name in that vault; listings use a different path and are
        // not counted.
        return int(m_azure->cloud.requests("GET", u"/secrets/{name}"_qs, vault.name()).size());
    }

private Q_SLOTS:
    void init()
    {
        // A fresh cloud per test, so recorded requests, latencies and scripted answers never carry
        // over.
        m_azure = std::make_unique<FakeAzure>();
        m_dev = std::make_unique<FakeKeyVault>(m_azure->cloud, u"kv-dev"_qs);
        m_test = std::make_unique<FakeKeyVault>(m_azure->cloud, u"kv-test"_qs);
        m_prod = std::make_unique<FakeKeyVault>(m_azure->cloud, u"kv-prod"_qs);
    }

    void cleanup()
    {
        // The vaults are released before m_azure because each was built on m_azure->cloud.
        m_dev.reset();
        m_test.reset();
        m_prod.reset();
        m_azure.reset();
    }

    void nameDriftListsEveryNameWithTheRulesApplied()
    {
        dev().setSecret(u"Api"_qs, u"1"_qs);
        dev().setSecret(u"Db--Main"_qs, u"1"_qs);
        dev().setSecret(u"Temp1"_qs, u"1"_qs);
        // The content type is upper case, yet the secret is still left out when certificates are
        // excluded.
        dev().setSecret(u"Cert"_qs, u"1"_qs, {.contentType = u"APPLICATION/X-PKCS12"_qs});
        // Names match across vaults ignoring case: test's api joins the Api row.
        test().setSecret(u"api"_qs, u"1"_qs);
        test().setSecret(u"Db--Main"_qs, u"1"_qs);
        prod().setSecret(u"Api"_qs, u"1"_qs);
        // A disabled secret still counts as present when only names are compared.
        prod().setSecret(u"Off"_qs, u"1"_qs, {.enabled = false});

        // Rows come sorted by name. With false, Cert is absent from every row; with true it
        // appears second.
        const NameDriftReport raw = CorvaneTest::wait(service().getNameDriftAsync(vaults(), false));
        QCOMPARE(raw.vaults(), vaults());
        QCOMPARE(rowsOf(raw), (QStringList{u"Api: + + +"_qs, u"Db--Main: + + -"_qs, u"Off: - - +"_qs,
                                          u"Temp1: + - -"_qs}));
        // applyRules returns a new report without the names the ignore entry temp* matches; raw
        // itself is not changed.
        QCOMPARE(rowsOf(raw.applyRules(rules("{'vault': {'ignore': ['temp*']}}"))),
                 (QStringList{u"Api: + + +"_qs, u"Db--Main: + + -"_qs, u"Off: - - +"_qs}));

        const NameDriftReport withCertificates = CorvaneTest::wait(service().getNameDriftAsync(vaults(), true));
        QCOMPARE(rowsOf(withCertificates).first(), u"Api: + + +"_qs);
        QCOMPARE(rowsOf(withCertificates).at(1), u"Cert: + - -"_qs);
        // Comparing names must never read a value.
        QCOMPARE(valueReads(dev()) + valueReads(test()) + valueReads(prod()), 0);
    }

    void valueDriftGroupsValuesAndMarksUnreadableAndDisabledOnes()
    {
        for (auto *vault : {m_dev.get(), m_test.get(), m_prod.get()})
            vault->setSecret(u"Same"_qs, u"one value"_qs);
        dev().setSecret(u"Url"_qs, u"https://dev"_qs);
        test().setSecret(u"Url"_qs, u"https://test"_qs);
        prod().setSecret(u"Url"_qs, u"https://dev"_qs);
        // An absent value and an empty string land in the same group, 0 0.
        dev().setSecret(u"Empty"_qs, std::nullopt);
        test().setSecret(u"Empty"_qs, u""_qs);
        test().setSecret(u"Hidden"_qs, u"h"_qs);
        // A forbidden read shows as U and adds "1" plus the note to test's entry in errors().
        test().forbid(u"Hidden"_qs);
        prod().setSecret(u"Hidden"_qs, u"h"_qs);
        // A disabled secret shows as D, and its value is never requested (see the reads of Locked
        // below).
        prod().setSecret(u"Locked"_qs, u"l"_qs, {.enabled = false});
        dev().setSecret(u"Locked"_qs, u"l"_qs);
        dev().setSecret(u"Temp"_qs, u"t"_qs);

        const ValueDriftReport raw = CorvaneTest::wait(service().getValueDriftAsync(vaults(), false));
        QCOMPARE(rowsOf(raw), (QStringList{u"Empty: 0 0 M"_qs, u"Hidden: M U 0"_qs, u"Locked: 0 M D"_qs,
                                          u"Same: 0 0 0"_qs, u"Temp: 0 M M"_qs, u"Url: 0 1 0"_qs}));
        QCOMPARE(raw.errors(), (QList<std::optional<QString>>{std::nullopt, u"1"_qs + unreadableNote, std::nullopt}));
        QCOMPARE(readsOf(prod(), u"Locked"_qs), 0);
        QCOMPARE(readsOf(dev(), u"Locked"_qs), 1);

        // 'differs' marks Url as expected to differ, and the whole-name ignore entry Temp drops
        // the Temp row.
        const ValueDriftReport ruled = raw.applyRules(rules("{'vault': {'secrets': {'Url': {'differs': true}},"
                                                            " 'ignore': ['Temp']}}"));
        QCOMPARE(rowsOf(ruled), (QStringList{u"Empty: 0 0 M"_qs, u"Hidden: M U 0"_qs, u"Locked: 0 M D"_qs,
                                            u"Same: 0 0 0"_qs, u"Url: 0 1 0 (differs)"_qs}));
        // The last row is Url: two groups, yet no drift, because it is expected to differ.
        QVERIFY(!ruled.rows().last().hasDrift());
    }

    void comparisonsFailAsAWholeWithTheFirstVaultsFailureAfterEveryVaultEnded_data()
    {
        QTest::addColumn<bool>("byValue");
        QTest::newRow("names") << false;
        QTest::newRow("values") << true;
    }

    void comparisonsFailAsAWholeWithTheFirstVaultsFailureAfterEveryVaultEnded()
    {
        QFETCH(bool, byValue);
        for (int i = 0; i < 6; ++i)
            dev().setSecret(u"S%1"_qs.arg(i), u"v"_qs);
        // The slow vault fails last in time but first in order; the refused listing comes at once.
        dev().setLatency(30ms);
        m_azure->cloud.script("GET", u"/secrets"_qs,
                              FakeKeyVault::error(500, u"InternalError"_qs, u"Broken."_qs).withLatency(60ms),
                              u"kv-dev"_qs);
        prod().setFirewall(true);
        auto options = KeyVault::SecretClientOptions{};
        options.maxRetries = 0;
        VaultService service(m_azure->credential, m_azure->http(), m_azure->endpoints(), {}, options);

        try {
            if (byValue)
                CorvaneTest::wait(service.getValueDriftAsync(vaults(), true));
            else
                CorvaneTest::wait(service.getNameDriftAsync(vaults(), true));
            QFAIL("expected the comparison to fail");
        } catch (const KeyVaultRequestException &error) {
            QCOMPARE(error.status(), 500);
        }
        // Nothing is still running when the failure reaches the caller.
        QCOMPARE(m_azure->cloud.inFlight(), 0);
    }

    void aVaultWhoseAddressIsRefusedFailsOnlyAfterTheOthersEnded_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::newRow("names") << u"names"_qs;
        QTest::newRow("values") << u"values"_qs;
        QTest::newRow("state") << u"state"_qs;
        QTest::newRow("rules") << u"rules"_qs;
        QTest::newRow("search") << u"search"_qs;
    }

    void aVaultWhoseAddressIsRefusedFailsOnlyAfterTheOthersEnded()
    {
        QFETCH(QString, operation);
        dev().setSecret(u"S"_qs, u"v"_qs);
        // The state operation reads one secret directly, so the scripted failure goes on the
        // per-name path; every other operation starts from the listing.
        const QString path = operation == u"state"_qs ? u"/secrets/{name}"_qs : u"/secrets"_qs;
        m_azure->cloud.script("GET", path,
                              FakeKeyVault::error(500, u"InternalError"_qs, u"Broken."_qs).withLatency(60ms),
                              u"kv-dev"_qs);
        auto options = KeyVault::SecretClientOptions{};
        options.maxRetries = 0;
        VaultService service(m_azure->credential, m_azure->http(), m_azure->endpoints(), {}, options);
        // A plain-http address outside the loopback test cloud: no client may be made for it.
        const QList<VaultReference> refs{{u"kv-dev"_qs, m_dev->vaultUri()},
                                         {u"kv-far"_qs, QUrl(u"http://kv-far.vault.azure.net/"_qs)}};
        std::vector<VaultInfo> infos;
        for (const auto &vault : refs)
            infos.push_back(VaultInfo{vault.name, vault.vaultUri, u"westeurope"_qs, {}, {}, {}, {}, {}});

        std::optional<int> status;
        bool failed = false;
        try {
            if (operation == u"names"_qs)
                CorvaneTest::wait(service.getNameDriftAsync(refs, true));
            else if (operation == u"values"_qs)
                CorvaneTest::wait(service.getValueDriftAsync(refs, true));
            else if (operation == u"state"_qs)
                CorvaneTest::wait(service.getSecretStateAsync(refs, u"S"_qs));
            else if (operation == u"rules"_qs)
                CorvaneTest::wait(service.checkRulesAsync(refs, rules("{'vault': {'secrets': {'S': {'pattern': 'v'}}}}"), true));
            else
                CorvaneTest::wait(service.findSecretsAsync(infos, u"s"_qs, true));
        } catch (const KeyVaultRequestException &error) {
            failed = true;
            status = error.status();
        } catch (const Corvane::Core::Error &) {
            failed = true;
        }
        QVERIFY(failed);
        // The call fails only once every vault's work has ended: the first vault's
        // request was answered, and nothing of it goes on.
        QVERIFY(!m_azure->cloud.requests("GET", path, u"kv-dev"_qs).isEmpty());
        QCOMPARE(m_azure->cloud.inFlight(), 0);
        // The failure is that of the earliest vault in the given order; the search
        // turns the first vault's answer into a problem line instead.
        if (operation != u"search"_qs)
            QCOMPARE(status, std::optional<int>(500));
        else
            QCOMPARE(status, std::nullopt);
    }

    // A 404 on a read after the listing named the secret fails the whole comparison rather than
    // becoming a missing cell.
    void aSecretGoneBetweenListingAndReadFailsTheValueComparison()
    {
        dev().setSecret(u"Gone"_qs, u"v"_qs);
        m_azure->cloud.script("GET", u"/secrets/{name}"_qs,
                              FakeKeyVault::error(404, u"SecretNotFound"_qs, u"Gone."_qs), u"kv-dev"_qs);
        try {
            CorvaneTest::wait(service().getValueDriftAsync(vaults(), true));
            QFAIL("expected the comparison to fail");
        } catch (const KeyVaultRequestException &error) {
            QCOMPARE(error.status(), 404);
        }
    }

    // Answers are slow enough that every vault's fourth read starts before its first
    // ends, even on a loaded machine under the sanitizers.
    void valueReadsAreLimitedPerVaultNotPerCall()
    {
        for (auto *vault : {m_dev.get(), m_test.get(), m_prod.get()}) {
            vault->setLatency(150ms);
            for (int i = 0; i < 10; ++i)
                vault->setSecret(u"S%1"_qs.arg(i), u"v"_qs);
        }
        const ValueDriftReport report = CorvaneTest::wait(service().getValueDriftAsync(vaults(), true));
        QCOMPARE(report.rows().size(), 10);
        for (auto *vault : {m_dev.get(), m_test.get(), m_prod.get()}) {
            // At most four reads run at once in each vault, and every secret is still read exactly
            // once.
            QCOMPARE(m_azure->cloud.peakInFlight(vault->name()), 4);
            QCOMPARE(valueReads(*vault), 10);
        }
        // The overall peak above 4 shows the vaults' reads overlapping, so the limit is per vault.
        QVERIFY(m_azure->cloud.peakInFlight() > 4);
    }

    // The reads of a large vault start a batch at a time, the event loop running
    // between batches: every secret is still read once and lands in its own row.
    void aVaultLargerThanOneBatchOfReadsIsComparedWhole()
    {
        constexpr int secrets = 150;
        for (int i = 0; i < secrets; ++i) {
            // Names are zero-padded to three digits so their sorted order matches i, letting the
            // expected rows be built in the same loop.
            dev().setSecret(u"S%1"_qs.arg(i, 3, 10, QChar(u'0')), u"v%1"_qs.arg(i));
            // Every seventh secret, 0, 7, 14 and so on, differs in test and gets group 1.
            test().setSecret(u"S%1"_qs.arg(i, 3, 10, QChar(u'0')), i % 7 == 0 ? u"other"_qs : u"v%1"_qs.arg(i));
        }
        const QList<VaultReference> both{{dev().name(), dev().vaultUri()}, {test().name(), test().vaultUri()}};
        const ValueDriftReport report = CorvaneTest::wait(service().getValueDriftAsync(both, true));
        QStringList expected;
        for (int i = 0; i < secrets; ++i)
            expected.append(u"S%1: 0 %2"_qs.arg(i, 3, 10, QChar(u'0')).arg(i % 7 == 0 ? 1 : 0));
        QCOMPARE(rowsOf(report), expected);
        for (auto *vault : {m_dev.get(), m_test.get()})
            QCOMPARE(valueReads(*vault), secrets);
    }

    void rulesCheckReadsOnlyGovernedValuesFourAtATimePerVault()
    {
        for (auto *vault : {m_dev.get(), m_test.get(), m_prod.get()}) {
            vault->setLatency(150ms);
            for (int i = 0; i < 8; ++i)
                vault->setSecret(u"Mode%1"_qs.arg(i), u"On"_qs);
            vault->setSecret(u"Free"_qs, u"anything"_qs);
        }
        const auto report = CorvaneTest::wait(
            service().checkRulesAsync(vaults(), rules("{'vault': {'secrets': {'Mode*': {'allowed': ['On']}}}}"), true));
        QVERIFY(report.passed());
        // 8 Mode secrets in each of 3 vaults give 24 reads; Free has no rule and is never read.
        QCOMPARE(report.valuesChecked, 24);
        for (auto *vault : {m_dev.get(), m_test.get(), m_prod.get()}) {
            QCOMPARE(m_azure->cloud.peakInFlight(vault->name()), 4);
            QCOMPARE(readsOf(*vault, u"Free"_qs), 0);
        }
        QVERIFY(m_azure->cloud.peakInFlight() > 4);
    }

    void rulesCheckReportsMissingNamesValueProblemsAndUncheckedValues()
    {
        dev().setSecret(u"Mode"_qs, u"on"_qs);
        dev().setSecret(u"Url"_qs, u"http://dev"_qs);
        dev().setSecret(u"Db"_qs, u"x"_qs);
        // With false passed below, this certificate-typed Cert is left out, so dev reports Cert
        // missing; the other vaults' Cert has no content type and counts.
        dev().setSecret(u"Cert"_qs, u"x"_qs, {.contentType = u"application/x-pem-file"_qs});
        test().setSecret(u"Url"_qs, u"https://test"_qs);
        test().setSecret(u"Mode"_qs, u"Off"_qs, {.enabled = false});
        test().setSecret(u"Db"_qs, u"x"_qs);
        test().setSecret(u"Cert"_qs, u"x"_qs);
        prod().setSecret(u"Mode"_qs, u"On"_qs);
        prod().setSecret(u"Url"_qs, u"https://prod"_qs);
        prod().forbid(u"Url"_qs);
        prod().setSecret(u"Db"_qs, u"x"_qs);
        prod().setSecret(u"Cert"_qs, u"x"_qs);
        // prod's Temp exists, but the ignore entry temp hides it, so Temp is missing in all three
        // vaults.
        prod().setSecret(u"Temp"_qs, u"x"_qs);

        const auto report = CorvaneTest::wait(service().checkRulesAsync(
            vaults(),
            rules("{'vault': {'secrets': {"
                  "  'Mode': {'allowed': ['On', 'Off']},"
                  "  'Url': {'pattern': '^https://', 'required': true},"
                  "  'Cert': {'required': true},"
                  "  'Temp': {'required': true}},"
                  " 'ignore': ['temp']}}"),
            false));

        const QString notAllowed = u"Mode must be one of: On, Off."_qs;
        QCOMPARE(report.vaults, vaults());
        // Problems come vault by vault in the given order; within a vault, missing required names
        // come first in rule order, then value problems.
        QCOMPARE(report.problems,
                 (QList<RuleProblem>{
                     {u"kv-dev"_qs, u"Cert"_qs, u"Cert is required but missing."_qs},
                     {u"kv-dev"_qs, u"Temp"_qs, u"Temp is required but missing."_qs},
                     {u"kv-dev"_qs, u"Mode"_qs, notAllowed},
                     {u"kv-dev"_qs, u"Url"_qs, u"Url does not match the pattern ^https://."_qs},
                     {u"kv-test"_qs, u"Temp"_qs, u"Temp is required but missing."_qs},
                     {u"kv-prod"_qs, u"Temp"_qs, u"Temp is required but missing."_qs},
                 }));
        // Values that could not be read are listed apart and count neither as problems nor as
        // checked.
        QCOMPARE(report.notChecked,
                 (QList<RuleProblem>{
                     {u"kv-test"_qs, u"Mode"_qs, u"disabled, so its value cannot be read."_qs},
                     {u"kv-prod"_qs, u"Url"_qs, u"no permission to read the value."_qs},
                 }));
        // dev: Mode, Url; test: Url; prod: Mode.
        QCOMPARE(report.valuesChecked, 4);
        QVERIFY(!report.passed());
        // The disabled Mode and the ungoverned Db are never requested.
        QCOMPARE(readsOf(test(), u"Mode"_qs), 0);
        QCOMPARE(readsOf(dev(), u"Db"_qs), 0);
    }

    void rulesCheckWithoutValueRulesReadsNoValue()
    {
        dev().setSecret(u"A"_qs, u"x"_qs);
        test().setSecret(u"A"_qs, u"x"_qs);
        const auto report = CorvaneTest::wait(
            service().checkRulesAsync(vaults(), rules("{'vault': {'secrets': {'A': {'required': true}}}}"), true));
        QCOMPARE(report.valuesChecked, 0);
        QCOMPARE(report.problems, (QList<RuleProblem>{{u"kv-prod"_qs, u"A"_qs, u"A is required but missing."_qs}}));
        QCOMPARE(valueReads(dev()) + valueReads(test()) + valueReads(prod()), 0);
    }

    void secretStateAcrossVaults()
    {
        dev().setSecret(u"Conn"_qs, u"same"_qs);
        // The lookup ignores case, so test's conn is found for Conn; errors holds one empty entry
        // per vault.
        test().setSecret(u"conn"_qs, u"same"_qs);
        dev().setSecret(u"Off"_qs, u"x"_qs, {.enabled = false});
        test().setSecret(u"Off"_qs, u"x"_qs);
        test().forbid(u"Off"_qs);
        prod().setSecret(u"Off"_qs, u"y"_qs);

        const ValueDriftReport held = CorvaneTest::wait(service().getSecretStateAsync(vaults(), u"Conn"_qs));
        QCOMPARE(rowsOf(held), QStringList{u"Conn: 0 0 M"_qs});
        QCOMPARE(held.errors(), QList<std::optional<QString>>(3));

        const ValueDriftReport states = CorvaneTest::wait(service().getSecretStateAsync(vaults(), u"Off"_qs));
        // Disabled in dev, forbidden in test, readable in prod.
        QCOMPARE(rowsOf(states), QStringList{u"Off: D U 0"_qs});

        // A name no vault has gives no rows but keeps the vault list.
        const ValueDriftReport nowhere = CorvaneTest::wait(service().getSecretStateAsync(vaults(), u"Nope"_qs));
        QCOMPARE(nowhere.vaults(), vaults());
        QVERIFY(nowhere.rows().isEmpty());
        QCOMPARE(nowhere.errors(), QList<std::optional<QString>>(3));
    }

    void searchFindsNamesAcrossVaults_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        const QStringList all{u"ConnectionStrings--Main @kv-dev"_qs, u"ConnectionStrings--Main @kv-test"_qs,
                              u"db-password @kv-dev"_qs, u"MainDb @kv-test"_qs, u"OldDB @kv-dev"_qs};
        // A colon in the search text stands for --, so ConnectionStrings:Main finds
        // ConnectionStrings--Main.
        QTest::newRow("colons") << u"ConnectionStrings:Main"_qs
                                << QStringList{all[0], all[1]};
        // The text is trimmed and matched ignoring case anywhere in the name: db finds
        // db-password, MainDb and OldDB.
        QTest::newRow("blanks and case") << u"  db \t"_qs << QStringList{all[2], all[3], all[4]};
        // Empty or blank text matches every name; order is by name ignoring case, then by vault.
        QTest::newRow("empty") << u""_qs << all;
        QTest::newRow("blank") << u"   "_qs << all;
        QTest::newRow("nothing") << u"zzz"_qs << QStringList{};
    }

    void searchFindsNamesAcrossVaults()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        dev().setSecret(u"OldDB"_qs, u"x"_qs);
        dev().setSecret(u"db-password"_qs, u"x"_qs);
        dev().setSecret(u"ConnectionStrings--Main"_qs, u"x"_qs);
        test().setSecret(u"MainDb"_qs, u"x"_qs);
        test().setSecret(u"ConnectionStrings--Main"_qs, u"x"_qs);
        // prod's refusal becomes a problem line in the result, while the other vaults' matches
        // still come back.
        prod().setFirewall(true);

        const SecretSearchResult result = CorvaneTest::wait(service().findSecretsAsync(vaultInfos(), text, true));
        QStringList found;
        for (const auto &match : result.matches) {
            found.append(match.secretName + u" @"_qs + match.vaultName);
            // The location is copied from the VaultInfo passed in, not looked up.
            QCOMPARE(match.location, u"westeurope"_qs);
        }
        QCOMPARE(found, expected);
        QCOMPARE(result.problems,
                 QStringList{u"kv-prod: Client address is not authorized and caller is not a trusted service."_qs});
        QCOMPARE(valueReads(dev()) + valueReads(test()), 0);

        // The order is the names' and then the vaults', whatever order the vaults came in.
        std::vector<VaultInfo> reversed = vaultInfos();
        std::reverse(reversed.begin(), reversed.end());
        const SecretSearchResult again = CorvaneTest::wait(service().findSecretsAsync(reversed, text, true));
        QStringList foundAgain;
        for (const auto &match : again.matches)
            foundAgain.append(match.secretName + u" @"_qs + match.vaultName);
        QCOMPARE(foundAgain, expected);
    }

    void searchFailsOnAFailureThatIsNotTheVaultsAnswer()
    {
        dev().setSecret(u"A"_qs, u"x"_qs);
        // A sign-in failure is not a vault's answer, so the search throws instead of turning it
        // into a problem line.
        m_azure->credential->failNext(std::make_exception_ptr(Corvane::Core::Error(u"Sign in again."_qs)));
        QVERIFY_THROWS_EXCEPTION(Corvane::Core::Error,
                                 CorvaneTest::wait(service().findSecretsAsync(vaultInfos(), u"a"_qs, true)));
    }
};

CORVANE_TEST_MAIN(VaultCompareTest)
#include "VaultCompareTest.moc"
