/*
 * Tests CorvaneTest::layoutProblems, the check that reports layout faults in a shown window. Each
 * case wraps a QML body in a Window of a given size through show(), lays it out, and compares the
 * report. A fault is one line naming the item's kind, caption, object path and geometry, and what
 * is wrong. Layouts a user would accept, such as rows and tabs scrolled out of view, must give an
 * empty report. A fresh engine is made in init and dropped in cleanup, so nothing made by one body
 * carries over to the next.
 */
#include <support/Desktop.h>
#include <support/Layout.h>
#include <support/Screenshots.h>

#include <QQuickItem>
#include <QQuickWindow>

// The layout check must itself fail where a user would see a fault, and name
// what it found, and stay quiet over what only scrolls out of view.
class LayoutCheckTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QQmlEngine> m_engine;

    // The body shown in a window of that size.
    std::unique_ptr<QQuickWindow> show(const QByteArray &body, QSize size = {300, 200})
    {
        // Builds the QML source as text: the imports, then a Window whose width and height replace
        // %1 and %2, then the body and the closing brace. With the default size the line reads
        // "width: 300; height: 200", the window size every expected fault names.
        std::unique_ptr<QQuickWindow> window(CorvaneTest::createFromQml<QQuickWindow>(*m_engine,
                                                                                      "import QtQuick\n"
                                                                                      "import QtQuick.Controls\n"
                                                                                      "import QtQuick.Layouts\n"
                                                                                      "import Corvane.Desktop\n"
                                                                                      "Window {\n"
                                                                                      + QByteArray("    width: %1; height: %2\n")
                                                                                            .replace("%1", QByteArray::number(size.width()))
                                                                                            .replace("%2", QByteArray::number(size.height()))
                                                                                      + body + "\n}\n"));
        // A null return lets the caller's QVERIFY(window) fail when the QML does not build or the
        // window never shows.
        if (!window)
            return nullptr;
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            return nullptr;
        // The window is laid out before it is handed back, so each case checks items at their
        // laid-out positions.
        CorvaneTest::layOut(window.get());
        return window;
    }

private Q_SLOTS:
    void init() { m_engine = CorvaneTest::makeEngine(); }
    void cleanup() { m_engine.reset(); }

    // Each fault is one line, naming the item, what it is and where it is.
    void eachFaultIsNamed_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("line");

        // x 250 plus a width of 100 reaches 350, past the window's 300, so the button lies partly
        // outside.
        QTest::newRow("a button half outside the window")
            << QByteArray(R"(Button { objectName: "save"; text: "Save"; x: 250; y: 10; width: 100; height: 40 })")
            << QStringList{"button \"Save\" [save] at (250, 10) 100 x 40: outside the window of 300 x 200"};
        // y 230 is below the window's height of 200, so the button is wholly outside; it is
        // reported with the same words as a partial one.
        QTest::newRow("a button wholly below the window")
            << QByteArray(R"(Button { objectName: "cancel"; text: "Cancel"; x: 10; y: 230; width: 100; height: 40 })")
            << QStringList{"button \"Cancel\" [cancel] at (10, 230) 100 x 40: outside the window of 300 x 200"};
        // First spans x 10 to 110 and y 10 to 50, Second spans x 60 to 160 and y 30 to 70. They
        // share the area from (60, 30) to (110, 50), which is reported as a single line naming
        // both.
        QTest::newRow("a button under another")
            << QByteArray(R"(Button { objectName: "first"; text: "First"; x: 10; y: 10; width: 100; height: 40 }
                             Button { objectName: "second"; text: "Second"; x: 60; y: 30; width: 100; height: 40 })")
            << QStringList{"button \"First\" [first] at (10, 10) 100 x 40 overlaps "
                           "button \"Second\" [second] at (60, 30) 100 x 40"};
        // Inside the margin of 10, NAME is 100 wide and the spacing is 12, so VALUE starts at 10 +
        // 100 + 12 = 122. In each row the name label is 140 wide, so the value cell starts at 10 +
        // 140 + 12 = 162, and the mismatch is reported against the list.
        QTest::newRow("a caption off its column")
            << QByteArray(R"(ColumnLayout {
                                 anchors.fill: parent
                                 anchors.margins: 10
                                 RowLayout {
                                     spacing: 12
                                     ColumnCaption { text: "NAME"; Layout.preferredWidth: 100 }
                                     ColumnCaption { objectName: "valueCaption"; text: "VALUE"; Layout.fillWidth: true }
                                 }
                                 ListView {
                                     objectName: "rows"
                                     Accessible.name: "Secrets"
                                     Layout.fillWidth: true
                                     Layout.fillHeight: true
                                     model: 3
                                     delegate: RowLayout {
                                         width: ListView.view.width
                                         spacing: 12
                                         Label { text: "name"; Layout.preferredWidth: 140 }
                                         Label { objectName: "valueCell"; text: "value"; Layout.fillWidth: true }
                                     }
                                 }
                             })")
            << QStringList{"column caption \"VALUE\" [valueCaption] starts at x 122 but its cells in list \"Secrets\" "
                           "[rows] at x 162 (rows/valueCell)"};
        // The page clips at 150 wide and the button spans 100 to 200, so its right half is cut;
        // the path page/edit names the clipping parent.
        QTest::newRow("a button cut by the item that clips it")
            << QByteArray(R"(Item {
                                 objectName: "page"
                                 clip: true
                                 width: 150; height: 100
                                 Button { objectName: "edit"; text: "Edit"; x: 100; width: 100; height: 40 }
                             })")
            << QStringList{"button \"Edit\" [page/edit] at (100, 0) 100 x 40: cut by page at (0, 0) 150 x 100"};
        // Only the start of the line and the words "outside the window" are checked, since the
        // label's width depends on the font.
        QTest::newRow("a text running out of the window")
            << QByteArray(R"(Label { objectName: "note"; x: 200; y: 100; text: "A note longer than the room left" })")
            << QStringList{"caption \"A note longer than the room left\" [note] at (200, 100)", "outside the window"};
        // The list scrolls vertically, so a row cut in its width, 260 against 200, is a fault,
        // unlike rows cut at its top or bottom.
        QTest::newRow("a row cut across the way its list scrolls")
            << QByteArray(R"(ListView {
                                 objectName: "rows"
                                 Accessible.name: "Secrets"
                                 width: 200; height: 100
                                 clip: true
                                 model: 1
                                 delegate: Button { objectName: "wide"; text: "Wide"; width: 260; height: 40 }
                             })")
            << QStringList{"button \"Wide\" [rows/wide] at (0, 0) 260 x 40: cut by rows at (0, 0) 200 x 100"};
        // The bar is placed at 200 - 6 = 194 but is 12 wide, so its right 6 pixels lie beyond the
        // page's clip.
        QTest::newRow("a scroll bar cut by the item that clips it")
            << QByteArray(R"(Item {
                                 objectName: "page"
                                 clip: true
                                 width: 200; height: 200
                                 ScrollBar { objectName: "pageBar"; policy: ScrollBar.AlwaysOn; size: 0.5
                                             x: parent.width - 6; height: parent.height }
                             })")
            << QStringList{"scroll bar [page/pageBar] at (194, 0) 12 x 200: cut by page at (0, 0) 200 x 200"};
        // The list and its bar are 302 wide while the page shows 300, so the page scrolls sideways
        // and cuts the bar, at 290 to 302, across its breadth.
        QTest::newRow("a list's scroll bar cut in its breadth by a page that scrolls")
            << QByteArray(R"(Flickable {
                                 objectName: "page"
                                 anchors.fill: parent
                                 clip: true
                                 contentWidth: 302
                                 ListView {
                                     objectName: "rows"
                                     Accessible.name: "Secrets"
                                     width: 302; height: 150
                                     clip: true
                                     model: 20
                                     delegate: Label { required property int index; text: "secret " + index; height: 30 }
                                     ScrollBar.vertical: ScrollBar { objectName: "listBar"; policy: ScrollBar.AlwaysOn }
                                 }
                             })")
            << QStringList{"scroll bar [page/rows/listBar] at (290, 0) 12 x 150: cut by page at (0, 0) 300 x 200"};
        // A maximum width of 0 forces the button to no width, although its content needs room.
        QTest::newRow("a button laid out at no width")
            << QByteArray(R"(RowLayout {
                                 x: 10; y: 10
                                 Button { objectName: "empty"; text: "Empty"; Layout.preferredWidth: 0; Layout.maximumWidth: 0 }
                             })")
            << QStringList{"button \"Empty\" [empty]", "laid out at no width or height, where its content needs"};
        // A 60 wide button cannot hold its caption; the height is left out of the expected text
        // because it comes from the style.
        QTest::newRow("a button narrower than its caption")
            << QByteArray(R"(Button { objectName: "narrow"; text: "Copy to the other vaults"; x: 10; y: 10; width: 60 })")
            << QStringList{"button \"Copy to the other vaults\" [narrow] at (10, 10) 60 x", "narrower than its content"};
        // Content that claims less room than its caption takes.
        QTest::newRow("a button whose caption is elided")
            << QByteArray(R"(Button {
                                 objectName: "elided"; text: "Copy to the other vaults"; x: 10; y: 10; width: 100
                                 contentItem: Item {
                                     implicitWidth: 40
                                     Label { width: parent.width; text: "Copy to the other vaults"; elide: Text.ElideRight }
                                 }
                             })")
            << QStringList{"button \"Copy to the other vaults\" [elided]",
                           "its caption \"Copy to the other vaults\" is cut to fit"};
        // The content claims only 10 wide, so the button does not count as too narrow, yet the
        // centred label overflows the 50 wide button on both sides.
        QTest::newRow("a button whose caption runs past its edges")
            << QByteArray(R"(Button {
                                 objectName: "open"; text: "Open the vault"; x: 10; y: 10; width: 50
                                 contentItem: Item { implicitWidth: 10; Label { anchors.centerIn: parent; text: "Open the vault" } }
                             })")
            << QStringList{"button \"Open the vault\" [open]", "its caption \"Open the vault\"", "runs past its edges"};
    }

    void eachFaultIsNamed()
    {
        QFETCH(QByteArray, body);
        QFETCH(QStringList, line);
        // Each body must give exactly one fault line, and that line must hold every expected part;
        // the whole report is printed when either check fails.
        auto window = show(body);
        QVERIFY(window);
        const QString problems = CorvaneTest::layoutProblems(window.get());
        const QStringList lines = problems.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY2(lines.size() == 1, qPrintable(problems));
        for (const QString &part : line)
            QVERIFY2(lines.first().contains(part), qPrintable(QStringLiteral("%1\nhas no\n%2").arg(problems, part)));
    }

    // A list scrolled half-way cuts its rows at its edges, and hides the rest,
    // and a tab bar too narrow for its tabs scrolls them: that is scrolling, not
    // a fault; nor are hidden or empty controls, controls side by side, or a
    // caption over its column.
    void aSoundWindowPasses()
    {
        // Everything here must pass. The list is scrolled 35 down, so rows are cut at its edges.
        // The tab bar is 150 wide with the last of five tabs current, so it scrolls them. A hidden
        // button sits beside two shown ones.
        auto window = show(R"(
            ColumnLayout {
                anchors.fill: parent
                anchors.margins: 10
                spacing: 4
                RowLayout {
                    spacing: 12
                    ColumnCaption { text: "NAME"; Layout.preferredWidth: 100 }
                    ColumnCaption { text: "VALUE"; Layout.fillWidth: true }
                    Item { Layout.preferredWidth: 60 }
                }
                ListView {
                    id: rows
                    objectName: "rows"
                    Accessible.name: "Secrets"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    clip: true
                    model: 40
                    delegate: RowLayout {
                        required property int index
                        width: ListView.view.width
                        spacing: 12
                        Label { text: "name " + parent.index; Layout.preferredWidth: 100 }
                        Label { text: "value"; Layout.fillWidth: true }
                        Button { text: "Copy"; Layout.preferredWidth: 60 }
                    }
                    Component.onCompleted: contentY = 35
                }
                // Tabs wider than their room scroll in their bar; the page clips them.
                Item {
                    clip: true
                    Layout.preferredWidth: 150
                    Layout.preferredHeight: tabs.height
                    TabBar {
                        id: tabs
                        objectName: "tabs"
                        width: 150
                        currentIndex: 4
                        Repeater {
                            model: ["Vaults", "Find", "Compare", "Rules check", "Apps"]
                            TabButton { required property string modelData; text: modelData; width: implicitWidth }
                        }
                    }
                }
                RowLayout {
                    spacing: 8
                    Button { text: "Save" }
                    Button { text: "Cancel" }
                    Button { text: "Hidden"; visible: false }
                }
            })");
        QVERIFY(window);
        auto *rows = window->findChild<QQuickItem *>(QStringLiteral("rows"));
        QVERIFY(rows);
        // Confirms the list really is scrolled, so the empty report covers cut rows and not just a
        // list resting at its top.
        QVERIFY(rows->property("contentY").toReal() > 0);
        auto *tabs = window->findChild<QQuickItem *>(QStringLiteral("tabs"));
        QVERIFY(tabs);
        // The tab bar's content has scrolled sideways, showing that the tabs do not fit in 150, so
        // the empty report covers scrolled tabs too.
        QVERIFY(tabs->property("contentItem").value<QQuickItem *>()->property("contentX").toReal() > 0);
        CORVANE_VERIFY_EMPTY(CorvaneTest::layoutProblems(window.get()));
    }

    // A list in a page that scrolls too: the two bars each need their own
    // room, or the list's runs under the page's. A bar its policy hides draws
    // nothing and covers nothing.
    void scrollBarsOnShowEachHaveTheirOwnRoom_data()
    {
        QTest::addColumn<int>("listWidth");
        QTest::addColumn<QByteArray>("listPolicy");
        QTest::addColumn<QString>("problem");
        // The page's 12 wide bar sits at the right of the 300 wide page, at x 288. A 300 wide list
        // puts its own bar at 288 as well, so the two overlap.
        QTest::newRow("the list's bar under the page's")
            << 300 << QByteArray("ScrollBar.AlwaysOn")
            << QStringLiteral("scroll bar [page/rows/listBar] at (288, 0) 12 x 150 overlaps "
                              "scroll bar [page/pageBar] at (288, 0) 12 x 200");
        // At 288 wide the list's bar spans 276 to 288 and ends where the page's bar begins: side
        // by side, no fault.
        QTest::newRow("the list's bar beside the page's") << 288 << QByteArray("ScrollBar.AlwaysOn") << QString();
        // AlwaysOff hides the list's bar, so it covers nothing even where it would overlap the
        // page's bar.
        QTest::newRow("the list's bar hidden by its policy") << 300 << QByteArray("ScrollBar.AlwaysOff") << QString();
    }

    void scrollBarsOnShowEachHaveTheirOwnRoom()
    {
        QFETCH(int, listWidth);
        QFETCH(QByteArray, listPolicy);
        QFETCH(QString, problem);
        auto window = show(QByteArray(R"(
            Flickable {
                objectName: "page"
                anchors.fill: parent
                clip: true
                contentHeight: 400
                flickableDirection: Flickable.VerticalFlick
                ScrollBar.vertical: ScrollBar { objectName: "pageBar"; policy: ScrollBar.AlwaysOn }
                ListView {
                    objectName: "rows"
                    Accessible.name: "Secrets"
                    width: %1; height: 150
                    clip: true
                    model: 20
                    delegate: Label { required property int index; text: "secret " + index; height: 30 }
                    ScrollBar.vertical: ScrollBar { objectName: "listBar"; policy: %2 }
                }
            })")
                                   .replace("%1", QByteArray::number(listWidth))
                                   .replace("%2", listPolicy));
        QVERIFY(window);
        auto *bar = window->findChild<QQuickItem *>(QStringLiteral("listBar"));
        QVERIFY(bar);
        // The list's bar takes the list's full height of 150, as the expected overlap line states.
        QCOMPARE(bar->height(), 150);
        // Compared whole; an empty string stands for no fault at all.
        QCOMPARE(CorvaneTest::layoutProblems(window.get()), problem);
    }

    // A list of vaults to tick cuts a long name, shown whole in its tool tip.
    void aListRowMayCutItsName()
    {
        // The check box's label elides the long vault name. In a list row this is accepted, unlike
        // the elided button caption that eachFaultIsNamed reports.
        auto window = show(R"(
            ListView {
                objectName: "vaults"
                Accessible.name: "Vaults"
                anchors.fill: parent
                model: ["kv-contoso-shared-services-with-a-very-long-name"]
                delegate: CheckBox {
                    id: choice
                    required property string modelData
                    width: ListView.view.width
                    text: modelData
                    contentItem: Label {
                        leftPadding: choice.indicator.width + choice.spacing
                        text: choice.text
                        elide: Text.ElideRight
                    }
                }
            })");
        QVERIFY(window);
        CORVANE_VERIFY_EMPTY(CorvaneTest::layoutProblems(window.get()));
    }

    // A page wider than its window scrolls sideways: in a narrow window that
    // is how it is reached, from 1024 wide on it is a fault.
    void aPageScrollingSidewaysInAWideWindow_data()
    {
        // 1023 is the widest window where scrolling sideways is allowed; from 1024 on it is
        // reported.
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("fault");
        QTest::newRow("1023 wide") << 1023 << false;
        QTest::newRow("1024 wide") << 1024 << true;
        QTest::newRow("1280 wide") << 1280 << true;
    }

    void aPageScrollingSidewaysInAWideWindow()
    {
        QFETCH(int, width);
        QFETCH(bool, fault);
        // The content is 1400 wide, more than any of these windows, so the page always scrolls
        // sideways; only the window's width decides whether that is a fault.
        auto window = show(R"(
            Flickable {
                objectName: "page"
                anchors.fill: parent
                clip: true
                contentWidth: 1400
                contentHeight: height
                Label { x: 10; y: 10; text: "What the page shows" }
            })",
                           QSize(width, 300));
        QVERIFY(window);
        const QString problems = CorvaneTest::layoutProblems(window.get());
        if (!fault) {
            CORVANE_VERIFY_EMPTY(problems);
            return;
        }
        // For 1280 the expected line reads: page at (0, 0) 1280 x 300 scrolls sideways: its
        // content is 1400 wide.
        QCOMPARE(problems, QStringLiteral("page at (0, 0) %1 x 300 scrolls sideways: its content is 1400 wide").arg(width));
    }
};

CORVANE_DESKTOP_TEST_MAIN(LayoutCheckTest)
#include "LayoutCheckTest.moc"
