#include <Corvane.Assistant/AssistantException.h>
#include <Corvane.Assistant/AssistantSecrets.h>
#include <Corvane.Core/Identity/OsSecretStore.h>
#include <Corvane.Core/Identity/SecureStoreUnavailableException.h>
#include <support/SavedSecretsItem.h>
#include <support/TestMain.h>

#include <QTemporaryDir>

using namespace Corvane::Assistant;
using Corvane::Core::Identity::ISecretStore;
using Corvane::Core::Identity::OsSecretStore;
using Corvane::Core::Identity::SecureStoreUnavailableException;

namespace {

const QString UnreachableMessage =
    QStringLiteral("The key could not be kept: the system's secure store cannot be reached. On Linux, install and "
                   "unlock a keyring such as gnome-keyring.");

using CorvaneTest::SavedSecretsItem::clearItem;
using CorvaneTest::SavedSecretsItem::storedMap;

// A store whose secret service cannot be reached.
class UnreachableStore final : public ISecretStore
{
public:
    std::optional<QString> get(const QString &) override { return std::nullopt; }
    void set(const QString &, const QString &) override
    {
        throw SecureStoreUnavailableException(
            std::make_exception_ptr(Corvane::Core::Error(QStringLiteral("The secret service failed: no bus"))));
    }
    bool remove(const QString &) override { return false; }
};

} // namespace

class AssistantSecretsTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

private Q_SLOTS:
    void init() { clearItem(); }
    void cleanupTestCase() { clearItem(); }

    void entryNames()
    {
        QCOMPARE(AssistantSecrets::key(AssistantProvider::Anthropic), QStringLiteral("assistant-key:anthropic"));
        QCOMPARE(AssistantSecrets::key(AssistantProvider::OpenAI), QStringLiteral("assistant-key:openai"));
        QCOMPARE(AssistantSecrets::key(AssistantProvider(3)), QStringLiteral("assistant-key:anthropic"));
    }

    void keepsEachProvidersKeyTrimmedInTheKeyring()
    {
        OsSecretStore store(m_dir.path());
        AssistantSecrets secrets(store);
        QVERIFY(!secrets.has(AssistantProvider::Anthropic));
        QCOMPARE(secrets.get(AssistantProvider::Anthropic), std::nullopt);

        secrets.set(AssistantProvider::Anthropic, QStringLiteral("  sk-ant-one \n"));
        secrets.set(AssistantProvider::OpenAI, QStringLiteral("sk-two"));
        QCOMPARE(storedMap(), (QJsonObject{{"assistant-key:anthropic", "sk-ant-one"},
                                            {"assistant-key:openai", "sk-two"}}));

        // Another instance over the same keyring, as after a restart.
        OsSecretStore again(m_dir.path());
        AssistantSecrets reread(again);
        QVERIFY(reread.has(AssistantProvider::Anthropic));
        QCOMPARE(reread.get(AssistantProvider::Anthropic), QStringLiteral("sk-ant-one"));
        QCOMPARE(reread.get(AssistantProvider::OpenAI), QStringLiteral("sk-two"));

        QVERIFY(reread.remove(AssistantProvider::Anthropic));
        QVERIFY(!reread.remove(AssistantProvider::Anthropic));
        QVERIFY(!secrets.has(AssistantProvider::Anthropic));
        QCOMPARE(secrets.get(AssistantProvider::OpenAI), QStringLiteral("sk-two"));
        QCOMPARE(storedMap(), (QJsonObject{{"assistant-key:openai", "sk-two"}}));
    }

    void aBlankKeyIsRefusedAndStoresNothing_data()
    {
        QTest::addColumn<std::optional<QString>>("key");
        QTest::newRow("absent") << std::optional<QString>();
        QTest::newRow("empty") << std::optional<QString>(QString());
        QTest::newRow("spaces") << std::optional<QString>(QStringLiteral("   "));
        QTest::newRow("line breaks") << std::optional<QString>(QStringLiteral("\r\n\t"));
    }

    void aBlankKeyIsRefusedAndStoresNothing()
    {
        QFETCH(std::optional<QString>, key);
        OsSecretStore store(m_dir.path());
        AssistantSecrets secrets(store);
        secrets.set(AssistantProvider::OpenAI, QStringLiteral("kept"));
        try {
            secrets.set(AssistantProvider::OpenAI, key);
            QFAIL("no failure");
        } catch (const AssistantException &error) {
            QCOMPARE(error.message(), QStringLiteral("The key is empty."));
        }
        QCOMPARE(secrets.get(AssistantProvider::OpenAI), QStringLiteral("kept"));
    }

    // An empty value saved by other means counts as saved for get() but not for has().
    void anEmptyStoredKeyIsPresentButNotHeld()
    {
        OsSecretStore store(m_dir.path());
        store.set(AssistantSecrets::key(AssistantProvider::Anthropic), QString());
        AssistantSecrets secrets(store);
        QCOMPARE(secrets.get(AssistantProvider::Anthropic), QString(""));
        QVERIFY(!secrets.has(AssistantProvider::Anthropic));
    }

    void anUnreachableStoreGivesTheAssistantSentence()
    {
        UnreachableStore store;
        AssistantSecrets secrets(store);
        QVERIFY(!secrets.has(AssistantProvider::OpenAI));
        QCOMPARE(secrets.get(AssistantProvider::OpenAI), std::nullopt);
        QVERIFY(!secrets.remove(AssistantProvider::OpenAI));
        try {
            secrets.set(AssistantProvider::OpenAI, QStringLiteral("sk-x"));
            QFAIL("no failure");
        } catch (const AssistantException &error) {
            QCOMPARE(error.message(), UnreachableMessage);
            QVERIFY(error.inner());
            QVERIFY_THROWS_EXCEPTION(SecureStoreUnavailableException, std::rethrow_exception(error.inner()));
        }
    }
};

CORVANE_TEST_MAIN(AssistantSecretsTest)
#include "AssistantSecretsTest.moc"
