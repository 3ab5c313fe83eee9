// SPDX-License-Identifier: MIT
import QtQuick 2.15
import QtQuick.Controls 2.15

// The whole update in a line: its step, the share done and the time left, wrapped where the
// window is narrow rather than cut.
Label {
    property QtObject progress

    text: progress ? progress.line : ""
    horizontalAlignment: Text.AlignHCenter
    wrapMode: Text.WordWrap
    font.pixelSize: 14

    // The time left counts down between the engine's reports and through its pauses.
    Timer {
        interval: 250
        repeat: true
        running: progress !== null && progress.running
        onTriggered: progress.refresh()
    }
}
