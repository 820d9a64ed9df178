/*
 * Checks that PrivateFile and AtomicFile write files only the user can use. New files come out
 * 0600 under any umask, and existing ones lose group and other bits. A symbolic link at the name,
 * any existing file for createNew, or a FIFO makes the write throw IOException. Before each test,
 * init makes two fresh temporary folders: one to write in, and one holding what a planted link
 * points at. Data rows name the writer by string, and writerNamed turns that string into one of
 * three functions.
 */
#include <Corvane.Core/AtomicFile.h>
#include <Corvane.Core/IOException.h>
#include <Corvane.Core/PrivateFile.h>

#include <support/Files.h>
#include <support/TestMain.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

using namespace Corvane::Core;
using CorvaneTest::contentOf;
using CorvaneTest::isLink;
using CorvaneTest::modeOf;
using CorvaneTest::ScopedUmask;
using CorvaneTest::setMode;
using CorvaneTest::writeFile;

namespace {

// The three ways a file of the data folder is written.
using Writer = std::function<void(const QString &path)>;

// Writes "new" through createNew, which throws if anything already exists at the path.
void writeNew(const QString &path)
{
    PrivateFile::createNew(path)->write("new");
}

// Appends "more", so an existing file keeps its bytes and a missing one is made.
void writeAtEnd(const QString &path)
{
    PrivateFile::openOrCreate(path, QIODevice::WriteOnly | QIODevice::Append)->write("more");
}

// Replaces the whole file with "whole"; the umask rows show it also makes missing folders, 0700.
void writeAtomically(const QString &path)
{
    AtomicFile::write(path, "whole");
}

// Any name other than "new" or "append" gives the atomic writer.
Writer writerNamed(const QString &name)
{
    if (name == u"new")
        return writeNew;
    if (name == u"append")
        return writeAtEnd;
    return writeAtomically;
}

// Hidden and system entries are listed too, so a leftover temporary file whose name starts with a
// dot is still found.
QStringList temporaryFiles(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden | QDir::System);
}

} // namespace

class PrivateFileTest : public QObject
{
    Q_OBJECT

private:
    // Re-made by init before each test; emplace destroys the previous QTemporaryDir, which removes
    // its folder and contents.
    std::optional<QTemporaryDir> m_folder;
    std::optional<QTemporaryDir> m_elsewhere;

    QString inside(const QString &name) const { return m_folder->filePath(name); }
    // A file in the second folder, the target of the links that the link rows plant.
    QString outside() const { return m_elsewhere->filePath(QStringLiteral("someone-elses.txt")); }

private Q_SLOTS:
    void init()
    {
        m_folder.emplace();
        m_elsewhere.emplace();
        QVERIFY(m_folder->isValid() && m_elsewhere->isValid());
    }

    void aNewFileIsTheUsersAloneWhateverTheUmask_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<int>("umask");
        // Under umask 000 nothing is masked away, so a 0600 result shows the writer sets 0600
        // itself rather than relying on the umask.
        for (const int mask : {022, 000}) {
            QTest::addRow("new file, umask %03o", mask) << QStringLiteral("new") << mask;
            QTest::addRow("opened to append, umask %03o", mask) << QStringLiteral("append") << mask;
            QTest::addRow("atomic file, umask %03o", mask) << QStringLiteral("atomic") << mask;
        }
    }

    void aNewFileIsTheUsersAloneWhateverTheUmask()
    {
        QFETCH(QString, writer);
        QFETCH(int, umask);
        const QString path = inside(QStringLiteral("made/here/file.txt"));
        // Only the atomic file makes its folder.
        if (writer != u"atomic")
            QVERIFY(QDir().mkpath(inside(QStringLiteral("made/here"))));
        {
            // The block limits the changed umask to the write alone.
            const ScopedUmask scoped(umask);
            writerNamed(writer)(path);
        }
        QCOMPARE(modeOf(path), 0600);
        if (writer == u"atomic") {
            // Each folder the atomic writer made must be 0700 as well.
            QCOMPARE(modeOf(inside(QStringLiteral("made"))), 0700);
            QCOMPARE(modeOf(inside(QStringLiteral("made/here"))), 0700);
        }
    }

    // A file an earlier version left readable loses what others could do with it
    // the moment it is written again, and gains nothing it did not have.
    void anExistingFileLosesOthersAccess_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        QTest::newRow("appended to, 0644") << QStringLiteral("append") << 0644 << 0600;
        QTest::newRow("appended to, 0666") << QStringLiteral("append") << 0666 << 0600;
        QTest::newRow("appended to, 0640") << QStringLiteral("append") << 0640 << 0600;
        QTest::newRow("appended to, 0600") << QStringLiteral("append") << 0600 << 0600;
        // Only group and other bits are taken away: a write-only 0200 file gains no read bit.
        QTest::newRow("appended to, 0200 stays") << QStringLiteral("append") << 0200 << 0200;
        QTest::newRow("replaced whole, 0644") << QStringLiteral("atomic") << 0644 << 0600;
        QTest::newRow("replaced whole, 0666") << QStringLiteral("atomic") << 0666 << 0600;
    }

    void anExistingFileLosesOthersAccess()
    {
        QFETCH(QString, writer);
        QFETCH(int, before);
        QFETCH(int, after);
        const QString path = inside(QStringLiteral("earlier.txt"));
        writeFile(path, "earlier ");
        setMode(path, before);

        writerNamed(writer)(path);

        QCOMPARE(modeOf(path), after);
        // Appending keeps the earlier bytes after them; the atomic writer replaces them entirely.
        QCOMPARE(contentOf(path), writer == u"append" ? QByteArray("earlier more") : QByteArray("whole"));
    }

    // A link someone placed where a file is written is refused: the file it points
    // at keeps its bytes and mode (or is not made), and the link stays.
    void aLinkAtTheNameIsRefused_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<bool>("dangling");
        for (const char *writer : {"new", "append", "atomic"}) {
            QTest::addRow("%s, link to a file elsewhere", writer) << QString::fromLatin1(writer) << false;
            QTest::addRow("%s, link to a missing file elsewhere", writer) << QString::fromLatin1(writer) << true;
        }
    }

    void aLinkAtTheNameIsRefused()
    {
        QFETCH(QString, writer);
        QFETCH(bool, dangling);
        // With dangling set, the link's target is never made, and it must still not exist
        // afterwards.
        if (!dangling) {
            writeFile(outside(), "keep me");
            setMode(outside(), 0644);
        }
        const QString path = inside(QStringLiteral("desktop.json"));
        // The link sits at the very name each writer is given.
        QVERIFY(QFile::link(outside(), path));

        try {
            writerNamed(writer)(path);
            // Reached only if the writer returned without throwing.
            QFAIL("the write went through the link");
        } catch (const IOException &error) {
            // The message must name the cause and the path in native separators.
            QVERIFY2(error.message().contains(QStringLiteral("symbolic link")), qPrintable(error.message()));
            QVERIFY2(error.message().contains(QDir::toNativeSeparators(path)), qPrintable(error.message()));
        }

        QVERIFY(isLink(path));
        if (dangling) {
            QVERIFY(!QFile::exists(outside()));
        } else {
            QCOMPARE(contentOf(outside()), QByteArray("keep me"));
            QCOMPARE(modeOf(outside()), 0644);
        }
        // A refused atomic write must leave no .tmp file behind in the folder.
        QCOMPARE(temporaryFiles(m_folder->path()), QStringList());
    }

    // A new file must be new: whatever is at its name, a file left there included,
    // is neither written nor removed.
    void aNewFileRefusesAnyFileAtItsName()
    {
        const QString path = inside(QStringLiteral("report.log"));
        writeFile(path, "there first");
        // createNew throws, and the file already there keeps its bytes.
        QVERIFY_THROWS_EXCEPTION(IOException, PrivateFile::createNew(path));
        QCOMPARE(contentOf(path), QByteArray("there first"));
    }

    // A FIFO where a file should be would hold the program up until someone read it.
    void aFifoAtTheNameIsRefusedAtOnce()
    {
        const QString path = inside(QStringLiteral("desktop.log"));
        // Opening a FIFO for writing blocks until a reader opens it, so the expected throw must
        // come without waiting on the open.
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
        QVERIFY_THROWS_EXCEPTION(IOException, PrivateFile::openOrCreate(path, QIODevice::WriteOnly));
    }
};

CORVANE_TEST_MAIN(PrivateFileTest)
#include "PrivateFileTest.moc"
