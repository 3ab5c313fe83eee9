// SPDX-License-Identifier: MIT
import QtQuick 2.15
import QtQuick.Controls 2.15
import "."

// The engine's own messages about a failure, over the window rather than in its column, which has
// no room to grow. A dialog, so that a screen reader announces it by its title.
Dialog {
    id: dialog

    property string details: ""
    // The names tests and tools find the text and the button by.
    property string textName: "failureDetails"
    property string closeName: "closeDetailsButton"

    parent: Overlay.overlay
    x: (parent.width - width) / 2
    y: (parent.height - height) / 2
    width: parent.width * 0.9
    modal: true
    // Takes the keyboard while open, so that Escape closes it.
    focus: true
    title: qsTr("What the engine reported")
    background: Rectangle {
        color: Colours.panel
        border.color: Colours.hint
        radius: 4
    }
    header: Label {
        text: dialog.title
        topPadding: 12
        leftPadding: 12
        font.pixelSize: 16
        font.bold: true
        color: Colours.text
        Accessible.ignored: true
    }

    Column {
        width: parent.width
        spacing: 12

        Label {
            objectName: dialog.textName
            text: dialog.details
            width: parent.width
            wrapMode: Text.WrapAnywhere
            font.family: "monospace"
            font.pixelSize: 12
            color: Colours.text
        }

        ActionButton {
            objectName: dialog.closeName
            text: qsTr("Close")
            anchors.right: parent.right
            focus: true
            onClicked: dialog.close()
        }
    }
}
