#include <support/Desktop.h>

#include <QFontMetricsF>
#include <QQuickWindow>

using namespace Qt::StringLiterals;

// The status bar's message comes from whatever failed, an error Azure sent
// included, and its tool tip shows the whole message: markup there must be shown
// as written, never styled or loaded.
class PlainToolTipsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aToolTipShowsMarkupAsWritten()
    {
        const QString message = u"<b>x</b><img src=\"file:///usr/share/pixmaps/debian-logo.png\" width=\"300\">"_s;
        auto engine = CorvaneTest::makeEngine();
        std::unique_ptr<QQuickWindow> window(CorvaneTest::createFromQml<QQuickWindow>(*engine, R"(
            import QtQuick
            import QtQuick.Controls
            import Corvane.Desktop
            Window {
                width: 900
                height: 120
                property alias message: note.text
                // The one tool tip that the attached properties share (attached
                // to an item: a window has none).
                readonly property ToolTip toolTip: note.ToolTip.toolTip
                StatusNote { id: note }
                StatusBar { anchors.bottom: parent.bottom; width: parent.width }
            })"));
        QVERIFY(window);
        window->setProperty("message", message);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));

        QQuickItem *messageText = CorvaneTest::namedItem(window.get(), "MessageText");
        QVERIFY(messageText);
        QTRY_COMPARE(messageText->property("text").toString(), message);
        QVERIFY(CorvaneTest::moveOnto(messageText));

        auto *toolTip = window->property("toolTip").value<QObject *>();
        QVERIFY(toolTip);
        QTRY_VERIFY(toolTip->property("visible").toBool());
        QCOMPARE(toolTip->property("text").toString(), message);
        auto *shown = toolTip->property("contentItem").value<QQuickItem *>();
        QVERIFY(shown);
        // Read as markup, the text would be one bold "x" beside a 300 px picture;
        // as written, it is the whole line of characters, tags and all.
        QCOMPARE(shown->property("lineCount").toInt(), 1);
        const qreal written = QFontMetricsF(shown->property("font").value<QFont>()).horizontalAdvance(message);
        QVERIFY2(qAbs(shown->property("contentWidth").toReal() - written) < 2,
                 qPrintable(u"%1 drawn, %2 as written"_s.arg(shown->property("contentWidth").toReal()).arg(written)));
    }
};

CORVANE_DESKTOP_TEST_MAIN(PlainToolTipsTest)

#include "PlainToolTipsTest.moc"
