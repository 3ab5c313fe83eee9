// SPDX-License-Identifier: MIT
import QtQuick 2.15
import QtQuick.Controls 2.15
import "."

// What the chosen file's check found, and why Start has not begun.
Column {
    id: block

    property alias verdict: fileCheck.verdict
    property alias reasons: fileCheck.reasons
    property alias confirmed: fileCheck.confirmed
    // Empty, or why Start was held back.
    property string prompt: ""
    property bool locked: false

    signal confirmToggled(bool on)

    spacing: 20

    function askForConfirmation() {
        fileCheck.askForConfirmation()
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
