#include "support/KeyVaultDesktop.h"

#include <CorvaneKeyVault/ViewModels/MainViewModel.h>
#include <CorvaneKeyVault/ViewModels/SecretRowViewModel.h>
#include <CorvaneKeyVault/ViewModels/VaultChoiceViewModel.h>
#include <CorvaneKeyVault/ViewModels/VaultItemViewModel.h>
#include <CorvaneKeyVault/ViewModels/CompareRowViewModel.h>
#include <support/Accessibility.h>
#include <support/Contrast.h>
#include <support/KeyVaultTestHub.h>
#include <support/Screenshots.h>
#include <support/ScrollBars.h>
#include <support/SignedInMain.h>
#include <support/WebApps.h>

#include <Corvane.Desktop/Views/AssistantDockBase.h>

#include <QAccessible>
#include <QColor>
#include <QFile>
#include <QGuiApplication>
#include <QQuickItem>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QtQuickTest/quicktest.h>

#include <optional>

using namespace CorvaneKeyVault::ViewModels;
using namespace CorvaneTest;
using Corvane::Desktop::Themes::Theme;

namespace {

QPoint centreOf(const QQuickItem *item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

// The visible window other than `except` with that title, or null.
QQuickWindow *openWindow(const QString &title, const QWindow *except)
{
    for (QWindow *window : QGuiApplication::topLevelWindows())
        if (window != except && window->isVisible() && window->title() == title)
            return qobject_cast<QQuickWindow *>(window);
    return nullptr;
}

QRectF sceneRect(const QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

int sceneLeft(const QQuickItem *item)
{
    return qRound(item->mapToScene({0, 0}).x());
}

// The items drawn under the item, depth first (list rows are not its QObject
// children).
QList<QQuickItem *> drawnUnder(const QQuickItem *under)
{
    QList<QQuickItem *> items;
    for (QList<QQuickItem *> next = under->childItems(); !next.isEmpty();) {
        QQuickItem *item = next.takeFirst();
        items << item;
        next = item->childItems() + next;
    }
    return items;
}

QList<QQuickItem *> shownNamed(const QQuickItem *under, const QString &name)
{
    QList<QQuickItem *> named;
    for (QQuickItem *item : drawnUnder(under))
        if (item->objectName() == name && item->isVisible())
            named << item;
    return named;
}

// Each control or text shown under the item that does not lie within the
// edges (scene coordinates), by name.
QStringList partsOutside(const QQuickItem *under, qreal left, qreal right)
{
    QStringList outside;
    for (QQuickItem *item : drawnUnder(under)) {
        if (!item->isVisible() || item->width() <= 0
            || !(item->inherits("QQuickControl") || item->inherits("QQuickText") || item->inherits("QQuickTextEdit")
                 || item->inherits("QQuickTextInput")))
            continue;
        const QRectF rect = sceneRect(item);
        if (rect.left() < left - 0.5 || rect.right() > right + 0.5)
            outside << QStringLiteral("%1 %2 (%3 to %4, the edges %5 to %6)")
                           .arg(QString::fromLatin1(item->metaObject()->className()),
                                item->objectName().isEmpty() ? item->property("text").toString() : item->objectName())
                           .arg(rect.left())
                           .arg(rect.right())
                           .arg(left)
                           .arg(right);
    }
    return outside;
}

} // namespace

// The main window driven as a user drives it: clicks on tabs, rows and menus,
// and real key presses.
class MainWindowTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QQmlEngine> m_engine;
    std::optional<KeyVaultTestHub> m_hub;
    std::unique_ptr<MainViewModel> m_main;
    std::unique_ptr<QQuickWindow> m_window;
    Corvane::Fakes::FakeKeyVault *m_prod = nullptr;

    QQuickItem *part(const char *name) const { return namedItem(m_window.get(), name); }

    void click(QQuickItem *item)
    {
        QVERIFY(item);
        QVERIFY2(item->isVisible(), qPrintable(item->objectName()));
        QTest::mouseMove(m_window.get(), centreOf(item));
        QTest::mouseClick(m_window.get(), Qt::LeftButton, Qt::NoModifier, centreOf(item));
    }

    void type(const QString &text)
    {
        for (const QChar c : text)
            QTest::keyClick(m_window.get(), c.toLatin1());
    }

    // The row of the vault list that shows this vault.
    QQuickItem *vaultRow(const QString &name) const
    {
        auto *list = qobject_cast<QQuickItem *>(part("VaultList")->property("contentItem").value<QObject *>());
        for (QQuickItem *item : list->childItems())
            if (auto *vault = item->property("item").value<VaultItemViewModel *>(); vault && vault->name() == name)
                return item;
        return nullptr;
    }

    QQuickItem *menuBarItem(const QString &title) const
    {
        for (QQuickItem *item : part("MenuBar")->findChildren<QQuickItem *>())
            if (item->inherits("QQuickButton") && item->property("text").toString() == title)
                return item;
        return nullptr;
    }

    void openMenu(const QString &title, const char *menuName)
    {
        click(menuBarItem(title));
        QObject *menu = m_window->findChild<QObject *>(QLatin1String(menuName));
        QVERIFY(menu);
        QTRY_VERIFY(menu->property("opened").toBool());
    }

    void chooseMenuItem(const QString &title, const char *menuName, const char *itemName)
    {
        openMenu(title, menuName);
        QQuickItem *item = part(itemName);
        QVERIFY(item);
        QTRY_VERIFY(item->isVisible() && item->width() > 0);
        QVERIFY(item->isEnabled());
        click(item);
    }

    void signIn()
    {
        CorvaneTest::start(*m_main);
        QTRY_VERIFY(part("Tabs")->isVisible());
    }

    void openVault(const QString &name)
    {
        QTRY_VERIFY(vaultRow(name));
        click(vaultRow(name));
        QTRY_VERIFY(m_main->editor() && m_main->editor()->vault().name == name);
        settle(*m_main);
    }

    // The window as drawn now in that theme, the pointer out of the way.
    QImage renderIn(Theme::Variant variant)
    {
        Theme::instance()->setRequestedVariant(variant);
        QCoreApplication::processEvents();
        return m_window->grabWindow();
    }

    // The text item that shows this text inside the item.
    static QQuickItem *textIn(QQuickItem *item, const QString &text)
    {
        for (QQuickItem *child : item->findChildren<QQuickItem *>())
            if (child->inherits("QQuickText") && child->isVisible() && child->property("text").toString() == text)
                return child;
        return nullptr;
    }

    QString focusedName() const
    {
        QQuickItem *focused = m_window->activeFocusItem();
        return focused ? focused->objectName() : QString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_engine = makeEngine();
    }

    void init()
    {
        m_hub.emplace();
        auto &dev = m_hub->addVault(QStringLiteral("kv-contoso-dev"));
        dev.setSecret(QStringLiteral("ConnectionStrings--Main"), QStringLiteral("Server=dev;Database=orders"));
        dev.setSecret(QStringLiteral("Api--Key"), QStringLiteral("dev-key"));
        auto &prod = m_hub->addVault(QStringLiteral("kv-contoso-prod"), QStringLiteral("northeurope"));
        prod.setSecret(QStringLiteral("Api--Key"), QStringLiteral("prod-key"));
        m_prod = &prod;
        m_hub->addVault(QStringLiteral("kv-contoso-shared-services-with-a-very-long-name"));
        m_main = std::make_unique<MainViewModel>(m_hub->services);

        QQmlComponent component(m_engine.get(), QUrl(QStringLiteral("qrc:/CorvaneKeyVault/Views/MainWindow.qml")));
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
        m_window.reset(qobject_cast<QQuickWindow *>(
            component.createWithInitialProperties({{QStringLiteral("vm"), QVariant::fromValue(m_main.get())}})));
        QVERIFY2(m_window, qPrintable(component.errorString()));
        m_window->setPosition(0, 0);
        m_window->show();
        m_window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    }

    void cleanup()
    {
        m_window.reset();
        m_main.reset();
        m_hub.reset();
        Corvane::Desktop::Themes::Theme::instance()->setRequestedVariant(Corvane::Desktop::Themes::Theme::Variant::Default);
    }

    void windowHasItsTitleAndSizes()
    {
        QCOMPARE(m_window->title(), QStringLiteral("Corvane Key Vault"));
        QCOMPARE(m_window->size(), QSize(1280, 780));
        QCOMPARE(m_window->minimumSize(), QSize(720, 420));
    }

    // Signed out, the sign-in panel stands where the tabs go; once signed in, the
    // tabs take its place. The header's error line shows only while signed in.
    void signInPanelUntilSignedIn()
    {
        QVERIFY(part("SignInPanel")->isVisible());
        QVERIFY(!part("Tabs")->isVisible());
        m_main->account()->setError(QStringLiteral("Seen only while signed in."));
        QVERIFY(!part("AccountError")->isVisible());
        CORVANE_VERIFY_EMPTY(saveScreenshots(m_window.get(), QStringLiteral("main-window-signed-out")));
        CORVANE_VERIFY_EMPTY(accessibilityProblems(m_window.get()));

        signIn();
        QVERIFY(!part("SignInPanel")->isVisible());
        QVERIFY(part("Tabs")->isVisible());
        m_main->account()->setError(QStringLiteral("The tenant contoso.onmicrosoft.com could not be reached."));
        QVERIFY(part("AccountError")->isVisible());
        QCOMPARE(part("AccountError")->property("text").toString(),
                 QStringLiteral("The tenant contoso.onmicrosoft.com could not be reached."));
    }

    // Signed in with a vault open, its secrets listed and the assistant docked.
    void signedInWithAVaultOpen()
    {
        signIn();
        QVERIFY(part("PickVault")->isVisible());
        QCOMPARE(part("VaultsSummary")->property("text").toString(), m_main->vaults()->summary());
        openVault(QStringLiteral("kv-contoso-dev"));
        QVERIFY(!part("PickVault")->isVisible());
        QVERIFY(part("Editor")->isVisible());
        QCOMPARE(part("Editor")->property("vm").value<VaultEditorViewModel *>(), m_main->editor());
        QVERIFY(vaultRow(QStringLiteral("kv-contoso-dev"))->property("highlighted").toBool());
        // A name too long for the list is cut short and shown whole in a tool tip.
        QVERIFY(vaultRow(QStringLiteral("kv-contoso-shared-services-with-a-very-long-name"))->property("nameCut").toBool());
        QVERIFY(!vaultRow(QStringLiteral("kv-contoso-dev"))->property("nameCut").toBool());
        CORVANE_VERIFY_EMPTY(saveScreenshots(m_window.get(), QStringLiteral("main-window-signed-in")));
        CORVANE_VERIFY_EMPTY(accessibilityProblems(m_window.get()));

        QAccessibleInterface *toggle = QAccessible::queryAccessibleInterface(part("AssistantToggle"));
        QVERIFY(toggle);
        QCOMPARE(toggle->text(QAccessible::Name), QStringLiteral("AI Assistant"));
        click(part("AssistantToggle"));
        QVERIFY(m_main->showAssistant());
        QTRY_VERIFY(part("AssistantDock")->isVisible());
        CORVANE_VERIFY_EMPTY(saveScreenshots(m_window.get(), QStringLiteral("main-window-assistant")));
        CORVANE_VERIFY_EMPTY(accessibilityProblems(m_window.get()));

        // Dragging the dock's edge to the left widens it, and the tabs make room.
        QQuickItem *dock = part("AssistantDock");
        QQuickItem *tabs = part("Tabs");
        const qreal dockBefore = dock->width();
        const qreal tabsBefore = tabs->width();
        QPoint at = centreOf(part("Handle"));
        QTest::mousePress(m_window.get(), Qt::LeftButton, Qt::NoModifier, at);
        for (int step = 0; step < 10; ++step) {
            at.rx() -= 10;
            QTest::mouseMove(m_window.get(), at);
        }
        QTest::mouseRelease(m_window.get(), Qt::LeftButton, Qt::NoModifier, at);
        QTRY_COMPARE(dock->width(), dockBefore + 100);
        QCOMPARE(tabs->width(), tabsBefore - 100);
        click(part("AssistantToggle"));
        QVERIFY(!m_main->showAssistant());
        QTRY_VERIFY(!part("AssistantDock")->isVisible());
    }

    // At the smallest window (720 by 420) and the default one, with the
    // assistant docked or not, everything on the "Vaults" tab lies inside it:
    // the vault list gives way down to 190 so the open vault keeps the room its
    // page needs. In the smallest window the pane scrolls up and down, so the
    // open vault's list keeps room for rows, and beside the assistant sideways
    // too, each scroll bar in view while it is needed. There the dock gives way
    // to its least width of 300, so the five tabs keep their captions.
    void theVaultsTabFitsTheWindow_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("assistant");
        QTest::addColumn<qreal>("dockWidth");
        QTest::addColumn<bool>("sideways");
        QTest::addColumn<bool>("down");
        QTest::newRow("1280") << 1280 << false << 0.0 << false << false;
        QTest::newRow("1280 beside the assistant") << 1280 << true << 400.0 << false << false;
        QTest::newRow("720") << 720 << false << 0.0 << false << true;
        QTest::newRow("720 beside the assistant") << 720 << true << 300.0 << true << true;
    }
    void theVaultsTabFitsTheWindow()
    {
        QFETCH(int, width);
        QFETCH(bool, assistant);
        QFETCH(qreal, dockWidth);
        QFETCH(bool, sideways);
        QFETCH(bool, down);
        // The dock at its first width of 400.
        QFile::remove(Corvane::Desktop::Views::AssistantDockBase::widthFile());
        signIn();
        openVault(QStringLiteral("kv-contoso-dev"));
        // The smallest window is 720 by 420.
        QVERIFY(resizeAndWait(m_window.get(), {width, width == 720 ? 420 : 780}));
        if (assistant) {
            QTest::keyClick(m_window.get(), Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
            QTRY_VERIFY(part("AssistantDock") && part("AssistantDock")->isVisible());
            QTRY_COMPARE(part("AssistantDock")->width(), dockWidth);
        }
        // A value shown and a name too long for its column.
        for (const auto &row : m_main->editor()->allRows())
            if (row->name() == QStringLiteral("ConnectionStrings--Main"))
                CorvaneTest::wait(row->toggleValueCommand()->executeAsync());
        QVERIFY(QQuickTest::qWaitForPolish(m_window.get()));

        // The editor keeps the room its page needs, and shows it whole.
        QQuickItem *editor = part("Editor");
        QVERIFY(editor->width() >= editor->property("minimumWidth").toReal());
        CORVANE_VERIFY_EMPTY(partsOutside(editor, sceneRect(editor).left(), sceneRect(editor).right())
                                 .join(QStringLiteral("; ")));
        const qreal tabsRight = sceneRect(part("Tabs")).right();
        for (const char *tab : {"VaultsTab", "FindTab", "CompareTab", "RulesCheckTab", "AppsTab"})
            QVERIFY2(sceneRect(part(tab)).right() <= tabsRight, tab);
        // Everything on the tab lies inside it, or inside what it scrolls through.
        QQuickItem *pane = part("VaultPane");
        QVERIFY(sceneRect(pane).right() <= tabsRight);
        QQuickItem *scroller = part("VaultPaneScroller");
        QVERIFY(scroller || !sideways);
        QQuickItem *content = sideways ? scroller->property("contentItem").value<QQuickItem *>() : pane;
        CORVANE_VERIFY_EMPTY(partsOutside(pane, sceneRect(content).left(), sceneRect(content).right())
                                 .join(QStringLiteral("; ")));
        QVERIFY(scroller);
        QCOMPARE(part("VaultPaneScrollBar")->isVisible(), sideways);
        // Room for two rows of the open vault, above its foot.
        QQuickItem *rows = part("Rows");
        QVERIFY2(rows->height() >= 100, qPrintable(QString::number(rows->height())));
        QVERIFY(sceneRect(rows).bottom() <= sceneRect(part("footerText")).top());
        QQuickItem *downwards = part("VaultPaneDownwardsBar");
        QCOMPARE(downwards && downwards->isVisible(), down);

        if (width == 720)
            CORVANE_VERIFY_EMPTY(saveScreenshots(m_window.get(), assistant ? QStringLiteral("main-window-720-assistant")
                                                                           : QStringLiteral("main-window-720")));
    }

    // With more vaults than the list shows (17), the list draws its scroll bar
    // without the pointer on it, all of it inside the window and the part of
    // the pane on show, and dragging it brings the last vault into view, in the
    // smallest window and the default one, with a vault open.
    void aLongVaultListShowsItsScrollBar_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1280 by 780") << QSize(1280, 780);
        QTest::newRow("720 by 420") << QSize(720, 420);
    }
    void aLongVaultListShowsItsScrollBar()
    {
        QFETCH(QSize, size);
        for (int number = 4; number <= 17; ++number)
            m_hub->addVault(QStringLiteral("kv-team-%1").arg(number, 2, 10, QLatin1Char('0')));
        signIn();
        openVault(QStringLiteral("kv-contoso-dev"));
        m_window->resize(size);
        QTRY_COMPARE(m_window->size(), size);
        QVERIFY(QQuickTest::qWaitForPolish(m_window.get()));

        QQuickItem *list = part("VaultList");
        QTRY_COMPARE(list->property("count").toInt(), 17);
        QVERIFY(list->property("contentHeight").toReal() > list->height());
        QQuickItem *bar = scrollBar(list, Qt::Vertical);
        QTRY_VERIFY(scrollBarShows(bar));
        QQuickItem *scroller = part("VaultPaneScroller");
        // The part of the pane on show, inside the window and above its sideways bar.
        auto onShow = [&] {
            QRectF shown = sceneRect(scroller).intersected(QRectF(0, 0, m_window->width(), m_window->height()));
            if (QQuickItem *sideways = part("VaultPaneScrollBar"); sideways->isVisible())
                shown.setBottom(sceneRect(sideways).top());
            return shown;
        };
        auto where = [](const QRectF &rect) {
            return QStringLiteral("%1,%2 to %3,%4").arg(rect.left()).arg(rect.top()).arg(rect.right()).arg(rect.bottom());
        };
        QTRY_VERIFY2(onShow().contains(sceneRect(bar)),
                 qPrintable(QStringLiteral("the bar %1, the pane on show %2").arg(where(sceneRect(bar)), where(onShow()))));

        dragToEnd(bar);
        const QString last = QStringLiteral("kv-team-17");
        QTRY_VERIFY(vaultRow(last) && onShow().contains(sceneRect(vaultRow(last)))
                    && sceneRect(list).contains(sceneRect(vaultRow(last))));
    }

    // The editor's column captions stand over the rows' cells after the page's
    // width changed while another tab was on show.
    void theCaptionsFollowTheRowsAfterTheAssistantClosedOnAnotherTab()
    {
        signIn();
        openVault(QStringLiteral("kv-contoso-dev"));
        QTest::keyClick(m_window.get(), Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_VERIFY(part("AssistantDock") && part("AssistantDock")->isVisible());
        click(part("FindTab"));
        QTRY_VERIFY(!part("VaultPane")->isVisible());
        QTest::keyClick(m_window.get(), Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_VERIFY(!part("AssistantDock")->isVisible());
        click(part("VaultsTab"));
        QTRY_VERIFY(part("VaultPane")->isVisible());
        QVERIFY(QQuickTest::qWaitForPolish(m_window.get()));

        const QList<QQuickItem *> captions = part("columnHeader")->childItems();
        auto *list = part("Rows")->property("view").value<QQuickItem *>();
        int rows = 0;
        for (QQuickItem *row : list->property("contentItem").value<QQuickItem *>()->childItems()) {
            QQuickItem *bullets = row->findChild<QQuickItem *>(QStringLiteral("bullets"));
            if (!bullets || !row->isVisible())
                continue;
            ++rows;
            QCOMPARE(sceneLeft(captions.at(0)), sceneLeft(row->findChild<QQuickItem *>(QStringLiteral("nameCell"))));
            QCOMPARE(sceneLeft(captions.at(1)), sceneLeft(bullets->parentItem()));
            QCOMPARE(sceneLeft(captions.at(2)), sceneLeft(row->findChild<QQuickItem *>(QStringLiteral("updatedText"))));
        }
        QCOMPARE(rows, 2);
    }

    // The same on the other tabs, each with something to show: Find's columns
    // give way and then its page scrolls sideways; an app's restart buttons go
    // over more lines; Compare's switches go under its filter box and the
    // ticked rows' card over more lines.
    void theOtherTabsFitTheWindow_data()
    {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("assistant");
        QTest::addColumn<bool>("scrolls"); // Find's page
        for (const QString &tab : {QStringLiteral("Find"), QStringLiteral("Compare"), QStringLiteral("Apps")}) {
            QTest::addRow("%s, 1280 beside the assistant", qPrintable(tab)) << tab << 1280 << true << false;
            QTest::addRow("%s, 720", qPrintable(tab)) << tab << 720 << false << false;
            // Narrower, Compare's matrix and tick list need more than the tab has.
            if (tab == QLatin1String("Compare"))
                continue;
            QTest::addRow("%s, 1024 beside the assistant", qPrintable(tab)) << tab << 1024 << true << false;
            QTest::addRow("%s, 720 beside the assistant", qPrintable(tab)) << tab << 720 << true << true;
        }
    }
    void theOtherTabsFitTheWindow()
    {
        QFETCH(QString, tab);
        QFETCH(int, width);
        QFETCH(bool, assistant);
        QFETCH(bool, scrolls);
        WebApps web(*m_hub);
        web.apps.add(QStringLiteral("rg-web"), QStringLiteral("app-orders-api-westeurope"));
        for (const QString &slot : {QStringLiteral("staging"), QStringLiteral("canary"), QStringLiteral("qa")})
            web.apps.add(QStringLiteral("rg-web"), QStringLiteral("app-orders-api-westeurope"), slot);
        QFile::remove(Corvane::Desktop::Views::AssistantDockBase::widthFile());
        signIn();
        QVERIFY(resizeAndWait(m_window.get(), {width, width == 720 ? 420 : 780}));
        if (assistant) {
            QTest::keyClick(m_window.get(), Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
            QTRY_VERIFY(part("AssistantDock") && part("AssistantDock")->isVisible());
        }

        QQuickItem *page = nullptr;
        QStringList names; // the parts to look at; none: every part of the page
        if (tab == QLatin1String("Find")) {
            click(part("FindTab"));
            QTRY_VERIFY((page = part("FindView")) && page->isVisible());
            m_main->find()->setText(QStringLiteral("Key"));
            CorvaneTest::wait(m_main->find()->searchCommand()->executeAsync());
            QTRY_VERIFY(m_main->find()->results()->count() > 0);
        } else if (tab == QLatin1String("Compare")) {
            click(part("CompareTab"));
            QTRY_VERIFY((page = part("CompareView")) && page->isVisible());
            for (const auto &choice : m_main->compare()->choices()->rowsAs<VaultChoiceViewModel>())
                choice->setIsChecked(true);
            CorvaneTest::wait(m_main->compare()->compareCommand()->executeAsync());
            QTRY_VERIFY(!m_main->compare()->isBusy());
            m_main->compare()->rows()->rowsAs<CompareRowViewModel>().first()->setIsTicked(true);
            QTRY_VERIFY(part("tickedCard") && part("tickedCard")->isVisible());
            // The matrix below has rules of its own.
            names = QStringList{QStringLiteral("compareFilter"), QStringLiteral("compareValuesSwitch"),
                                QStringLiteral("showAllSwitch"), QStringLiteral("legend"),
                                QStringLiteral("tickedCount"), QStringLiteral("sourceBox"),
                                QStringLiteral("syncButton"), QStringLiteral("clearTicksButton"),
                                QStringLiteral("compareButton")};
        } else {
            click(part("AppsTab"));
            QTRY_VERIFY((page = part("AppsView")) && page->isVisible());
            settle(*m_main);
            QTRY_COMPARE(m_main->apps()->apps()->count(), 1);
        }
        QVERIFY(QQuickTest::qWaitForPolish(m_window.get()));

        const qreal tabsRight = sceneRect(part("Tabs")).right();
        QVERIFY(sceneRect(page).right() <= tabsRight);
        QRectF room = sceneRect(page);
        if (tab == QLatin1String("Find") && scrolls) {
            QQuickItem *scroller = part("FindScroller");
            QVERIFY(scroller);
            QVERIFY(part("FindScrollBar")->isVisible());
            room = sceneRect(scroller->property("contentItem").value<QQuickItem *>());
        }
        if (names.isEmpty()) {
            CORVANE_VERIFY_EMPTY(partsOutside(page, room.left(), room.right()).join(QStringLiteral("; ")));
            if (tab == QLatin1String("Find"))
                QCOMPARE(part("FindScrollBar") && part("FindScrollBar")->isVisible(), scrolls);
            // An app's restart buttons stand clear of its texts.
            if (tab == QLatin1String("Apps")) {
                const QList<QQuickItem *> names = shownNamed(page, QStringLiteral("AppName"));
                QCOMPARE(names.size(), 1);
                const QList<QQuickItem *> buttons = shownNamed(page, QStringLiteral("RestartButton"));
                QCOMPARE(buttons.size(), 4);
                for (const QQuickItem *button : buttons)
                    QVERIFY2(!sceneRect(button).intersects(sceneRect(names.first())),
                             qPrintable(button->property("text").toString()));
            }
        } else {
            QStringList outside;
            for (const QString &name : names) {
                QQuickItem *item = page->findChild<QQuickItem *>(name);
                QVERIFY2(item && item->isVisible(), qPrintable(name));
                const QRectF rect = sceneRect(item);
                if (rect.left() < room.left() - 0.5 || rect.right() > room.right() + 0.5)
                    outside << QStringLiteral("%1 (%2 to %3)").arg(name).arg(rect.left()).arg(rect.right());
            }
            CORVANE_VERIFY_EMPTY(outside.join(QStringLiteral("; ")));
            // The switches stand under the filter box or beside it, never on it.
            const QRectF filter = sceneRect(page->findChild<QQuickItem *>(QStringLiteral("compareFilter")));
            for (const char *name : {"compareValuesSwitch", "showAllSwitch"})
                QVERIFY2(!sceneRect(page->findChild<QQuickItem *>(QLatin1String(name))).intersects(filter), name);
        }

        if (width == 720)
            CORVANE_VERIFY_EMPTY(saveScreenshots(
                m_window.get(),
                QStringLiteral("main-window-720%1-%2").arg(assistant ? QStringLiteral("-assistant") : QString(), tab.toLower())));
    }

    void vaultListStatesAndMenu()
    {
        signIn();
        openMenu(QStringLiteral("Vault"), "VaultMenu");
        QVERIFY(!part("ChangesItem")->isEnabled());
        QVERIFY(!part("DeletedItem")->isEnabled());
        CORVANE_VERIFY_EMPTY(saveScreenshots(m_window.get(), QStringLiteral("main-window-vault-menu")));
        CORVANE_VERIFY_EMPTY(accessibilityProblems(m_window.get()));
        QTest::keyClick(m_window.get(), Qt::Key_Escape);

        // While the vaults are being found, the status bar says so and the list stays.
        Gate gate;
        m_hub->gates.append(&gate);
        click(part("RefreshVaults"));
        QTRY_COMPARE(gate.waiting(), 1);
        QVERIFY(m_main->vaults()->isLoading());
        QVERIFY(!part("RefreshVaults")->isEnabled());
        QVERIFY(vaultRow(QStringLiteral("kv-contoso-prod")));
        // The window's status bar shows the pane's busy note.
        QCOMPARE(part("DoingText")->property("text").toString(), QStringLiteral("Finding your vaults..."));
        CORVANE_VERIFY_EMPTY(saveScreenshots(m_window.get(), QStringLiteral("main-window-finding-vaults")));
        QVERIFY(resizeAndWait(m_window.get(), m_window->minimumSize()));
        CORVANE_VERIFY_EMPTY(saveScreenshots(m_window.get(), QStringLiteral("main-window-finding-vaults-small")));
        m_window->resize(1280, 780);
        QTRY_COMPARE(m_window->size(), QSize(1280, 780));
        gate.open();
        settle(*m_main);

        // A load that fails shows its error above the list, which it keeps.
        m_hub->azure.cloud.script("POST", Corvane::Fakes::FakeResourceGraph::path,
                                  Corvane::Fakes::FakeResponse::azureError(
                                      403, QStringLiteral("AuthorizationFailed"),
                                      QStringLiteral("The client does not have authorization to perform a query.")));
        click(part("RefreshVaults"));
        QTRY_VERIFY(m_main->vaults()->hasError());
        settle(*m_main);
        QVERIFY(part("VaultsError")->isVisible());
        QVERIFY(vaultRow(QStringLiteral("kv-contoso-prod")));
        CORVANE_VERIFY_EMPTY(saveScreenshots(m_window.get(), QStringLiteral("main-window-vault-error")));
    }

    // A vault's second line says how its count stands: a count under way and a
    // listing the vault refused each say so (the refusal in the error colour),
    // and a counted vault shows its region and count as always.
    void vaultRowTellsHowItsCountStands_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("failed");

        QTest::newRow("counting") << QStringLiteral("counting") << QStringLiteral("North Europe · Counting...") << false;
        QTest::newRow("refused") << QStringLiteral("refused") << QStringLiteral("North Europe · Could not be listed")
                                 << true;
        QTest::newRow("counted") << QStringLiteral("counted") << QStringLiteral("North Europe · 1 secret") << false;
    }

    void vaultRowTellsHowItsCountStands()
    {
        using Corvane::Desktop::Themes::Theme;
        QFETCH(QString, state);
        QFETCH(QString, line);
        QFETCH(bool, failed);

        // The vault's firewall refuses every request with 403, its listing included.
        if (state == QLatin1String("refused"))
            m_prod->setFirewall(true);
        signIn();
        Gate gate;
        const auto letGo = qScopeGuard([&] { gate.open(); });
        if (state == QLatin1String("counting")) {
            // A reload whose listing passes and whose count is held.
            m_hub->gates.append(&gate);
            click(part("RefreshVaults"));
            QTRY_COMPARE(gate.waiting(), 1);
            gate.releaseAll();
            QTRY_COMPARE(gate.waiting(), 1);
            QVERIFY(!m_main->vaults()->isLoading());
        }

        QQuickItem *row = vaultRow(QStringLiteral("kv-contoso-prod"));
        QVERIFY(row);
        auto *second = row->findChild<QQuickItem *>(QStringLiteral("VaultLine"));
        QVERIFY(second);
        QVERIFY(second->isVisible());
        QCOMPARE(second->property("text").toString(), line);
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(row);
        QVERIFY(face);
        QCOMPARE(face->text(QAccessible::Name), QStringLiteral("kv-contoso-prod"));
        QCOMPARE(face->text(QAccessible::Description), line);
        for (const Theme::Variant variant : {Theme::Variant::Light, Theme::Variant::Dark}) {
            Theme::instance()->setRequestedVariant(variant);
            const QColor expected = failed ? Theme::instance()->errorTextColor() : Theme::instance()->baseMediumColor();
            QCOMPARE(second->property("color").value<QColor>(), expected);
        }
        // The other vaults, on other origins, keep counting or are counted as before.
        auto *other = vaultRow(QStringLiteral("kv-contoso-dev"))->findChild<QQuickItem *>(QStringLiteral("VaultLine"));
        QCOMPARE(other->property("color").value<QColor>(), Theme::instance()->baseMediumColor());

        Theme::instance()->setRequestedVariant(Theme::Variant::Default);
        CORVANE_VERIFY_EMPTY(saveScreenshots(m_window.get(), QStringLiteral("main-window-vault-%1").arg(state)));
        QVERIFY(resizeAndWait(m_window.get(), m_window->minimumSize()));
        CORVANE_VERIFY_EMPTY(saveScreenshots(m_window.get(), QStringLiteral("main-window-vault-%1-small").arg(state)));
        CORVANE_VERIFY_EMPTY(accessibilityProblems(m_window.get()));
    }

    // The tabs follow the view model, and only a click on a tab writes it back.
    void tabClicksChooseTheTab()
    {
        signIn();
        click(part("CompareTab"));
        QCOMPARE(m_main->selectedTab(), int(MainViewModel::CompareTab));
        QVERIFY(part("CompareView")->isVisible());
        QVERIFY(!part("VaultPane")->isVisible());

        m_main->setSelectedTab(MainViewModel::FindTab);
        QCOMPARE(part("TabBar")->property("currentIndex").toInt(), int(MainViewModel::FindTab));
        QVERIFY(part("FindView")->isVisible());
        click(part("VaultsTab"));
        QCOMPARE(m_main->selectedTab(), int(MainViewModel::VaultsTab));
        QVERIFY(part("VaultPane")->isVisible());
    }

    void themes_data()
    {
        QTest::addColumn<Theme::Variant>("variant");
        QTest::newRow("light") << Theme::Variant::Light;
        QTest::newRow("dark") << Theme::Variant::Dark;
    }

    // Read from the rendered pixels: the tabs that are not the current one read
    // at 4.5:1 (they must not look disabled), and the current one is marked by
    // more than its text: beside its caption it has pixels that stand out from
    // the tab bar at 3:1 (a bar, a fill), which the others have not.
    void theTabsReadAndTheCurrentOneIsMarked_data() { themes_data(); }

    void theTabsReadAndTheCurrentOneIsMarked()
    {
        QFETCH(Theme::Variant, variant);
        signIn();
        click(part("CompareTab"));
        QTest::mouseMove(m_window.get(), QPoint(m_window->width() / 2, m_window->height() / 2));
        QTRY_VERIFY(!part("CompareTab")->property("hovered").toBool());
        const QImage image = renderIn(variant);
        QQuickItem *bar = part("TabBar");
        const QColor background = dominantColour(image, drawnRect(bar, bar->boundingRect(), image));
        QCOMPARE(background, Theme::instance()->backgroundColor());

        for (const char *name : {"VaultsTab", "FindTab", "CompareTab", "RulesCheckTab", "AppsTab"}) {
            QQuickItem *tab = part(name);
            const bool current = tab == part("CompareTab");
            QQuickItem *caption = textIn(tab, tab->property("text").toString());
            QVERIFY2(caption, name);
            const QRect text = drawnRect(caption, caption->boundingRect(), image);
            const double ink = inkContrast(image, text, background);
            QVERIFY2(ink >= normalTextContrast, qPrintable(QStringLiteral("%1: %2:1").arg(QLatin1String(name)).arg(ink)));

            int marked = 0;
            const QRect whole = drawnRect(tab, tab->boundingRect(), image);
            const QRect around = text.adjusted(-2, -2, 2, 2);
            for (int y = whole.top(); y <= whole.bottom(); ++y)
                for (int x = whole.left(); x <= whole.right(); ++x)
                    if (!around.contains(x, y)
                        && contrastRatio(QColor::fromRgb(image.pixel(x, y)), background) >= largeTextContrast)
                        ++marked;
            if (current)
                QVERIFY2(marked >= 2 * text.width(), qPrintable(QString::number(marked)));
            else
                QVERIFY2(marked == 0, qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(name)).arg(marked)));
        }
    }

    // With no vault open, "Recent changes" and "Deleted secrets" are disabled:
    // fainter than an entry that can be chosen, yet read at 3:1 on the menu.
    void disabledMenuEntriesRead_data() { themes_data(); }

    void disabledMenuEntriesRead()
    {
        QFETCH(Theme::Variant, variant);
        signIn();
        openMenu(QStringLiteral("Vault"), "VaultMenu");
        QVERIFY(part("FindItem")->isEnabled());
        const QImage image = renderIn(variant);
        const auto inkOf = [&](const char *name) {
            QQuickItem *entry = part(name);
            QQuickItem *caption = textIn(entry, entry->property("text").toString());
            if (!caption)
                return 0.0;
            const QColor background = dominantColour(image, drawnRect(entry, entry->boundingRect(), image));
            return inkContrast(image, drawnRect(caption, caption->boundingRect(), image), background);
        };
        const double enabled = inkOf("FindItem");
        for (const char *name : {"ChangesItem", "DeletedItem"}) {
            QVERIFY(!part(name)->isEnabled());
            const double disabled = inkOf(name);
            QVERIFY2(disabled >= disabledTextContrast, qPrintable(QStringLiteral("%1: %2:1").arg(QLatin1String(name)).arg(disabled)));
            QVERIFY2(disabled < enabled / 2, qPrintable(QStringLiteral("%1: %2:1 against %3:1").arg(QLatin1String(name)).arg(disabled).arg(enabled)));
        }
        CORVANE_VERIFY_EMPTY(contrastProblemsNow(m_window.get()));
    }

    // The tab bar and the open menu, every text of them, in both themes, at the
    // smallest window and the default one, and beside the assistant.
    void tabsAndMenuPassTheContrastCheck_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("assistant");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("smallest") << QSize(720, 420) << false << QStringLiteral("-smallest");
        QTest::newRow("default") << QSize(1280, 780) << false << QString();
        QTest::newRow("smallest, assistant open") << QSize(720, 420) << true << QStringLiteral("-smallest-assistant");
    }

    void tabsAndMenuPassTheContrastCheck()
    {
        QFETCH(QSize, size);
        QFETCH(bool, assistant);
        QFETCH(QString, suffix);
        QVERIFY(resizeAndWait(m_window.get(), size));
        signIn();
        if (assistant) {
            click(part("AssistantToggle"));
            QTRY_VERIFY(part("AssistantDock") && part("AssistantDock")->isVisible());
        }
        click(part("FindTab"));
        QTest::mouseMove(m_window.get(), QPoint(size.width() / 2, size.height() - 40));
        QTRY_VERIFY(!part("FindTab")->property("hovered").toBool());
        CORVANE_VERIFY_EMPTY(saveScreenshots(m_window.get(), QStringLiteral("main-window-tabs") + suffix));
        openMenu(QStringLiteral("Vault"), "VaultMenu");
        auto *menu = m_window->findChild<QObject *>(QStringLiteral("VaultMenu"));
        QVERIFY(menu);
        CORVANE_VERIFY_EMPTY(saveScreenshots(m_window.get(), QStringLiteral("main-window-vault-menu") + suffix));
    }

    // Clicks and the arrow keys choose the vault; a refill of the list does not.
    void clicksAndArrowsChooseTheVault()
    {
        signIn();
        QVERIFY(!m_main->vaults()->selected());
        openVault(QStringLiteral("kv-contoso-dev"));
        QTest::keyClick(m_window.get(), Qt::Key_Down);
        QCOMPARE(m_main->vaults()->selected()->name(), QStringLiteral("kv-contoso-prod"));
        QTest::keyClick(m_window.get(), Qt::Key_Up);
        QCOMPARE(m_main->vaults()->selected()->name(), QStringLiteral("kv-contoso-dev"));
        QTest::keyClick(m_window.get(), Qt::Key_Up);
        QCOMPARE(m_main->vaults()->selected()->name(), QStringLiteral("kv-contoso-dev"));

        // A vault chosen elsewhere (Find's "Open") is where the arrows go on from.
        m_main->openInEditor(m_hub->infos().back(), QString());
        QTest::keyClick(m_window.get(), Qt::Key_Up);
        QCOMPARE(m_main->vaults()->selected()->name(), QStringLiteral("kv-contoso-prod"));

        // Typing in the filter narrows the list; the view model hears every key.
        click(part("VaultFilter"));
        type(QStringLiteral("north"));
        QCOMPARE(m_main->vaults()->filter(), QStringLiteral("north"));
        QCOMPARE(m_main->vaults()->vaults()->count(), 1);
        QCOMPARE(m_main->vaults()->selected()->name(), QStringLiteral("kv-contoso-prod"));
    }

    // F5 and Ctrl+Shift+A act exactly once per key press, whether a menu is
    // open (the one that holds the entry, or another) or not.
    void menuGesturesActOncePerPress_data()
    {
        QTest::addColumn<QString>("openTitle");
        QTest::addColumn<QString>("openName");
        QTest::newRow("menus closed") << QString() << QString();
        QTest::newRow("its own menu open") << QStringLiteral("Vault") << QStringLiteral("VaultMenu");
        QTest::newRow("another menu open") << QStringLiteral("File") << QStringLiteral("FileMenu");
    }

    void menuGesturesActOncePerPress()
    {
        QFETCH(QString, openTitle);
        QFETCH(QString, openName);
        signIn();
        if (!openTitle.isEmpty())
            openMenu(openTitle, openName.toLatin1().constData());

        QSignalSpy loads(m_main->vaults(), &VaultListViewModel::loaded);
        QTest::keyClick(m_window.get(), Qt::Key_F5);
        QTRY_COMPARE(loads.count(), 1);
        settle(*m_main);
        CorvaneTest::pump(50);
        QCOMPARE(loads.count(), 1);

        QTest::keyClick(m_window.get(), Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(m_main->showAssistant());
        QTest::keyClick(m_window.get(), Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(!m_main->showAssistant());
    }

    // Ctrl+F (or Meta+F, with or without Shift) goes to the search box of the
    // tab, or to Find's where a tab has none.
    void findKeyFocusesTheTabsBox_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<bool>("withEditor");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("tabAfter");
        const int ctrl = Qt::ControlModifier;
        QTest::newRow("Vaults, no vault open") << 0 << false << ctrl << "VaultFilter" << 0;
        QTest::newRow("Vaults, Meta+F") << 0 << false << int(Qt::MetaModifier) << "VaultFilter" << 0;
        QTest::newRow("Vaults, Ctrl+Shift+F") << 0 << false << int(Qt::ControlModifier | Qt::ShiftModifier)
                                              << "VaultFilter" << 0;
        QTest::newRow("Vaults, a vault open") << 0 << true << ctrl << "SecretFilter" << 0;
        QTest::newRow("Find") << 1 << false << ctrl << "FindText" << 1;
        QTest::newRow("Compare") << 2 << false << ctrl << "FindText" << 1;
        QTest::newRow("Rules check") << 3 << true << ctrl << "FindText" << 1;
        QTest::newRow("Apps") << 4 << false << ctrl << "FindText" << 1;
    }

    void findKeyFocusesTheTabsBox()
    {
        QFETCH(int, tab);
        QFETCH(bool, withEditor);
        QFETCH(int, modifiers);
        QFETCH(QString, box);
        QFETCH(int, tabAfter);
        signIn();
        if (withEditor)
            openVault(QStringLiteral("kv-contoso-dev"));
        m_main->setSelectedTab(tab);
        settle(*m_main);
        // Text that the box must select whole.
        if (box == QLatin1String("VaultFilter")) {
            click(part("VaultFilter"));
            type(QStringLiteral("contoso"));
            QTest::keyClick(m_window.get(), Qt::Key_Tab);
            QCOMPARE(focusedName(), QStringLiteral("RefreshVaults"));
        }

        QTest::keyClick(m_window.get(), Qt::Key_F, Qt::KeyboardModifiers(modifiers));
        QTRY_COMPARE(focusedName(), box);
        QCOMPARE(m_main->selectedTab(), tabAfter);
        QQuickItem *focused = m_window->activeFocusItem();
        QCOMPARE(focused->property("selectedText").toString(), focused->property("text").toString());
    }

    void findKeyDoesNothingSignedOut()
    {
        QVERIFY(part("SignInPanel")->isVisible());
        QQuickItem *before = m_window->activeFocusItem();
        QTest::keyClick(m_window.get(), Qt::Key_F, Qt::ControlModifier);
        CorvaneTest::pump(20);
        QCOMPARE(m_window->activeFocusItem(), before);
        QCOMPARE(m_main->selectedTab(), int(MainViewModel::VaultsTab));

        // The menu's "Find in all vaults..." does nothing either.
        chooseMenuItem(QStringLiteral("Vault"), "VaultMenu", "FindItem");
        CorvaneTest::pump(20);
        QCOMPARE(m_main->selectedTab(), int(MainViewModel::VaultsTab));
    }

    void findInAllVaultsGoesToFind()
    {
        signIn();
        chooseMenuItem(QStringLiteral("Vault"), "VaultMenu", "FindItem");
        QCOMPARE(m_main->selectedTab(), int(MainViewModel::FindTab));
        QTRY_COMPARE(focusedName(), QStringLiteral("FindText"));
    }

    // Minimising forgets every value on screen: the editor's and any window's
    // that listens to the hub.
    void minimisingHidesEveryValue()
    {
        signIn();
        openVault(QStringLiteral("kv-contoso-dev"));
        QSharedPointer<SecretRowViewModel> shown;
        for (const auto &row : m_main->editor()->allRows())
            if (row->name() == QStringLiteral("Api--Key"))
                shown = row;
        QVERIFY(shown);
        CorvaneTest::wait(shown->toggleValueCommand()->executeAsync());
        QVERIFY(shown->isShown());
        QSignalSpy hidden(m_hub->services.get(), &CorvaneKeyVault::Services::KeyVaultServices::valuesHidden);

        m_window->showMinimized();
        QTRY_VERIFY(!shown->isShown());
        QCOMPARE(hidden.count(), 1);
        m_window->showNormal();
        QVERIFY(!shown->isShown());
        QCOMPARE(hidden.count(), 1);
    }

    void menuOpensSettingsAboutAndExits()
    {
        chooseMenuItem(QStringLiteral("File"), "FileMenu", "SettingsItem");
        QTRY_VERIFY(openWindow(QStringLiteral("Settings"), m_window.get()));
        QQuickWindow *settings = openWindow(QStringLiteral("Settings"), m_window.get());
        QCOMPARE(settings->transientParent(), m_window.get());
        QCOMPARE(settings->modality(), Qt::WindowModal);
        settings->close();
        QTRY_VERIFY(!openWindow(QStringLiteral("Settings"), m_window.get()));

        // The account menu's "Settings..." opens the same dialog.
        QQuickItem *accountButton = nullptr;
        for (QQuickItem *item : part("AccountMenu")->findChildren<QQuickItem *>())
            if (item->inherits("QQuickRoundButton"))
                accountButton = item;
        click(accountButton);
        QQuickItem *accountSettings = nullptr;
        QTRY_VERIFY((accountSettings = [&]() -> QQuickItem * {
            for (QQuickItem *item : part("AccountMenu")->findChildren<QQuickItem *>())
                if (item->inherits("QQuickMenuItem") && item->isVisible()
                    && item->property("text").toString() == QStringLiteral("Settings..."))
                    return item;
            return nullptr;
        }()));
        CorvaneTest::pump(50);
        click(accountSettings);
        QTRY_VERIFY(openWindow(QStringLiteral("Settings"), m_window.get()));
        openWindow(QStringLiteral("Settings"), m_window.get())->close();
        QTRY_VERIFY(!openWindow(QStringLiteral("Settings"), m_window.get()));

        chooseMenuItem(QStringLiteral("Help"), "HelpMenu", "AboutItem");
        QTRY_VERIFY(openWindow(QStringLiteral("About Corvane Key Vault"), m_window.get()));
        QQuickWindow *about = openWindow(QStringLiteral("About Corvane Key Vault"), m_window.get());
        QCOMPARE(about->transientParent(), m_window.get());
        about->close();
        QTRY_VERIFY(!openWindow(QStringLiteral("About Corvane Key Vault"), m_window.get()));

        chooseMenuItem(QStringLiteral("File"), "FileMenu", "ExitItem");
        QTRY_VERIFY(!m_window->isVisible());
    }
};

CORVANE_DESKTOP_TEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
