// SPDX-License-Identifier: MIT
#include "logo.h"

#include "emblem.h"
#include "wordmark.h"

#include <QPointF>
#include <QRectF>
#include <QString>
#include <QTransform>
#include <QVector>
#include <algorithm>

namespace {

// Space kept free around the emblem's tile and after the wordmark.
constexpr qreal logoMargin = 64;
// Space between the tile and the wordmark.
constexpr qreal wordmarkGap = 72;

// The font is held by reference, so a run must not outlive the fonts given to logoSvg().
struct TextRun {
    QString text;
    const QRawFont& font;
    QString color;
};

struct ColoredOutline {
    QPainterPath outline;
    QString color;
};

// The tile is scaled to fill the logo's height between the margins: (522 - 128) / 448 is about
// 0.879. SVG scales before it translates, so the tile's own offset of 32 is scaled as well before
// it is subtracted: 64 - 32 * 0.879 gives an origin of about 35.9.
QString placedEmblem() {
    const QRectF tile = emblemTile();
    const qreal scale = (logoSize().height() - 2 * logoMargin) / tile.height();
    const QPointF origin = QPointF(logoMargin, logoMargin) - tile.topLeft() * scale;
    return QStringLiteral("<g transform=\"translate(%1 %2) scale(%3)\">\n%4</g>\n")
        .arg(origin.x())
        .arg(origin.y())
        .arg(scale)
        .arg(emblemMarkup());
}

QRectF wordmarkBox() {
    // The tile is square, so its right edge lies as far from the left as its bottom edge from the
    // top: 522 - 64 = 458. The box then starts at 530 and is 2292 - 64 - 530 = 1698 wide.
    const qreal tileRight = logoSize().height() - logoMargin;
    const qreal left = tileRight + wordmarkGap;
    return QRectF(left, 0, logoSize().width() - logoMargin - left, logoSize().height());
}

QVector<ColoredOutline> wordmarkOutlines(const QRawFont& bold, const QRawFont& regular) {
    // Runs are not kerned against each other: a hair space keeps the bold k off the S.
    const TextRun runs[] = {
        {QStringLiteral("Tolvek"), bold, QStringLiteral("#ffffff")},
        {QStringLiteral("\u200aStation"), regular, QStringLiteral("#c4cad3")},
        {QStringLiteral(" PRO"), bold, QStringLiteral("#1e90ff")},
    };
    QVector<ColoredOutline> outlines;
    QPointF pen;
    for (const TextRun& run : runs) {
        outlines.append({textOutline(run.font, run.text, pen), run.color});
    }
    return outlines;
}

// Scales the wordmark to the width beside the emblem and centres it on the emblem's middle.
QTransform wordmarkPlacement(const QVector<ColoredOutline>& outlines) {
    QRectF bounds;
    for (const ColoredOutline& part : outlines) {
        bounds |= part.outline.boundingRect();
    }
    const QRectF box = wordmarkBox();
    // The smaller ratio keeps the proportions and fits both directions. Bounds of 8000 by 1000
    // give min(0.212, 0.522), so the width decides.
    const qreal scale = std::min(box.width() / bounds.width(), box.height() / bounds.height());
    QTransform placement;
    // QTransform applies the last call first: the middle of the bounds' left edge moves to the
    // origin, is scaled there, and then moves to the box. Another order would scale the offsets
    // too.
    placement.translate(box.left(), box.center().y());
    placement.scale(scale, scale);
    placement.translate(-bounds.left(), -bounds.center().y());
    return placement;
}

QString placedWordmark(const QRawFont& bold, const QRawFont& regular) {
    const QVector<ColoredOutline> outlines = wordmarkOutlines(bold, regular);
    // One placement, computed from all the runs together, serves them all; fitting them singly
    // would lose their relative sizes and positions.
    const QTransform placement = wordmarkPlacement(outlines);
    QString markup;
    for (const ColoredOutline& part : outlines) {
        // The placement is worked into the path's coordinates, so the markup needs no transform.
        markup += QStringLiteral("<path fill=\"%1\" d=\"%2\"/>\n")
                      .arg(part.color, svgPathData(placement.map(part.outline)));
    }
    return markup;
}

} // namespace

QSize logoSize() {
    return QSize(2292, 522);
}

QByteArray logoSvg(const QRawFont& bold, const QRawFont& regular) {
    return QStringLiteral(
               R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="%1" height="%2" viewBox="0 0 %1 %2">
%3%4</svg>
)svg")
        .arg(logoSize().width())
        .arg(logoSize().height())
        .arg(placedEmblem(), placedWordmark(bold, regular))
        .toUtf8();
}
