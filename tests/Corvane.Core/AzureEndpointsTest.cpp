/*
 * Checks AzureEndpoints, the service URLs, sign-in authority and token scopes the program uses,
 * and how fromEnvironment reads the test-cloud variable. Unset or blank, it yields publicCloud
 * with its fixed https hosts; an http loopback origin makes every endpoint point there and allows
 * loopback http for credentials; any other value is refused with an Error quoting it. isSameOrigin
 * is checked as a comparison of scheme, host and effective port, in both directions.
 */
#include <Corvane.Core/AzureEndpoints.h>
#include <Corvane.Core/Error.h>
#include <support/TestMain.h>

using namespace Corvane::Core;

class AzureEndpointsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs after each test so a value set for one row does not reach the next.
    void cleanup() { qunsetenv(AzureEndpoints::testCloudVariable); }

    void publicCloudUsesHttpsAndAzuresHosts()
    {
        const AzureEndpoints azure = AzureEndpoints::publicCloud();
        QCOMPARE(azure.resourceManager, QUrl("https://management.azure.com"));
        QCOMPARE(azure.logAnalytics, QUrl("https://api.loganalytics.io"));
        QCOMPARE(azure.authority, QUrl("https://login.microsoftonline.com"));
        QCOMPARE(azure.resourceManagerScope, QString("https://management.azure.com/.default"));
        QCOMPARE(azure.logAnalyticsScope, QString("https://api.loganalytics.io/.default"));
        // With loopback http off, credentials go only over https, so the loopback http address
        // below is refused.
        QVERIFY(!azure.allowsLoopbackHttp);
        QVERIFY(azure.isSafeForCredentials(QUrl("https://kv-one.vault.azure.net/secrets")));
        QVERIFY(!azure.isSafeForCredentials(QUrl("http://127.0.0.1:8080/secrets")));
    }

    void testCloudTakesLoopbackOrigins_data()
    {
        QTest::addColumn<QString>("origin");
        QTest::addColumn<QUrl>("endpoint");
        QTest::newRow("127.0.0.1") << "http://127.0.0.1:8080" << QUrl("http://127.0.0.1:8080");
        QTest::newRow("elsewhere in 127/8") << "http://127.9.8.7:81" << QUrl("http://127.9.8.7:81");
        QTest::newRow("localhost") << "http://localhost:9000" << QUrl("http://localhost:9000");
        QTest::newRow("ipv6") << "http://[::1]:9000" << QUrl("http://[::1]:9000");
        // Surrounding blanks are trimmed and the trailing slash dropped, so the endpoint has no
        // path.
        QTest::newRow("trailing slash and blanks") << " http://127.0.0.1:8080/ " << QUrl("http://127.0.0.1:8080");
    }
    void testCloudTakesLoopbackOrigins()
    {
        QFETCH(QString, origin);
        QFETCH(QUrl, endpoint);
        qputenv(AzureEndpoints::testCloudVariable, origin.toUtf8());
        const AzureEndpoints cloud = AzureEndpoints::fromEnvironment();
        QCOMPARE(cloud.resourceManager, endpoint);
        QCOMPARE(cloud.logAnalytics, endpoint);
        QCOMPARE(cloud.authority, endpoint);
        // Token scopes keep their public cloud values even when every endpoint points at the test
        // origin.
        QCOMPARE(cloud.resourceManagerScope, AzureEndpoints::publicCloud().resourceManagerScope);
        QVERIFY(cloud.allowsLoopbackHttp);
        QVERIFY(cloud.isSafeForCredentials(QUrl("http://127.0.0.1:4711/secrets")));
        // Loopback http on any port is accepted, while plain http to a real host is still refused.
        QVERIFY(!cloud.isSafeForCredentials(QUrl("http://kv-one.vault.azure.net/secrets")));
    }

    void testCloudRefusesAnythingElse_data()
    {
        QTest::addColumn<QString>("origin");
        QTest::newRow("https") << "https://127.0.0.1:8080";
        QTest::newRow("other address") << "http://10.0.0.1:8080";
        QTest::newRow("any address") << "http://0.0.0.0:8080";
        QTest::newRow("host name") << "http://example.com";
        // The host must be the loopback address itself; a name that merely starts with it is
        // refused.
        QTest::newRow("look-alike host") << "http://127.0.0.1.example.com:80";
        QTest::newRow("localhost look-alike") << "http://localhost.example.com:80";
        QTest::newRow("user information") << "http://user@127.0.0.1:8080";
        QTest::newRow("path") << "http://127.0.0.1:8080/api";
        QTest::newRow("query") << "http://127.0.0.1:8080?x=1";
        QTest::newRow("no scheme") << "127.0.0.1:8080";
        QTest::newRow("other scheme") << "ftp://127.0.0.1:8080";
    }
    void testCloudRefusesAnythingElse()
    {
        QFETCH(QString, origin);
        qputenv(AzureEndpoints::testCloudVariable, origin.toUtf8());
        try {
            AzureEndpoints::fromEnvironment();
            QFAIL("expected a refusal");
        } catch (const Error &error) {
            // The message quotes the value as it was given, so the refused input can be seen as
            // is.
            QCOMPARE(error.message(),
                     "CORVANE_TEST_CLOUD must be an http:// origin on this computer, such as http://127.0.0.1:8080; \""
                         + origin + "\" is not one.");
        }
    }

    void sameOrigin_data()
    {
        QTest::addColumn<QUrl>("a");
        QTest::addColumn<QUrl>("b");
        QTest::addColumn<bool>("same");

        // Written-out default ports equal the implicit ones, and path, query and user information
        // play no part.
        QTest::newRow("default https port written out") << QUrl("https://kv.vault.azure.net/") << QUrl("https://kv.vault.azure.net:443/secrets?$skiptoken=x") << true;
        QTest::newRow("host case") << QUrl("https://KV.vault.azure.net") << QUrl("https://kv.vault.azure.net/x") << true;
        QTest::newRow("default http port written out") << QUrl("http://127.0.0.1/") << QUrl("http://127.0.0.1:80/x") << true;
        QTest::newRow("user information ignored") << QUrl("https://kv.vault.azure.net") << QUrl("https://me@kv.vault.azure.net") << true;
        QTest::newRow("another port") << QUrl("https://kv.vault.azure.net") << QUrl("https://kv.vault.azure.net:8443/") << false;
        // 443 is not http's default, so it is a different port from the implicit 80.
        QTest::newRow("https port on http") << QUrl("http://kv.vault.azure.net") << QUrl("http://kv.vault.azure.net:443/") << false;
        QTest::newRow("another scheme") << QUrl("https://kv.vault.azure.net") << QUrl("http://kv.vault.azure.net") << false;
        QTest::newRow("another host") << QUrl("https://kv.vault.azure.net") << QUrl("https://kv.vault.azure.net.example.com") << false;
    }

    void sameOrigin()
    {
        QFETCH(QUrl, a);
        QFETCH(QUrl, b);
        QFETCH(bool, same);
        QCOMPARE(AzureEndpoints::isSameOrigin(a, b), same);
        // Checked both ways, since the result must not depend on argument order.
        QCOMPARE(AzureEndpoints::isSameOrigin(b, a), same);
    }

    void blankVariableMeansAzure()
    {
        // A value of only blanks counts the same as an unset variable.
        qputenv(AzureEndpoints::testCloudVariable, "  ");
        QCOMPARE(AzureEndpoints::fromEnvironment(), AzureEndpoints::publicCloud());
        qunsetenv(AzureEndpoints::testCloudVariable);
        QCOMPARE(AzureEndpoints::fromEnvironment(), AzureEndpoints::publicCloud());
    }
};

CORVANE_TEST_MAIN(AzureEndpointsTest)
#include "AzureEndpointsTest.moc"
