/*
 * Checks the support mail link in two forms. Without a subject it must be a bare mailto address
 * with no query. With a subject, the text is trimmed of blanks, percent-encoded as UTF-8 and
 * appended as a subject query. A subject that is empty or only white space adds nothing.
 */
#include <Corvane.Core/CorvaneLinks.h>

#include <support/TestMain.h>

using Corvane::Core::CorvaneLinks;

class CorvaneLinksTest : public QObject
{
    Q_OBJECT

private slots:
    void supportMailWithoutSubjectIsTheAddress()
    {
        const QString link = CorvaneLinks::supportMail();
        QVERIFY(link.startsWith(QStringLiteral("mailto:")));
        QVERIFY(link.contains(u'@'));
        QVERIFY(!link.contains(u'?'));
    }

    void supportMailEncodesTheSubject_data()
    {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("query");

        // Blanks at both ends are trimmed, and the inner space becomes %20 rather than a plus
        // sign.
        QTest::newRow("two words in blanks") << QStringLiteral("  two words  ") << QStringLiteral("?subject=two%20words");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("white space only") << QStringLiteral(" \t\n ") << QString();
        QTest::newRow("unreserved stay") << QStringLiteral("a-b.c_d~e9") << QStringLiteral("?subject=a-b.c_d~e9");
        // Every character with a meaning in a link is escaped, so '&cc=x' stays inside the subject
        // instead of starting a field of its own.
        QTest::newRow("link syntax is escaped") << QStringLiteral("Crash: a/b?c=d&cc=x#y")
                                                << QStringLiteral("?subject=Crash%3A%20a%2Fb%3Fc%3Dd%26cc%3Dx%23y");
        // ä takes two UTF-8 bytes and € takes three, and each byte becomes its own %XX escape.
        QTest::newRow("non-ASCII as UTF-8") << QStringLiteral("Käfer €") << QStringLiteral("?subject=K%C3%A4fer%20%E2%82%AC");
    }

    void supportMailEncodesTheSubject()
    {
        QFETCH(QString, subject);
        QFETCH(QString, query);

        // Comparing against the link without a subject keeps the expected query free of whatever
        // address the link uses.
        QCOMPARE(CorvaneLinks::supportMail(subject), CorvaneLinks::supportMail() + query);
    }
};

CORVANE_TEST_MAIN(CorvaneLinksTest)
#include "CorvaneLinksTest.moc"
