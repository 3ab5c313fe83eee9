// SPDX-License-Identifier: MIT
import QtQuick 2.15
import QtQuick.Controls 2.15
import "."

// A line of explanation across its column: centred, wrapped, smaller than the main texts.
Label {
    width: parent.width
    wrapMode: Text.WordWrap
    horizontalAlignment: Text.AlignHCenter
    font.pixelSize: 14
    color: Colours.hint
    // Kept in place while hidden by its opacity, but not read out then.
    Accessible.ignored: !visible || opacity === 0
}
