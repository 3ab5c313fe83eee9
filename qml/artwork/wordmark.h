// SPDX-License-Identifier: MIT
#pragma once

#include <QPainterPath>
#include <QPointF>
#include <QRawFont>
#include <QString>

// The glyph outlines of text set in a font from the pen position on the baseline; the pen moves
// past the text, so that the next run of text follows on.
QPainterPath textOutline(const QRawFont& font, const QString& text, QPointF& pen);

// The outline as SVG path data, so that the wordmark needs no font where the SVG is shown.
QString svgPathData(const QPainterPath& path);
