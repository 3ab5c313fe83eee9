// SPDX-License-Identifier: MIT
import QtQuick 2.15
import QtQuick.Controls 2.15
import "."

// What the window knows of the devices beyond the status line: advice on one that cannot be
// opened, whose commands can be selected and copied, and with several connected, the choice of
// one.
Column {
    id: block

    property bool updating: false
    property bool pickerOffered: true

    spacing: 20

    SelectableHint {
        objectName: "deviceHint"
        width: parent.width
        text: dfuUpdater.info.deviceHint
        visible: text !== "" && !block.updating
        Accessible.ignored: !visible
        Accessible.name: qsTr("How to get access to the device")
    }

    DevicePicker {
        anchors.horizontalCenter: parent.horizontalCenter
        availableWidth: parent.width
        visible: dfuUpdater.info.deviceCount > 1 && block.pickerOffered
    }

    // Beside the one device to update: every device at once, each in a row of its own.
    TickBox {
        objectName: "allDevicesBox"
        anchors.horizontalCenter: parent.horizontalCenter
        visible: dfuUpdater.info.deviceCount > 1 && block.pickerOffered
        text: qsTr("Update all %n devices at once", "", dfuUpdater.info.deviceCount)
        checked: dfuUpdater.info.allDevicesChosen
        // Also from a screen reader's toggle action, which does not send toggled().
        onCheckedChanged: dfuUpdater.info.chooseAllDevices(checked)
    }
}
