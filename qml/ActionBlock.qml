// SPDX-License-Identifier: MIT
import QtQuick 2.15
import QtQuick.Controls 2.15
import "."

// What the user does next: the main button, named for the next step, and the links under it to
// choose another file or read the update's log.
Column {
    id: block

    property alias buttonText: updateButton.text
    property alias buttonDescription: updateButton.description
    property bool buttonShown: true
    property bool buttonEnabled: true
    property bool fileChangeOffered: false
    property bool logOffered: false
    // Where nothing opens the log, its path is shown instead.
    property bool logPathShown: false
    readonly property real steadyHeight: updateButton.height + changeFileButton.implicitHeight
                                         + spacing

    signal buttonClicked
    signal fileChangeAsked

    spacing: 20

    // Return always does the next step: the main button takes the keyboard back. Once the
    // bindings of the new state have run, so that a screen reader, told of the focus, reads the
    // button's new name and description, not the old ones.
    function focusButton() {
        Qt.callLater(takeFocus)
    }

    function takeFocus() {
        if (updateButton.visible && updateButton.enabled)
            updateButton.forceActiveFocus()
    }

    ActionButton {
        id: updateButton
        objectName: "updateButton"
        // Wide enough for its text in every language.
        width: Math.min(parent.width, Math.max(parent.width * 0.6, implicitContentWidth + 40))
        height: 50
        anchors.horizontalCenter: parent.horizontalCenter
        visible: block.buttonShown
        enabled: block.buttonEnabled
        opacity: enabled ? 1 : 0.4
        focus: true
        onTextChanged: block.focusButton()
        // Hidden, it gives the keyboard up, so that taking it back when it shows again is a
        // change of focus that a screen reader announces with the button's new name.
        onVisibleChanged: {
            if (visible)
                block.focusButton()
            else
                focus = false
        }
        // Back from a confirmation, Return goes on at once.
        onEnabledChanged: {
            if (enabled && visible)
                block.focusButton()
        }
        onClicked: block.buttonClicked()
    }

    // Holds the button's place while it is hidden, so that nothing below it moves.
    Item {
        width: 1
        height: updateButton.height
        visible: !updateButton.visible
    }

    // Keeps its height with no link in it, so that the switch below stays in place.
    Row {
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 20
        // A column skips items of no size.
        width: Math.max(implicitWidth, 1)
        height: changeFileButton.implicitHeight

        LinkButton {
            id: changeFileButton
            objectName: "changeFileButton"
            text: qsTr("Choose another file")
            visible: block.fileChangeOffered
            onClicked: block.fileChangeAsked()
        }

        LinkButton {
            objectName: "openLogButton"
            text: qsTr("Open the update log")
            visible: block.logOffered
            onClicked: {
                if (!Qt.openUrlExternally(dfuUpdater.info.logFileUrl))
                    block.logPathShown = true
            }
        }
    }

    Label {
        text: qsTr("The update log is here:")
        visible: logPath.visible
        anchors.horizontalCenter: parent.horizontalCenter
        font.pixelSize: 14
        color: Colours.hint
        Accessible.ignored: true
    }

    LogPathField {
        id: logPath
        objectName: "logPath"
        width: parent.width
        text: decodeURIComponent(dfuUpdater.info.logFileUrl.toString().replace(/^file:\/\//, ""))
        visible: block.logPathShown && block.logOffered
    }
}
