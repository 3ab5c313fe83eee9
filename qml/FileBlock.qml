// SPDX-License-Identifier: MIT
import QtQuick 2.15
import QtQuick.Controls 2.15
import "."

// The chosen file: its name and size, what its check found, and why Start has not begun.
Column {
    id: block

    property string description: ""
    property bool descriptionShown: false
    property alias verdict: fileCheck.verdict
    property alias reasons: fileCheck.reasons
    property alias confirmed: fileCheck.confirmed
    // Empty, or why Start was held back.
    property string prompt: ""
    property bool locked: false
    readonly property real descriptionHeight: fileInfo.implicitHeight

    signal confirmToggled(bool on)

    spacing: 20

    function askForConfirmation() {
        fileCheck.askForConfirmation()
    }

    Label {
        id: fileInfo
        objectName: "fileInfo"
        text: block.description
        visible: block.descriptionShown
        width: parent.width
        elide: Text.ElideMiddle
        horizontalAlignment: Text.AlignHCenter
        font.pixelSize: 14
        color: Colours.hint
    }

    FileCheckPanel {
        id: fileCheck
        objectName: "fileCheck"
        width: parent.width
        // Locked with the file choice during an update.
        enabled: !block.locked
        onConfirmToggled: block.confirmToggled(on)
    }

    HintLabel {
        objectName: "startPrompt"
        text: block.prompt
        visible: text !== ""
    }
}
