/*
 * Exercises the shared view-test helpers: the accessibility check, the QML-warning and fault
 * classifiers, the pointer click helper and the screenshot saver. Each test builds its QML through
 * an engine made fresh in init and reset in cleanup. The window or item it creates is held by a
 * local unique_ptr, so it is destroyed before the engine goes. Tests that watch printed messages
 * swap in their own handler and put the previous one back before asserting anything. Those
 * handlers are captureless lambdas that record into a function-static list, since a
 * QtMessageHandler is a plain function pointer.
 */
#include <support/Accessibility.h>
#include <support/Desktop.h>
#include <support/Screenshots.h>

#include <Corvane.Desktop/Views/OwnedWindow.h>

#include <QImage>
#include <QList>
#include <QStringList>

#include <algorithm>
#include <QQuickItem>
#include <QQuickWindow>

// The helpers every view test leans on must themselves fail where they should,
// and click where they should.
class TestSupportTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each test function gets its own engine, so components created by one test never share an
    // engine with the next.
    void init() { m_engine = CorvaneTest::makeEngine(); }
    void cleanup() { m_engine.reset(); }

    void theCheckNamesEveryUnnamedControl()
    {
        // The QML mixes controls that must be reported with ones that must not. Every control
        // expected in the report carries an objectName, so its line can be found by "#" followed
        // by that name.
        std::unique_ptr<QQuickWindow> window(CorvaneTest::createFromQml<QQuickWindow>(*m_engine, R"(
            import QtQuick
            import QtQuick.Controls
            ApplicationWindow {
                width: 400; height: 400
                Column {
                    Button { objectName: "unnamedButton" }
                    TextField { objectName: "placeholderOnly"; placeholderText: "Filter" }
                    CheckBox { text: "Use az login" }
                    ComboBox { objectName: "unnamedCombo"; model: ["Light", "Dark"] }
                    ComboBox { objectName: "unnamedText"; model: ["Light", "Dark"]; Accessible.name: "Theme" }
                    ListView { objectName: "roleless"; width: 100; height: 40; model: 2
                               delegate: ItemDelegate { required property int index; text: "Row " + index } }
                    ListView { objectName: "namedOnly"; width: 100; height: 10; model: 0
                               Accessible.name: "Secrets" }
                    ListView { width: 100; height: 40; model: 1
                               Accessible.role: Accessible.List; Accessible.name: "Vaults"
                               delegate: Button { objectName: "unnamedInList" } }
                    TabBar { TabButton { text: "Vaults" } }
                    TextField { readOnly: false; Accessible.name: "Tenant" }
                    Button { visible: false }
                }
            })"));
        QVERIFY(window);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // The report is a single string with one problem per line. has() succeeds only when the
        // same line names the object and contains the expected phrase.
        const QStringList problems = CorvaneTest::accessibilityProblems(window.get()).split(QLatin1Char('\n'));
        auto has = [&](const QString &name, const QString &what) {
            for (const QString &line : problems)
                if (line.contains(QLatin1Char('#') + name) && line.contains(what))
                    return true;
            return false;
        };
        // Each check prints the whole report on failure, so a missing or reworded line can be seen
        // at once.
        QVERIFY2(has(QStringLiteral("unnamedButton"), QStringLiteral("without an accessible name")), qPrintable(problems.join('\n')));
        QVERIFY2(has(QStringLiteral("placeholderOnly"), QStringLiteral("without an accessible name")), qPrintable(problems.join('\n')));
        QVERIFY2(has(QStringLiteral("unnamedCombo"), QStringLiteral("without an accessible name")), qPrintable(problems.join('\n')));
        QVERIFY2(has(QStringLiteral("unnamedText"), QStringLiteral("EditableText inside a combo box without an accessible name")),
                 qPrintable(problems.join('\n')));
        QVERIFY2(has(QStringLiteral("roleless"), QStringLiteral("without an accessible role")), qPrintable(problems.join('\n')));
        // namedOnly has a name but no role set, and it is expected to be reported under the role
        // Client.
        QVERIFY2(has(QStringLiteral("namedOnly"), QStringLiteral("with the role Client")), qPrintable(problems.join('\n')));
        QVERIFY2(has(QStringLiteral("unnamedInList"), QStringLiteral("without an accessible name")), qPrintable(problems.join('\n')));
        // The named ones, the tab bar's own list and the hidden button are not
        // reported; the unnamed combo box's text is, as well as the combo box.
        QCOMPARE(problems.size(), 8);
    }

    // What the watch on QML warnings takes for one, on what a real engine prints:
    // every warning of the QML, and nothing else.
    void qmlWarningsAreToldFromOtherMessages()
    {
        // The list is static because the captureless handler below cannot capture a local. It is
        // cleared first because a static outlives a single run of the test.
        static QList<QPair<QString, bool>> printed;
        printed.clear();
        // Taken instead of the watch for a moment, so that these warnings fail nothing.
        const QtMessageHandler watch = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context,
                                                                  const QString &message) {
            printed.append({message, CorvaneTest::ViewFaults::isQmlWarning(type, context, message)});
        });
        // Each expected warning is provoked here. Assigning the undefined `nothing` to an int
        // gives "Unable to assign [undefined] to int". Reading `none.width` gives the TypeError,
        // and `undefinedName` gives the ReferenceError. A content item sized by childrenRect
        // around a label centred in it gives the binding loop. console.warn gives "a note".
        std::unique_ptr<QObject> object(CorvaneTest::createFromQml(*m_engine, R"(
            import QtQuick
            import QtQuick.Controls
            Item {
                width: 200
                property var nothing
                property Item none: null
                property int count: nothing
                property int noneWidth: none.width
                property int unknown: undefinedName
                Button {
                    id: control
                    text: "Save"
                    contentItem: Item {
                        implicitWidth: childrenRect.width
                        implicitHeight: childrenRect.height
                        Label { anchors.centerIn: parent; text: control.text }
                    }
                }
                Component.onCompleted: console.warn("a note")
            })"));
        // A warning from C++ rather than from QML, which must not be taken for a QML warning.
        qWarning("Cannot reach the vault");
        qInstallMessageHandler(watch);

        QStringList qml;
        QStringList other;
        // Every recorded message is sorted into the QML or the other list by the classifier's
        // verdict.
        for (const auto &[message, isQml] : std::as_const(printed))
            (isQml ? qml : other) << message;
        // Only the C++ warning may land outside the QML list. So anything else the engine printed
        // while loading counts as a QML warning.
        QCOMPARE(other, QStringList{QStringLiteral("Cannot reach the vault")});
        // Each fragment must occur in at least one QML message; further QML messages are allowed.
        for (const char *expected : {"Binding loop detected", "a note", "Unable to assign [undefined] to int",
                                     "TypeError: Cannot read property 'width' of null",
                                     "ReferenceError: undefinedName is not defined"})
            QVERIFY2(std::any_of(qml.cbegin(), qml.cend(),
                                 [&](const QString &message) { return message.contains(QLatin1String(expected)); }),
                     qPrintable(expected + QStringLiteral(" not among: ") + qml.join(QLatin1Char('\n'))));
    }

    // A click Qt Test sends where its window is not is told as a fault, by the
    // message Qt Test itself prints; a click inside is not.
    void aClickOutsideItsWindowIsAFault()
    {
        // The window is 200 by 100, so (50, 50) lies inside it and (300, 50) lies past its right
        // edge.
        std::unique_ptr<QQuickWindow> window(
            CorvaneTest::createFromQml<QQuickWindow>(*m_engine, "import QtQuick\nWindow { width: 200; height: 100 }"));
        QVERIFY(window);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // The test only goes on once the helper reports the pending layout done.
        QVERIFY(CorvaneTest::layOutPending(window.get()));

        // Static and cleared for the same reason as in the QML-warning test.
        static QList<QPair<QString, bool>> printed;
        printed.clear();
        // Taken instead of the watch for a moment, so that this click fails nothing.
        const QtMessageHandler watch = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context,
                                                                  const QString &message) {
            printed.append({message, CorvaneTest::ViewFaults::isFault(type, context, message)});
        });
        // The inside click is expected to print nothing, since the expected list holds no message
        // for it.
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, QPoint(50, 50));
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, QPoint(300, 50));
        // This names the same position but not in Qt Test's wording, so isFault must go by the
        // message rather than by the coordinates.
        qWarning("Mouse event at 300, 50 was handled");
        qInstallMessageHandler(watch);

        const QList<QPair<QString, bool>> expected{
            {QStringLiteral("Mouse event at 300, 50 occurs outside target window (200x100)."), true},
            {QStringLiteral("Mouse event at 300, 50 was handled"), false}};
        // Comparing the whole list checks the order, each verdict, and that nothing else was
        // printed.
        QCOMPARE(printed, expected);
    }

    // The pointer helpers click where a control is drawn, though what placed it
    // is still pending when they are called: entries of a menu opened a moment
    // ago (laid out at the window's next polish), a button in a window that
    // grows to its new content as the application's dialogs do (its limits
    // follow the content, the window is resized to them a turn later, and its
    // size comes back from the window manager).
    void clicksLandWhereTheWindowLaysTheControlOut()
    {
        // The window's minimum and maximum height both follow the column's implicit height, so it
        // can only be as tall as its buttons. Menu entries come from an Instantiator that inserts
        // each created MenuItem into the menu.
        std::unique_ptr<QQuickWindow> window(CorvaneTest::createFromQml<QQuickWindow>(*m_engine, R"(
            import QtQuick
            import QtQuick.Controls
            ApplicationWindow {
                id: window
                property string chosen
                property int buttons: 4
                width: 240
                minimumHeight: column.implicitHeight
                maximumHeight: minimumHeight
                Column {
                    id: column
                    objectName: "column"
                    Repeater {
                        model: window.buttons
                        Button {
                            required property int index
                            objectName: "button" + index
                            text: "Button " + index
                            onClicked: window.chosen = text
                        }
                    }
                }
                property var entries: []
                Menu {
                    id: menu
                    objectName: "menu"
                    x: 100
                    Instantiator {
                        model: window.entries
                        MenuItem {
                            required property string modelData
                            objectName: modelData
                            text: modelData
                            onTriggered: window.chosen = text
                        }
                        onObjectAdded: (index, entry) => menu.insertItem(index, entry)
                    }
                }
            })"));
        QVERIFY(window);
        // This is applied before showing, as for the application's dialogs; the final height check
        // relies on the window following its changed limits.
        Corvane::Desktop::Views::OwnedWindow::keepWithinLimits(window.get());
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QVERIFY(CorvaneTest::layOutPending(window.get()));

        QObject *menu = window->findChild<QObject *>(QStringLiteral("menu"));
        QVERIFY(menu);
        // Its entries come with it as it opens, as the account menu's do.
        window->setProperty("entries", QStringList{QStringLiteral("Settings..."), QStringLiteral("Switch tenant"), QStringLiteral("Sign out")});
        QMetaObject::invokeMethod(menu, "open");
        // namedItem looks the entry up by objectName, which the delegate sets to the entry's text.
        QVERIFY(CorvaneTest::click(CorvaneTest::namedItem(window.get(), "Sign out")));
        QCOMPARE(window->property("chosen").toString(), QStringLiteral("Sign out"));

        // Going from 4 to 8 buttons raises the column's implicit height, and with it both height
        // limits of the window.
        window->setProperty("buttons", 8);
        // Made by the repeater at once, and known to the column as its items
        // only; until the column lays them out, the new ones stand at its top.
        const QList<QQuickItem *> buttons = CorvaneTest::namedItem(window.get(), "column")->childItems();
        // The column's children are the buttons in model order followed by the Repeater, so index
        // 6 is the seventh button.
        QCOMPARE(buttons.size(), 9); // and the repeater
        QQuickItem *seventh = buttons.at(6);
        QCOMPARE(seventh->objectName(), QStringLiteral("button6"));
        // The click is taken while the new buttons are not yet placed by the column.
        QVERIFY(CorvaneTest::click(seventh));
        QCOMPARE(window->property("chosen").toString(), QStringLiteral("Button 6"));
        // A Column has no spacing by default, so eight buttons of equal height stack to 8 times
        // one button's height. The window height matching that shows it was resized to its new
        // limits by the time the click returned.
        QCOMPARE(window->height(), 8 * seventh->height());
    }

    // The contrast to the first test: a button named by its text and a field with an
    // Accessible.name give an empty report, even with a placeholder present.
    void aWellFormedWindowPasses()
    {
        std::unique_ptr<QQuickWindow> window(CorvaneTest::createFromQml<QQuickWindow>(*m_engine, R"(
            import QtQuick
            import QtQuick.Controls
            ApplicationWindow {
                width: 200; height: 200
                Column {
                    Button { text: "Save" }
                    TextField { Accessible.name: "Tenant"; placeholderText: "Your home tenant" }
                }
            })"));
        QVERIFY(window);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        CORVANE_VERIFY_EMPTY(CorvaneTest::accessibilityProblems(window.get()));
    }

    // A row and its buttons as a screen reader meets them: each row named by what
    // it shows, and one row's buttons told from another's by their description.
    void theCheckTellsRowsAndButtonsApart_data()
    {
        // rowSettings goes into each row's Pane and buttonSettings into each Copy button; an empty
        // string adds nothing.
        QTest::addColumn<QString>("rowSettings");
        QTest::addColumn<QString>("buttonSettings");
        // How each line of the report starts.
        QTest::addColumn<QStringList>("expected");

        // Two unnamed rows give one line each. Two Copy buttons with the same name and no
        // description give a single line for both.
        QTest::newRow("rows without names, alike buttons")
            << QString() << QString()
            << QStringList{QStringLiteral("list row without an accessible name: "),
                           QStringLiteral("list row without an accessible name: "),
                           QStringLiteral("2 controls with the role Button, the name \"Copy\" and no description: ")};
        // Named rows drop the row lines, but the buttons still cannot be told apart.
        QTest::newRow("named rows, alike buttons")
            << QStringLiteral("Accessible.name: modelData") << QString()
            << QStringList{QStringLiteral("2 controls with the role Button, the name \"Copy\" and no description: ")};
        // A description taken from the row's text tells the buttons apart, leaving only the
        // unnamed rows.
        QTest::newRow("unnamed rows, told-apart buttons")
            << QString() << QStringLiteral("Accessible.description: row.modelData")
            << QStringList{QStringLiteral("list row without an accessible name: "),
                           QStringLiteral("list row without an accessible name: ")};
        // With both settings nothing is reported, so the expected list is empty.
        QTest::newRow("named rows, told-apart buttons")
            << QStringLiteral("Accessible.name: modelData") << QStringLiteral("Accessible.description: row.modelData")
            << QStringList{};
        // A description shared by both buttons tells nothing apart; the line quotes that
        // description.
        QTest::newRow("named rows, one description for both")
            << QStringLiteral("Accessible.name: modelData") << QStringLiteral("Accessible.description: \"Copies\"")
            << QStringList{QStringLiteral(
                   "2 controls with the role Button, the name \"Copy\" and the same description \"Copies\": ")};
    }

    void theCheckTellsRowsAndButtonsApart()
    {
        QFETCH(QString, rowSettings);
        QFETCH(QString, buttonSettings);
        QFETCH(QStringList, expected);
        // QString::arg with two strings fills %1 and %2 in one pass, so text in the first setting
        // is never substituted again.
        std::unique_ptr<QQuickWindow> window(CorvaneTest::createFromQml<QQuickWindow>(*m_engine, QStringLiteral(R"(
            import QtQuick
            import QtQuick.Controls
            ApplicationWindow {
                width: 400; height: 200
                ListView {
                    anchors.fill: parent
                    model: ["Alpha", "Beta"]
                    Accessible.role: Accessible.List
                    Accessible.name: "Secrets"
                    delegate: Pane {
                        id: row
                        required property string modelData
                        objectName: "row" + modelData
                        width: ListView.view.width
                        %1
                        Row {
                            Label { text: row.modelData }
                            Button { objectName: "copy" + row.modelData; text: "Copy"; %2 }
                        }
                    }
                }
            })").arg(rowSettings, buttonSettings).toUtf8()));
        QVERIFY(window);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        const QString found = CorvaneTest::accessibilityProblems(window.get());
        // Splitting an empty string would give one empty element, so an empty report is mapped to
        // an empty list to compare against an empty expectation.
        QStringList problems = found.isEmpty() ? QStringList() : found.split(QLatin1Char('\n'));
        // Each unnamed row is a line; alike buttons are one line naming both.
        QCOMPARE(problems.size(), expected.size());
        // Every line must start with one of the row's expected openings. The rest of the line is
        // then checked for the objects it names.
        for (const QString &line : problems) {
            QVERIFY2(std::any_of(expected.cbegin(), expected.cend(),
                                 [&](const QString &start) { return line.startsWith(start); }),
                     qPrintable(found));
            // A row line names a single row. The button line must name both buttons, as one line
            // covers the pair.
            if (line.startsWith(QStringLiteral("list row")))
                QVERIFY2(line.contains(QStringLiteral("#rowAlpha")) || line.contains(QStringLiteral("#rowBeta")),
                         qPrintable(line));
            else
                QVERIFY2(line.contains(QStringLiteral("#copyAlpha")) && line.contains(QStringLiteral("#copyBeta")),
                         qPrintable(line));
        }
    }

    // An item with a size but nothing to draw must fail with the "nothing was drawn" message.
    void anEmptyRenderFails()
    {
        std::unique_ptr<QQuickItem> item(CorvaneTest::createFromQml<QQuickItem>(
            *m_engine, "import QtQuick\nItem { width: 50; height: 20 }"));
        QVERIFY(item);
        const QString failure = CorvaneTest::saveScreenshots(item.get(), QStringLiteral("empty-item"));
        QVERIFY2(failure.contains(QStringLiteral("nothing was drawn")), qPrintable(failure));
        // An item with no size must also fail; only a non-empty failure is required, whatever its
        // wording.
        std::unique_ptr<QQuickItem> sizeless(CorvaneTest::createFromQml<QQuickItem>(*m_engine, "import QtQuick\nItem {}"));
        QVERIFY(!CorvaneTest::saveScreenshots(sizeless.get(), QStringLiteral("sizeless")).isEmpty());
    }

    // Muted comes from the application's own QML module and is rendered alone, with no window of
    // its own.
    void aComponentRendersOnItsOwnInBothThemes()
    {
        std::unique_ptr<QQuickItem> item(CorvaneTest::createFromQml<QQuickItem>(*m_engine, R"(
            import QtQuick
            import Corvane.Desktop
            Muted { text: "A muted note" })"));
        QVERIFY(item);
        // A successful save is an empty string, and the files are named after the given name with
        // "-light" and "-dark" and the png extension.
        CORVANE_VERIFY_EMPTY(CorvaneTest::saveScreenshots(item.get(), QStringLiteral("muted")));
        const QImage light(CorvaneTest::screenshotFolder() + QStringLiteral("/muted-light.png"));
        const QImage dark(CorvaneTest::screenshotFolder() + QStringLiteral("/muted-dark.png"));
        QVERIFY(!light.isNull() && !dark.isNull());
        // The image is compared with the item's size rounded to whole pixels by toSize.
        QCOMPARE(light.size(), item->size().toSize());
        // The backgrounds are the themes' own.
        QCOMPARE(QColor(light.pixel(0, 0)), QColor(Qt::white));
        QCOMPARE(QColor(dark.pixel(0, 0)), QColor(Qt::black));
        // The item went back to where it was.
        QCOMPARE(item->parentItem(), nullptr);
    }

private:
    // Made in init and reset in cleanup for every test function.
    std::unique_ptr<QQmlEngine> m_engine;
};

CORVANE_DESKTOP_TEST_MAIN(TestSupportTest)
#include "TestSupportTest.moc"
