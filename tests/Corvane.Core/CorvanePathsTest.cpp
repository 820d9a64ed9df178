/*
 * Checks how the application data folder follows XDG_DATA_HOME. An absolute value gets Corvane
 * appended, with any trailing slash dropped. An unset, empty or relative value falls back to
 * .local/share/Corvane under the home folder. Each row changes the process environment, and
 * cleanup writes back the value read when the test object was made.
 */
#include <Corvane.Core/CorvanePaths.h>

#include <support/TestMain.h>

#include <QDir>

using Corvane::Core::CorvanePaths;

class CorvanePathsTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        qputenv("XDG_DATA_HOME", m_savedDataHome);
    }

    void appDataFolderFollowsXdgDataHome_data()
    {
        QTest::addColumn<bool>("isSet");
        QTest::addColumn<QString>("dataHome");
        QTest::addColumn<QString>("expected");

        const QString fallback = QDir::homePath() + QStringLiteral("/.local/share/Corvane");
        QTest::newRow("set") << true << QStringLiteral("/srv/data") << QStringLiteral("/srv/data/Corvane");
        // The trailing slash is not doubled: /srv/data/ still gives /srv/data/Corvane.
        QTest::newRow("trailing slash") << true << QStringLiteral("/srv/data/") << QStringLiteral("/srv/data/Corvane");
        QTest::newRow("unset") << false << QString() << fallback;
        QTest::newRow("empty") << true << QString() << fallback;
        // A relative value is treated like an unset one and gives the fallback under the home
        // folder.
        QTest::newRow("relative is ignored") << true << QStringLiteral("data") << fallback;
    }

    void appDataFolderFollowsXdgDataHome()
    {
        QFETCH(bool, isSet);
        QFETCH(QString, dataHome);
        QFETCH(QString, expected);

        if (isSet)
            qputenv("XDG_DATA_HOME", dataHome.toUtf8());
        else
            qunsetenv("XDG_DATA_HOME");

        QCOMPARE(CorvanePaths::appDataFolder(), expected);
    }

private:
    // Read once, when the test object is built, before any row has touched the variable.
    const QByteArray m_savedDataHome = qgetenv("XDG_DATA_HOME");
};

CORVANE_TEST_MAIN(CorvanePathsTest)
#include "CorvanePathsTest.moc"
