// SPDX-License-Identifier: MIT
#include "wordmark.h"

#include <QVector>
#include <cmath>

QPainterPath textOutline(const QRawFont& font, const QString& text, QPointF& pen) {
    const QVector<quint32> glyphs = font.glyphIndexesForString(text);
    const QVector<QPointF> advances =
        font.advancesForGlyphIndexes(glyphs, QRawFont::KernedAdvances);
    QPainterPath outline;
    // TrueType contours are wound for the non-zero rule, which is also SVG's default.
    outline.setFillRule(Qt::WindingFill);
    for (int i = 0; i < glyphs.size(); ++i) {
        outline.addPath(font.pathForGlyph(glyphs[i]).translated(pen));
        pen += advances[i];
    }
    return outline;
}

namespace {

// A tenth of a unit is far below a pixel at any size the logo is shown, and keeps the file small.
QString coordinate(qreal value) {
    return QString::number(std::round(value * 10) / 10, 'g', 8);
}

QString point(const QPainterPath::Element& element) {
    return coordinate(element.x) + QLatin1Char(' ') + coordinate(element.y);
}

} // namespace

QString svgPathData(const QPainterPath& path) {
    QString data;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element element = path.elementAt(i);
        switch (element.type) {
        case QPainterPath::MoveToElement:
            data += (i == 0 ? QStringLiteral("M") : QStringLiteral("ZM")) + point(element);
            break;
        case QPainterPath::LineToElement:
            data += QStringLiteral("L") + point(element);
            break;
        case QPainterPath::CurveToElement:
            data += QStringLiteral("C") + point(element);
            break;
        case QPainterPath::CurveToDataElement:
            data += QLatin1Char(' ') + point(element);
            break;
        }
    }
    if (!path.isEmpty()) {
        data += QLatin1Char('Z');
    }
    return data;
}
