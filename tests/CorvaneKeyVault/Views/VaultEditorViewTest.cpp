#include <CorvaneKeyVault/ViewModels/CopyToVaultsViewModel.h>
#include <CorvaneKeyVault/ViewModels/HistoryViewModel.h>
#include <CorvaneKeyVault/ViewModels/SecretRowViewModel.h>
#include <CorvaneKeyVault/ViewModels/VaultEditorViewModel.h>
#include <fakes/FakeKeyVault.h>
#include <support/Accessibility.h>
#include <support/KeyVaultDesktop.h>
#include <support/KeyVaultTestHub.h>
#include <support/Screenshots.h>
#include <support/Wait.h>

#include <QAccessible>
#include <QFontMetricsF>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QtQuickTest/quicktest.h>

using namespace CorvaneTest;
using namespace Qt::StringLiterals;
using CorvaneKeyVault::ViewModels::SecretRowViewModel;
using CorvaneKeyVault::ViewModels::SecretValueView;
using CorvaneKeyVault::ViewModels::VaultEditorViewModel;
using Corvane::Desktop::Themes::Theme;
using Corvane::Fakes::FakeKeyVault;

namespace {

// The page as the "Vaults" tab holds it, in a window of a tab's size.
const QByteArray WindowQml = "import QtQuick\n"
                             "import QtQuick.Controls.Universal\n"
                             "import Corvane.Desktop\n"
                             "import CorvaneKeyVault\n"
                             "Window {\n"
                             "    width: 1100; height: 640\n"
                             "    color: Theme.backgroundColor\n"
                             "    Universal.theme: Theme.universalTheme\n"
                             "    VaultEditorView { objectName: \"editorView\"; anchors.fill: parent; anchors.margins: 16 }\n"
                             "}\n";

using Editor = QSharedPointer<VaultEditorViewModel>;
using Row = QSharedPointer<SecretRowViewModel>;

QPoint centreOf(const QQuickItem *item)
{
    return item->mapToScene(item->boundingRect().center()).toPoint();
}

// The item of that name under the item (a row's parts are its QObject children).
QQuickItem *part(const QObject *under, const char *name)
{
    return under ? under->findChild<QQuickItem *>(QLatin1String(name)) : nullptr;
}

// The part once it is made: a row makes its inline editor the first time the
// editor opens, and a value is read before an edit opens.
QQuickItem *madePart(const QObject *under, const char *name)
{
    QQuickItem *item = nullptr;
    (void)QTest::qWaitFor([&] { return (item = part(under, name)) != nullptr; }, 5000);
    return item;
}

bool focusIsOn(const QObject *under, const char *name)
{
    const QQuickItem *item = part(under, name);
    return item && item->hasActiveFocus();
}

Row rowOf(const Editor &editor, const QString &name)
{
    for (const auto &row : editor->allRows())
        if (row->name() == name)
            return row;
    return {};
}

// The texts of a menu's entries, "-" for a separator line.
QStringList menuTexts(QObject *menu)
{
    QStringList texts;
    const int count = menu->property("count").toInt();
    for (int i = 0; i < count; ++i) {
        QQuickItem *entry = nullptr;
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem *, entry), Q_ARG(int, i));
        texts << (entry && entry->inherits("QQuickMenuSeparator") ? u"-"_s : entry->property("text").toString());
    }
    return texts;
}

QQuickItem *menuEntry(QObject *menu, const QString &text)
{
    const int count = menu->property("count").toInt();
    for (int i = 0; i < count; ++i) {
        QQuickItem *entry = nullptr;
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem *, entry), Q_ARG(int, i));
        if (entry && entry->property("text").toString() == text)
            return entry;
    }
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

// What a user reads or works with on the page: controls and texts.
bool isShownPart(const QQuickItem *item)
{
    return item->isVisible() && item->width() > 0
        && (item->inherits("QQuickControl") || item->inherits("QQuickText") || item->inherits("QQuickTextEdit")
            || item->inherits("QQuickTextInput"));
}

// Each shown part under the item that does not lie within the edges, by name.
QStringList partsOutside(const QQuickItem *under, qreal left, qreal right)
{
    QStringList outside;
    // The items drawn under it: list rows are not its QObject children.
    QList<QQuickItem *> items;
    for (QList<QQuickItem *> next = under->childItems(); !next.isEmpty();) {
        QQuickItem *item = next.takeFirst();
        items << item;
        next << item->childItems();
    }
    for (QQuickItem *item : items) {
        if (!isShownPart(item))
            continue;
        const QRectF rect = sceneRect(item);
        if (rect.left() < left - 0.5 || rect.right() > right + 0.5)
            outside << u"%1 %2 (%3 to %4, the edges %5 to %6)"_s.arg(QString::fromLatin1(item->metaObject()->className()),
                                                                     item->objectName().isEmpty()
                                                                         ? item->property("text").toString()
                                                                         : item->objectName())
                           .arg(rect.left())
                           .arg(rect.right())
                           .arg(left)
                           .arg(right);
    }
    return outside;
}

} // namespace

// The vault editor's page and its rows, driven as a user does: typing, switches,
// clicks and double-clicks, menus and keys, over the loopback test cloud.
class VaultEditorViewTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { m_engine = makeEngine(); }

    void init()
    {
        m_hub = std::make_unique<KeyVaultTestHub>();
        m_window.reset(createFromQml<QQuickWindow>(*m_engine, WindowQml));
        QVERIFY(m_window);
    }

    void cleanup()
    {
        m_window.reset();
        m_editors.clear();
        m_hub.reset();
        Theme::instance()->setRequestedVariant(Theme::Variant::Default);
    }

    void cleanupTestCase() { m_engine.reset(); }

    void theFilterBoxWritesEveryKeystroke()
    {
        auto &vault = m_hub->addVault(u"kv-dev"_s);
        for (const auto &name : {u"abc-key"_s, u"abd"_s, u"other"_s})
            vault.setSecret(name, u"x"_s);
        const Editor editor = openOnPage(vault);
        // The main window's Ctrl+F finds the box by this name.
        QQuickItem *filter = part(m_window.get(), "SecretFilter");
        QVERIFY(filter);

        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, centreOf(filter));
        QTRY_VERIFY(filter->hasActiveFocus());
        QStringList seen;
        for (const char key : {'a', 'b', 'c'}) {
            QTest::keyClick(m_window.get(), key);
            seen << editor->filter();
        }
        QCOMPARE(seen, (QStringList{u"a"_s, u"ab"_s, u"abc"_s}));
        QCOMPARE(editor->secrets()->count(), 1);
        QCOMPARE(part(m_window.get(), "footerText")->property("text").toString(), u"Showing 1 of 3 secrets."_s);

        QTest::keyClick(m_window.get(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(m_window.get(), Qt::Key_Backspace);
        QCOMPARE(editor->filter(), QString());
        QCOMPARE(editor->secrets()->count(), 3);

        // A filter set elsewhere (Find's "open in editor") shows in the box.
        editor->setFilter(u"oth"_s);
        QCOMPARE(filter->property("text").toString(), u"oth"_s);
    }

    void theSwitchesWriteBackAndKeepTheirCaptions_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::newRow("needs attention") << u"needsAttentionSwitch"_s << u"Needs attention"_s;
        QTest::newRow("show values") << u"showValuesSwitch"_s << u"Show values"_s;
    }
    void theSwitchesWriteBackAndKeepTheirCaptions()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        auto &vault = m_hub->addVault(u"kv-dev"_s);
        vault.setSecret(u"fresh"_s, u"f"_s);
        vault.setSecret(u"old"_s, u"o"_s, {.updated = QDateTime::currentDateTimeUtc().addDays(-400)});
        const Editor editor = openOnPage(vault);
        QQuickItem *toggle = part(m_window.get(), name.toLatin1().constData());
        QVERIFY(toggle);
        const auto state = [&] {
            return name == u"showValuesSwitch"_s ? editor->showValues() : editor->needsAttentionOnly();
        };

        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, centreOf(toggle));
        QVERIFY(state());
        QCOMPARE(toggle->property("text").toString(), caption);
        if (name == u"showValuesSwitch"_s)
            QTRY_VERIFY(rowOf(editor, u"fresh"_s)->isShown());
        else
            QCOMPARE(editor->secrets()->count(), 1);

        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, centreOf(toggle));
        QVERIFY(!state());
        QCOMPARE(toggle->property("text").toString(), caption);

        // The view model's own change shows too (a reload turns "Show values" off).
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, centreOf(toggle));
        QVERIFY(state());
        if (name == u"showValuesSwitch"_s) {
            QTRY_VERIFY(rowOf(editor, u"old"_s)->isShown());
            editor->hideAllValues();
        }
        else
            editor->setNeedsAttentionOnly(false);
        QCOMPARE(toggle->property("text").toString(), caption);
        QVERIFY(!toggle->property("checked").toBool());
    }

    // Where a double-click lands decides whether it edits the secret.
    void doubleClickEditsOnlyOnThePlainPartsOfARow_data()
    {
        QTest::addColumn<QString>("state");  // what the row shows first
        QTest::addColumn<QString>("target"); // the part of the row clicked
        QTest::addColumn<int>("leftOf");     // how far left of the part's left edge; 0: its middle
        QTest::addColumn<bool>("edits");
        QTest::newRow("name") << u"hidden"_s << u"nameText"_s << 0 << true;
        QTest::newRow("date") << u"hidden"_s << u"updatedText"_s << 0 << true;
        QTest::newRow("bullets") << u"hidden"_s << u"bullets"_s << 0 << true;
        QTest::newRow("tag") << u"hidden"_s << u"tag"_s << 0 << true;
        QTest::newRow("just before the buttons") << u"hidden"_s << u"eyeButton"_s << 4 << true;
        QTest::newRow("unavailable reason") << u"unavailable"_s << u"unavailableText"_s << 0 << true;
        QTest::newRow("copy button") << u"hidden"_s << u"copyButton"_s << 0 << false;
        QTest::newRow("disabled copy button") << u"copying"_s << u"copyButton"_s << 0 << false;
        QTest::newRow("eye button's left edge") << u"hidden"_s << u"eyeButton"_s << -2 << false;
        QTest::newRow("more button") << u"hidden"_s << u"moreButton"_s << 0 << false;
        QTest::newRow("shown value") << u"shown"_s << u"shownValue"_s << 0 << false;
        QTest::newRow("open editor") << u"editing"_s << u"editBox"_s << 0 << false;
        QTest::newRow("open editor's name") << u"editing"_s << u"nameText"_s << 0 << false;
        QTest::newRow("name while reading") << u"reading"_s << u"nameText"_s << 0 << false;
    }
    void doubleClickEditsOnlyOnThePlainPartsOfARow()
    {
        QFETCH(QString, state);
        QFETCH(QString, target);
        QFETCH(int, leftOf);
        QFETCH(bool, edits);
        const auto [vault, editor, db, row] = showOneSecret(
            u"s3cret"_s,
            {.enabled = state != u"unavailable"_s, .updated = QDateTime::currentDateTimeUtc().addDays(-400)});
        QVERIFY(row);
        Gate gate;
        const auto release = qScopeGuard([&] { gate.open(); });
        if (state == u"shown"_s || state == u"unavailable"_s) {
            clickPart(row, "eyeButton");
            QTRY_VERIFY(!db->isReading());
        } else if (state == u"editing"_s) {
            clickPart(row, "editButton");
            QTRY_VERIFY(db->isEditing());
        } else if (state == u"reading"_s) {
            m_hub->gates.append(&gate);
            clickPart(row, "eyeButton");
            QTRY_COMPARE(gate.waiting(), 1);
        } else if (state == u"copying"_s) {
            // A disabled button takes no clicks: the row sees them.
            m_hub->gates.append(&gate);
            clickPart(row, "copyButton");
            QTRY_COMPARE(gate.waiting(), 1);
            QVERIFY(!part(row, "copyButton")->isEnabled());
        }
        QSignalSpy ran(db->editCommand(), &Corvane::Desktop::ViewModels::AsyncRelayCommand::isRunningChanged);

        QQuickItem *spot = part(row, target.toLatin1().constData());
        QVERIFY(spot && spot->isVisible());
        const QPoint point = leftOf == 0 ? centreOf(spot)
                                         : spot->mapToScene({-qreal(leftOf), spot->height() / 2}).toPoint();
        QTest::mouseDClick(m_window.get(), Qt::LeftButton, {}, point);
        gate.open();
        closeMenus(row);

        if (edits) {
            // Started and ended: the value was read for the editor.
            QTRY_COMPARE(ran.size(), 2);
            if (state == u"hidden"_s) {
                QVERIFY(db->isEditing());
                QCOMPARE(db->editText(), u"s3cret"_s);
            } else {
                QVERIFY(db->error().startsWith(u"The current value cannot be read."_s));
            }
        } else {
            CorvaneTest::settle();
            QCOMPARE(ran.size(), 0);
            QCOMPARE(db->editPending(), false);
            QCOMPARE(db->isEditorOpen(), state == u"editing"_s);
        }
    }

    void editorKeys_data()
    {
        QTest::addColumn<bool>("replace"); // the password box, else the multi-line box
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("outcome"); // "saved", "cancelled" or the text left in the box
        QTest::newRow("edit, Ctrl+Enter") << false << int(Qt::Key_Return) << int(Qt::ControlModifier) << u"saved"_s;
        QTest::newRow("edit, Ctrl+keypad Enter")
            << false << int(Qt::Key_Enter) << int(Qt::ControlModifier | Qt::KeypadModifier) << u"saved"_s;
        QTest::newRow("edit, Enter") << false << int(Qt::Key_Return) << 0 << u"old!\n"_s;
        QTest::newRow("edit, Escape") << false << int(Qt::Key_Escape) << 0 << u"cancelled"_s;
        QTest::newRow("replace, Enter") << true << int(Qt::Key_Return) << 0 << u"saved"_s;
        QTest::newRow("replace, Escape") << true << int(Qt::Key_Escape) << 0 << u"cancelled"_s;
    }
    void editorKeys()
    {
        QFETCH(bool, replace);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, outcome);
        const auto [vault, editor, db, row] = showOneSecret(u"old"_s);
        if (replace)
            runMenuEntry(row, "moreMenu", u"Replace without reading"_s);
        else
            clickPart(row, "editButton");
        QQuickItem *box = madePart(row, replace ? "passwordBox" : "editBox");
        QVERIFY(box);
        QTRY_VERIFY(box->hasActiveFocus());

        QTest::keyClick(m_window.get(), '!');
        QTest::keyClick(m_window.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));

        const QString written = replace ? u"!"_s : u"old!"_s;
        if (outcome == u"saved"_s) {
            QTRY_COMPARE(vault->latestValue(u"db"_s), written);
            QTRY_VERIFY(db->isHidden());
            QCOMPARE(m_hub->dialogs->lastQuestion(), u"Save db in kv-dev?"_s);
        } else if (outcome == u"cancelled"_s) {
            QVERIFY(db->isHidden());
            QCOMPARE(db->editText(), QString());
            QCOMPARE(vault->latestValue(u"db"_s), u"old"_s);
        } else {
            QVERIFY(db->isEditorOpen());
            QCOMPARE(db->editText(), outcome);
            QCOMPARE(vault->latestValue(u"db"_s), u"old"_s);
        }
    }

    // Keys in the inline editor's boxes do nothing to a row whose box has no focus.
    void keysWithoutTheFocusLeaveTheEditorOpen()
    {
        const auto [vault, editor, db, row] = showOneSecret(u"old"_s);
        clickPart(row, "editButton");
        QTRY_VERIFY(focusIsOn(row, "editBox"));
        QQuickItem *filter = part(m_window.get(), "SecretFilter");
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, centreOf(filter));
        QTRY_VERIFY(filter->hasActiveFocus());

        QTest::keyClick(m_window.get(), Qt::Key_Return, Qt::ControlModifier);
        QTest::keyClick(m_window.get(), Qt::Key_Escape);
        QVERIFY(db->isEditing());
        QCOMPARE(m_hub->dialogs->asked.size(), 0);
    }

    void theFocusGoesIntoTheOpenedEditor_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("caret");
        QTest::newRow("edit button") << u"editButton"_s << u"editBox"_s << 6;
        QTest::newRow("context menu, edit") << u"contextMenu:Edit"_s << u"editBox"_s << 6;
        QTest::newRow("more menu, replace") << u"moreMenu:Replace without reading"_s << u"passwordBox"_s << 0;
        QTest::newRow("context menu, replace")
            << u"contextMenu:Replace without reading"_s << u"passwordBox"_s << 0;
    }
    void theFocusGoesIntoTheOpenedEditor()
    {
        QFETCH(QString, how);
        QFETCH(QString, box);
        QFETCH(int, caret);
        const auto [vault, editor, db, row] = showOneSecret(u"s3cret"_s);
        if (how.contains(u':')) {
            const QStringList parts = how.split(u':');
            runMenuEntry(row, parts[0].toLatin1().constData(), parts[1]);
        } else {
            clickPart(row, how.toLatin1().constData());
        }

        QQuickItem *focused = madePart(row, box.toLatin1().constData());
        QVERIFY(focused);
        QTRY_VERIFY(focused->hasActiveFocus());
        QCOMPARE(focused->property("cursorPosition").toInt(), caret);
        QVERIFY(focused->isVisible());
    }

    // An editor opening for a row the user has scrolled away from leaves the
    // focus where it is.
    void noFocusMovesForARowScrolledAway()
    {
        auto &vault = m_hub->addVault(u"kv-dev"_s);
        for (int i = 0; i < 60; ++i)
            vault.setSecret(u"secret-%1"_s.arg(i, 2, 10, QLatin1Char('0')), u"v"_s);
        const Editor editor = openOnPage(vault);
        const Row first = rowOf(editor, u"secret-00"_s);
        Gate gate;
        const auto release = qScopeGuard([&] { gate.open(); });
        m_hub->gates.append(&gate);
        clickPart(rowItem(editor, u"secret-00"_s), "editButton");
        QTRY_COMPARE(gate.waiting(), 1);
        QQuickItem *filter = part(m_window.get(), "SecretFilter");
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, centreOf(filter));
        QTRY_VERIFY(filter->hasActiveFocus());
        QMetaObject::invokeMethod(list(), "positionViewAtEnd");
        QTRY_VERIFY(!rowItem(editor, u"secret-00"_s));

        QSignalSpy opened(editor.data(), &VaultEditorViewModel::editorOpened);
        gate.open();
        QCOMPARE(opened.size(), 1);
        QVERIFY(first->isEditing());
        CorvaneTest::settle();
        QVERIFY(filter->hasActiveFocus());
    }

    // The page follows the editor it is given, and only that editor's openings
    // move the focus.
    void aSecondEditorTakesOverTheView()
    {
        auto &dev = m_hub->addVault(u"kv-dev"_s);
        dev.setSecret(u"db"_s, u"d"_s);
        auto &prod = m_hub->addVault(u"kv-prod"_s);
        prod.setSecret(u"db"_s, u"p"_s);
        prod.setSecret(u"api"_s, u"a"_s);
        const Editor first = open(dev);
        const Editor second = open(prod);
        show(first);
        QCOMPARE(part(m_window.get(), "titleText")->property("text").toString(), u"kv-dev"_s);

        view()->setProperty("vm", QVariant::fromValue(second.data()));
        QCOMPARE(part(m_window.get(), "titleText")->property("text").toString(), u"kv-prod"_s);
        QTRY_COMPARE(list()->property("count").toInt(), 2);
        QQuickItem *filter = part(m_window.get(), "SecretFilter");
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, centreOf(filter));
        QTRY_VERIFY(filter->hasActiveFocus());

        // The first editor announcing one of the page's rows moves nothing.
        const Row shownRow = rowOf(second, u"db"_s);
        shownRow->setEditText(u"p"_s);
        shownRow->setView(SecretValueView::Editing);
        Q_EMIT first->editorOpened(shownRow.data());
        CorvaneTest::settle();
        QVERIFY(filter->hasActiveFocus());
        // The page's own editor does.
        Q_EMIT second->editorOpened(shownRow.data());
        QTRY_VERIFY(focusIsOn(rowItem(second, u"db"_s), "editBox"));

        // No vault: nothing shows, and nothing breaks.
        view()->setProperty("vm", QVariant::fromValue(static_cast<VaultEditorViewModel *>(nullptr)));
        QVERIFY(!part(m_window.get(), "SecretFilter")->isVisible());
        Q_EMIT second->editorOpened(shownRow.data());
        CorvaneTest::settle();
    }

    void theMenusOfferTheirEntries()
    {
        const auto [vault, editor, db, row] = showOneSecret(u"s3cret"_s);

        // A right-click anywhere on the row opens its menu there.
        QTest::mouseClick(m_window.get(), Qt::RightButton, {}, centreOf(part(row, "updatedText")));
        QObject *context = nullptr;
        QTRY_VERIFY((context = row->findChild<QObject *>(u"contextMenu"_s)) && context->property("opened").toBool());
        QCOMPARE(menuTexts(context), (QStringList{u"Show"_s, u"Copy value"_s, u"Copy name"_s, u"-"_s, u"Edit"_s,
                                                  u"Replace without reading"_s, u"-"_s, u"History"_s,
                                                  u"Copy to other vaults..."_s, u"-"_s, u"Delete..."_s}));
        CORVANE_VERIFY_EMPTY(accessibilityProblems(m_window.get()));
        QTest::keyClick(m_window.get(), Qt::Key_Escape);
        QTRY_VERIFY(!context->property("opened").toBool());

        // The "..." button opens the other menu under it.
        clickPart(row, "moreButton");
        QObject *more = nullptr;
        QTRY_VERIFY((more = row->findChild<QObject *>(u"moreMenu"_s)) && more->property("opened").toBool());
        // Every row action: the strip's own first, then the others.
        QCOMPARE(menuTexts(more), (QStringList{u"Show"_s, u"Copy value"_s, u"Edit"_s, u"-"_s, u"History"_s,
                                               u"Copy to other vaults..."_s, u"Copy name"_s,
                                               u"Replace without reading"_s, u"-"_s, u"Delete..."_s}));
        QTest::keyClick(m_window.get(), Qt::Key_Escape);
        QTRY_VERIFY(!more->property("opened").toBool());

        // Shown, the eye and the first entry say "Hide".
        clickPart(row, "eyeButton");
        QTRY_VERIFY(rowOf(editor, u"db"_s)->isShown());
        QCOMPARE(part(row, "eyeButton")->property("text").toString(), u"Hide"_s);
        QCOMPARE(menuTexts(context).first(), u"Hide"_s);
        QCOMPARE(menuTexts(more).first(), u"Hide"_s);
    }

    void menuEntriesRunTheirCommands_data()
    {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("effect");
        const QList<std::pair<QString, QString>> shared{{u"Copy name"_s, u"name copied"_s},
                                                        {u"Replace without reading"_s, u"replacing"_s},
                                                        {u"History"_s, u"history"_s},
                                                        {u"Copy to other vaults..."_s, u"copy dialog"_s},
                                                        {u"Delete..."_s, u"deleted"_s}};
        for (const auto &menu : {u"contextMenu"_s, u"moreMenu"_s})
            for (const auto &[entry, effect] : shared)
                QTest::addRow("%s, %s", qPrintable(menu), qPrintable(entry)) << menu << entry << effect;
        for (const auto &menu : {u"contextMenu"_s, u"moreMenu"_s}) {
            QTest::addRow("%s, Show", qPrintable(menu)) << menu << u"Show"_s << u"shown"_s;
            QTest::addRow("%s, Copy value", qPrintable(menu)) << menu << u"Copy value"_s << u"value copied"_s;
            QTest::addRow("%s, Edit", qPrintable(menu)) << menu << u"Edit"_s << u"editing"_s;
        }
    }
    void menuEntriesRunTheirCommands()
    {
        QFETCH(QString, menu);
        QFETCH(QString, entry);
        QFETCH(QString, effect);
        auto &vault = m_hub->addVault(u"kv-dev"_s);
        vault.setSecret(u"db"_s, u"s3cret"_s);
        vault.setSecret(u"other"_s, u"o"_s);
        m_hub->addVault(u"kv-prod"_s);
        const Editor editor = openOnPage(vault);
        const Row db = rowOf(editor, u"db"_s);
        Gate dialog;
        const auto release = qScopeGuard([&] { dialog.open(); });
        m_hub->windows->copyDialog = &dialog;

        runMenuEntry(rowItem(editor, u"db"_s), menu.toLatin1().constData(), entry);

        if (effect == u"name copied"_s) {
            QCOMPARE(m_hub->clipboard.texts, QStringList{u"db"_s});
            QCOMPARE(part(m_window.get(), "statusText")->property("text").toString(), u"Copied the name db."_s);
        } else if (effect == u"value copied"_s) {
            QTRY_COMPARE(m_hub->clipboard.texts, QStringList{u"s3cret"_s});
            QVERIFY(part(m_window.get(), "clearClipboardLink")->isVisible());
            QVERIFY(db->isHidden());
        } else if (effect == u"replacing"_s) {
            QVERIFY(db->isReplacing());
        } else if (effect == u"editing"_s) {
            QTRY_VERIFY(db->isEditing());
        } else if (effect == u"shown"_s) {
            QTRY_VERIFY(db->isShown());
            QCOMPARE(part(rowItem(editor, u"db"_s), "shownValue")->property("text").toString(), u"s3cret"_s);
        } else if (effect == u"history"_s) {
            QCOMPARE(m_hub->windows->history.size(), 1);
            QCOMPARE(m_hub->windows->history.first()->secretName(), u"db"_s);
            QTRY_VERIFY(!m_hub->windows->history.first()->isLoading());
        } else if (effect == u"copy dialog"_s) {
            QTRY_COMPARE(m_hub->windows->copies.size(), 1);
            QTRY_VERIFY(!m_hub->windows->copies.first()->isBusy());
            dialog.open();
            QTRY_COMPARE(m_hub->windows->copiesClosed, 1);
        } else if (effect == u"deleted"_s) {
            QTRY_VERIFY(vault.isDeleted(u"db"_s));
            QCOMPARE(m_hub->dialogs->lastQuestion(), u"Delete db from kv-dev?"_s);
            QTRY_COMPARE(list()->property("count").toInt(), 1);
            QTRY_VERIFY(part(m_window.get(), "undoLink")->isVisible());
        }
        // Only the row the menu was opened on acted.
        QVERIFY(rowOf(editor, u"other"_s)->isHidden());
    }

    // The message area: each line shows exactly while its text exists, and the
    // links only inside a shown status line.
    void theMessageLinesFollowTheirTexts()
    {
        auto &vault = m_hub->addVault(u"kv-dev"_s);
        vault.setSecret(u"db"_s, u"s3cret"_s);
        vault.setSecret(u"locked"_s, u"l"_s);
        vault.forbid(u"locked"_s);
        const Editor editor = openOnPage(vault);
        QQuickItem *error = part(m_window.get(), "errorLine");
        QQuickItem *status = part(m_window.get(), "statusLine");
        QQuickItem *clear = part(m_window.get(), "clearClipboardLink");
        QQuickItem *undo = part(m_window.get(), "undoLink");
        QVERIFY(!error->isVisible());
        QVERIFY(!status->isVisible());
        QVERIFY(part(m_window.get(), "noteText")->isVisible());
        QCOMPARE(part(m_window.get(), "footerText")->property("text").toString(), u"Showing 2 of 2 secrets."_s);

        clickPart(rowItem(editor, u"db"_s), "copyButton");
        QTRY_VERIFY(clear->isVisible());
        QVERIFY(status->isVisible());
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, centreOf(clear));
        QCOMPARE(m_hub->clipboard.texts.last(), QString());
        QCOMPARE(part(m_window.get(), "statusText")->property("text").toString(), u"Clipboard cleared."_s);
        QVERIFY(status->isVisible());
        QVERIFY(!clear->isVisible());

        runMenuEntry(rowItem(editor, u"db"_s), "moreMenu", u"Delete..."_s);
        QTRY_VERIFY(undo->isVisible());
        QVERIFY(undo->isEnabled());
        QVERIFY(!clear->isVisible());

        clickPart(rowItem(editor, u"locked"_s), "copyButton");
        QTRY_VERIFY(error->isVisible());
        QVERIFY(error->property("text").toString().startsWith(u"Could not copy locked: "_s));
        QVERIFY(undo->isVisible());
        CORVANE_VERIFY_EMPTY(saveScreenshots(m_window.get(), u"vault-editor-messages"_s));
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, centreOf(undo));
        QTRY_COMPARE(part(m_window.get(), "statusText")->property("text").toString(),
                     u"Recovered db with all its versions."_s);
        QTRY_COMPARE(list()->property("count").toInt(), 2);
        QVERIFY(!undo->isVisible());
    }

    // While the secrets are read, the note stands where the list was and the
    // rest of the page stays usable.
    void theBusyNoteStandsInForTheRows()
    {
        auto &vault = m_hub->addVault(u"kv-dev"_s);
        vault.setSecret(u"db"_s, u"s3cret"_s);
        const Editor editor = create(vault);
        Gate gate;
        const auto release = qScopeGuard([&] { gate.open(); });
        m_hub->gates.append(&gate);
        auto loading = editor->loadAsync();
        show(editor);
        QTRY_COMPARE(gate.waiting(), 1);

        QQuickItem *note = m_window->findChild<QQuickItem *>(u"Note"_s);
        QVERIFY(note && note->isVisible());
        QCOMPARE(note->property("text").toString(), u"Reading the secrets..."_s);
        QVERIFY(!list()->isVisible());
        QCOMPARE(part(m_window.get(), "titleText")->property("text").toString(), u"kv-dev"_s);
        QVERIFY(part(m_window.get(), "SecretFilter")->isEnabled());
        CORVANE_VERIFY_EMPTY(saveScreenshots(m_window.get(), u"vault-editor-busy"_s));

        gate.open();
        wait(std::move(loading));
        QVERIFY(list()->isVisible());
        QVERIFY(!note->isVisible());
        QTRY_COMPARE(list()->property("count").toInt(), 1);
    }

    // Every value state at once, for the screenshots and the accessibility check;
    // the replacement typed unseen never reaches assistive technology.
    void everyValueState()
    {
        auto &vault = m_hub->addVault(u"kv-dev"_s);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const QString longName = u"storage-account-connection-string-for-the-nightly-reports"_s;
        vault.setSecret(u"api-key"_s, u"k-1"_s, {.expires = now.addDays(-3)});
        vault.setSecret(u"cache-password"_s, u"c"_s);
        vault.setSecret(u"db-connection"_s, u"Server=db.example.com;Database=orders;User Id=app;Password=Tr0ub4dor&3;"_s);
        vault.setSecret(u"legacy-token"_s, u"t"_s, {.enabled = false});
        vault.setSecret(u"mail-password"_s, u"m"_s, {.updated = now.addDays(-400)});
        vault.setSecret(u"queue-key"_s, u"line one\nline two"_s);
        vault.setSecret(u"signing-key"_s, u"s"_s);
        vault.setSecret(u"webhook-secret"_s, u"w"_s);
        vault.setSecret(longName, u"l"_s);
        const Editor editor = open(vault);
        // Tall enough for every row with its editor open.
        m_window->resize(1100, 1000);
        show(editor);

        clickPart(rowItem(editor, u"db-connection"_s), "eyeButton");
        clickPart(rowItem(editor, u"legacy-token"_s), "eyeButton");
        QTRY_VERIFY(rowOf(editor, u"db-connection"_s)->isShown());
        QTRY_VERIFY(rowOf(editor, u"legacy-token"_s)->isUnavailable());
        clickPart(rowItem(editor, u"queue-key"_s), "editButton");
        QTRY_VERIFY(rowOf(editor, u"queue-key"_s)->isEditing());

        // A replacement typed unseen, then shown with the reveal button.
        QQuickItem *cache = rowItem(editor, u"cache-password"_s);
        runMenuEntry(cache, "contextMenu", u"Replace without reading"_s);
        QQuickItem *password = madePart(cache, "passwordBox");
        QVERIFY(password);
        QTRY_VERIFY(password->hasActiveFocus());
        for (const char c : QByteArray("hunter2"))
            QTest::keyClick(m_window.get(), c);
        QCOMPARE(rowOf(editor, u"cache-password"_s)->editText(), u"hunter2"_s);
        QCOMPARE(password->property("displayText").toString(), QString(7, QChar(0x2022)));
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(password);
        QVERIFY(face);
        QCOMPARE(face->text(QAccessible::Name), u"New value"_s);
        QVERIFY(face->state().passwordEdit);
        // Several rows may have their box open: each says whose it is.
        QCOMPARE(face->text(QAccessible::Description), u"cache-password"_s);
        QVERIFY(!face->textInterface());
        clickPart(cache, "revealButton");
        QCOMPARE(password->property("displayText").toString(), u"hunter2"_s);
        QCOMPARE(QAccessible::queryAccessibleInterface(password), face);
        for (const auto kind : {QAccessible::Name, QAccessible::Value, QAccessible::Description})
            QVERIFY(!face->text(kind).contains(u"hunter"_s));
        // The hidden multi-line box never held it.
        QCOMPARE(part(cache, "editBox")->property("text").toString(), QString());

        // Saving an empty replacement is refused under the box.
        QQuickItem *mail = rowItem(editor, u"mail-password"_s);
        runMenuEntry(mail, "moreMenu", u"Replace without reading"_s);
        clickPart(mail, "saveButton");
        QTRY_VERIFY(part(mail, "rowError")->isVisible());
        QCOMPARE(part(mail, "rowError")->property("text").toString(), u"The value is empty. Nothing was changed."_s);

        // A replacement held while it is written stays masked.
        QQuickItem *signing = rowItem(editor, u"signing-key"_s);
        runMenuEntry(signing, "moreMenu", u"Replace without reading"_s);
        QTRY_VERIFY(focusIsOn(signing, "passwordBox"));
        for (const char c : QByteArray("n3w"))
            QTest::keyClick(m_window.get(), c);
        Gate saving;
        Gate reading;
        const auto release = qScopeGuard([&] {
            saving.open();
            reading.open();
        });
        m_hub->gates.append(&saving);
        clickPart(signing, "saveButton");
        QTRY_COMPARE(saving.waiting(), 1);
        QCOMPARE(rowOf(editor, u"signing-key"_s)->view(), SecretValueView::Saving);
        QVERIFY(part(signing, "passwordBox")->isVisible());
        QVERIFY(!part(signing, "editScroll")->isVisible());
        QVERIFY(!part(signing, "saveButton")->isEnabled());
        QVERIFY(part(signing, "cancelButton")->isEnabled());

        // An edit waiting for its value offers to replace instead.
        m_hub->gates.append(&reading);
        QQuickItem *webhook = rowItem(editor, u"webhook-secret"_s);
        clickPart(webhook, "editButton");
        QTRY_COMPARE(reading.waiting(), 1);
        QVERIFY(part(webhook, "readingLine")->isVisible());
        QVERIFY(part(webhook, "readingReplaceLink")->isVisible());

        // The long name is cut, and its tool tip holds it whole.
        QQuickItem *longText = part(rowItem(editor, longName), "nameText");
        QVERIFY(longText->property("truncated").toBool());
        QVERIFY(longText->width() <= 200);
        QQuickItem *expired = part(rowItem(editor, u"api-key"_s), "tag");
        QVERIFY(expired->isVisible());
        QCOMPARE(expired->property("kind").toString(), u"warn"_s);
        QCOMPARE(part(rowItem(editor, u"mail-password"_s), "tag")->property("kind").toString(), QString());
        QVERIFY(!part(rowItem(editor, u"webhook-secret"_s), "tag")->isVisible());
        QCOMPARE(part(rowItem(editor, u"signing-key"_s), "bullets")->property("text").toString(),
                 QString(16, QChar(0x2022)));

        // The header's captions stand over their columns.
        QQuickItem *header = part(m_window.get(), "columnHeader");
        const auto left = [](QQuickItem *item) { return qRound(item->mapToScene({0, 0}).x()); };
        QQuickItem *apiRow = rowItem(editor, u"api-key"_s);
        QCOMPARE(left(header->childItems().at(0)), left(part(apiRow, "nameCell")));
        QCOMPARE(left(header->childItems().at(2)), left(part(apiRow, "updatedText")));

        // A screen reader hears each row by its secret, and each of its buttons
        // with the secret it acts on.
        QVERIFY(accessibilityIsActive());
        QCOMPARE(QAccessible::queryAccessibleInterface(apiRow)->text(QAccessible::Name), u"api-key"_s);
        for (const char *button : {"eyeButton", "copyButton", "editButton", "moreButton"})
            QCOMPARE(QAccessible::queryAccessibleInterface(part(apiRow, button))->text(QAccessible::Description),
                     u"api-key"_s);

        CORVANE_VERIFY_EMPTY(saveScreenshots(m_window.get(), u"vault-editor-rows"_s));
        CORVANE_VERIFY_EMPTY(accessibilityProblems(m_window.get()));
        saving.open();
        reading.open();
        QTRY_VERIFY(rowOf(editor, u"signing-key"_s)->isHidden());
        QCOMPARE(vault.latestValue(u"signing-key"_s), u"n3w"_s);
    }

    // The widths the "Vaults" tab gives the page: at each, every control and text
    // of the page lies inside it, the columns stand apart in their order under
    // their captions, and the switches keep their captions.
    void everyPartFitsThePage_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("allButtons"); // the strip keeps "Copy" and "Edit"
        // The tab's width less the vault list (300, giving way to 200), its line
        // and the margins of 12 around the page.
        QTest::newRow("a 1280 window") << 1272 - 301 - 24 << true;
        QTest::newRow("a 1024 window") << 1016 - 301 - 24 << true;
        QTest::newRow("a 1280 window beside the assistant") << 872 - 301 - 24 << false;
        QTest::newRow("a 720 window") << 712 - 208 - 24 << false;
    }
    void everyPartFitsThePage()
    {
        QFETCH(int, width);
        QFETCH(bool, allButtons);
        auto &vault = m_hub->addVault(u"kv-dev"_s);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        vault.setSecret(u"api-key"_s, u"k-1"_s, {.expires = now.addDays(-3)});
        vault.setSecret(u"db-connection"_s, u"Server=db.example.com;Database=orders;User Id=app;Password=Tr0ub4dor&3;"_s);
        vault.setSecret(u"legacy-token"_s, u"t"_s, {.enabled = false});
        vault.setSecret(u"mail-password"_s, u"m"_s, {.updated = now.addDays(-400)});
        vault.setSecret(u"queue-key"_s, u"q"_s);
        vault.setSecret(u"signing-key"_s, u"s"_s);
        vault.setSecret(u"storage-account-connection-string-for-the-nightly-reports"_s, u"l"_s);
        vault.setSecret(u"webhook-secret"_s, u"w"_s);
        const Editor editor = open(vault);
        // Tall enough for every row with its editor open.
        m_window->resize(width + 32, 1000);
        show(editor);
        QCOMPARE(view()->width(), qreal(width));
        QVERIFY(view()->property("minimumWidth").toReal() <= width);

        // Every state that widens a row: a value shown, one unavailable, an
        // editor open, a replacement, a read for an edit.
        Gate reading;
        const auto release = qScopeGuard([&] { reading.open(); });
        clickPart(rowItem(editor, u"db-connection"_s), "eyeButton");
        clickPart(rowItem(editor, u"legacy-token"_s), "eyeButton");
        QTRY_VERIFY(rowOf(editor, u"db-connection"_s)->isShown());
        QTRY_VERIFY(rowOf(editor, u"legacy-token"_s)->isUnavailable());
        runMenuEntry(rowItem(editor, u"queue-key"_s), "contextMenu", u"Edit"_s);
        QTRY_VERIFY(rowOf(editor, u"queue-key"_s)->isEditing());
        runMenuEntry(rowItem(editor, u"signing-key"_s), "moreMenu", u"Replace without reading"_s);
        QTRY_VERIFY(rowOf(editor, u"signing-key"_s)->isReplacing());
        m_hub->gates.append(&reading);
        runMenuEntry(rowItem(editor, u"api-key"_s), "contextMenu", u"Edit"_s);
        QTRY_COMPARE(reading.waiting(), 1);
        QVERIFY(QQuickTest::qWaitForPolish(m_window.get()));

        const qreal left = view()->mapToScene({0, 0}).x();
        CORVANE_VERIFY_EMPTY(partsOutside(view(), left, left + width).join(u"; "_s));

        // The filter box and the switches stand apart, each caption whole.
        const QQuickItem *filter = part(m_window.get(), "SecretFilter");
        QList<const QQuickItem *> switches;
        for (const char *name : {"needsAttentionSwitch", "showValuesSwitch"}) {
            const QQuickItem *toggle = part(m_window.get(), name);
            QVERIFY2(toggle->isVisible(), name);
            QVERIFY2(toggle->width() >= toggle->implicitWidth(), name);
            QVERIFY2(!sceneRect(toggle).intersects(sceneRect(filter)), name);
            switches << toggle;
        }
        QVERIFY(!sceneRect(switches[0]).intersects(sceneRect(switches[1])));
        QVERIFY(filter->width() >= 200);
        // The header stands below them.
        const qreal headerTop = sceneRect(part(m_window.get(), "columnHeader")).top();
        for (const QQuickItem *item : {filter, switches[0], switches[1]})
            QVERIFY(sceneRect(item).bottom() <= headerTop);

        // Each row's columns in their order, apart, under their captions.
        const QList<QQuickItem *> captions = part(m_window.get(), "columnHeader")->childItems();
        for (const auto &secret : editor->allRows()) {
            QQuickItem *row = rowItem(editor, secret->name());
            QVERIFY2(row, qPrintable(secret->name()));
            const QQuickItem *name = part(row, "nameCell");
            const QQuickItem *value = part(row, "bullets")->parentItem();
            const QQuickItem *date = part(row, "updatedText");
            const QQuickItem *eye = part(row, "eyeButton");
            QVERIFY(sceneRect(name).right() <= sceneRect(value).left());
            QVERIFY(sceneRect(value).right() <= sceneRect(date).left());
            QVERIFY(sceneRect(date).right() <= sceneRect(eye).left());
            // What each cell holds stays in its column: the tag, the editor's buttons.
            for (const QQuickItem *cell : {name, value})
                CORVANE_VERIFY_EMPTY(partsOutside(cell, sceneRect(cell).left(), sceneRect(cell).right()).join(u"; "_s));
            QCOMPARE(sceneLeft(captions.at(0)), sceneLeft(name));
            QCOMPARE(sceneLeft(captions.at(1)), sceneLeft(value));
            QCOMPARE(sceneLeft(captions.at(2)), sceneLeft(date));
            // Each cell within the row's height.
            for (const QQuickItem *cell : {name, value, date, eye})
                QVERIFY(sceneRect(cell).bottom() <= sceneRect(row).bottom());
            QCOMPARE(part(row, "copyButton")->isVisible(), allButtons);
            QCOMPARE(part(row, "editButton")->isVisible(), allButtons);
            QVERIFY(part(row, "moreButton")->isVisible());
        }
        // A cut name is shown whole in its tool tip.
        QVERIFY(part(rowItem(editor, u"storage-account-connection-string-for-the-nightly-reports"_s), "nameText")
                    ->property("truncated")
                    .toBool());

        if (width < 500)
            CORVANE_VERIFY_EMPTY(saveScreenshots(m_window.get(), u"vault-editor-narrow"_s));
    }

    // A shown value is as tall as its line, and its first line stands on the
    // line of the secret's name.
    void aShownValueStandsOnItsNamesLine()
    {
        const auto [vault, editor, db, row] = showOneSecret(u"Server=sql;Password=two"_s);
        clickPart(row, "eyeButton");
        QTRY_VERIFY(db->isShown());
        QVERIFY(QQuickTest::qWaitForPolish(m_window.get()));

        const QQuickItem *value = part(row, "shownValue");
        const QQuickItem *name = part(row, "nameText");
        QVERIFY(value->isVisible());
        const QFontMetricsF metrics(value->property("font").value<QFont>());
        QVERIFY2(value->height() >= metrics.height(), qPrintable(u"%1 < %2"_s.arg(value->height()).arg(metrics.height())));
        const auto baseline = [](const QQuickItem *item) {
            return qRound(item->mapToScene({0, item->baselineOffset()}).y());
        };
        QCOMPARE(baseline(value), baseline(name));
        QCOMPARE(baseline(part(row, "updatedText")), baseline(name));
    }

private:
    // An editor of the vault, not loaded yet; kept until the test ends.
    Editor create(const FakeKeyVault &vault)
    {
        auto editor = VaultEditorViewModel::create(m_hub->info(vault), m_hub->services,
                                                   [infos = m_hub->infos()] { return infos; });
        QQmlEngine::setObjectOwnership(editor.data(), QQmlEngine::CppOwnership);
        m_editors.append(editor);
        return editor;
    }

    Editor open(const FakeKeyVault &vault)
    {
        Editor editor = create(vault);
        wait(editor->loadAsync());
        return editor;
    }

    // The vault's editor, loaded, on the page in the window.
    Editor openOnPage(const FakeKeyVault &vault)
    {
        Editor editor = open(vault);
        show(editor);
        return editor;
    }

    struct OneSecret
    {
        FakeKeyVault *vault = nullptr;
        Editor editor;
        Row db;
        QQuickItem *row = nullptr;
    };

    // The page over the vault kv-dev, which holds the one secret "db".
    OneSecret showOneSecret(const QString &value, FakeKeyVault::Attributes attributes = {})
    {
        OneSecret page;
        page.vault = &m_hub->addVault(u"kv-dev"_s);
        page.vault->setSecret(u"db"_s, value, attributes);
        page.editor = openOnPage(*page.vault);
        page.db = rowOf(page.editor, u"db"_s);
        page.row = rowItem(page.editor, u"db"_s);
        return page;
    }

    QQuickItem *view() const { return part(m_window.get(), "editorView"); }

    QQuickItem *list() const
    {
        return part(m_window.get(), "Rows")->property("view").value<QQuickItem *>();
    }

    void show(const Editor &editor)
    {
        view()->setProperty("vm", QVariant::fromValue(editor.data()));
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        m_window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    }

    // The row's item in the list; null while the list has made none for it.
    QQuickItem *rowItem(const Editor &editor, const QString &name) const
    {
        const int index = editor->secrets()->indexOf(rowOf(editor, name).data());
        QQuickItem *item = nullptr;
        if (index >= 0)
            QMetaObject::invokeMethod(list(), "itemAtIndex", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, index));
        return item;
    }

    void clickPart(QQuickItem *row, const char *name)
    {
        QVERIFY(row);
        QQuickItem *item = madePart(row, name);
        QVERIFY2(item && item->isVisible(), name);
        // A part just made is placed by its layout at the window's next polish.
        QVERIFY(QQuickTest::qWaitForPolish(m_window.get()));
        QTRY_VERIFY2(item->isEnabled(), name);
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, centreOf(item));
    }

    // Opens the row's menu (a right-click on its date, or the "..." button) and
    // clicks the entry.
    void runMenuEntry(QQuickItem *row, const char *menuName, const QString &text)
    {
        QVERIFY(row);
        if (qstrcmp(menuName, "contextMenu") == 0)
            QTest::mouseClick(m_window.get(), Qt::RightButton, {}, centreOf(part(row, "updatedText")));
        else
            clickPart(row, "moreButton");
        // Each menu is made the first time it opens.
        QObject *menu = nullptr;
        QTRY_VERIFY((menu = row->findChild<QObject *>(QLatin1String(menuName))) && menu->property("opened").toBool());
        QQuickItem *entry = menuEntry(menu, text);
        QVERIFY2(entry, qPrintable(text));
        QTRY_VERIFY2(entry->isEnabled(), qPrintable(text));
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, centreOf(entry));
        QTRY_VERIFY(!menu->property("visible").toBool());
    }

    void closeMenus(QQuickItem *row)
    {
        for (const char *name : {"contextMenu", "moreMenu"})
            if (QObject *menu = row->findChild<QObject *>(QLatin1String(name)))
                QMetaObject::invokeMethod(menu, "close");
    }

    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<KeyVaultTestHub> m_hub;
    std::unique_ptr<QQuickWindow> m_window;
    QList<Editor> m_editors;
};

CORVANE_DESKTOP_TEST_MAIN(VaultEditorViewTest)
#include "VaultEditorViewTest.moc"
