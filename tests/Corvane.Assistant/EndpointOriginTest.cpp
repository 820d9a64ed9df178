#include <Corvane.Assistant/EndpointOrigin.h>
#include <support/TestMain.h>

using Corvane::Assistant::EndpointOrigin;

// Two endpoints are one server for a key when their origins match, however the
// address is written.
class EndpointOriginTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row is two addresses and whether they must count as one origin.
    void sameOrigin_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("same");

        QTest::newRow("a path after the address") << "https://api.openai.com" << "https://api.openai.com/v1" << true;
        QTest::newRow("a gateway's path") << "http://127.0.0.1:8401" << "http://127.0.0.1:8401/v1/" << true;
        QTest::newRow("localhost for 127.0.0.1") << "http://127.0.0.1:8401" << "http://localhost:8401" << true;
        QTest::newRow("[::1] for 127.0.0.1") << "http://127.0.0.1:8401" << "http://[::1]:8401" << true;
        QTest::newRow("[::1] for localhost") << "http://LocalHost:8401/v1" << "http://[::1]:8401" << true;
        QTest::newRow("a trailing dot") << "https://api.openai.com." << "https://api.openai.com" << true;
        QTest::newRow("localhost with a trailing dot") << "http://localhost.:8401" << "http://127.0.0.1:8401" << true;
        QTest::newRow("an upper-case host") << "https://API.OpenAI.com" << "https://api.openai.com" << true;
        QTest::newRow("an upper-case scheme") << "HTTPS://api.openai.com" << "https://api.openai.com" << true;
        QTest::newRow("https's port written out") << "https://api.openai.com:443/v1" << "https://api.openai.com" << true;
        QTest::newRow("http's port written out") << "http://localhost:80" << "http://127.0.0.1" << true;
        QTest::newRow("user information") << "https://me@api.openai.com" << "https://api.openai.com" << true;
        QTest::newRow("surrounding white space") << " https://api.openai.com " << "https://api.openai.com" << true;
        QTest::newRow("another port") << "http://127.0.0.1:8401" << "http://127.0.0.1:8402" << false;
        // 443 is dropped only under https; on http it is a port of its own, and the schemes differ
        // as well.
        QTest::newRow("https's port on http") << "http://api.openai.com:443" << "https://api.openai.com" << false;
        QTest::newRow("http against https") << "http://api.openai.com" << "https://api.openai.com" << false;
        QTest::newRow("another host") << "https://api.openai.com" << "https://api.anthropic.com" << false;
        // The whole host must match, so a host that merely begins with the other's name is another
        // origin.
        QTest::newRow("a look-alike host") << "https://api.openai.com.example.com" << "https://api.openai.com" << false;
        QTest::newRow("a loopback look-alike") << "http://localhost.example.com:8401" << "http://localhost:8401"
                                               << false;
        // Without a scheme there is no host to compare, so even two equal strings are not one
        // origin.
        QTest::newRow("no host") << "api.openai.com" << "api.openai.com" << false;
        QTest::newRow("nothing") << "" << "" << false;
    }

    void sameOrigin()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, same);
        // Asking both orders makes the test fail if the result depends on which address comes
        // first.
        QCOMPARE(EndpointOrigin::isSame(a, b), same);
        QCOMPARE(EndpointOrigin::isSame(b, a), same);
    }
};

CORVANE_TEST_MAIN(EndpointOriginTest)
#include "EndpointOriginTest.moc"
