#pragma once

// The contrast check every view passes, in the light theme and the dark one:
// each visible text reaches WCAG 2's contrast ratio against what is drawn behind
// it, 4.5:1 (3:1 for large text and for the text of a disabled control).
//     CORVANE_VERIFY_EMPTY(CorvaneTest::contrastProblems(window));
// The background is read from the rendered window (the colour most pixels under
// the text have), so a text is judged on whatever panel, row or badge it really
// sits on; its own colour comes from the item, alpha and opacity composited over
// that background, so anti-aliased glyph edges do not count against it.
// The helpers below it measure single colours and rendered pixels for tests that
// look at one part closely (a tab, a menu entry).

#include "VerifyEmpty.h"

#include <Corvane.Desktop/Themes/Theme.h>

#include <QColor>
#include <QCoreApplication>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QList>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace CorvaneTest {

// The least contrast ratios WCAG 2 (level AA) asks of text.
constexpr double normalTextContrast = 4.5;
constexpr double largeTextContrast = 3.0;
// Disabled controls are exempt in WCAG; here they must still be seen for what they are.
constexpr double disabledTextContrast = 3.0;

// WCAG 2's relative luminance of a colour's sRGB channels (its alpha ignored).
inline double relativeLuminance(const QColor &colour)
{
    const auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = colour.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

// The contrast ratio of two opaque colours, from 1 to 21, whichever is lighter.
inline double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The opaque colour seen where `over` (with its alpha, times `opacity`) is drawn
// on the opaque `under`, blended in sRGB as the renderer blends.
inline QColor composite(const QColor &over, const QColor &under, double opacity = 1.0)
{
    const QColor top = over.toRgb();
    const QColor bottom = under.toRgb();
    const double alpha = top.alphaF() * opacity;
    const auto mix = [alpha](double a, double b) { return alpha * a + (1 - alpha) * b; };
    return QColor::fromRgbF(float(mix(top.redF(), bottom.redF())), float(mix(top.greenF(), bottom.greenF())),
                            float(mix(top.blueF(), bottom.blueF())));
}

// The colour drawn by layers painted one over another, the first at the bottom
// (which is taken as opaque).
inline QColor composite(std::initializer_list<QColor> layers)
{
    QColor result;
    for (const QColor &layer : layers)
        result = result.isValid() ? composite(layer, result) : QColor(layer.rgb());
    return result;
}

// WCAG's large-scale text: at least 18 pt (24 px), or 14 pt (18.67 px) in bold;
// a semi-bold heading counts as bold.
inline bool isLargeText(const QFont &font)
{
    const double pixels = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 96.0 / 72.0;
    return pixels >= 24.0 || (pixels >= 18.66 && font.weight() >= QFont::DemiBold);
}

// The colour most pixels of the area have: the background behind a text, whose
// glyphs cover far fewer pixels than the room around them.
inline QColor dominantColour(const QImage &image, const QRect &area)
{
    QHash<QRgb, int> counts;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++counts[image.pixel(x, y) | 0xFF000000u];
    QRgb best = 0;
    int bestCount = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > bestCount) {
            best = it.key();
            bestCount = it.value();
        }
    return QColor::fromRgb(best);
}

// The strongest contrast any pixel of the area has against the background: a
// text's ink as rendered (glyphs cover some pixels whole; edges only blend).
inline double inkContrast(const QImage &image, const QRect &area, const QColor &background)
{
    double best = 1.0;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            best = std::max(best, contrastRatio(QColor::fromRgb(image.pixel(x, y)), background));
    return best;
}

// The pixels (of an image of the whole window) where the item's local rectangle
// is drawn: cut to every clipping ancestor, so a row scrolled out of its list
// has none.
inline QRect drawnRect(const QQuickItem *item, const QRectF &local, const QImage &image)
{
    QRectF scene = item->mapRectToScene(local);
    for (const QQuickItem *at = item->parentItem(); at; at = at->parentItem())
        if (at->clip())
            scene &= at->mapRectToScene(at->boundingRect());
    const qreal ratio = image.devicePixelRatio();
    const QRectF pixels(scene.topLeft() * ratio, scene.size() * ratio);
    return pixels.toAlignedRect().intersected(image.rect());
}

namespace detail {

inline bool isText(const QQuickItem *item)
{
    return item->inherits("QQuickText") || item->inherits("QQuickTextEdit") || item->inherits("QQuickTextInput");
}

// Where a text is, shortly: its QML components and named items from the window
// down, then the text ("TabBar > TabItem > label \"Find\"").
inline QString describeText(const QQuickItem *item, const QString &text)
{
    QStringList path;
    for (const QQuickItem *at = item; at; at = at->parentItem()) {
        QString type = QString::fromLatin1(at->metaObject()->className());
        const qsizetype qml = type.indexOf(QLatin1String("_QML"));
        if (!at->objectName().isEmpty())
            path.prepend(at->objectName());
        else if (qml > 0)
            path.prepend(type.left(qml));
        else if (at == item)
            path.prepend(type);
    }
    return path.join(QStringLiteral(" > ")) + QStringLiteral(" \"%1\"").arg(text);
}

inline double effectiveOpacity(const QQuickItem *item)
{
    double opacity = 1.0;
    for (const QQuickItem *at = item; at; at = at->parentItem())
        opacity *= at->opacity();
    return opacity;
}

// Where the window's visible scroll bars are drawn: they lie over the content
// they scroll, so a text under one is judged only on its part outside it.
inline void collectScrollBars(QQuickItem *item, const QImage &image, QList<QRect> &bars)
{
    if (!item->isVisible() || item->opacity() <= 0)
        return;
    if (item->inherits("QQuickScrollBar")) {
        if (const QRect drawn = drawnRect(item, item->boundingRect(), image); !drawn.isEmpty())
            bars << drawn;
        return;
    }
    for (QQuickItem *child : item->childItems())
        collectScrollBars(child, image, bars);
}

// The part of a text's area no scroll bar covers: cut to the side of each bar
// that holds more of it.
inline QRect uncovered(QRect area, const QList<QRect> &bars)
{
    for (const QRect &bar : bars) {
        if (!bar.intersects(area))
            continue;
        if (bar.width() >= bar.height()) {
            if (bar.top() - area.top() >= area.bottom() - bar.bottom())
                area.setBottom(bar.top() - 1);
            else
                area.setTop(bar.bottom() + 1);
        } else {
            if (bar.left() - area.left() >= area.right() - bar.right())
                area.setRight(bar.left() - 1);
            else
                area.setLeft(bar.right() + 1);
        }
    }
    return area.isValid() ? area : QRect();
}

inline void collectContrastProblems(QQuickItem *item, const QImage &image, const QList<QRect> &bars,
                                    QStringList &problems)
{
    if (!item->isVisible() || item->opacity() <= 0)
        return;
    const QString text = item->inherits("QQuickTextInput") ? item->property("displayText").toString()
                                                           : item->property("text").toString();
    if (isText(item) && !text.trimmed().isEmpty()) {
        const QColor colour = item->property("color").value<QColor>();
        const double opacity = effectiveOpacity(item);
        // The laid-out text, wherever the item's alignment puts it.
        const QRect area = uncovered(drawnRect(item, item->boundingRect(), image), bars);
        if (colour.alpha() > 0 && opacity > 0 && !area.isEmpty()) {
            const QColor background = dominantColour(image, area);
            const QColor seen = composite(colour, background, opacity);
            const double ratio = contrastRatio(seen, background);
            const bool disabled = !item->isEnabled();
            const bool large = isLargeText(item->property("font").value<QFont>());
            const double least = disabled ? disabledTextContrast : large ? largeTextContrast : normalTextContrast;
            if (ratio < least)
                problems << QStringLiteral("%1:1 (%2 on %3), needs %4:1%5: %6")
                                .arg(ratio, 0, 'f', 2)
                                .arg(seen.name(), background.name())
                                .arg(least)
                                .arg(disabled ? QStringLiteral(" (disabled)") : large ? QStringLiteral(" (large)")
                                                                                       : QString(),
                                     describeText(item, text));
        }
    }
    for (QQuickItem *child : item->childItems())
        collectContrastProblems(child, image, bars, problems);
}

// Every faint text under the root (the root included) as drawn in the image of
// its whole window.
inline void collectContrastProblems(QQuickItem *root, const QImage &image, QStringList &problems)
{
    QList<QRect> bars;
    collectScrollBars(root->window() ? root->window()->contentItem() : root, image, bars);
    collectContrastProblems(root, image, bars, problems);
}

} // namespace detail

// One line per faint text under the item (the item included) as its window
// draws it now, in the theme it has now; empty when every text is readable.
inline QString contrastProblemsNow(QQuickItem *root)
{
    if (!root || !root->window())
        return QStringLiteral("no item in a window to check");
    // Lets queued layout and polish work settle before the frame is drawn.
    QCoreApplication::processEvents();
    const QImage image = root->window()->grabWindow();
    if (image.isNull())
        return QStringLiteral("the window gave no image");
    QStringList problems;
    detail::collectContrastProblems(root, image, problems);
    return problems.join(QLatin1Char('\n'));
}

// The same for everything in the window, its open popups included.
inline QString contrastProblemsNow(QQuickWindow *window)
{
    return window ? contrastProblemsNow(window->contentItem()) : QStringLiteral("no window to check");
}

// The same in the light theme and then the dark one; the theme asked for
// before is put back.
inline QString contrastProblems(QQuickItem *root)
{
    using Corvane::Desktop::Themes::Theme;
    Theme *theme = Theme::instance();
    const Theme::Variant before = theme->requestedVariant();
    QStringList problems;
    for (const auto &[variant, name] : {std::pair{Theme::Variant::Light, QStringLiteral("light")},
                                        std::pair{Theme::Variant::Dark, QStringLiteral("dark")}}) {
        theme->setRequestedVariant(variant);
        const QString found = contrastProblemsNow(root);
        if (!found.isEmpty())
            for (const QString &line : found.split(QLatin1Char('\n')))
                problems << name + QStringLiteral(": ") + line;
    }
    theme->setRequestedVariant(before);
    return problems.join(QLatin1Char('\n'));
}

inline QString contrastProblems(QQuickWindow *window)
{
    return window ? contrastProblems(window->contentItem()) : QStringLiteral("no window to check");
}

} // namespace CorvaneTest
