#include <Corvane.Assistant/AssistantSettingsStore.h>
#include <Corvane.Core/CorvanePaths.h>
#include <Corvane.Core/Diagnostics/DiagnosticLog.h>
#include <Corvane.Core/Identity/IBrowserCredentialFactory.h>
#include <Corvane.Core/Identity/OsSecretStore.h>
#include <Corvane.Core/Identity/SignInService.h>
#include <Corvane.Desktop/Diagnostics/CrashHandler.h>
#include <Corvane.Desktop/Settings/SettingsStore.h>
#include <Corvane.Desktop/Views/AssistantDockBase.h>
#include <support/Files.h>
#include <support/SavedSecretsItem.h>
#include <support/TestMain.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;
using namespace Corvane;
using Core::CorvanePaths;
using Core::Diagnostics::DiagnosticLog;
using CorvaneTest::modeOf;
using CorvaneTest::ScopedUmask;

namespace {

// Plays the browser sign-in: answers one account at once and opens nothing.
class SignedInBrowser final : public Core::Identity::IBrowserCredentialFactory
{
    class Credential final : public Core::Identity::BrowserCredential
    {
    public:
        QCoro::Task<Core::Identity::AuthenticationRecord> authenticateAsync(Core::Identity::TokenRequestContext,
                                                                            std::stop_token) override
        {
            co_return Core::Identity::AuthenticationRecord{u"alice@contoso.com"_s, u"login.microsoftonline.com"_s,
                                                           u"oid-1.tenant-1"_s, u"tenant-1"_s, u"client-1"_s};
        }

        QCoro::Task<Core::Identity::AccessToken> getTokenAsync(Core::Identity::TokenRequestContext,
                                                               std::stop_token) override
        {
            co_return Core::Identity::AccessToken();
        }
    };

public:
    void clearTokenCache() override {}
    std::shared_ptr<Core::Identity::BrowserCredential> create(std::optional<Core::Identity::AuthenticationRecord>,
                                                              bool) override
    {
        return std::make_shared<Credential>();
    }
};

// Writes the named file of the data folder the way the application does.
void writeTheFile(const QString &file)
{
    const QString data = CorvanePaths::appDataFolder();
    if (file == u"desktop.json") {
        Desktop::Settings::SettingsStore(data + u"/desktop.json"_s).save({});
    } else if (file == u"desktop.json.damaged") {
        Desktop::Settings::SettingsStore(data + u"/desktop.json"_s).save({});
        CorvaneTest::writeFile(data + u"/desktop.json"_s, "not settings");
        Desktop::Settings::SettingsStore store(data + u"/desktop.json"_s);
    } else if (file == u"account.json") {
        Core::Identity::SignInService service(data + u"/account.json"_s, true,
                                              u"https://management.azure.com/.default"_s,
                                              std::make_shared<SignedInBrowser>());
        CorvaneTest::wait(service.signInAsync());
    } else if (file == u"assistant.json") {
        Assistant::AssistantSettingsStore(data + u"/assistant.json"_s)
            .save({.model = Assistant::AssistantSettings::defaultAnthropicModel});
    } else if (file == u"assistant-dock.txt") {
        Desktop::Views::AssistantDockBase::saveWidth(420);
    } else if (file == u"secrets.bin") {
        Core::Identity::OsSecretStore(data).set(u"anthropic"_s, u"sk-test"_s);
    } else if (file.startsWith(u"logs/corvane_keyvault-")) {
        QVERIFY(DiagnosticLog::turnOn(data + u"/logs"_s));
        DiagnosticLog::turnOff();
    } else {
        Desktop::Diagnostics::CrashHandler::save(u"Corvane Key Vault"_s, u"A crash."_s, false, data + u"/logs"_s);
    }
}

} // namespace

// Every file the application keeps in its data folder is the user's alone
// (0600), in folders that are too (0700), whatever the umask it runs under.
class DataFolderFilesTest : public QObject
{
    Q_OBJECT

    std::optional<QTemporaryDir> m_home;
    const QByteArray m_dataHome = qgetenv("XDG_DATA_HOME");

private Q_SLOTS:
    void init()
    {
        m_home.emplace();
        QVERIFY(m_home->isValid());
        qputenv("XDG_DATA_HOME", m_home->path().toUtf8());
        // The executable's name, which names the application's log files.
        QCoreApplication::setApplicationName(u"corvane-keyvault"_s);
    }

    void cleanup()
    {
        DiagnosticLog::turnOff();
        CorvaneTest::SavedSecretsItem::clearItem();
        qputenv("XDG_DATA_HOME", m_dataHome);
        m_home.reset();
    }

    void everyFileIsPrivateWhateverTheUmask_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<int>("umask");
        const QList<std::pair<QString, QString>> files{
            {u"desktop.json"_s, u"desktop.json"_s},
            {u"desktop.json.damaged"_s, u"desktop.json.damaged"_s},
            {u"account.json"_s, u"account.json"_s},
            {u"assistant.json"_s, u"assistant.json"_s},
            {u"assistant-dock.txt"_s, u"assistant-dock.txt"_s},
            {u"secrets.bin"_s, u"secrets.bin"_s},
            {u"logs/corvane_keyvault-*.log"_s, u"corvane_keyvault-*.log"_s},
            {u"logs/crash-corvane_keyvault-*.log"_s, u"crash-corvane_keyvault-*.log"_s},
            {u"logs/last-crash-corvane_keyvault.txt"_s, u"last-crash-corvane_keyvault.txt"_s},
        };
        for (const int umask : {022, 000})
            for (const auto &[file, pattern] : files)
                QTest::addRow("%s, umask %03o", qPrintable(file), umask) << file << pattern << umask;
    }

    void everyFileIsPrivateWhateverTheUmask()
    {
        QFETCH(QString, file);
        QFETCH(QString, pattern);
        QFETCH(int, umask);
        {
            const ScopedUmask scoped(umask);
            writeTheFile(file);
        }
        if (QTest::currentTestFailed())
            return;

        const QString data = CorvanePaths::appDataFolder();
        const QString folder = file.startsWith(u"logs/") ? data + u"/logs"_s : data;
        const QStringList found = QDir(folder).entryList({pattern}, QDir::Files);
        QCOMPARE(found.size(), 1);
        QCOMPARE(modeOf(folder + u'/' + found.first()), 0600);
        QCOMPARE(modeOf(data), 0700);
        QCOMPARE(modeOf(folder), 0700);
    }
};

CORVANE_GUI_TEST_MAIN(DataFolderFilesTest)
#include "DataFolderFilesTest.moc"
