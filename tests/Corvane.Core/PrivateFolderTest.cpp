/*
 * Checks PrivateFolder on the disk and by ids alone. create makes each missing folder 0700 under
 * any umask, and it tightens the last folder if that one already existed. tighten walks a data
 * folder, removing group and other bits from every folder and file without following links.
 * notOwnReason and requireOwn refuse a folder that another user owns or that group or others may
 * write. Before each test, init makes a fresh home folder holding the data folder named Corvane,
 * plus a second folder for things outside it.
 */
#include <Corvane.Core/IOException.h>
#include <Corvane.Core/PrivateFolder.h>

#include <support/Files.h>
#include <support/TestMain.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <optional>

#include <unistd.h>

using namespace Corvane::Core;
using CorvaneTest::contentOf;
using CorvaneTest::isLink;
using CorvaneTest::modeOf;
using CorvaneTest::ScopedUmask;
using CorvaneTest::setMode;
using CorvaneTest::writeFile;

class PrivateFolderTest : public QObject
{
    Q_OBJECT

private:
    // Re-made by init before each test; the data folder is made inside it as needed.
    std::optional<QTemporaryDir> m_home;
    std::optional<QTemporaryDir> m_elsewhere;

    // An empty name gives the data folder itself; any other name is a path inside it, so
    // data("logs") ends in Corvane/logs.
    QString data(const QString &name = {}) const
    {
        return m_home->filePath(name.isEmpty() ? QStringLiteral("Corvane") : QStringLiteral("Corvane/") + name);
    }

private Q_SLOTS:
    void init()
    {
        m_home.emplace();
        m_elsewhere.emplace();
        QVERIFY(m_home->isValid() && m_elsewhere->isValid());
    }

    void createMakesEachMissingFolder0700_data()
    {
        QTest::addColumn<int>("umask");
        QTest::newRow("umask 022") << 022;
        QTest::newRow("umask 000") << 000;
        // Under umask 077 the folders would come out 0700 anyway; the 022 and 000 rows show the
        // result does not depend on the umask.
        QTest::newRow("umask 077") << 077;
    }

    void createMakesEachMissingFolder0700()
    {
        QFETCH(int, umask);
        // Home is set to 0755 so the last check can show that create leaves it alone.
        setMode(m_home->path(), 0755);
        {
            const ScopedUmask scoped(umask);
            // Makes Corvane, logs and deeper, none of which existed before.
            PrivateFolder::create(data(QStringLiteral("logs/deeper")));
        }
        QCOMPARE(modeOf(data()), 0700);
        QCOMPARE(modeOf(data(QStringLiteral("logs"))), 0700);
        QCOMPARE(modeOf(data(QStringLiteral("logs/deeper"))), 0700);
        // A parent that was there is not this system's to change.
        QCOMPARE(modeOf(m_home->path()), 0755);
    }

    void createTightensTheFolderThatWasThere_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        QTest::newRow("0755") << 0755 << 0700;
        QTest::newRow("0777") << 0777 << 0700;
        QTest::newRow("0711") << 0711 << 0700;
        QTest::newRow("0700") << 0700 << 0700;
    }

    void createTightensTheFolderThatWasThere()
    {
        QFETCH(int, before);
        QFETCH(int, after);
        QVERIFY(QDir().mkpath(data(QStringLiteral("logs"))));
        // The parent is opened to 0755 so the last check shows create changes only the folder it
        // was given.
        setMode(data(), 0755);
        setMode(data(QStringLiteral("logs")), before);

        PrivateFolder::create(data(QStringLiteral("logs")));

        QCOMPARE(modeOf(data(QStringLiteral("logs"))), after);
        QCOMPARE(modeOf(data()), 0755); // its parent is tightened at start-up
    }

    void createFailsWhereAFileIsInTheWay()
    {
        writeFile(m_home->filePath(QStringLiteral("blocker")), "a file");
        // blocker is a file, so no folder can be made under it and create must throw.
        QVERIFY_THROWS_EXCEPTION(IOException, PrivateFolder::create(m_home->filePath(QStringLiteral("blocker/logs"))));
    }

    // What an earlier run (or an earlier version) left: every folder and file
    // loses what group and others could do, none gains anything, and nothing a
    // link points at is touched.
    void tightenTakesAwayOthersAccessAndNeverAddsAny_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("folder");
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        QTest::newRow("settings 0644") << QStringLiteral("desktop.json") << false << 0644 << 0600;
        QTest::newRow("account 0666") << QStringLiteral("account.json") << false << 0666 << 0600;
        QTest::newRow("assistant 0640") << QStringLiteral("assistant.json") << false << 0640 << 0600;
        QTest::newRow("marker 0604") << QStringLiteral("secrets.bin") << false << 0604 << 0600;
        QTest::newRow("already private") << QStringLiteral("assistant-dock.txt") << false << 0600 << 0600;
        // Only group and other bits go, so 0444 becomes 0400 and no owner bit is added.
        QTest::newRow("read-only stays read-only") << QStringLiteral("desktop.json.damaged") << false << 0444 << 0400;
        // The owner's bits, execute included, are kept as they were.
        QTest::newRow("owner's bits kept") << QStringLiteral("odd.txt") << false << 0755 << 0700;
        QTest::newRow("logs folder 0755") << QStringLiteral("logs") << true << 0755 << 0700;
        QTest::newRow("logs folder 0777") << QStringLiteral("logs") << true << 0777 << 0700;
        // 0555 loses its group and other bits to become 0500; the owner gains no write bit.
        QTest::newRow("folder 0500 stays") << QStringLiteral("kept") << true << 0555 << 0500;
        QTest::newRow("old log 0644") << QStringLiteral("logs/corvane-keyvault-1.log") << false << 0644 << 0600;
        QTest::newRow("crash report 0644") << QStringLiteral("logs/crash-x-1.log") << false << 0644 << 0600;
        // Three folders deep, so the walk must reach files in nested folders.
        QTest::newRow("deeper still") << QStringLiteral("logs/a/b/c.txt") << false << 0664 << 0600;
    }

    void tightenTakesAwayOthersAccessAndNeverAddsAny()
    {
        QFETCH(QString, name);
        QFETCH(bool, folder);
        QFETCH(int, before);
        QFETCH(int, after);
        // For a folder row the folder itself is made; for a file row only its parent, and the file
        // is written next.
        QVERIFY(QDir().mkpath(folder ? data(name) : QFileInfo(data(name)).absolutePath()));
        if (!folder)
            writeFile(data(name), "earlier run");
        // Its folders were 0755 as well.
        for (QString parent = QFileInfo(data(name)).absolutePath(); parent != m_home->path();
             parent = QFileInfo(parent).absolutePath())
            setMode(parent, 0755);
        setMode(data(name), before);

        // tighten gets the data folder, not the entry, so it must reach the entry by walking.
        PrivateFolder::tighten(data());

        QCOMPARE(modeOf(data(name)), after);
        // Every folder on the way down must end at 0700.
        for (QString parent = QFileInfo(data(name)).absolutePath(); parent != m_home->path();
             parent = QFileInfo(parent).absolutePath())
            QCOMPARE(modeOf(parent), 0700);
        if (!folder)
            QCOMPARE(contentOf(data(name)), QByteArray("earlier run"));
    }

    void tightenLeavesWhatALinkPointsAt()
    {
        const QString file = m_elsewhere->filePath(QStringLiteral("shared.txt"));
        const QString folder = m_elsewhere->filePath(QStringLiteral("shared"));
        writeFile(file, "someone else's");
        QVERIFY(QDir().mkpath(folder));
        writeFile(folder + QStringLiteral("/inside.txt"), "someone else's");
        setMode(file, 0644);
        setMode(folder, 0755);
        setMode(folder + QStringLiteral("/inside.txt"), 0644);
        QVERIFY(QDir().mkpath(data(QStringLiteral("logs"))));
        // A link where a settings file would be, pointing at a file elsewhere.
        QVERIFY(QFile::link(file, data(QStringLiteral("desktop.json"))));
        // A link to a folder, placed inside logs; following it would reach inside.txt.
        QVERIFY(QFile::link(folder, data(QStringLiteral("logs/elsewhere"))));

        PrivateFolder::tighten(data());

        // Neither link target, nor anything inside the linked folder, changes mode.
        QCOMPARE(modeOf(file), 0644);
        QCOMPARE(modeOf(folder), 0755);
        QCOMPARE(modeOf(folder + QStringLiteral("/inside.txt")), 0644);
        QVERIFY(isLink(data(QStringLiteral("desktop.json"))));
        QVERIFY(isLink(data(QStringLiteral("logs/elsewhere"))));
        // The real logs folder beside the link is still tightened.
        QCOMPARE(modeOf(data(QStringLiteral("logs"))), 0700);
    }

    // Only the owner and the write bits of group and others decide: the user
    // may read and list anything of their own, and root still owns nothing of
    // another user's.
    void aFolderThatIsNotTheUsersOwnIsRefused_data()
    {
        // notOwnReason is called with given owner, mode and user ids, so these rows make no files;
        // mode carries the directory type bits 040000 as stat reports them.
        QTest::addColumn<uint>("owner");
        QTest::addColumn<uint>("mode");
        QTest::addColumn<uint>("user");
        QTest::addColumn<QString>("said");
        QTest::newRow("own, 0700") << 1000u << 040700u << 1000u << QString();
        QTest::newRow("own, others may read") << 1000u << 040755u << 1000u << QString();
        // Group write is refused, and the message gives the permission bits as four octal digits.
        QTest::newRow("own, group may write") << 1000u << 040770u << 1000u << QStringLiteral("permissions are 0770");
        QTest::newRow("own, others may write") << 1000u << 040703u << 1000u << QStringLiteral("permissions are 0703");
        // The sticky bit shows as the leading 1 of the four digits.
        QTest::newRow("own, sticky and open to all") << 1000u << 041777u << 1000u << QStringLiteral("permissions are 1777");
        QTest::newRow("another user's") << 1001u << 040700u << 1000u << QStringLiteral("another user (user id 1001)");
        QTest::newRow("root's, for a user") << 0u << 040700u << 1000u << QStringLiteral("another user (user id 0)");
        // Root is refused a user's folder too: the owner must be exactly the given user.
        QTest::newRow("a user's, for root") << 1000u << 040700u << 0u << QStringLiteral("another user (user id 1000)");
    }

    void aFolderThatIsNotTheUsersOwnIsRefused()
    {
        QFETCH(uint, owner);
        QFETCH(uint, mode);
        QFETCH(uint, user);
        QFETCH(QString, said);
        const std::optional<QString> reason = PrivateFolder::notOwnReason(data(), owner, mode, user);
        // An empty said marks a row that must be accepted with no reason.
        if (said.isEmpty()) {
            QCOMPARE(reason, std::nullopt);
            return;
        }
        QVERIFY(reason);
        QVERIFY2(reason->contains(said), qPrintable(*reason));
        // The reason must also name the folder's path.
        QVERIFY2(reason->contains(data()), qPrintable(*reason));
    }

    // On the disk: the tests run as root, so a folder is another user's only by
    // its owner. A link to such a folder is judged by where it leads.
    void requireOwnLooksAtTheFolderItself_data()
    {
        QTest::addColumn<QString>("setUp");
        QTest::addColumn<bool>("refused");
        QTest::newRow("missing") << "missing" << false;
        QTest::newRow("own") << "own" << false;
        QTest::newRow("another user's") << "other" << true;
        QTest::newRow("a link to another user's") << "link" << true;
    }

    void requireOwnLooksAtTheFolderItself()
    {
        QFETCH(QString, setUp);
        QFETCH(bool, refused);
        const QString foreign = m_elsewhere->filePath(QStringLiteral("theirs"));
        // The missing row makes nothing, so data() does not exist.
        if (setUp == QLatin1String("own")) {
            PrivateFolder::create(data());
        } else if (setUp == QLatin1String("other")) {
            PrivateFolder::create(data());
            // Hands the folder to user id 65534; the refusal message must then name that id.
            QCOMPARE(::chown(QFile::encodeName(data()).constData(), 65534, 65534), 0);
        } else if (setUp == QLatin1String("link")) {
            PrivateFolder::create(foreign);
            QCOMPARE(::chown(QFile::encodeName(foreign).constData(), 65534, 65534), 0);
            // data() itself becomes a link to the foreign folder, which requireOwn must follow.
            QVERIFY(QFile::link(foreign, data()));
        }
        // tighten runs first in each case, whether data() is missing, a folder or a link, and
        // requireOwn is judged after it.
        PrivateFolder::tighten(data());
        try {
            PrivateFolder::requireOwn(data());
            // Reaching here on a row expected to be refused fails the row.
            QVERIFY(!refused);
        } catch (const IOException &error) {
            QVERIFY2(refused, qPrintable(error.message()));
            QVERIFY2(error.message().contains(QStringLiteral("belongs to another user (user id 65534)")),
                     qPrintable(error.message()));
        }
    }

    void tightenWithoutTheFolderDoesNothing()
    {
        // On a missing folder tighten neither throws nor creates it.
        PrivateFolder::tighten(data());
        QVERIFY(!QFileInfo::exists(data()));
    }
};

CORVANE_TEST_MAIN(PrivateFolderTest)
#include "PrivateFolderTest.moc"
