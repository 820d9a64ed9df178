#include <support/Contrast.h>
#include <support/Desktop.h>

#include <QQuickItem>
#include <QQuickWindow>

using Corvane::Desktop::Themes::Theme;

// The contrast check's own arithmetic and its judgement of rendered texts: it
// must name every faint text, and only those.
class ContrastTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { Theme::instance()->setRequestedVariant(Theme::Variant::Default); }

    // WCAG 2's published reference points.
    void theRatioIsWcags_data()
    {
        QTest::addColumn<QColor>("a");
        QTest::addColumn<QColor>("b");
        QTest::addColumn<double>("ratio");
        QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
        QTest::newRow("white on black") << QColor(Qt::white) << QColor(Qt::black) << 21.0;
        QTest::newRow("one colour") << QColor(0x77, 0x77, 0x77) << QColor(0x77, 0x77, 0x77) << 1.0;
        QTest::newRow("#777 on white, just short of 4.5") << QColor(0x77, 0x77, 0x77) << QColor(Qt::white) << 4.48;
        QTest::newRow("#767676 on white, just past it") << QColor(0x76, 0x76, 0x76) << QColor(Qt::white) << 4.54;
        QTest::newRow("#CCCCCC on white") << QColor(0xCC, 0xCC, 0xCC) << QColor(Qt::white) << 1.61;
    }

    void theRatioIsWcags()
    {
        QFETCH(QColor, a);
        QFETCH(QColor, b);
        QFETCH(double, ratio);
        QVERIFY2(std::abs(CorvaneTest::contrastRatio(a, b) - ratio) < 0.01,
                 qPrintable(QString::number(CorvaneTest::contrastRatio(a, b))));
    }

    // A translucent text is seen blended with what lies under it.
    void translucentColoursBlendWithTheirBackground()
    {
        QCOMPARE(CorvaneTest::composite(QColor::fromRgba(0x99000000), Qt::white).name(), QStringLiteral("#666666"));
        QCOMPARE(CorvaneTest::composite(QColor::fromRgba(0x33FFFFFF), Qt::black).name(), QStringLiteral("#333333"));
        QCOMPARE(CorvaneTest::composite(Qt::black, Qt::white, 0.2).name(), QStringLiteral("#cccccc"));
        QCOMPARE(CorvaneTest::composite({QColor(0xF2, 0xF2, 0xF2), QColor::fromRgba(0x66FFFFFF)}).name(),
                 QStringLiteral("#f7f7f7"));
    }

    void largeTextIsWcags_data()
    {
        QTest::addColumn<int>("pixels");
        QTest::addColumn<int>("weight");
        QTest::addColumn<bool>("large");
        QTest::newRow("body") << 14 << int(QFont::Normal) << false;
        QTest::newRow("bold body") << 14 << int(QFont::Bold) << false;
        QTest::newRow("20 regular") << 20 << int(QFont::Normal) << false;
        QTest::newRow("20 semi-bold heading") << 20 << int(QFont::DemiBold) << true;
        QTest::newRow("24 regular") << 24 << int(QFont::Normal) << true;
    }

    void largeTextIsWcags()
    {
        QFETCH(int, pixels);
        QFETCH(int, weight);
        QFETCH(bool, large);
        QFont font(QStringLiteral("Inter"));
        font.setPixelSize(pixels);
        font.setWeight(QFont::Weight(weight));
        QCOMPARE(CorvaneTest::isLargeText(font), large);
    }

    // (Colours in these fixtures are named: a '#' inside a raw string hides the
    // test class from moc.)
    // Texts on the window's own background, on a badge, dimmed by opacity,
    // disabled, large; and texts that are not drawn at all.
    void theCheckNamesEveryFaintText()
    {
        auto engine = CorvaneTest::makeEngine();
        std::unique_ptr<QQuickWindow> window(CorvaneTest::createFromQml<QQuickWindow>(*engine, R"(
            import QtQuick
            import QtQuick.Controls
            Window {
                width: 400; height: 460
                color: "white"
                Column {
                    Text { objectName: "black"; text: "Readable" }
                    Text { objectName: "pale"; text: "Find"; color: "lightgray" }
                    Text { objectName: "translucent"; text: "Find"; color: Qt.rgba(0, 0, 0, 0.2) }
                    Text { objectName: "faded"; text: "Compare"; opacity: 0.3 }
                    Item {
                        width: 200; height: 30; opacity: 0.3
                        Text { objectName: "fadedByParent"; text: "Rules check" }
                    }
                    Text { objectName: "grey"; text: "Secondary"; color: "gray" }
                    Text { objectName: "greyHeading"; text: "Heading"; color: "gray"; font.pixelSize: 24 }
                    Text { objectName: "greyDisabled"; text: "Recent changes"; color: "gray"; enabled: false }
                    Text { objectName: "paleDisabled"; text: "Deleted secrets"; color: Qt.rgba(0, 0, 0, 0.4); enabled: false }
                    Rectangle {
                        width: 80; height: 24; color: "seagreen"
                        Text { objectName: "onGreen"; anchors.centerIn: parent; text: "source"; color: "white" }
                    }
                    Rectangle {
                        width: 80; height: 24; color: "darkgreen"
                        Text { objectName: "onDarkGreen"; anchors.centerIn: parent; text: "source"; color: "white" }
                    }
                    TextInput { objectName: "paleInput"; text: "typed"; color: "lightgray" }
                    Text { objectName: "hidden"; text: "Hidden"; color: "lightgray"; visible: false }
                    Text { objectName: "invisible"; text: "Invisible"; color: "lightgray"; opacity: 0 }
                    Text { objectName: "empty"; text: ""; color: "lightgray" }
                    Item {
                        width: 200; height: 10; clip: true
                        Text { objectName: "clippedAway"; y: 20; text: "Scrolled out"; color: "lightgray" }
                    }
                    // A scroll bar lies over most of a text: the text is judged
                    // on the part the bar leaves, not on the bar.
                    Item {
                        width: 200; height: 40
                        Text { objectName: "underBar"; text: "Scrolled under"; font.pixelSize: 16 }
                        ScrollBar {
                            y: 6; width: 200; height: 30
                            orientation: Qt.Horizontal; policy: ScrollBar.AlwaysOn; size: 0.5
                            background: Rectangle { color: "dimgray" }
                        }
                    }
                }
            })"));
        QVERIFY(window);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));

        const QStringList problems = CorvaneTest::contrastProblemsNow(window.get()).split(QLatin1Char('\n'));
        // The lines that name the text of that object name.
        const auto linesFor = [&](const char *name) {
            return problems.filter(QLatin1String(name) + QLatin1String(" \""));
        };
        for (const char *faint : {"pale", "translucent", "faded", "fadedByParent", "grey", "paleDisabled", "onGreen",
                                  "paleInput"})
            QVERIFY2(linesFor(faint).size() == 1, qPrintable(QLatin1String(faint) + QLatin1Char('\n') + problems.join('\n')));
        QCOMPARE(problems.size(), 8);
        // The line says how far it falls short, and against what.
        QVERIFY2(linesFor("pale").constFirst().startsWith(QLatin1String("1.50:1 (#d3d3d3 on #ffffff), needs 4.5:1")),
                 qPrintable(linesFor("pale").constFirst()));
        QVERIFY2(linesFor("paleDisabled").constFirst().contains(QLatin1String("needs 3:1 (disabled)")),
                 qPrintable(linesFor("paleDisabled").constFirst()));
        QVERIFY2(linesFor("onGreen").constFirst().contains(QLatin1String("on #2e8b57")),
                 qPrintable(linesFor("onGreen").constFirst()));
    }

    // The rendered ink of a text: glyphs of a 16 px text cover whole pixels, so
    // its strongest pixel is its colour (dimgray, #696969: 5.49:1 on white); an area of plain background has none.
    void theInkOfARenderedTextIsItsColour()
    {
        auto engine = CorvaneTest::makeEngine();
        std::unique_ptr<QQuickWindow> window(CorvaneTest::createFromQml<QQuickWindow>(*engine, R"(
            import QtQuick
            Window {
                width: 200; height: 60
                color: "white"
                Text { objectName: "text"; text: "Rules check"; color: "dimgray"; font.pixelSize: 16 }
            })"));
        QVERIFY(window);
        const QImage image = window->grabWindow();
        auto *text = CorvaneTest::namedItem(window.get(), "text");
        const QRect area = CorvaneTest::drawnRect(text, text->boundingRect(), image);
        const QColor background = CorvaneTest::dominantColour(image, area);
        QCOMPARE(background, QColor(Qt::white));
        QVERIFY2(std::abs(CorvaneTest::inkContrast(image, area, background) - 5.49) < 0.05,
                 qPrintable(QString::number(CorvaneTest::inkContrast(image, area, background))));
        QCOMPARE(CorvaneTest::inkContrast(image, QRect(0, 40, 200, 20), background), 1.0);
    }
};

CORVANE_DESKTOP_TEST_MAIN(ContrastTest)
#include "ContrastTest.moc"
