// SPDX-License-Identifier: MIT
import QtQuick 2.15
import QtQuick.Controls 2.15

// The device to update when several TolvekStations are connected, named as the controller names
// them to the engine.
Row {
    id: picker

    property color textColor: "#ffffff"
    property color baseColor: "#333333"

    spacing: 10
    visible: dfuUpdater.info.deviceCount > 1

    Label {
        text: qsTr("Device to update:")
        font.pixelSize: 16
        color: picker.textColor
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
        palette.dark: picker.textColor
        background: Rectangle {
            implicitHeight: 40
            color: combo.down ? Qt.darker(picker.baseColor, 1.6)
                              : combo.hovered ? Qt.lighter(picker.baseColor, 1.4)
                                              : picker.baseColor
            radius: 2

            FocusFrame {
                control: combo
            }
        }
        contentItem: Text {
            leftPadding: 10
            rightPadding: combo.indicator.width + combo.spacing
            text: combo.displayText
            color: picker.textColor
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
