// SPDX-License-Identifier: MIT
import QtQuick 2.15
import QtQuick.Controls 2.15
import "."

// The choice of erasing all memory before writing, and what that does.
Column {
    id: block

    property bool locked: false
    // The erase choice as the controller holds it.
    property bool on: false

    signal switched(bool on)

    spacing: 20

    Row {
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 10

        Label {
            objectName: "eraseLabel"
            text: qsTr("Erase all memory")
            // The switch carries the same name.
            Accessible.ignored: true
            font.pixelSize: 18
            color: Colours.text
            anchors.verticalCenter: parent.verticalCenter
        }

        Switch {
            id: eraseSwitch
            objectName: "eraseSwitch"
            checked: block.on
            // Locked during an update; reached with Tab and changed with Space only, so that a
            // click leaves Return on the main button.
            enabled: !block.locked
            opacity: enabled ? 1 : 0.5
            focusPolicy: Qt.TabFocus
            Accessible.name: qsTr("Erase all memory")
            Keys.onReturnPressed: toggle()
            Keys.onEnterPressed: toggle()
            indicator: Rectangle {
                implicitWidth: 60
                implicitHeight: 30
                x: eraseSwitch.leftPadding
                y: parent.height / 2 - height / 2
                radius: 15
                color: eraseSwitch.checked ? Colours.switchOn : Colours.switchOff

                Rectangle {
                    width: parent.height - 4
                    height: width
                    radius: width / 2
                    anchors.verticalCenter: parent.verticalCenter
                    x: eraseSwitch.checked ? parent.width - width - 2 : 2
                    color: Colours.switchKnob
                }

                FocusFrame {
                    control: eraseSwitch
                    radius: 19
                }
            }
            onCheckedChanged: block.switched(checked)
        }
    }

    HintLabel {
        objectName: "eraseNote"
        text: qsTr("The whole flash memory is erased first, which takes longer.")
        opacity: eraseSwitch.checked ? 1 : 0
    }
}
