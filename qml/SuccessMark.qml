// SPDX-License-Identifier: MIT
import QtQuick 2.15
import QtQuick.Controls 2.15
import "."

// The mark of an update that worked; the status line above it says what to do next.
Rectangle {
    implicitWidth: 36
    implicitHeight: 36
    radius: 18
    color: Colours.success
    Accessible.ignored: true

    Text {
        anchors.centerIn: parent
        text: "\u2713"
        color: Colours.text
        font.pixelSize: 24
        font.bold: true
    }
}
