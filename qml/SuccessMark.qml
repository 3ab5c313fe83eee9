// SPDX-License-Identifier: MIT
import QtQuick 2.15
import QtQuick.Controls 2.15
import "."

// What an ended update leaves the user: a mark that it worked and what to do next.
Row {
    spacing: 12

    Rectangle {
        width: 36
        height: 36
        radius: 18
        color: Colours.success
        anchors.verticalCenter: parent.verticalCenter
        Accessible.ignored: true

        Text {
            anchors.centerIn: parent
            text: "\u2713"
            color: Colours.text
            font.pixelSize: 24
            font.bold: true
        }
    }

    Label {
        objectName: "nextStep"
        text: qsTr("Unplug the device and plug it in again")
        // Only a shown mark tells a screen reader what to do: a hidden one would advise
        // power-cycling a device that is still being checked.
        Accessible.ignored: !visible
        color: Colours.text
        font.pixelSize: 18
        anchors.verticalCenter: parent.verticalCenter
    }
}
