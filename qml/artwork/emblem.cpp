// SPDX-License-Identifier: MIT
#include "emblem.h"

int emblemSide() {
    // The tile's 448 units and a margin of 32 on both sides add up to 512.
    return 512;
}

QRectF emblemTile() {
    // These numbers repeat the first rect in emblemMarkup(); change both together, or the logo
    // will be lined up with a tile that is drawn elsewhere.
    return QRectF(32, 32, 448, 448);
}

// Shapes sit on a 32-unit grid where they can, so that the edges land on whole pixels in the
// 16-pixel icon.
QString emblemMarkup() {
    // Later shapes paint over earlier ones. The chip's legs start at y 400, inside its body, which
    // ends at 416, so no gap shows between them.
    return QStringLiteral(R"svg(<defs>
<linearGradient id="emblemTile" x1="0" y1="0" x2="0" y2="1">
<stop offset="0" stop-color="#3ea3ff"/>
<stop offset="1" stop-color="#0a58b4"/>
</linearGradient>
</defs>
<rect x="32" y="32" width="448" height="448" rx="96" fill="url(#emblemTile)"/>
<g fill="#ffffff">
<rect x="128" y="64" width="256" height="64" rx="8"/>
<rect x="224" y="96" width="64" height="128"/>
<path d="M128 192H384L256 320Z"/>
<rect x="96" y="352" width="320" height="64" rx="12"/>
<rect x="112" y="400" width="32" height="48"/>
<rect x="176" y="400" width="32" height="48"/>
<rect x="240" y="400" width="32" height="48"/>
<rect x="304" y="400" width="32" height="48"/>
<rect x="368" y="400" width="32" height="48"/>
</g>
)svg");
}

QByteArray iconSvg() {
    const QString side = QString::number(emblemSide());
    return QStringLiteral(
               R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="%1" height="%1" viewBox="0 0 %1 %1">
%2</svg>
)svg")
        .arg(side, emblemMarkup())
        .toUtf8();
}
