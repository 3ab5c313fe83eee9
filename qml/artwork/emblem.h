// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QRectF>
#include <QString>

// The TolvekStation PRO emblem: a blue tile holding a "T" whose stem is an arrow flashing into a
// chip. It is drawn in a square of emblemSide() units with its origin at the top left, and the
// tile leaves a margin inside that square, as desktop icons do.
int emblemSide();

// Where the tile lies inside the emblem's square, for lining the emblem up with other shapes.
QRectF emblemTile();

// SVG markup of the emblem (its own gradient definition included), to be placed inside an <svg>
// or a transformed <g>.
QString emblemMarkup();

// A whole SVG document holding the emblem alone: the scalable application icon.
QByteArray iconSvg();
