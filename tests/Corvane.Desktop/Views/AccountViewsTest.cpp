/*
 * Drives the main window's account corner through Qt Quick. A QML window built from WindowQml is
 * bound to an AccountViewModel whose sign-in service is a FakeSignInService, so a test can make
 * sign-in succeed, fail or hang. init builds a fresh settings store, fake service, view model and
 * window before every test. cleanup releases a held sign-in and waits for the command to stop,
 * then destroys the window before the view model. Tests act mostly through the pointer and then
 * check the view model, the visible controls, screenshots and accessibility. The last test swaps
 * in the real SignInService with a fake az on PATH.
 */
#include <Corvane.Core/Error.h>
#include <Corvane.Core/Identity/ISignInService.h>
#include <Corvane.Core/Identity/SignInService.h>
#include <Corvane.Desktop/Settings/SettingsStore.h>
#include <Corvane.Desktop/ViewModels/AccountViewModel.h>
#include <fakes/FakeSignInService.h>
#include <support/Accessibility.h>
#include <support/Desktop.h>
#include <support/Screenshots.h>
#include <support/Wait.h>

#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

using namespace Corvane::Core;
using namespace Corvane::Core::Identity;
using Corvane::Desktop::Settings::DesktopSettings;
using Corvane::Desktop::Settings::SettingsStore;
using Corvane::Desktop::ViewModels::AccountViewModel;
using Corvane::Fakes::FakeSignInService;

namespace {

// The main window's account corner as the application lays it out: the header
// with the account menu, the sign-in panel while nobody is signed in, and the
// status bar.
const QByteArray WindowQml = R"(
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Universal
import QtQuick.Layouts
import Corvane.Desktop

ApplicationWindow {
    id: window

    required property AccountViewModel vm
    property int settingsClicks: 0

    width: 720
    height: 460
    Universal.theme: Theme.universalTheme
    color: Theme.backgroundColor

    header: HeaderBar {
        RowLayout {
            anchors.fill: parent

            Heading {
                text: "Corvane Key Vault"
                Layout.leftMargin: 8
                Layout.fillWidth: true
            }

            AccountMenu {
                objectName: "AccountMenu"
                vm: window.vm
                onSettingsClick: window.settingsClicks += 1
            }
        }
    }

    footer: StatusBar {
    }

    SignInPanel {
        objectName: "SignInPanel"
        anchors.fill: parent
        vm: window.vm
        visible: !window.vm.isSignedIn
    }

    Muted {
        anchors.centerIn: parent
        visible: window.vm.isSignedIn
        text: "The vault list goes here."
    }

    BusyNote {
        running: window.vm.isBusy
        text: "Signing in..."
    }
}
)";

// Both the fake's next sign-in and, for the signed-in state, its remembered account; the menu's
// account line is expected to show this account's address and tenant id.
const SignInAccount Jane{QStringLiteral("jane.doe@contoso.com"), QStringLiteral("72f988bf-86f1-41af-91ab-2d7cd011db47")};

} // namespace

class AccountViewsTest : public QObject
{
    Q_OBJECT

private:
    // Created once in initTestCase and shared by every window the tests build; it is reset only in
    // cleanupTestCase.
    std::unique_ptr<QQmlEngine> m_engine;
    // Lives for the whole test case, so files in it remain between tests; init overwrites
    // desktop.json with default settings each time.
    QTemporaryDir m_dir;
    std::unique_ptr<SettingsStore> m_settings;
    // Shared with the view model; the test keeps its own pointer to set next, remembered,
    // signInFailure and hold, and to read signIns.
    std::shared_ptr<FakeSignInService> m_service;
    std::unique_ptr<AccountViewModel> m_vm;
    // Declared after m_vm, so on destruction the window, which holds a pointer to the view model,
    // goes first, matching the order in cleanup.
    std::unique_ptr<QQuickWindow> m_window;

    // Passes vm as the required vm property at creation, since a required property cannot be left
    // unset afterwards. The URL only names the inline source. On a compile error, or a root that
    // is not a QQuickWindow, it logs the component's errors and returns null, which callers check
    // with QVERIFY.
    std::unique_ptr<QQuickWindow> makeWindow(AccountViewModel *vm)
    {
        QQmlComponent component(m_engine.get());
        component.setData(WindowQml, QUrl(QStringLiteral("qrc:/test/AccountWindow.qml")));
        std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow *>(
            component.createWithInitialProperties({{QStringLiteral("vm"), QVariant::fromValue(vm)}})));
        if (!window)
            qWarning().noquote() << component.errorString();
        return window;
    }

    // findChild searches the window's whole object tree by objectName; the result is null when
    // nothing matches or the object is not a T.
    template<typename T = QQuickItem>
    T *find(const QString &name) const
    {
        return m_window->findChild<T *>(name);
    }

    // The account button is found by class inside AccountMenu; the first round button in child
    // order wins, and null means there is none.
    QQuickItem *accountButton() const
    {
        for (auto *item : find(QStringLiteral("AccountMenu"))->findChildren<QQuickItem *>())
            if (item->inherits("QQuickRoundButton"))
                return item;
        return nullptr;
    }

    // The popup that AccountMenu exposes through its menu property; requires the AccountMenu item
    // to be present.
    QObject *menu() const { return find(QStringLiteral("AccountMenu"))->property("menu").value<QObject *>(); }

    // The visible control of the window (its menus included) with this text.
    QQuickItem *control(const QString &text) const
    {
        // Only buttons count, so labels with the same text are ignored. Hidden ones are skipped,
        // so entries of a closed menu read as absent, which lets tests check that an entry is not
        // offered. The result is the first match in child order, or null.
        for (QQuickItem *item : m_window->findChildren<QQuickItem *>())
            if (item->inherits("QQuickAbstractButton") && item->isVisible()
                && item->property("text").toString() == text)
                return item;
        return nullptr;
    }

    void click(QQuickItem *item)
    {
        QVERIFY(item);
        // Polls until the control is enabled, so a click right after a state change does not land
        // on a disabled control.
        QTRY_VERIFY(item->isEnabled());
        // The pointer comes to rest on the control first, as a user's does.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // Lets pending events run so the control is at rest before the pointer moves onto it.
        CorvaneTest::settle();
        QVERIFY(CorvaneTest::moveOnto(item));
        QVERIFY(CorvaneTest::click(item));
    }

    void openMenu()
    {
        click(accountButton());
        // Waits for opened rather than visible, because a popup is opened only once its enter
        // transition has finished.
        QTRY_VERIFY(menu()->property("opened").toBool());
    }

    void closeMenu()
    {
        // Closes the popup directly instead of clicking outside it, then waits until it is hidden
        // so later lookups do not find its entries.
        QMetaObject::invokeMethod(menu(), "close");
        QTRY_VERIFY(!menu()->property("visible").toBool());
    }

    // Brings the account into one of three states. signed-in: a remembered account and a saved
    // tenant, picked up by refresh without a sign-in. failed: the next sign-in throws, the panel's
    // button starts one, and the error reaches the view model. Any other value, such as
    // signed-out, is a plain refresh with nothing remembered.
    void setUpState(const QString &state)
    {
        if (state == QLatin1String("signed-in")) {
            m_service->remembered = Jane;
            DesktopSettings settings;
            settings.tenantId = QStringLiteral("contoso.onmicrosoft.com");
            m_settings->save(settings);
            CorvaneTest::wait(m_vm->refreshAsync());
        } else if (state == QLatin1String("failed")) {
            m_service->signInFailure = std::make_exception_ptr(
                Error(QStringLiteral("The browser sign-in ended without an answer: the page was closed.")));
            click(control(QStringLiteral("Sign in with browser")));
            QTRY_VERIFY(m_vm->hasError());
        } else {
            CorvaneTest::wait(m_vm->refreshAsync());
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_engine = CorvaneTest::makeEngine();
    }

    void cleanupTestCase()
    {
        m_engine.reset();
    }

    void init()
    {
        m_settings = std::make_unique<SettingsStore>(m_dir.filePath(QStringLiteral("desktop.json")));
        m_settings->save(DesktopSettings());
        m_service = std::make_shared<FakeSignInService>();
        m_service->next = Jane;
        // The view model reads settings from m_settings, which already holds the defaults saved
        // just above.
        m_vm = std::make_unique<AccountViewModel>(m_service, *m_settings);
        m_window = makeWindow(m_vm.get());
        QVERIFY(m_window);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanup()
    {
        // Releases a sign-in that a test left pending in the fake, so the command can finish
        // before the view model it belongs to is destroyed.
        m_service->hold = false;
        QTRY_VERIFY(!m_vm->signInCommand()->isRunning());
        m_window.reset();
        m_vm.reset();
    }

    void eachStateLooksRightAndIsNamed_data()
    {
        QTest::addColumn<QString>("state");
        QTest::newRow("signed out") << "signed-out";
        QTest::newRow("signed in") << "signed-in";
        QTest::newRow("failed") << "failed";
    }

    // The panel shows in every state except signed-in. The menu offers Sign in or Sign out by
    // state, always offers Settings..., and never offers Cancel sign in, since no sign-in is
    // running. Screenshots carry the state in their name, for example account-menu-failed.
    void eachStateLooksRightAndIsNamed()
    {
        QFETCH(QString, state);
        setUpState(state);
        QCOMPARE(find(QStringLiteral("SignInPanel"))->isVisible(), state != QLatin1String("signed-in"));
        CORVANE_VERIFY_EMPTY(CorvaneTest::saveScreenshots(m_window.get(), QStringLiteral("account-panel-") + state));
        CORVANE_VERIFY_EMPTY(CorvaneTest::accessibilityProblems(m_window.get()));

        openMenu();
        const bool signedIn = state == QLatin1String("signed-in");
        QCOMPARE(bool(control(QStringLiteral("Sign in"))), !signedIn);
        QCOMPARE(bool(control(QStringLiteral("Sign out"))), signedIn);
        QVERIFY(control(QStringLiteral("Settings...")));
        QVERIFY(!control(QStringLiteral("Cancel sign in")));
        CORVANE_VERIFY_EMPTY(CorvaneTest::saveScreenshots(m_window.get(), QStringLiteral("account-menu-") + state));
        CORVANE_VERIFY_EMPTY(CorvaneTest::accessibilityProblems(m_window.get()));
        closeMenu();
    }

    void theMenuOpensUnderTheButtonAlignedRight()
    {
        openMenu();
        QQuickItem *button = accountButton();
        // The popup's visual item is the parent of the menu's content item; its scene rectangle
        // must share the button's right edge after rounding and start at or below the button's
        // bottom.
        auto *popupItem = menu()->property("contentItem").value<QQuickItem *>()->parentItem();
        QVERIFY(popupItem);
        const QRectF buttonRect = button->mapRectToScene(QRectF(0, 0, button->width(), button->height()));
        const QRectF menuRect = popupItem->mapRectToScene(QRectF(0, 0, popupItem->width(), popupItem->height()));
        QCOMPARE(qRound(menuRect.right()), qRound(buttonRect.right()));
        QVERIFY(menuRect.top() >= buttonRect.bottom());
    }

    void theSettingsEntryOnlyAnnouncesItself()
    {
        openMenu();
        click(control(QStringLiteral("Settings...")));
        // Choosing Settings... raises the menu's settingsClick signal exactly once, which the
        // window counts, and closes the menu.
        QTRY_COMPARE(m_window->property("settingsClicks").toInt(), 1);
        QTRY_VERIFY(!menu()->property("visible").toBool());
    }

    void signingInShowsProgressAndCanBeCancelled()
    {
        CorvaneTest::wait(m_vm->refreshAsync());
        // hold keeps the fake's sign-in pending, so the busy state stays on screen while it is
        // checked.
        m_service->hold = true;
        click(control(QStringLiteral("Sign in with browser")));
        QTRY_VERIFY(m_vm->isBusy());
        // signIns counts calls into the fake, so exactly one sign-in has started.
        QTRY_COMPARE(m_service->signIns, 1);
        QVERIFY(!control(QStringLiteral("Sign in with browser"))->isEnabled());
        // The status bar's DoingText shows the BusyNote's text while the view model is busy.
        QCOMPARE(find(QStringLiteral("DoingText"))->property("text").toString(), QStringLiteral("Signing in..."));
        QCOMPARE(m_window->contentItem()->cursor().shape(), Qt::BusyCursor);
        CORVANE_VERIFY_EMPTY(CorvaneTest::saveScreenshots(m_window.get(), QStringLiteral("account-panel-busy")));
        openMenu();
        QVERIFY(control(QStringLiteral("Cancel sign in")));
        CORVANE_VERIFY_EMPTY(CorvaneTest::accessibilityProblems(m_window.get()));
        closeMenu();

        // Cancel returns to signed out with no error and the arrow cursor, and the Cancel button
        // disappears.
        click(control(QStringLiteral("Cancel")));
        QTRY_VERIFY(!m_vm->isBusy());
        QVERIFY(!m_vm->hasError());
        QVERIFY(!m_vm->isSignedIn());
        QVERIFY(!control(QStringLiteral("Cancel")));
        QCOMPARE(m_window->contentItem()->cursor().shape(), Qt::ArrowCursor);
    }

    void signingInFromTheMenuShowsTheUser()
    {
        CorvaneTest::wait(m_vm->refreshAsync());
        openMenu();
        click(control(QStringLiteral("Sign in")));
        QTRY_COMPARE(m_service->signIns, 1);
        QTRY_VERIFY(m_vm->isSignedIn());
        QVERIFY(!find(QStringLiteral("SignInPanel"))->isVisible());
        QVERIFY(accountButton()->property("highlighted").toBool());
        openMenu();
        QVERIFY(control(QStringLiteral("Sign out")));
        auto *line = find(QStringLiteral("AccountLine"));
        QVERIFY(line && line->isVisible());
        // Labels are collected in child order, so the comparison below also fixes the order of the
        // two lines.
        QStringList texts;
        for (QQuickItem *label : line->findChildren<QQuickItem *>())
            if (label->inherits("QQuickLabel") && label->isVisible())
                texts << label->property("text").toString();
        QCOMPARE(texts, (QStringList{"Signed in as jane.doe@contoso.com", "Tenant " + Jane.tenantId}));

        click(control(QStringLiteral("Sign out")));
        QTRY_VERIFY(!m_vm->isSignedIn());
        QVERIFY(find(QStringLiteral("SignInPanel"))->isVisible());
    }

    // The whole way with the real sign-in service and the fake Azure CLI.
    void aWindowSignsInThroughAzLogin()
    {
        const QByteArray path = qgetenv("PATH");
        // The test's fakes/az folder goes in front of PATH so the service runs the fake az; the
        // old PATH is restored at the end.
        qputenv("PATH", QByteArray(CORVANE_TEST_SOURCE_DIR "/fakes/az:") + path);
        auto service = std::make_shared<SignInService>(m_dir.filePath(QStringLiteral("account.json")), false,
                                                       QStringLiteral("https://management.azure.com/.default"));
        // A local view model replaces m_vm for this window; m_window is reset below before vm
        // leaves scope, because the window points at it.
        AccountViewModel vm(service, *m_settings);
        m_window = makeWindow(&vm);
        QVERIFY(m_window);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QVERIFY(find(QStringLiteral("SignInPanel"))->isVisible());

        DesktopSettings settings;
        // useAzureCli puts the view model in az mode. The refresh reads the settings, and the
        // credential it then hands out returns the fake's token, which signs the window in.
        settings.useAzureCli = true;
        m_settings->save(settings);
        CorvaneTest::wait(vm.refreshAsync());
        const auto credential = CorvaneTest::wait(vm.getCredentialAsync());
        QCOMPARE(CorvaneTest::wait(credential->getTokenAsync({{QStringLiteral("https://management.azure.com/.default")}, {}}))
                     .token,
                 QStringLiteral("fake-token"));

        QVERIFY(!find(QStringLiteral("SignInPanel"))->isVisible());
        openMenu();
        auto *line = find(QStringLiteral("AccountLine"));
        QVERIFY(line && line->isVisible());
        QVERIFY(control(QStringLiteral("Sign out")));
        CORVANE_VERIFY_EMPTY(CorvaneTest::saveScreenshots(m_window.get(), QStringLiteral("account-menu-az-login")));
        // Signing in again in this mode only explains where to do it.
        click(control(QStringLiteral("Sign out")));
        // In az mode Sign out is refused with this message, and the account stays signed in.
        QTRY_COMPARE(vm.error(),
                     QStringLiteral("Corvane is set to use az login. Run az logout in a terminal to sign out."));
        QVERIFY(vm.isSignedIn());
        m_window.reset();
        qputenv("PATH", path);
    }
};

CORVANE_DESKTOP_TEST_MAIN(AccountViewsTest)
#include "AccountViewsTest.moc"
