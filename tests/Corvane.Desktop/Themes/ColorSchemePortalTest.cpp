/*
 * Checks ColorSchemePortal against fake desktop settings portals served on the test session bus.
 * It covers the first read through ReadOne or through an older portal's Read, and light as the
 * result with no portal or no bus. It also covers following SettingChanged signals, and how Theme
 * lets a requested variant override the portal. The fakes are exported over a separately named
 * connection, so every call really crosses the bus. PortalOnBus claims the portal's name when it
 * is built and gives it up when destroyed, so a fake portal lasts only for the scope of one test.
 */
#include <Corvane.Desktop/Themes/ColorSchemePortal.h>
#include <Corvane.Desktop/Themes/Theme.h>
#include <support/TestMain.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QSignalSpy>

#include <memory>

using Corvane::Desktop::Themes::ColorSchemePortal;
using Corvane::Desktop::Themes::Theme;

namespace {

// Both fakes register under this well-known name and path. initTestCase stops the run if something
// already owns the name.
const QString PortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString PortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString SettingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString Appearance = QStringLiteral("org.freedesktop.appearance");
const QString ColorScheme = QStringLiteral("color-scheme");

// A settings portal as current desktops have it: ReadOne gives the value in one variant.
class FakePortal : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    // The value ReadOne hands back, sent as a bare uint inside one variant.
    uint scheme = 0;

public Q_SLOTS:
    QDBusVariant ReadOne(const QString &group, const QString &key)
    {
        // Any other setting gets a NotFound error through QDBusContext; once an error reply is
        // sent, the empty return value is not delivered.
        if (group != Appearance || key != ColorScheme) {
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"), QStringLiteral("Requested setting not found"));
            return {};
        }
        return QDBusVariant(QVariant::fromValue(scheme));
    }
};

// An older portal: only Read, which wraps the value in a second variant.
class OlderFakePortal : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    uint scheme = 0;

public Q_SLOTS:
    // This fake has no ReadOne, and it answers every group and key with the scheme wrapped twice.
    // The older-portal rows still expect the same result as from a current portal.
    QDBusVariant Read(const QString &, const QString &)
    {
        return QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant::fromValue(scheme))));
    }
};

// Serves a portal object under the portal's name on the test session bus, over
// a connection of its own (as a separate process would).
class PortalOnBus
{
public:
    // The bus connection gets its own name, so the fake is reached as a separate peer rather than
    // through the test's own connection. registered() is true only if both the object and the
    // service name were taken.
    explicit PortalOnBus(QObject *portal)
        : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-portal")))
    {
        m_registered = m_bus.registerObject(PortalPath, portal, QDBusConnection::ExportAllSlots)
                       && m_bus.registerService(PortalService);
    }
    // Teardown runs in reverse order. Dropping the named connection lets the next PortalOnBus open
    // "fake-portal" afresh.
    ~PortalOnBus()
    {
        m_bus.unregisterService(PortalService);
        m_bus.unregisterObject(PortalPath);
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-portal"));
    }
    bool registered() const { return m_registered; }

    // Sends SettingChanged the way a portal does, with the value wrapped in a D-Bus variant.
    void announce(const QString &group, const QString &key, uint scheme)
    {
        QDBusMessage signal = QDBusMessage::createSignal(PortalPath, SettingsInterface, QStringLiteral("SettingChanged"));
        signal << group << key << QVariant::fromValue(QDBusVariant(QVariant::fromValue(scheme)));
        m_bus.send(signal);
    }

private:
    QDBusConnection m_bus;
    bool m_registered = false;
};

} // namespace

class ColorSchemePortalTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "run through scripts/test: it starts a session bus");
        QVERIFY2(!QDBusConnection::sessionBus().interface()->isServiceRegistered(PortalService),
                 "a real portal runs on the test bus");
    }

    // Only scheme 1 is expected to give dark; 2, 0 and an unknown 7 all give light, for both kinds
    // of portal.
    void theValueIsReadAtStart_data()
    {
        QTest::addColumn<bool>("older");
        QTest::addColumn<uint>("scheme");
        QTest::addColumn<bool>("dark");
        QTest::newRow("dark") << false << 1u << true;
        QTest::newRow("light") << false << 2u << false;
        QTest::newRow("no preference") << false << 0u << false;
        QTest::newRow("unknown value") << false << 7u << false;
        QTest::newRow("older portal, dark") << true << 1u << true;
        QTest::newRow("older portal, no preference") << true << 0u << false;
    }

    void theValueIsReadAtStart()
    {
        QFETCH(bool, older);
        QFETCH(uint, scheme);
        QFETCH(bool, dark);
        FakePortal current;
        OlderFakePortal previous;
        current.scheme = previous.scheme = scheme;
        PortalOnBus bus(older ? static_cast<QObject *>(&previous) : &current);
        QVERIFY(bus.registered());
        ColorSchemePortal portal;
        // The first read is asynchronous, so the portal is unsettled right after construction.
        // QTRY_VERIFY keeps the event loop running until the reply arrives.
        QVERIFY(!portal.isSettled());
        QTRY_VERIFY(portal.isSettled());
        QCOMPARE(portal.isDark(), dark);
    }

    // With nothing owning the portal name, the portal still settles exactly once and stays light.
    void withoutAPortalItIsLight()
    {
        ColorSchemePortal portal;
        QSignalSpy settled(&portal, &ColorSchemePortal::settled);
        QTRY_COMPARE(settled.count(), 1);
        QVERIFY(!portal.isDark());
    }

    void withoutABusItIsLightAtOnce()
    {
        // A connection by a name never opened is not connected, so the portal settles within its
        // constructor with no event loop turn.
        ColorSchemePortal portal(QDBusConnection(QStringLiteral("no-such-connection")));
        QVERIFY(portal.isSettled());
        QVERIFY(!portal.isDark());
    }

    void aChangeIsFollowedLive()
    {
        FakePortal fake;
        fake.scheme = 2;
        PortalOnBus bus(&fake);
        ColorSchemePortal portal;
        QTRY_VERIFY(portal.isSettled());
        QVERIFY(!portal.isDark());
        QSignalSpy changed(&portal, &ColorSchemePortal::darkChanged);
        // Another setting of the same group changes nothing.
        bus.announce(Appearance, QStringLiteral("accent-color"), 1);
        bus.announce(Appearance, ColorScheme, 1);
        QTRY_COMPARE(changed.count(), 1);
        QVERIFY(portal.isDark());
        bus.announce(Appearance, ColorScheme, 0);
        QTRY_COMPARE(changed.count(), 2);
        QVERIFY(!portal.isDark());
    }

    void theDefaultThemeFollowsThePortalAndAChoiceOverridesIt()
    {
        FakePortal fake;
        fake.scheme = 1;
        PortalOnBus bus(&fake);
        // The theme starts on the default variant, so it shows the portal's value, which is dark
        // here.
        Theme theme(new ColorSchemePortal);
        QSignalSpy dark(&theme, &Theme::darkChanged);
        QCOMPARE(theme.requestedVariant(), Theme::Variant::Default);
        QTRY_VERIFY(theme.isDark());
        // darkChanged fires once, when the portal's first read settles on dark.
        QCOMPARE(dark.count(), 1);
        QCOMPARE(theme.universalTheme(), 1);

        // An explicit Light takes effect at once, without waiting on the bus.
        theme.setRequestedVariant(Theme::Variant::Light);
        QVERIFY(!theme.isDark());
        QCOMPARE(dark.count(), 2);
        // The desktop going light while the app is set to light changes nothing on screen.
        bus.announce(Appearance, ColorScheme, 2);
        QTRY_VERIFY(!theme.isSystemDark());
        QCOMPARE(dark.count(), 2);
        // Returning to the default while the desktop is light keeps the theme light, so there is
        // no signal.
        theme.setRequestedVariant(Theme::Variant::Default);
        QCOMPARE(dark.count(), 2);
        bus.announce(Appearance, ColorScheme, 1);
        QTRY_VERIFY(theme.isDark());
        QCOMPARE(dark.count(), 3);
        // Requesting Dark while already dark emits nothing, since visible darkness is unchanged.
        theme.setRequestedVariant(Theme::Variant::Dark);
        QCOMPARE(dark.count(), 3);
    }
};

CORVANE_TEST_MAIN(ColorSchemePortalTest)
#include "ColorSchemePortalTest.moc"
