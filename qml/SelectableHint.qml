// SPDX-License-Identifier: MIT
import QtQuick 2.15
import QtQuick.Controls 2.15
import "."

// A hint with commands in it: read-only, but its text can be selected with the mouse or the
// keyboard (Tab reaches it, Ctrl+A selects all) and copied.
TextArea {
    id: hint

    readOnly: true
    selectByMouse: true
    selectByKeyboard: true
    activeFocusOnTab: true
    wrapMode: TextEdit.Wrap
    horizontalAlignment: TextEdit.AlignHCenter
    font.pixelSize: 14
    color: Colours.hint
    selectionColor: Colours.accent
    selectedTextColor: Colours.text
    padding: 4
    background: Rectangle {
        color: "transparent"
        border.color: hint.activeFocus ? Colours.accent : "transparent"
        radius: 4
    }
    Accessible.role: Accessible.StaticText
    Accessible.description: text
}
