/*
 * Checks the Theme singleton against the Qt Quick Universal style and against itself. Its colours
 * must equal the style's own palette for the requested variant, and its error text must meet the
 * WCAG contrast ratio on both surfaces it can sit on. One instance must serve every QML engine,
 * and its value font must be the first installed family of its list. Each test drives the shared
 * instance through setRequestedVariant, and cleanup puts it back to Light.
 */
#include <Corvane.Desktop/Themes/Theme.h>
#include <support/Desktop.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QQuickItem>

using Corvane::Desktop::Themes::Theme;

class ThemeTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Theme is one process-wide instance, so a test that left Dark requested would change what the
    // next test reads first.
    void cleanup() { Theme::instance()->setRequestedVariant(Theme::Variant::Light); }

    // The theme's colours are the Universal style's own for the same theme, so
    // controls and our own frames and texts agree.
    void theColoursAreTheUniversalStylesOwn_data()
    {
        QTest::addColumn<Theme::Variant>("variant");
        // The value the Universal style's theme property takes for each variant, which
        // Theme::universalTheme must report.
        QTest::addColumn<int>("universal");
        QTest::newRow("light") << Theme::Variant::Light << 0;
        QTest::newRow("dark") << Theme::Variant::Dark << 1;
    }

    void theColoursAreTheUniversalStylesOwn()
    {
        QFETCH(Theme::Variant, variant);
        QFETCH(int, universal);
        auto engine = CorvaneTest::makeEngine();
        std::unique_ptr<QQuickItem> item(CorvaneTest::createFromQml<QQuickItem>(*engine, R"(
            import QtQuick
            import QtQuick.Controls.Universal
            import Corvane.Desktop
            Item {
                Universal.theme: Theme.universalTheme
                property color chromeMediumLow: Universal.chromeMediumLowColor
                property color baseLow: Universal.baseLowColor
                property color baseMedium: Universal.baseMediumColor
                property color background: Universal.background
                property color foreground: Universal.foreground
            })"));
        QVERIFY(item);
        Theme *theme = Theme::instance();
        // The item is built before the variant is set, so the comparisons also show that the
        // Universal.theme binding follows a later change.
        theme->setRequestedVariant(variant);
        QCOMPARE(theme->universalTheme(), universal);
        QCOMPARE(item->property("chromeMediumLow").value<QColor>(), theme->chromeMediumLowColor());
        QCOMPARE(item->property("baseLow").value<QColor>(), theme->baseLowColor());
        QCOMPARE(item->property("baseMedium").value<QColor>(), theme->baseMediumColor());
        QCOMPARE(item->property("background").value<QColor>(), theme->backgroundColor());
        QCOMPARE(item->property("foreground").value<QColor>(), theme->foregroundColor());
    }

    void theErrorColourIsReadableOnBothBackgrounds()
    {
        // WCAG's contrast ratio for normal text is at least 4.5.
        auto luminance = [](QColor c) {
            // Linearises an sRGB channel in [0, 1], as relative luminance requires; for example,
            // 0.5 gives about 0.214.
            auto channel = [](qreal v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
            return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
        };
        auto contrast = [&](QColor a, QColor b) {
            const qreal la = luminance(a), lb = luminance(b);
            // The lighter luminance goes on top, so the ratio runs from 1 for equal colours to 21
            // for black on white, whatever the argument order.
            return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
        };
        Theme *theme = Theme::instance();
        for (auto variant : {Theme::Variant::Light, Theme::Variant::Dark}) {
            theme->setRequestedVariant(variant);
            // Both surfaces are checked for each variant, and the message prints the error
            // colour's name so a failure shows which colour fell short.
            QVERIFY2(contrast(theme->errorTextColor(), theme->backgroundColor()) >= 4.5,
                     qPrintable(theme->errorTextColor().name()));
            QVERIFY2(contrast(theme->errorTextColor(), theme->chromeMediumLowColor()) >= 4.5,
                     qPrintable(theme->errorTextColor().name()));
        }
    }

    void oneThemeServesEveryEngine()
    {
        auto first = CorvaneTest::makeEngine();
        auto second = CorvaneTest::makeEngine();
        const QByteArray qml = "import QtQuick\nimport Corvane.Desktop\nItem { property bool dark: Theme.dark }";
        std::unique_ptr<QQuickItem> a(CorvaneTest::createFromQml<QQuickItem>(*first, qml));
        std::unique_ptr<QQuickItem> b(CorvaneTest::createFromQml<QQuickItem>(*second, qml));
        QVERIFY(a && b);
        Theme::instance()->setRequestedVariant(Theme::Variant::Dark);
        QVERIFY(a->property("dark").toBool());
        QVERIFY(b->property("dark").toBool());
        // The item goes before the engine that made it; after that only the second engine is left,
        // and it must still follow the switch back to Light.
        a.reset();
        first.reset();
        // The first engine's end leaves the theme to the others.
        Theme::instance()->setRequestedVariant(Theme::Variant::Light);
        QVERIFY(!b->property("dark").toBool());
    }

    void theValueFontIsTheFirstInstalledOfItsList()
    {
        const QString family = Theme::valueFontFamily();
        const QStringList installed = QFontDatabase::families();
        QString expected;
        // Walks the list in order and stops at the first family the font database knows, matched
        // case-insensitively; valueFontFamily must return that family.
        for (const QString &wanted : Theme::valueFontFamilies())
            if (installed.contains(wanted, Qt::CaseInsensitive)) {
                expected = wanted;
                break;
            }
        // With none installed there is no expected family to compare, so the test is skipped
        // rather than failed.
        if (expected.isEmpty())
            QSKIP("None of the listed monospace fonts is installed (scripts/install-deps installs one).");
        QCOMPARE(family, expected);
        QFont font(family);
        // Also confirms that the chosen family really resolves to a fixed-pitch font on this
        // system.
        QVERIFY(QFontInfo(font).fixedPitch());
    }
};

CORVANE_DESKTOP_TEST_MAIN(ThemeTest)
#include "ThemeTest.moc"
