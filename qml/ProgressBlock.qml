// SPDX-License-Identifier: MIT
import QtQuick 2.15
import QtQuick.Controls 2.15
import "."

// The update's progress: the bar and the engine's own words for its last report, then the line
// with the step, the share of the whole update and the time left, or in its place once the update
// has been read back, the verdict.
Column {
    id: block

    property color barColor
    property color trackColor
    // The last report stays readable while the update runs and after it failed.
    property bool reportShown: false
    property bool barShown: false
    property bool complete: false
    readonly property real steadyHeight: progressBar.height + progressLabel.height
                                         + lineSlot.height + 2 * spacing

    spacing: 20

    // The engine's description stays its own; the words around it and the numbers are the
    // window's language's.
    function show(desc, progress, bytes) {
        progressBar.value = progress / 100
        progressLabel.text = qsTr("%1: %2% completed (%3 bytes)").arg(desc).arg(number(progress))
                             .arg(number(bytes))
    }

    function clear() {
        progressBar.value = 0
        progressLabel.text = qsTr("%1% completed (%2 bytes)").arg(number(0)).arg(number(0))
    }

    function number(value) {
        return Number(value).toLocaleString(Qt.locale(), "f", 0)
    }

    ProgressBar {
        id: progressBar
        objectName: "progressBar"
        width: parent.width
        height: 15
        from: 0
        to: 1
        value: 0
        // Screen readers read the share done from the name: a bar's value is not given to them.
        // The name tells the whole update's share, not the engine's current step; a bar drawn in
        // the window's own colour is not there for anyone.
        Accessible.name: qsTr("Update progress: %1 %").arg(dfuUpdater.info.progress.share)
        Accessible.ignored: !block.barShown
        background: Rectangle {
            anchors.fill: parent
            color: block.trackColor
            radius: 4
        }
        contentItem: Item {
            Rectangle {
                anchors.left: parent.left
                anchors.bottom: parent.bottom
                height: progressBar.height
                width: progressBar.width * progressBar.value
                color: block.barColor
                radius: 4
            }
        }
    }

    Label {
        id: progressLabel
        objectName: "progressLabel"
        text: qsTr("%1% completed (%2 bytes)").arg(number(0)).arg(number(0))
        width: parent.width
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignHCenter
        Accessible.ignored: opacity === 0
        font.pixelSize: 16
        anchors.horizontalCenter: parent.horizontalCenter
        opacity: block.reportShown ? 1 : 0
        color: Colours.text
    }

    // The read-back's own progress is the line's last phase. Two lines' room whatever the state,
    // so that what is below stays in place.
    Item {
        id: lineSlot
        width: parent.width
        height: Math.max(progressLine.height, twoLines.height,
                         readBackLabel.visible ? readBackLabel.height : 0)

        Text {
            id: twoLines
            text: "\n"
            font: progressLine.font
            visible: false
        }

        ProgressLine {
            id: progressLine
            objectName: "progressLine"
            width: parent.width
            progress: dfuUpdater.info.progress
            // Also after a failure, where it says in which step the update stopped.
            opacity: block.barShown || progress.running ? 1 : 0
            Accessible.ignored: opacity === 0
            color: Colours.hint
        }

        Label {
            id: readBackLabel
            objectName: "readBackLabel"
            text: dfuUpdater.info.readBackText
            visible: block.complete && text !== "" && progressLine.opacity === 0
            Accessible.ignored: !visible
            width: parent.width
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: 16
            color: dfuUpdater.info.readBack === "verified" ? Colours.verified : Colours.hint
        }
    }
}
