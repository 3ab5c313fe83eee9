// SPDX-License-Identifier: MIT
import QtQuick 2.15
import QtQuick.Controls 2.15
import "."

// A check box in the window's look. Like the erase switch it is reached with Tab and changed with
// Space or Return, so that a click leaves Return on the main button.
CheckBox {
    id: box

    focusPolicy: Qt.TabFocus
    Accessible.name: text
    Accessible.ignored: !visible
    Keys.onReturnPressed: toggle()
    Keys.onEnterPressed: toggle()
    background: Item {
        FocusFrame {
            control: box
        }
    }
    // Brighter under the pointer and darker while pressed, as the window's links.
    indicator: Rectangle {
        implicitWidth: 20
        implicitHeight: 20
        x: box.leftPadding
        y: (box.height - height) / 2
        radius: 3
        color: box.down ? Colours.boxPressed : "transparent"
        border.width: 2
        border.color: box.hovered ? Colours.hovered : Colours.hint

        Text {
            anchors.centerIn: parent
            text: "\u2713"
            visible: box.checked
            color: Colours.text
            font.pixelSize: 16
            font.bold: true
        }
    }
    contentItem: Text {
        text: box.text
        color: Colours.text
        font.pixelSize: 14
        leftPadding: box.indicator.width + box.spacing
        verticalAlignment: Text.AlignVCenter
    }
}
