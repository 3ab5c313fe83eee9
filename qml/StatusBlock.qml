// SPDX-License-Identifier: MIT
import QtQuick 2.15
import QtQuick.Controls 2.15
import "."

// Where the device and the update stand: the status line, the mark of a finished update, advice
// on a device that cannot be opened and, with several connected, the choice of one.
Column {
    id: block

    property string status: ""
    property bool complete: false
    property bool updating: false
    readonly property real statusHeight: deviceStatus.height
    readonly property real markHeight: successMark.height

    spacing: 20

    Label {
        id: deviceStatus
        objectName: "deviceStatus"
        text: block.status
        font.pixelSize: 22
        // Centred without its trailing dots, so that they never push the text sideways.
        x: (parent.width - statusMetrics.advanceWidth) / 2
        color: Colours.text

        TextMetrics {
            id: statusMetrics
            font: deviceStatus.font
            text: deviceStatus.text.replace(/\.+$/, "")
        }
    }

    SuccessMark {
        id: successMark
        objectName: "successMark"
        anchors.horizontalCenter: parent.horizontalCenter
        visible: block.complete
    }

    HintLabel {
        objectName: "deviceHint"
        text: dfuUpdater.info.deviceHint
        visible: text !== "" && !block.updating
    }

    // Locked until the update has also been read back.
    DevicePicker {
        anchors.horizontalCenter: parent.horizontalCenter
        enabled: !block.updating
    }
}
