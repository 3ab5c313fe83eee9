// SPDX-License-Identifier: MIT
import QtQuick 2.15
import QtQuick.Controls 2.15
import "."

// Where the device and the update stand: the status line, and under it the chosen file or, once
// an update has ended, its mark. Both take the same place, so nothing below moves between states.
Column {
    id: block

    property string status: ""
    property bool complete: false
    property string description: ""
    property bool descriptionShown: false
    // How wide the status line may be: wider than the column where the window has room.
    property real lineWidth: width
    // The status line's height as one line: a long status wraps where the window is narrow, and
    // the logo above stays in place.
    readonly property real steadyHeight: statusFont.height + slot.height + spacing

    spacing: 20

    Label {
        id: deviceStatus
        objectName: "deviceStatus"
        text: block.status
        font.pixelSize: 22
        width: Math.min(implicitWidth, block.lineWidth)
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        // Centred without its trailing dots, so that they never push the text sideways.
        x: (parent.width - Math.min(statusMetrics.advanceWidth, width)) / 2
        color: Colours.text
        // The dots move every second while the search goes on; a screen reader is told the status
        // once, not every second.
        Accessible.name: text.replace(/\.+$/, "")

        FontMetrics {
            id: statusFont
            font: deviceStatus.font
        }

        TextMetrics {
            id: statusMetrics
            font: deviceStatus.font
            text: deviceStatus.text.replace(/\.+$/, "")
        }
    }

    Item {
        id: slot
        width: parent.width
        height: Math.max(fileInfo.height, successMark.height)

        Label {
            id: fileInfo
            objectName: "fileInfo"
            text: block.description
            visible: block.descriptionShown
            Accessible.ignored: !visible
            width: parent.width
            elide: Text.ElideMiddle
            horizontalAlignment: Text.AlignHCenter
            anchors.verticalCenter: parent.verticalCenter
            font.pixelSize: 14
            color: Colours.hint
        }

        SuccessMark {
            id: successMark
            objectName: "successMark"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: block.complete
        }
    }
}
