#include <Corvane.Desktop/Themes/Theme.h>
#include <support/Desktop.h>
#include <support/Contrast.h>
#include <support/Screenshots.h>

#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>

#include <memory>

using namespace Qt::StringLiterals;
using Corvane::Desktop::Themes::Theme;

namespace {

// A running busy note on its own, as a page without a status bar shows it.
const QByteArray NoteWindow = "import QtQuick\n"
                              "import QtQuick.Controls\n"
                              "import QtQuick.Controls.Universal\n"
                              "import Corvane.Desktop\n"
                              "ApplicationWindow {\n"
                              "    width: 520; height: 120\n"
                              "    Universal.theme: Theme.universalTheme\n"
                              "    color: Theme.backgroundColor\n"
                              "    BusyNote {\n"
                              "        x: 12; y: 12; width: 496\n"
                              "        running: true\n"
                              "        text: \"Reading values...\"\n"
                              "    }\n"
                              "}\n";

// The same note in a window with a status bar, which shows it instead.
const QByteArray BarWindow = "import QtQuick\n"
                             "import QtQuick.Controls\n"
                             "import QtQuick.Controls.Universal\n"
                             "import Corvane.Desktop\n"
                             "ApplicationWindow {\n"
                             "    width: 520; height: 120\n"
                             "    Universal.theme: Theme.universalTheme\n"
                             "    color: Theme.backgroundColor\n"
                             "    footer: StatusBar {}\n"
                             "    BusyNote {\n"
                             "        x: 12; y: 12; width: 496\n"
                             "        running: true\n"
                             "        text: \"Finding your vaults...\"\n"
                             "    }\n"
                             "}\n";

// The visible item of that object name, or null.
QQuickItem *visibleNamed(QQuickWindow *window, const QString &name)
{
    for (QQuickItem *item : window->findChildren<QQuickItem *>(name))
        if (item->isVisible())
            return item;
    return nullptr;
}

QRect sceneRect(const QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).toAlignedRect();
}

} // namespace

class BusyNoteTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QQmlEngine> m_engine;

private Q_SLOTS:
    void initTestCase() { m_engine = CorvaneTest::makeEngine(); }

    void cleanup() { Theme::instance()->setRequestedVariant(Theme::Variant::Default); }

    // The very first frame of a running busy note draws its bar, distinct from
    // what is behind it in both themes, and its text starts right after the bar,
    // which starts at the note's own start.
    void theFirstFrameShowsTheBarBesideTheText_data()
    {
        QTest::addColumn<QByteArray>("qml");
        QTest::addColumn<QString>("textName");
        QTest::addColumn<Theme::Variant>("variant");

        QTest::newRow("note, light") << NoteWindow << u"Note"_s << Theme::Variant::Light;
        QTest::newRow("note, dark") << NoteWindow << u"Note"_s << Theme::Variant::Dark;
        QTest::newRow("status bar, light") << BarWindow << u"DoingText"_s << Theme::Variant::Light;
        QTest::newRow("status bar, dark") << BarWindow << u"DoingText"_s << Theme::Variant::Dark;
    }

    void theFirstFrameShowsTheBarBesideTheText()
    {
        QFETCH(QByteArray, qml);
        QFETCH(QString, textName);
        QFETCH(Theme::Variant, variant);

        Theme::instance()->setRequestedVariant(variant);
        std::unique_ptr<QQuickWindow> window(CorvaneTest::createFromQml<QQuickWindow>(*m_engine, qml));
        QVERIFY(window);
        // Never shown: the grab below is the first frame the window ever renders.
        const QImage frame = window->grabWindow().convertToFormat(QImage::Format_RGB32);
        QVERIFY(!frame.isNull());
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(u", "_s, u"-"_s).replace(u' ', u'-');
        QVERIFY(frame.save(CorvaneTest::screenshotFolder() + u"/busy-note-first-frame-%1.png"_s.arg(tag)));

        QQuickItem *bar = visibleNamed(window.get(), u"Bar"_s);
        QVERIFY(bar);
        QQuickItem *text = visibleNamed(window.get(), textName);
        QVERIFY(text);
        const QRect barRect = sceneRect(bar);
        QVERIFY2(barRect.width() >= 24 && barRect.height() >= 4,
                 qPrintable(u"the bar is only %1 by %2"_s.arg(barRect.width()).arg(barRect.height())));

        // What is behind the bar: just above it, inside the note's or bar's band.
        const QRgb behind = frame.pixel(barRect.left(), barRect.top() - 2);
        int drawn = 0;
        for (int y = barRect.top(); y <= barRect.bottom(); ++y)
            for (int x = barRect.left(); x <= barRect.right(); ++x)
                if (frame.pixel(x, y) != behind)
                    ++drawn;
        const double strongest = CorvaneTest::inkContrast(frame, barRect, QColor::fromRgb(behind));
        const int area = barRect.width() * barRect.height();
        QVERIFY2(drawn * 2 >= area, qPrintable(u"only %1 of the bar's %2 pixels are drawn"_s.arg(drawn).arg(area)));
        // The moving part is seen as a control is (3:1), whatever the theme.
        QVERIFY2(strongest >= 3, qPrintable(u"the bar stands out from its background only %1:1"_s.arg(strongest)));

        // The text right beside the bar, on its line, and the bar at the start.
        const QRectF textRect = text->mapRectToScene(QRectF(0, 0, text->width(), text->height()));
        const QRectF barArea = bar->mapRectToScene(QRectF(0, 0, bar->width(), bar->height()));
        const qreal gap = textRect.left() - barArea.right();
        QVERIFY2(gap >= 4 && gap <= 12, qPrintable(u"the text is %1 from the bar"_s.arg(gap)));
        QVERIFY(qAbs(textRect.center().y() - barArea.center().y()) <= 2);
        const QQuickItem *row = bar->parentItem();
        QCOMPARE(barArea.left(), row->mapToScene(QPointF(0, 0)).x());
    }
};

CORVANE_DESKTOP_TEST_MAIN(BusyNoteTest)
#include "BusyNoteTest.moc"
