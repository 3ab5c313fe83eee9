// SPDX-License-Identifier: MIT
import QtQuick 2.15
import QtQuick.Controls 2.15
import "."

// The update log's path where no program opens it: selected, so that it can be copied at once.
TextField {
    id: field

    readOnly: true
    selectByMouse: true
    horizontalAlignment: TextInput.AlignHCenter
    font.pixelSize: 14
    color: Colours.text
    selectionColor: Colours.accent
    background: Rectangle {
        color: Colours.panel
        border.color: field.activeFocus ? Colours.accent : Colours.panelBorder
        radius: 4
    }
    Accessible.role: Accessible.EditableText
    Accessible.name: qsTr("Path of the update log")
    Accessible.ignored: !visible
    // Return copies the whole path, as Ctrl+C copies the selection.
    Keys.onReturnPressed: copyAll()
    Keys.onEnterPressed: copyAll()

    function copyAll() {
        selectAll()
        copy()
    }
    onVisibleChanged: {
        if (visible) {
            selectAll()
            forceActiveFocus()
        }
    }
}
