#include "MainTabPage.h"
#include "MessagePlace.h"
#include "TickColumnPage.h"

#include <Corvane.Desktop/Themes/Theme.h>
#include <CorvaneKeyVault/ViewModels/RulesCheckViewModel.h>
#include <CorvaneKeyVault/ViewModels/VaultChoiceViewModel.h>
#include <support/Accessibility.h>
#include <support/Files.h>
#include <support/Gate.h>
#include <support/Screenshots.h>

#include <QAccessible>
#include <QColor>

using namespace CorvaneTest;
using namespace Qt::StringLiterals;
using Corvane::Desktop::Settings::DesktopSettings;
using Corvane::Desktop::Themes::Theme;
using Corvane::Vault::VaultInfo;
using CorvaneKeyVault::ViewModels::RulesCheckViewModel;

namespace {

QColor colourOf(const QQuickItem *item)
{
    return item->property("color").value<QColor>();
}

// The Rules check tab over the test cloud: its tick list follows the hub's
// vaults, and the editor notes what it was asked to open.
struct RulesPage : TickColumnPage<RulesCheckViewModel>
{
    struct Opened
    {
        VaultInfo vault;
        QString filter;
    };
    QList<Opened> opened;

    bool open(QQmlEngine &engine)
    {
        vm = std::make_unique<RulesCheckViewModel>(
            hub.services, [this] { return hub.infos(); },
            [this](const VaultInfo &vault, const QString &filter) { opened.append({vault, filter}); });
        return show(engine, "RulesCheckView");
    }
    // Writes the rules file (single quotes for double ones) and names it in the settings.
    void useRules(const QByteArray &json)
    {
        const QString path = hub.folder.filePath(QStringLiteral("corvane.json"));
        writeFile(path, QByteArray(json).replace('\'', '"'));
        DesktopSettings settings;
        settings.rulesFile = path;
        hub.settings.save(settings);
    }
    bool idle() const { return !vm->isChecking() && !vm->checkCommand()->isRunning(); }
    // Each shown row as "vault/secret: message", top to bottom.
    QStringList shownRows() const
    {
        QStringList rows;
        for (QQuickItem *row : visibleItems(window.get(), QStringLiteral("problemRow")))
            // A vault's name may stand on two lines.
            rows.append(textOf(partOf(row, QStringLiteral("problemVault"))).remove(u'\n') + u'/'
                        + textOf(partOf(row, QStringLiteral("problemSecret"))) + QStringLiteral(": ")
                        + textOf(partOf(row, QStringLiteral("problemMessage"))));
        return rows;
    }
    QQuickItem *row(const QString &secret) const
    {
        return rowShowing(window.get(), QStringLiteral("problemRow"), QStringLiteral("problemSecret"), secret);
    }
};

} // namespace

// The Rules check tab driven with the pointer over the test cloud.
class RulesCheckViewTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_pages.start());
    }
    void cleanup() { Theme::instance()->setRequestedVariant(Theme::Variant::Default); }
    void cleanupTestCase() { m_pages.stop(); }

    // No rules file yet: the page says so, and Check says where to choose one,
    // right under the button, leaving the rest as it was. The path line can be
    // selected; its label cannot.
    void withoutARulesFileCheckSaysWhereToChooseOne()
    {
        RulesPage tab;
        tab.hub.addVault(u"kv-dev"_s, u"westeurope"_s);
        tab.hub.addVault(u"kv-prod"_s, u"northeurope"_s);
        QVERIFY(tab.open(*m_pages.engine));
        QQuickWindow *window = tab.window.get();

        QCOMPARE(visibleItems(window, u"vaultChoice"_s).size(), 2);
        // The header follows the explanation at 10 below, also after the window took
        // another width.
        CORVANE_VERIFY_EMPTY(gapUnderWrappedLine(window, u"rulesNote"_s, u"vaultCaption"_s, 10, {1600, 640}));
        QCOMPARE(textOf(visibleItem(window, u"rulesFileText"_s)), u"No rules file is set. Choose one in Settings."_s);
        QVERIFY(!visibleItem(window, u"rulesSummary"_s));
        QVERIFY(!visibleItem(window, u"rulesError"_s));
        QVERIFY(pointerAway(window));
        CORVANE_VERIFY_EMPTY(saveScreenshots(window, u"rules-check-empty"_s));
        CORVANE_VERIFY_EMPTY(accessibilityProblems(window));

        QVERIFY(tickVaults(window, {u"kv-dev"_s}));
        QVERIFY(press(window, visibleItem(window, u"checkButton"_s)));
        QTRY_VERIFY(tab.idle());
        QCOMPARE(textOf(visibleItem(window, u"rulesError"_s)), u"Choose a corvane.json rules file in Settings first."_s);
        settle(window);
        CORVANE_VERIFY_EMPTY(notUnder(visibleItem(window, u"rulesError"_s), visibleItem(window, u"checkButton"_s)));
        QVERIFY(!visibleItem(window, u"rulesSummary"_s));
        QVERIFY(visibleItems(window, u"problemRow"_s).isEmpty());
        QCOMPARE(tab.hub.vaultServicesMade, 0);
        QVERIFY(pointerAway(window));
        CORVANE_VERIFY_EMPTY(saveScreenshots(window, u"rules-check-error"_s));
        // As small as the page is in the smallest main window, too.
        QVERIFY(resizeAndWait(window, {720, 300}));
        settle(window);
        CORVANE_VERIFY_EMPTY(notUnder(visibleItem(window, u"rulesError"_s), visibleItem(window, u"checkButton"_s)));
        CORVANE_VERIFY_EMPTY(saveScreenshots(window, u"rules-check-error-smallest"_s));

        QQuickItem *path = visibleItem(window, u"rulesFileText"_s);
        QTest::mouseDClick(window, Qt::LeftButton, {}, centreOf(path));
        QVERIFY(!path->property("selectedText").toString().isEmpty());
    }

    // The ticked vaults checked: broken rules first, then the values left
    // unchecked, muted in the message column only; Open shows the row's secret.
    void checksTheTickedVaultsAndOpensARow()
    {
        RulesPage tab;
        auto &a = tab.hub.addVault(u"kv-a"_s);
        auto &b = tab.hub.addVault(u"kv-b"_s);
        auto &c = tab.hub.addVault(u"kv-c"_s);
        tab.hub.addVault(u"kv-unticked"_s).setSecret(u"Mode"_s, u"bad"_s);
        a.setSecret(u"Db"_s, u"x"_s);
        a.setSecret(u"Mode"_s, u"On"_s);
        b.setSecret(u"Mode"_s, u"on"_s);
        b.setSecret(u"Url"_s, u"http://b"_s);
        c.setSecret(u"Db"_s, u"x"_s);
        c.setSecret(u"Mode"_s, u"On"_s, {.enabled = false});
        c.setSecret(u"Url"_s, u"https://c"_s);
        c.forbid(u"Url"_s);
        tab.useRules("{'vault': {'secrets': {'Db': {'required': true}, 'Mode': {'allowed': ['On', 'Off']},"
                     " 'Url': {'pattern': '^https://'}}}}");
        QVERIFY(tab.open(*m_pages.engine));
        QQuickWindow *window = tab.window.get();
        QCOMPARE(textOf(visibleItem(window, u"rulesFileText"_s)), tab.hub.folder.filePath(u"corvane.json"_s));
        // A screen reader reads the path as text, not only the box's name.
        {
            QVERIFY(accessibilityIsActive());
            QAccessibleInterface *path = QAccessible::queryAccessibleInterface(visibleItem(window, u"rulesFileText"_s));
            QVERIFY(path);
            QAccessibleTextInterface *text = path->textInterface();
            QVERIFY(text);
            QCOMPARE(text->text(0, text->characterCount()), tab.hub.folder.filePath(u"corvane.json"_s));
            QCOMPARE(path->text(QAccessible::Name), u"Rules file"_s);
        }

        QVERIFY(tickVaults(window, {u"kv-a"_s, u"kv-b"_s, u"kv-c"_s}));
        QVERIFY(press(window, visibleItem(window, u"checkButton"_s)));
        QTRY_VERIFY(tab.idle());
        QVERIFY(!visibleItem(window, u"rulesError"_s));
        QTRY_COMPARE(tab.shownRows(), (QStringList{u"kv-b/Db: Db is required but missing."_s,
                                               u"kv-b/Mode: Mode must be one of: On, Off."_s,
                                               u"kv-b/Url: Url does not match the pattern ^https://."_s,
                                               u"kv-c/Mode: disabled, so its value cannot be read."_s,
                                               u"kv-c/Url: no permission to read the value."_s}));
        QCOMPARE(textOf(visibleItem(window, u"rulesSummary"_s)), u"3 problems and 2 not checked in 3 vaults. 3 values checked."_s);

        const auto rows = visibleItems(window, u"problemRow"_s);
        for (int i = 0; i < rows.size(); ++i) {
            const bool notChecked = i >= 3;
            QCOMPARE(colourOf(partOf(rows[i], u"problemMessage"_s)),
                     notChecked ? Theme::instance()->baseMediumColor() : Theme::instance()->foregroundColor());
            for (const QString &name : {u"problemVault"_s, u"problemSecret"_s})
                QCOMPARE(colourOf(partOf(rows[i], name)), colourOf(partOf(rows[0], name)));
            QVERIFY(partOf(rows[i], u"openButton"_s));
        }
        // Rows of several vaults mix, and one secret may break several rules: a
        // row is named by its secret and vault and described by its problem.
        QCOMPARE(accessibleText(rows[1], QAccessible::Name), u"Mode in kv-b"_s);
        QCOMPARE(accessibleText(rows[1], QAccessible::Description), u"Mode must be one of: On, Off."_s);
        QVERIFY(accessibleText(partOf(rows[1], u"openButton"_s), QAccessible::Description).startsWith(u"Mode in kv-b. "_s));
        QVERIFY(pointerAway(window));
        CORVANE_VERIFY_EMPTY(saveScreenshots(window, u"rules-check-problems"_s));
        CORVANE_VERIFY_EMPTY(accessibilityProblems(window));

        QVERIFY(press(window, partOf(rows[4], u"openButton"_s)));
        QCOMPARE(tab.opened.size(), 1);
        QCOMPARE(tab.opened[0].vault, tab.hub.info(c));
        QCOMPARE(tab.opened[0].filter, u"Url"_s);
    }

    // A long vault name shows whole on two lines where its column has the room,
    // and is cut in its middle (keeping its start and end) where the column gave
    // way, whole in its tool tip; a long secret name is cut in its middle and read
    // whole in its tool tip, and a long message wraps: its row grows and the other
    // cells stay centred.
    void longCellsAreCutOrWrapped()
    {
        RulesPage tab;
        const QString vaultName = u"kv-contoso-payments-westeurope-production"_s;
        const QString secretName = u"ConnectionStrings--PaymentsDatabase--ReadOnlyReplica"_s;
        auto &vault = tab.hub.addVault(vaultName);
        vault.setSecret(secretName, u"Server=db"_s);
        vault.setSecret(u"Short"_s, u"x"_s);
        tab.useRules("{'vault': {'secrets': {'Conn*': {'pattern': '^(Server|Data Source)=[a-z0-9-]+\\\\.database\\\\."
                     "windows\\\\.net;(Database|Initial Catalog)=[A-Za-z]+;(User ID|Uid)=[a-z]+;Encrypt=True$'},"
                     " 'Short': {'allowed': ['y']}}}}");
        QVERIFY(tab.open(*m_pages.engine));
        QQuickWindow *window = tab.window.get();
        QVERIFY(tickVaults(window, {vaultName}));
        QVERIFY(press(window, visibleItem(window, u"checkButton"_s)));
        QTRY_VERIFY(tab.idle());
        QTRY_COMPARE(visibleItems(window, u"problemRow"_s).size(), 2);
        settle(window);

        QQuickItem *row = tab.row(secretName);
        QQuickItem *vaultText = partOf(row, u"problemVault"_s);
        QQuickItem *secretText = partOf(row, u"problemSecret"_s);
        QQuickItem *message = partOf(row, u"problemMessage"_s);
        QVERIFY(secretText->property("truncated").toBool());
        QCOMPARE(secretText->property("elide").toInt(), int(Qt::ElideMiddle));
        QVERIFY(message->property("lineCount").toInt() > 1);
        QVERIFY(row->height() > tab.row(u"Short"_s)->height());
        for (QQuickItem *cell : {vaultText, secretText, partOf(row, u"openButton"_s)})
            QVERIFY(qAbs(centreOf(cell).y() - centreOf(message).y()) <= 1);

        // Wider, the message takes fewer lines and its row shrinks to fit them.
        const int lines = message->property("lineCount").toInt();
        window->resize(1600, 640);
        QTRY_VERIFY(message->property("lineCount").toInt() < lines);
        settle(window);
        QCOMPARE(message->height(), message->implicitHeight());
        QCOMPARE(row->height(), message->implicitHeight() + 13); // 6 above, 7 below
        QVERIFY(vaultText->width() < 220);
        QVERIFY(!vaultText->property("cut").toBool());
        QCOMPARE(vaultText->property("lineCount").toInt(), 2);
        QCOMPARE(hoverToolTip(window, vaultText), std::nullopt);
        QVERIFY(pointerAway(window));
        window->resize(1100, 640);
        QTRY_COMPARE(message->property("lineCount").toInt(), lines);

        QCOMPARE(hoverToolTip(window, secretText), std::optional<QString>(secretName));
        QVERIFY(pointerAway(window));
        // Narrower, VAULT gives way to PROBLEM.
        window->resize(800, 640);
        QTRY_VERIFY(vaultText->property("cut").toBool());
        settle(window);
        const QStringList shown = vaultText->property("text").toString().split(u'\n');
        QCOMPARE(shown.size(), 2);
        QVERIFY(vaultName.startsWith(shown.first()));
        QVERIFY(shown.last().startsWith(QChar(0x2026)) && vaultName.endsWith(shown.last().mid(1)));
        QCOMPARE(hoverToolTip(window, vaultText), std::optional<QString>(vaultName));
        QVERIFY(pointerAway(window));
        CORVANE_VERIFY_EMPTY(saveScreenshots(window, u"rules-check-long"_s));
    }

    // While a check runs, its busy note stands in for the rows and Check waits;
    // the tick list stays usable. The column captions stand where they stood
    // before the check, and stay there once its problems show.
    void whileCheckingTheTickListStaysUsable()
    {
        RulesPage tab;
        // Names wider than their captions, which the columns do not follow.
        tab.hub.addVault(u"kv-contoso-a"_s).setSecret(u"Feature-Mode"_s, u"bad"_s);
        tab.hub.addVault(u"kv-contoso-b"_s);
        tab.useRules("{'vault': {'secrets': {'Feature-Mode': {'allowed': ['On']}}}}");
        QVERIFY(tab.open(*m_pages.engine));
        QQuickWindow *window = tab.window.get();
        QVERIFY(tickVaults(window, {u"kv-contoso-a"_s}));
        const auto captions = [window] {
            // Across: the summary that a check adds above them moves them down.
            QList<QPair<qreal, qreal>> places;
            for (const char *name : {"vaultCaption", "secretCaption", "problemCaption"}) {
                QQuickItem *caption = visibleItem(window, QString::fromLatin1(name));
                places << (caption ? qMakePair(caption->mapToScene(QPointF()).x(), caption->width())
                                   : qMakePair(-1.0, -1.0));
            }
            return places;
        };
        settle(window);
        const auto empty = captions();

        Gate gate;
        tab.hub.gates.append(&gate);
        QVERIFY(press(window, visibleItem(window, u"checkButton"_s)));
        QTRY_COMPARE(gate.waiting(), 1);
        QVERIFY(tab.vm->isChecking());
        QVERIFY(!visibleItem(window, u"problems"_s)->property("view").value<QQuickItem *>()->isVisible());
        QCOMPARE(textOf(visibleItem(window, u"Note"_s)), u"Checking..."_s);
        QVERIFY(!visibleItem(window, u"checkButton"_s)->isEnabled());
        settle(window);
        QCOMPARE(captions(), empty);
        QVERIFY(tickVaults(window, {u"kv-contoso-b"_s}));
        QCOMPARE(tab.vm->choices()->rowsAs<CorvaneKeyVault::ViewModels::VaultChoiceViewModel>().at(1)->isChecked(),
                 true);
        QVERIFY(pointerAway(window));
        CORVANE_VERIFY_EMPTY(saveScreenshots(window, u"rules-check-busy"_s));

        gate.open();
        QTRY_VERIFY(tab.idle());
        QVERIFY(!visibleItem(window, u"Note"_s));
        QTRY_COMPARE(tab.shownRows(), QStringList{u"kv-contoso-a/Feature-Mode: Feature-Mode must be one of: On."_s});
        QVERIFY(visibleItem(window, u"checkButton"_s)->isEnabled());
        settle(window);
        QCOMPARE(captions(), empty);
    }

    void theProblemTakesTheRoomLeft_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("dock");
        QTest::newRow("smallest") << QSize(720, 420) << false;
        QTest::newRow("default") << QSize(1280, 780) << false;
        QTest::newRow("assistant") << QSize(1280, 780) << true;
    }

    // A long pattern rule broken in two vaults, on the main window's tab: PROBLEM
    // takes the room the other columns leave, VAULT and SECRET giving way first
    // (a name they cut shows whole in its tool tip), so at the window's default
    // size the message takes three lines at most; each caption stands over its
    // cells, and every row's Open button is inside the page.
    void theProblemTakesTheRoomLeft()
    {
        QFETCH(QSize, size);
        QFETCH(bool, dock);
        MainTabPage page;
        const QString secretName = u"ConnectionStrings--PaymentsDatabase--ReadOnlyReplica"_s;
        for (const QString &name : {u"kv-contoso-app-dev"_s, u"kv-contoso-app-prod"_s}) {
            auto &vault = page.hub.addVault(name);
            vault.setSecret(secretName, u"Server=db"_s);
            vault.setSecret(u"Mode"_s, u"bad"_s);
        }
        const QString path = page.hub.folder.filePath(u"corvane.json"_s);
        writeFile(path, QByteArray("{'vault': {'secrets': {'Conn*': {'pattern': '^(Server|Data Source)=[a-z0-9-]+\\\\.database"
                                   "\\\\.windows\\\\.net;(Database|Initial Catalog)=[A-Za-z]+;(User ID|Uid)=[a-z]+;Encrypt=True$'},"
                                   " 'Mode': {'allowed': ['On', 'Off']}}}}")
                            .replace('\'', '"'));
        DesktopSettings settings;
        settings.rulesFile = path;
        page.hub.settings.save(settings);
        QVERIFY(page.open(*m_pages.engine, "RulesCheckTab"));
        QQuickWindow *window = page.window.get();
        RulesCheckViewModel *vm = page.main->rulesCheck();
        QVERIFY(tickVaults(window, {u"kv-contoso-app-dev"_s, u"kv-contoso-app-prod"_s}));
        QVERIFY(press(window, visibleItem(window, u"checkButton"_s)));
        QTRY_VERIFY(!vm->isChecking() && !vm->checkCommand()->isRunning());
        QTRY_COMPARE(visibleItems(window, u"problemRow"_s).size(), 4);

        QVERIFY(page.resize(size, dock));
        QVERIFY(pointerAway(window));
        CORVANE_VERIFY_EMPTY(saveScreenshots(window, u"rules-check-long-"_s + QLatin1String(QTest::currentDataTag())));

        QQuickItem *vaultCaption = visibleItem(window, u"vaultCaption"_s);
        QQuickItem *secretCaption = visibleItem(window, u"secretCaption"_s);
        QQuickItem *problemCaption = visibleItem(window, u"problemCaption"_s);
        QVERIFY(vaultCaption && secretCaption && problemCaption);
        for (QQuickItem *caption : {vaultCaption, secretCaption, problemCaption})
            CORVANE_VERIFY_EMPTY(outsideThePage(page, caption));
        CORVANE_VERIFY_EMPTY(outsideThePage(page, visibleItem(window, u"checkButton"_s)));
        for (QQuickItem *row : visibleItems(window, u"problemRow"_s)) {
            QQuickItem *message = partOf(row, u"problemMessage"_s);
            CORVANE_VERIFY_EMPTY(offItsColumn(vaultCaption, partOf(row, u"problemVault"_s)));
            CORVANE_VERIFY_EMPTY(offItsColumn(secretCaption, partOf(row, u"problemSecret"_s)));
            CORVANE_VERIFY_EMPTY(offItsColumn(problemCaption, message));
            QVERIFY(message->width() >= vaultCaption->width() && message->width() >= secretCaption->width());
            QVERIFY2(message->property("lineCount").toInt() <= 3 || QTest::currentDataTag() != "default"_L1,
                     qPrintable(u"%1 lines in %2"_s.arg(message->property("lineCount").toInt()).arg(message->width())));
            CORVANE_VERIFY_EMPTY(outsideThePage(page, partOf(row, u"openButton"_s), true));
        }
        // A name cut by a column that gave way shows whole in its tool tip.
        QQuickItem *row = rowShowing(window, u"problemRow"_s, u"problemSecret"_s, secretName);
        for (const QString &part : {u"problemVault"_s, u"problemSecret"_s}) {
            QQuickItem *text = partOf(row, part);
            if (!text->property("truncated").toBool())
                continue;
            QCOMPARE(hoverToolTip(window, text), std::optional<QString>(textOf(text)));
            QVERIFY(pointerAway(window));
        }
    }

private:
    PageEngine m_pages;
};

CORVANE_DESKTOP_TEST_MAIN(RulesCheckViewTest)
#include "RulesCheckViewTest.moc"
