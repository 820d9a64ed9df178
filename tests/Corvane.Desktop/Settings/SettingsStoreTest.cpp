/*
 * Tests SettingsStore, which keeps DesktopSettings in a JSON file. It loads the file at
 * construction, writes it on save, and tells registered handlers after each successful save. Each
 * test works in a fresh temporary folder holding a Corvane subfolder; path() is the settings file
 * and damagedPath() is the copy the store keeps of a file it could not read. The tests pin the
 * exact bytes written and which inputs load or count as damaged. They also check that loading
 * never rewrites the file, and that a failed save leaves the file, the current settings and the
 * handlers untouched, with no .tmp file behind.
 */
#include <Corvane.Core/IOException.h>
#include <Corvane.Desktop/Settings/DesktopJsonContext.h>
#include <Corvane.Desktop/Settings/SettingsStore.h>

#include <support/Files.h>
#include <support/TestMain.h>

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <csignal>
#include <optional>
#include <stdexcept>

#include <sys/resource.h>

using Corvane::Core::IOException;
using Corvane::Desktop::Settings::DesktopJsonContext;
using Corvane::Desktop::Settings::DesktopSettings;
using Corvane::Desktop::Settings::SettingsStore;
using Corvane::Desktop::Settings::ThemeChoice;

Q_DECLARE_METATYPE(DesktopSettings)

namespace {

// The exact text that saving the defaults produces: two-space indent, members in declaration
// order, nulls for absent texts, and no trailing newline.
const QByteArray DefaultsText = QByteArrayLiteral("{\n"
                                                  "  \"tenantId\": null,\n"
                                                  "  \"rulesFile\": null,\n"
                                                  "  \"useAzureCli\": false,\n"
                                                  "  \"theme\": \"System\",\n"
                                                  "  \"diagnostics\": false\n"
                                                  "}");

// Hidden files are included so that a leftover temporary file whose name starts with a dot still
// counts.
QStringList temporaryFiles(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden);
}

// Brace initialisation fills members in declaration order, so the arguments must follow it:
// tenant, rules file, CLI flag, theme, diagnostics.
DesktopSettings make(std::optional<QString> tenant, std::optional<QString> rules, bool cli, ThemeChoice theme,
                     bool diagnostics)
{
    return DesktopSettings{std::move(tenant), std::move(rules), cli, theme, diagnostics};
}

// Re-encodes UTF-8 text into another encoding with its byte-order mark in front, to build the
// marked files that the loads rows feed in.
QByteArray encoded(const QByteArray &utf8, QStringConverter::Encoding encoding)
{
    QStringEncoder encoder(encoding, QStringConverter::Flag::WriteBom);
    return encoder.encode(QString::fromUtf8(utf8));
}

} // namespace

class SettingsStoreTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;

    QString folder() const { return m_dir->filePath(QStringLiteral("Corvane")); }
    QString path() const { return folder() + QStringLiteral("/desktop.json"); }
    // The damaged copy sits beside the settings file; its name is the file's name plus .damaged.
    QString damagedPath() const { return path() + QStringLiteral(".damaged"); }

private Q_SLOTS:
    // Each test gets a new temporary directory, and the Corvane subfolder is made here so tests
    // can write path() directly.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        QVERIFY(QDir().mkpath(folder()));
    }

    void noFileGivesTheDefaultsAndWritesNothing()
    {
        SettingsStore store(path());
        QCOMPARE(store.current(), DesktopSettings());
        QVERIFY(!QFile::exists(path()));
        QVERIFY(!QFile::exists(damagedPath()));
    }

    void savingTheDefaultsWritesTheFiveMembersInOrder()
    {
        SettingsStore store(path());
        store.save(DesktopSettings());
        QCOMPARE(CorvaneTest::contentOf(path()), DefaultsText);
    }

    void escapesEverythingOutsidePrintableAscii()
    {
        SettingsStore store(path());
        store.save(make(QStringLiteral("q\"b\\s/\n\t\u00e9\U0001F600<&>\x7f\x01"), QString(), true, ThemeChoice::Dark,
                        true));
        QCOMPARE(CorvaneTest::contentOf(path()), QByteArrayLiteral("{\n"
                                                    "  \"tenantId\": \"q\\\"b\\\\s/\\n\\t\\u00E9\\uD83D\\uDE00<&>\\u007F\\u0001\",\n"
                                                    "  \"rulesFile\": \"\",\n"
                                                    "  \"useAzureCli\": true,\n"
                                                    "  \"theme\": \"Dark\",\n"
                                                    "  \"diagnostics\": true\n"
                                                    "}"));
    }

    // The rows include texts with a quote, backslash, CR, NUL, U+2028, Cyrillic and an emoji, and
    // empty texts that must stay empty rather than becoming null.
    void roundTripsByteExact_data()
    {
        QTest::addColumn<DesktopSettings>("settings");
        QTest::newRow("defaults") << DesktopSettings();
        QTest::newRow("everything set")
            << make(QStringLiteral("72f988bf-86f1-41af-91ab-2d7cd011db47"), QStringLiteral("/home/me/corvane.json"), true,
                    ThemeChoice::Light, true);
        QTest::newRow("empty texts are not none") << make(QString(), QString(), false, ThemeChoice::Dark, false);
        QTest::newRow("escapes and other scripts")
            << make(QStringLiteral("t\"\\\r\n\u0000\u2028"), QStringLiteral("/home/jürgen/Регламент/правила 😀.json"),
                    false, ThemeChoice::System, true);
    }

    // Saves, reads the file back in a new store, then saves what was read. Equal settings and
    // identical bytes show nothing is lost or reformatted on the way.
    void roundTripsByteExact()
    {
        QFETCH(DesktopSettings, settings);
        SettingsStore(path()).save(settings);
        const QByteArray first = CorvaneTest::contentOf(path());

        SettingsStore again(path());
        QCOMPARE(again.current(), settings);
        again.save(again.current());
        QCOMPARE(CorvaneTest::contentOf(path()), first);
        QVERIFY(!QFile::exists(damagedPath()));
        QVERIFY(temporaryFiles(folder()).isEmpty());
        // Plain ASCII, so any reader gets the same text.
        for (char byte : first)
            QVERIFY(static_cast<unsigned char>(byte) < 0x80);
    }

    // An unpaired high surrogate cannot be encoded, so it is written as U+FFFD and the file still
    // loads. Loading an escaped lone surrogate, by contrast, counts as damage (see loads_data).
    void aLoneSurrogateIsWrittenSoTheFileStillReads()
    {
        SettingsStore store(path());
        store.save(make(QString(QChar(0xD800)) + u'x', std::nullopt, false, ThemeChoice::System, false));
        QVERIFY(CorvaneTest::contentOf(path()).contains("\\uFFFDx"));
        QCOMPARE(SettingsStore(path()).current().tenantId, QString(QChar(0xFFFD)) + u'x');
    }

    void loads_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<DesktopSettings>("expected");
        QTest::addColumn<bool>("damaged");
        const DesktopSettings defaults;
        const auto dark = make(std::nullopt, std::nullopt, false, ThemeChoice::Dark, false);
        const QByteArray full = "{\"tenantId\":\"t\",\"rulesFile\":\"/r.json\",\"useAzureCli\":true,"
                                "\"theme\":\"Light\",\"diagnostics\":true}";
        const auto fullSettings = make(QStringLiteral("t"), QStringLiteral("/r.json"), true, ThemeChoice::Light, true);

        // These rows load without damage. A top-level null or any missing member falls back to the
        // default, and keys match only in camelCase. Unknown members are skipped whatever their
        // type, and theme names match in any case. A whole-number theme is accepted too, where 2
        // loads as Dark and -0 as System.
        QTest::newRow("null") << QByteArray("null") << defaults << false;
        QTest::newRow("null in blanks") << QByteArray(" \n null \n") << defaults << false;
        QTest::newRow("empty object") << QByteArray("{}") << defaults << false;
        QTest::newRow("all members, compact") << full << fullSettings << false;
        QTest::newRow("theme name in lower case") << QByteArray("{\"theme\":\"dark\"}") << dark << false;
        QTest::newRow("theme name in mixed case") << QByteArray("{\"theme\":\"dArK\"}") << dark << false;
        QTest::newRow("theme as a number") << QByteArray("{\"theme\":2}") << dark << false;
        QTest::newRow("theme as minus zero") << QByteArray("{\"theme\":-0}") << defaults << false;
        QTest::newRow("PascalCase key is ignored") << QByteArray("{\"TenantId\":\"t\"}") << defaults << false;
        QTest::newRow("unknown members of any kind are ignored")
            << QByteArray("{\"x\":[1,{\"y\":null}],\"theme\":\"Dark\",\"z\":1e300}") << dark << false;
        QTest::newRow("empty tenant is empty, not none")
            << QByteArray("{\"tenantId\":\"\"}") << make(QString(), std::nullopt, false, ThemeChoice::System, false)
            << false;
        QTest::newRow("explicit nulls") << QByteArray("{\"tenantId\":null,\"rulesFile\":null}") << defaults << false;
        QTest::newRow("escaped text")
            << QByteArray("{\"rulesFile\":\"C:\\\\r\\u00e9.json\"}")
            << make(std::nullopt, QStringLiteral("C:\\r\u00e9.json"), false, ThemeChoice::System, false) << false;
        // A byte-order mark for UTF-8, or for UTF-16 or UTF-32 in either byte order, selects the
        // decoding; the content after the mark is the same full object each time.
        QTest::newRow("UTF-8 byte-order mark") << QByteArray("\xEF\xBB\xBF") + full << fullSettings << false;
        QTest::newRow("UTF-16 LE byte-order mark") << encoded(full, QStringConverter::Utf16LE) << fullSettings << false;
        QTest::newRow("UTF-16 BE byte-order mark") << encoded(full, QStringConverter::Utf16BE) << fullSettings << false;
        QTest::newRow("UTF-32 LE byte-order mark") << encoded(full, QStringConverter::Utf32LE) << fullSettings << false;
        QTest::newRow("UTF-32 BE byte-order mark") << encoded(full, QStringConverter::Utf32BE) << fullSettings << false;

        // These rows count as damage: the store falls back to the whole defaults, not just the bad
        // member, and keeps a copy of the bytes. JSON is read strictly, so comments, trailing
        // commas, extra text and a second mark all fail. So do a wrong type for any member, a top
        // level other than an object or null, and a theme string that is not a name once case is
        // ignored. A theme number that is negative, fractional, of no member or beyond 64 bits
        // fails as well.
        QTest::newRow("empty file") << QByteArray() << defaults << true;
        QTest::newRow("only a byte-order mark") << QByteArray("\xEF\xBB\xBF") << defaults << true;
        QTest::newRow("two byte-order marks") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF{}") << defaults << true;
        QTest::newRow("not JSON") << QByteArray("theme=Dark") << defaults << true;
        QTest::newRow("a comment") << QByteArray("{ // mine\n\"theme\":\"Dark\"}") << defaults << true;
        QTest::newRow("a trailing comma") << QByteArray("{\"theme\":\"Dark\",}") << defaults << true;
        QTest::newRow("cut off") << QByteArray("{\"theme\":\"Dark\"") << defaults << true;
        QTest::newRow("text after the object") << QByteArray("{} {}") << defaults << true;
        QTest::newRow("a string for useAzureCli") << QByteArray("{\"useAzureCli\":\"true\"}") << defaults << true;
        QTest::newRow("null for diagnostics") << QByteArray("{\"diagnostics\":null}") << defaults << true;
        QTest::newRow("a number for tenantId") << QByteArray("{\"tenantId\":42}") << defaults << true;
        QTest::newRow("an object for rulesFile") << QByteArray("{\"rulesFile\":{}}") << defaults << true;
        QTest::newRow("a theme that names no member") << QByteArray("{\"theme\":\"Blue\"}") << defaults << true;
        QTest::newRow("a theme name in blanks") << QByteArray("{\"theme\":\" Dark\"}") << defaults << true;
        QTest::newRow("a theme number as text") << QByteArray("{\"theme\":\"1\"}") << defaults << true;
        QTest::newRow("a theme number of no member") << QByteArray("{\"theme\":7}") << defaults << true;
        QTest::newRow("a negative theme number") << QByteArray("{\"theme\":-1}") << defaults << true;
        QTest::newRow("a fractional theme number") << QByteArray("{\"theme\":1.0}") << defaults << true;
        QTest::newRow("a theme number beyond 64 bits")
            << QByteArray("{\"theme\":18446744073709551616}") << defaults << true;
        QTest::newRow("a huge unsigned theme number")
            << QByteArray("{\"theme\":18446744073709551615}") << defaults << true;
        QTest::newRow("null theme") << QByteArray("{\"theme\":null}") << defaults << true;
        QTest::newRow("an array at the top") << QByteArray("[]") << defaults << true;
        QTest::newRow("a string at the top") << QByteArray("\"Dark\"") << defaults << true;
        QTest::newRow("a number at the top") << QByteArray("2") << defaults << true;
        QTest::newRow("a lone surrogate escape") << QByteArray("{\"tenantId\":\"\\ud800\"}") << defaults << true;
    }

    void loads()
    {
        QFETCH(QByteArray, file);
        QFETCH(DesktopSettings, expected);
        QFETCH(bool, damaged);
        CorvaneTest::writeFile(path(), file);

        SettingsStore store(path());
        QCOMPARE(store.current(), expected);
        QCOMPARE(QFile::exists(damagedPath()), damaged);
        // The damaged copy holds exactly the bytes that failed to load.
        if (damaged)
            QCOMPARE(CorvaneTest::contentOf(damagedPath()), file);
        // Loading never rewrites the file, damaged or not.
        QCOMPARE(CorvaneTest::contentOf(path()), file);
    }

    // Saving what was loaded from a partial, lower-case file writes all five members in canonical
    // form, with the theme spelled Dark.
    void aHandEditedFileIsWrittenBackWhole()
    {
        CorvaneTest::writeFile(path(), "{\"theme\":\"dark\"}");
        SettingsStore store(path());
        store.save(store.current());
        QCOMPARE(CorvaneTest::contentOf(path()), QByteArray(DefaultsText).replace("\"System\"", "\"Dark\""));
    }

    void aSecondDamagedLoadReplacesTheCopy()
    {
        CorvaneTest::writeFile(path(), "first damage");
        SettingsStore first(path());
        CorvaneTest::writeFile(path(), "{second");
        SettingsStore second(path());
        // The second damaged load overwrites the first store's copy rather than keeping it
        // alongside.
        QCOMPARE(CorvaneTest::contentOf(damagedPath()), QByteArray("{second"));
    }

    // Saving over a damaged file writes the new settings normally but leaves the damaged copy in
    // place.
    void saveReplacesADamagedFile()
    {
        CorvaneTest::writeFile(path(), "{broken");
        SettingsStore store(path());
        store.save(make(QStringLiteral("t"), std::nullopt, false, ThemeChoice::Light, false));
        QCOMPARE(SettingsStore(path()).current().theme, ThemeChoice::Light);
        QCOMPARE(CorvaneTest::contentOf(damagedPath()), QByteArray("{broken"));
    }

    void savingCreatesTheMissingFolder()
    {
        const QString nested = m_dir->filePath(QStringLiteral("new/deeper/desktop.json"));
        SettingsStore store(nested);
        store.save(DesktopSettings());
        QCOMPARE(CorvaneTest::contentOf(nested), DefaultsText);
    }

    void aFolderThatCannotBeMadeFailsTheSaveAndChangesNothing()
    {
        // The tests run as root, for whom no folder is read-only: a file where
        // the folder should be refuses the write just as surely.
        CorvaneTest::writeFile(m_dir->filePath(QStringLiteral("blocked")), "a file");
        const QString target = m_dir->filePath(QStringLiteral("blocked/desktop.json"));
        SettingsStore store(target);
        int heard = 0;
        store.onChanged(nullptr, [&](const SettingsStore &) { ++heard; });

        const auto wanted = make(QStringLiteral("t"), std::nullopt, true, ThemeChoice::Dark, true);
        // The save throws before changing anything: the current settings stay at the defaults, no
        // handler runs, the blocking file keeps its bytes, and no temporary file is left.
        QVERIFY_THROWS_EXCEPTION(IOException, store.save(wanted));
        QCOMPARE(store.current(), DesktopSettings());
        QCOMPARE(heard, 0);
        QCOMPARE(CorvaneTest::contentOf(m_dir->filePath(QStringLiteral("blocked"))), QByteArray("a file"));
        QVERIFY(temporaryFiles(m_dir->path()).isEmpty());
    }

    // A link someone placed at the settings file's name, or at its damaged
    // copy's, is refused: the file it points at keeps its bytes and mode, and a
    // refused save fails and changes nothing.
    void aLinkAtTheFilesNameIsNotWrittenThrough_data()
    {
        QTest::addColumn<bool>("atTheCopy");
        QTest::newRow("desktop.json") << false;
        QTest::newRow("desktop.json.damaged") << true;
    }

    void aLinkAtTheFilesNameIsNotWrittenThrough()
    {
        QFETCH(bool, atTheCopy);
        // The link target lives in a separate temporary folder, so its bytes and mode show whether
        // anything wrote through the link.
        const QTemporaryDir elsewhere;
        const QString target = elsewhere.filePath(QStringLiteral("someone-elses.txt"));
        CorvaneTest::writeFile(target, "keep me");
        CorvaneTest::setMode(target, 0644);

        if (atTheCopy) {
            // With the link at the copy's name, loading a damaged file still gives the defaults
            // without writing through to the target.
            QVERIFY(QFile::link(target, damagedPath()));
            CorvaneTest::writeFile(path(), "{broken");
            SettingsStore store(path());
            QCOMPARE(store.current(), DesktopSettings());
        } else {
            QVERIFY(QFile::link(target, path()));
            SettingsStore store(path()); // reads through it: "keep me" is no settings
            int heard = 0;
            store.onChanged(nullptr, [&](const SettingsStore &) { ++heard; });
            try {
                store.save(make(QStringLiteral("t"), std::nullopt, true, ThemeChoice::Dark, true));
                QFAIL("the save went through the link");
            } catch (const IOException &error) {
                QVERIFY2(error.message().contains(QStringLiteral("symbolic link")), qPrintable(error.message()));
            }
            QCOMPARE(store.current(), DesktopSettings());
            QCOMPARE(heard, 0);
        }
        // Afterwards the link is still a link, not replaced by a regular file.
        QVERIFY(CorvaneTest::isLink(atTheCopy ? damagedPath() : path()));
        QCOMPARE(CorvaneTest::contentOf(target), QByteArray("keep me"));
        QCOMPARE(CorvaneTest::modeOf(target), 0644);
        QVERIFY(temporaryFiles(folder()).isEmpty());
    }

    void aWriteThatFailsHalfWayKeepsTheOldFile()
    {
        const auto old = make(QStringLiteral("old"), std::nullopt, false, ThemeChoice::Light, false);
        SettingsStore store(path());
        store.save(old);
        const QByteArray before = CorvaneTest::contentOf(path());
        int heard = 0;
        store.onChanged(nullptr, [&](const SettingsStore &) { ++heard; });

        // A file-size limit makes the temporary file fill up part of the way, as a
        // full disk would (the write fails instead of raising SIGXFSZ).
        rlimit previous{};
        // The previous limit and SIGXFSZ handler are saved here and restored right after the save,
        // since both apply to the whole test process.
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &previous), 0);
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = previous;
        // 256 bytes lets the write begin but cannot hold the 4096-character tenant, so the
        // temporary file is cut off part way.
        small.rlim_cur = 256;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        bool failed = false;
        try {
            store.save(make(QString(4096, u'x'), std::nullopt, true, ThemeChoice::Dark, true));
        } catch (const IOException &) {
            failed = true;
        }
        // Restored before any check, since a failing check returns from the test function and
        // would leave the limit on for later tests.
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previousHandler);

        QVERIFY(failed);
        QCOMPARE(CorvaneTest::contentOf(path()), before);
        QCOMPARE(store.current(), old);
        QCOMPARE(heard, 0);
        // The partly written temporary file has been removed as well.
        QVERIFY(temporaryFiles(folder()).isEmpty());
    }

    void handlersRunInOrderInsideTheSave()
    {
        SettingsStore store(path());
        const auto wanted = make(std::nullopt, std::nullopt, false, ThemeChoice::Dark, false);
        QStringList heard;
        store.onChanged(nullptr, [&](const SettingsStore &sender) {
            QCOMPARE(&sender, &store);
            // The file is written and the settings current before anyone hears.
            QCOMPARE(sender.current(), wanted);
            QVERIFY(CorvaneTest::contentOf(path()).contains("\"Dark\""));
            heard << QStringLiteral("theme");
        });
        // A handler whose owner is deleted before the save is never called. One whose owner is
        // still alive runs, and handlers with a null owner run too.
        auto *gone = new QObject;
        store.onChanged(gone, [&](const SettingsStore &) { heard << QStringLiteral("gone"); });
        QObject kept;
        store.onChanged(&kept, [&](const SettingsStore &) { heard << QStringLiteral("diagnostics"); });
        store.onChanged(nullptr, [&](const SettingsStore &) { heard << QStringLiteral("main"); });
        delete gone;

        store.save(wanted);
        // Handlers run in registration order, with the deleted owner's handler dropped.
        QCOMPARE(heard, (QStringList{QStringLiteral("theme"), QStringLiteral("diagnostics"), QStringLiteral("main")}));
    }

    void aHandlersFailureReachesTheCaller()
    {
        SettingsStore store(path());
        QStringList heard;
        store.onChanged(nullptr, [&](const SettingsStore &) { heard << QStringLiteral("first"); });
        store.onChanged(nullptr, [](const SettingsStore &) { throw std::runtime_error("follower failed"); });
        store.onChanged(nullptr, [&](const SettingsStore &) { heard << QStringLiteral("after"); });
        const auto wanted = make(std::nullopt, std::nullopt, true, ThemeChoice::System, false);

        // A handler's exception propagates out of save and stops later handlers. By then the file
        // is already written and current() already updated, as the two checks below show.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, store.save(wanted));
        QCOMPARE(heard, QStringList{QStringLiteral("first")});
        QCOMPARE(store.current(), wanted);
        QCOMPARE(SettingsStore(path()).current(), wanted);
    }

    // decode strips a leading UTF-8 mark and keeps the other bytes, turning an invalid byte into
    // U+FFFD instead of failing.
    void theDecoderDropsOnlyTheMark()
    {
        QCOMPARE(DesktopJsonContext::decode(QByteArray("\xEF\xBB\xBFnull")), QStringLiteral("null"));
        QCOMPARE(DesktopJsonContext::decode(QByteArray("n\xFFll")), QStringLiteral("n\uFFFDll"));
    }
};

CORVANE_TEST_MAIN(SettingsStoreTest)
#include "SettingsStoreTest.moc"
