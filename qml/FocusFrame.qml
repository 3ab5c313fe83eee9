// SPDX-License-Identifier: MIT
import QtQuick 2.15
import "."

// The keyboard focus of a control, drawn around it: the controls draw their own looks, so the
// style's focus frame is not there.
Rectangle {
    property Item control

    anchors.fill: parent
    anchors.margins: -4
    radius: 4
    color: "transparent"
    border.color: Colours.accent
    border.width: 2
    visible: control !== null && control.visualFocus
}
