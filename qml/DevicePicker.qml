// SPDX-License-Identifier: MIT
import QtQuick 2.15
import QtQuick.Controls 2.15
import "."

// The device to update when several TolvekStations are connected, named as the controller names
// them to the engine.
Row {
    id: picker

    spacing: 10
    visible: dfuUpdater.info.deviceCount > 1

    Label {
        text: qsTr("Device to update:")
        font.pixelSize: 16
        color: Colours.text
        anchors.verticalCenter: parent.verticalCenter
    }

    ComboBox {
        id: combo
        objectName: "devicePicker"
        width: 300
        // Reached with Tab as the window's other controls; its list opens with Space.
        focusPolicy: Qt.TabFocus
        Accessible.name: qsTr("Device to update")
        // In the window's button colours: lighter under the pointer, darker while pressed.
        palette.dark: Colours.text
        background: Rectangle {
            implicitHeight: 40
            color: combo.down ? Qt.darker(Colours.button, 1.6)
                              : combo.hovered ? Qt.lighter(Colours.button, 1.4)
                                              : Colours.button
            radius: 2

            FocusFrame {
                control: combo
            }
        }
        contentItem: Text {
            leftPadding: 10
            rightPadding: combo.indicator.width + combo.spacing
            text: combo.displayText
            color: Colours.text
            font.pixelSize: 16
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }
        model: dfuUpdater.info.deviceLabels
        currentIndex: dfuUpdater.info.chosenDevice
        onActivated: {
            dfuUpdater.info.chooseDevice(index)
            console.log("Device picked: " + dfuUpdater.info.deviceLabels[index])
        }
    }
}
