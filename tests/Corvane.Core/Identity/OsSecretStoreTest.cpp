/*
 * Tests for OsSecretStore, which keeps every name and value pair as one JSON object, Base64
 * encoded, in a single keyring item, and keeps a marker file in its folder while that item exists.
 * The test helpers read and write that keyring item directly, so each test can seed raw bytes and
 * then check exactly what a store wrote. The keyring is shared by the whole process, so init
 * clears the item and the folder before every slot, and cleanupTestCase clears the item again at
 * the end. Passing false to storeSecret seeds a foreign item, one without the schema name, next to
 * the store's own item. The slot that checks an unreachable service runs in a child process,
 * because the connection is made only once per process.
 */
#include <Corvane.Core/Identity/OsSecretStore.h>
#include <Corvane.Core/Identity/SecureStoreUnavailableException.h>
#include <support/Files.h>
#include <support/SavedSecretsItem.h>
#include <support/TestMain.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <thread>

using namespace Corvane::Core;
using namespace Corvane::Core::Identity;

namespace {

using CorvaneTest::SavedSecretsItem::clearItem;
using CorvaneTest::SavedSecretsItem::itemCount;
using CorvaneTest::SavedSecretsItem::storedMap;
using CorvaneTest::SavedSecretsItem::storedSecret;
using CorvaneTest::SavedSecretsItem::storeSecret;

// Exact text that users see when the secure store cannot be reached; the child slot compares the
// error message to it character for character.
const QString FixedMessage = QStringLiteral(
    "Corvane keeps your sign-in in the system's secure store, and it cannot be reached. On Linux, install and "
    "unlock a keyring such as gnome-keyring (libsecret), or use your az login instead: add --cli, or turn on "
    "Corvane: Use Azure CLI in VS Code.");

} // namespace

class OsSecretStoreTest : public QObject
{
    Q_OBJECT

private:
    // One temporary directory for the whole test object; only its data subfolder is removed
    // between slots, so the no-bus path used by the child process always sits inside it.
    QTemporaryDir m_dir;
    QString folder() const { return m_dir.filePath(QStringLiteral("data")); }
    // The marker sits inside the store's folder, so removing the folder in init also removes any
    // marker left by an earlier slot.
    QString marker() const { return m_dir.filePath(QStringLiteral("data/secrets.bin")); }

private Q_SLOTS:
    void init()
    {
        // The keyring item is not inside the temporary directory, so it has to be cleared
        // separately or one slot's names would leak into the next.
        clearItem();
        QDir(folder()).removeRecursively();
    }

    void cleanupTestCase() { clearItem(); }

    void aFreshKeyringHoldsNothing()
    {
        OsSecretStore store(folder());
        // Reads on an empty keyring return nothing and create nothing: no item and no marker file.
        QCOMPARE(store.get(QStringLiteral("openai")), std::nullopt);
        QVERIFY(!store.remove(QStringLiteral("openai")));
        QCOMPARE(storedSecret(), std::nullopt);
        QVERIFY(!QFileInfo::exists(marker()));
    }

    void keepsOneItemOfBase64Json()
    {
        OsSecretStore store(folder());
        // The quotes and the non-ASCII letter check that the value goes through JSON escaping and
        // UTF-8 before it is Base64 encoded.
        store.set(QStringLiteral("openai"), QStringLiteral("value \"1\" ü"));
        const std::optional<QByteArray> secret = storedSecret();
        QVERIFY(secret);
        // Decoding the stored bytes gives compact JSON with the quotes escaped and the letter
        // stored as its two UTF-8 bytes.
        QCOMPARE(QByteArray::fromBase64(*secret), QByteArray("{\"openai\":\"value \\\"1\\\" \xc3\xbc\"}"));
        QVERIFY(QFileInfo::exists(marker()));
        QCOMPARE(store.get(QStringLiteral("openai")), QStringLiteral("value \"1\" ü"));
        // A second store over the same folder reads the same value back.
        QCOMPARE(OsSecretStore(folder()).get(QStringLiteral("openai")), QStringLiteral("value \"1\" ü"));
    }

    void setReplacesOnlyItsName()
    {
        OsSecretStore store(folder());
        store.set(QStringLiteral("a"), QStringLiteral("1"));
        store.set(QStringLiteral("b"), QStringLiteral("2"));
        store.set(QStringLiteral("a"), QStringLiteral("3"));
        // Setting a name again replaces only that value; the other name and its value are kept.
        QCOMPARE(storedMap(), (QJsonObject{{"a", "3"}, {"b", "2"}}));
    }

    void removingTheLastNameClearsTheItem()
    {
        OsSecretStore store(folder());
        store.set(QStringLiteral("a"), QStringLiteral("1"));
        QVERIFY(QFileInfo::exists(marker()));
        QVERIFY(store.remove(QStringLiteral("a")));
        QCOMPARE(storedSecret(), std::nullopt);
        // Removing the last name deletes the keyring item and the marker, not just the name inside
        // the item.
        QVERIFY(!QFileInfo::exists(marker()));
    }

    void removingAnAbsentNameWritesNothing()
    {
        OsSecretStore store(folder());
        store.set(QStringLiteral("a"), QStringLiteral("1"));
        // The marker's modification time is set to a fixed old time, so any rewrite of the marker
        // would show up as a new time.
        const QDateTime old(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC);
        {
            QFile file(marker());
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(old, QFileDevice::FileModificationTime));
        }
        QVERIFY(!store.remove(QStringLiteral("b")));
        // The unchanged time and map show that removing a name the store does not hold writes
        // nothing at all.
        QCOMPARE(QFileInfo(marker()).lastModified().toUTC(), old);
        QCOMPARE(storedMap(), (QJsonObject{{"a", "1"}}));
    }

    // A link someone placed at the marker's name is refused and the save fails:
    // the file it points at keeps its bytes, mode and time.
    void aLinkAtTheMarkerIsNotWrittenThrough()
    {
        const QTemporaryDir elsewhere;
        const QString target = elsewhere.filePath(QStringLiteral("someone-elses.txt"));
        const QDateTime old(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC);
        CorvaneTest::writeFile(target, "keep me");
        CorvaneTest::setMode(target, 0644);
        {
            QFile file(target);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(old, QFileDevice::FileModificationTime));
        }
        QVERIFY(QDir().mkpath(folder()));
        // The marker's name is made a symbolic link to a file in another directory before the
        // store ever saves.
        QVERIFY(QFile::link(target, marker()));

        QVERIFY_THROWS_EXCEPTION(SecureStoreUnavailableException,
                                 OsSecretStore(folder()).set(QStringLiteral("a"), QStringLiteral("1")));

        // The link stays in place; the store neither replaces it nor removes it.
        QVERIFY(CorvaneTest::isLink(marker()));
        QCOMPARE(CorvaneTest::contentOf(target), QByteArray("keep me"));
        QCOMPARE(CorvaneTest::modeOf(target), 0644);
        QCOMPARE(QFileInfo(target).lastModified().toUTC(), old);
    }

    void namesDifferingInCaseAreDistinct()
    {
        OsSecretStore store(folder());
        store.set(QStringLiteral("Key"), QStringLiteral("upper"));
        store.set(QStringLiteral("key"), QStringLiteral("lower"));
        QCOMPARE(store.get(QStringLiteral("Key")), QStringLiteral("upper"));
        QCOMPARE(store.get(QStringLiteral("key")), QStringLiteral("lower"));
        // Lookup is exact, so a third spelling matches neither stored name.
        QCOMPARE(store.get(QStringLiteral("KEY")), std::nullopt);
        QVERIFY(store.remove(QStringLiteral("key")));
        QCOMPARE(storedMap(), (QJsonObject{{"Key", "upper"}}));
    }

    void storedNullReadsAsEmpty()
    {
        // A stored JSON null is read as an empty map, not as damaged data.
        storeSecret(QByteArray("null").toBase64());
        OsSecretStore store(folder());
        QCOMPARE(store.get(QStringLiteral("a")), std::nullopt);
        store.set(QStringLiteral("a"), QStringLiteral("1"));
        QCOMPARE(storedMap(), (QJsonObject{{"a", "1"}}));
        // The save overwrites the null item and does not add a second one beside it.
        QCOMPARE(itemCount(), 1);
    }

    void looksUpAndClearsByTheTwoAttributesOnly()
    {
        // False seeds an item without the schema name; the store still finds it and deletes it
        // once its last name is removed.
        storeSecret(QByteArray("{\"a\":\"1\"}").toBase64(), false);
        OsSecretStore store(folder());
        QCOMPARE(store.get(QStringLiteral("a")), QStringLiteral("1"));
        QVERIFY(store.remove(QStringLiteral("a")));
        QCOMPARE(itemCount(), 0);
    }

    // Another tool's item with the same two attributes but no schema name sits
    // beside ours: a save must leave one item holding every name, and reads must
    // see both items' names whatever order the service lists them in.
    void aForeignItemBecomesPartOfTheOneItem()
    {
        storeSecret(QByteArray("{\"a\":\"1\"}").toBase64(), false);
        storeSecret(QByteArray("{\"b\":\"2\"}").toBase64());
        QCOMPARE(itemCount(), 2);
        // Each round uses a new store, and both names are read through it each time.
        for (int read = 0; read < 5; ++read) {
            OsSecretStore fresh(folder());
            QCOMPARE(fresh.get(QStringLiteral("a")), QStringLiteral("1"));
            QCOMPARE(fresh.get(QStringLiteral("b")), QStringLiteral("2"));
        }
        OsSecretStore store(folder());
        store.set(QStringLiteral("c"), QStringLiteral("3"));
        // The save merges both items into one that holds all three names.
        QCOMPARE(itemCount(), 1);
        QCOMPARE(storedMap(), (QJsonObject{{"a", "1"}, {"b", "2"}, {"c", "3"}}));
        QVERIFY(QFileInfo::exists(marker()));
    }

    void aSaveBesideOnlyAForeignItemUpdatesIt()
    {
        storeSecret(QByteArray("{\"a\":\"1\"}").toBase64(), false);
        OsSecretStore store(folder());
        // With only the foreign item present, saves update that item and never add one of their
        // own, so the count stays at one.
        store.set(QStringLiteral("a"), QStringLiteral("2"));
        store.set(QStringLiteral("b"), QStringLiteral("3"));
        QCOMPARE(itemCount(), 1);
        QCOMPARE(storedMap(), (QJsonObject{{"a", "2"}, {"b", "3"}}));
        QCOMPARE(OsSecretStore(folder()).get(QStringLiteral("a")), QStringLiteral("2"));
    }

    void removingFromTwoItemsLeavesOne()
    {
        storeSecret(QByteArray("{\"a\":\"1\"}").toBase64(), false);
        storeSecret(QByteArray("{\"a\":\"1\",\"b\":\"2\"}").toBase64());
        OsSecretStore store(folder());
        // Name a is in both items; removing it once takes it out of both, so the merged item keeps
        // only b.
        QVERIFY(store.remove(QStringLiteral("a")));
        QCOMPARE(itemCount(), 1);
        QCOMPARE(storedMap(), (QJsonObject{{"b", "2"}}));
        QCOMPARE(store.get(QStringLiteral("a")), std::nullopt);
        QVERIFY(store.remove(QStringLiteral("b")));
        // Removing b empties the single remaining item, so the item is deleted and the count drops
        // to zero.
        QCOMPARE(itemCount(), 0);
    }

    // The service counts changes in whole seconds: the second item is stored a
    // second later, and its value wins.
    void theNewerItemWinsANameBothHold_data()
    {
        QTest::addColumn<bool>("foreignFirst");
        QTest::newRow("foreign item older") << true;
        QTest::newRow("our item older") << false;
    }

    void theNewerItemWinsANameBothHold()
    {
        QFETCH(bool, foreignFirst);
        const QByteArray foreign = QByteArray("{\"k\":\"foreign\"}").toBase64();
        const QByteArray ours = QByteArray("{\"k\":\"ours\"}").toBase64();
        // The second argument marks the item as ours. For example, with foreignFirst true the
        // foreign item is stored first, and ours is stored after the pause.
        storeSecret(foreignFirst ? foreign : ours, !foreignFirst);
        // The pause is a little over one second, so the two items' change times differ by at least
        // one whole second.
        QThread::msleep(1100);
        storeSecret(foreignFirst ? ours : foreign, foreignFirst);
        // The item stored second is the newer one; with foreignFirst true that is ours, so the
        // expected value is "ours".
        const QString newer = foreignFirst ? QStringLiteral("ours") : QStringLiteral("foreign");
        OsSecretStore store(folder());
        QCOMPARE(store.get(QStringLiteral("k")), newer);
        store.set(QStringLiteral("other"), QStringLiteral("x"));
        QCOMPARE(itemCount(), 1);
        // After the merge, the single item keeps the newer item's value for k and adds the new
        // name beside it.
        QCOMPARE(storedMap(), (QJsonObject{{"k", newer}, {"other", "x"}}));
    }

    void unreadableDataIsLeftAlone_data()
    {
        QTest::addColumn<QByteArray>("secret");
        QTest::newRow("not Base64") << QByteArray("{not base64}");
        QTest::newRow("not JSON") << QByteArray("{").toBase64();
        QTest::newRow("an array") << QByteArray("[\"a\"]").toBase64();
        // All values must be strings: one number member makes the whole item unreadable, so even
        // name a, which holds a string, is not returned.
        QTest::newRow("a number member") << QByteArray("{\"a\":\"1\",\"b\":2}").toBase64();
    }

    void unreadableDataIsLeftAlone()
    {
        QFETCH(QByteArray, secret);
        storeSecret(secret);
        OsSecretStore store(folder());
        QCOMPARE(store.get(QStringLiteral("a")), std::nullopt);
        QVERIFY(!store.remove(QStringLiteral("a")));
        // Reads treat damaged data as empty, but a save refuses to overwrite it, and the raw bytes
        // stay exactly as they were.
        QVERIFY_THROWS_EXCEPTION(SecureStoreUnavailableException, store.set(QStringLiteral("c"), QStringLiteral("3")));
        QCOMPARE(storedSecret(), secret);
    }

    void twoThreadsLoseNoEntry()
    {
        OsSecretStore store(folder());
        // Both threads share one store, and each sets ten different names, so a lost
        // read-modify-write would leave fewer than twenty names.
        const auto writer = [&store](const QString &prefix) {
            for (int i = 0; i < 10; ++i)
                store.set(prefix + QString::number(i), QStringLiteral("v"));
        };
        std::thread first(writer, QStringLiteral("first"));
        std::thread second(writer, QStringLiteral("second"));
        first.join();
        second.join();
        QCOMPARE(storedMap().size(), 20);
    }

    void anUnreachableStoreGivesTheFixedMessage()
    {
        // The secret service connection is made once per process: try it in a
        // process of its own whose session bus is a dead address.
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The bus address points at a socket path inside the temporary directory that nothing ever
        // creates, so connecting to the session bus fails.
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                           QStringLiteral("unix:path=") + m_dir.filePath(QStringLiteral("no-bus")));
        // This variable tells the child process to run the slot instead of skipping it.
        environment.insert(QStringLiteral("CORVANE_TEST_CHILD"), QStringLiteral("1"));
        child.setProcessEnvironment(environment);
        // The same test binary is started with one slot name as its argument, so the child runs
        // only that slot.
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("childWithoutSecretService")});
        QVERIFY(child.waitForFinished(60000));
        const QByteArray output = child.readAllStandardOutput();
        QVERIFY2(child.exitCode() == 0, output.constData());
        // Exit code zero alone would also pass if the slot were skipped, so the output must
        // contain the PASS line for that slot.
        QVERIFY2(output.contains("PASS   : OsSecretStoreTest::childWithoutSecretService()"), output.constData());
    }

    void childWithoutSecretService()
    {
        // In a normal run the variable is unset and the slot is skipped; only the child started
        // above runs it.
        if (qEnvironmentVariableIsEmpty("CORVANE_TEST_CHILD"))
            QSKIP("runs in the child process of anUnreachableStoreGivesTheFixedMessage");
        OsSecretStore store(folder());
        // Without the service, reads still return nothing rather than throwing; only a save
        // reports the failure.
        QCOMPARE(store.get(QStringLiteral("a")), std::nullopt);
        QVERIFY(!store.remove(QStringLiteral("a")));
        try {
            store.set(QStringLiteral("a"), QStringLiteral("1"));
            QFAIL("no failure");
        } catch (const SecureStoreUnavailableException &error) {
            QCOMPARE(error.message(), FixedMessage);
            // The fixed message carries the underlying failure as its inner exception, and that
            // inner error's message names the secret service.
            QVERIFY(error.inner());
            try {
                std::rethrow_exception(error.inner());
            } catch (const Error &inner) {
                QVERIFY2(inner.message().startsWith(QStringLiteral("The secret service failed: ")),
                         qPrintable(inner.message()));
            }
        }
        // A failed save leaves no marker behind.
        QVERIFY(!QFileInfo::exists(marker()));
    }
};

CORVANE_TEST_MAIN(OsSecretStoreTest)
#include "OsSecretStoreTest.moc"
