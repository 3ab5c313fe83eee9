// SPDX-License-Identifier: MIT
import QtQuick 2.15
import QtQuick.Controls 2.15
import "."

// A failed update: what happened and what to do in plain words, the controller's failure text as
// it is, where the device is now, and the engine's own messages behind "Details".
Column {
    id: panel

    property string headline: ""
    property string advice: ""
    property string message: ""
    property string details: ""
    property string deviceNote: ""
    // While the status line above still says the failure's text, the panel does not repeat it.
    property bool messageShownAbove: false
    property bool detailsShown: false

    spacing: 4

    Label {
        objectName: "failureHeadline"
        text: panel.headline
        visible: text !== ""
        Accessible.ignored: !visible
        width: parent.width
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignHCenter
        font.pixelSize: 17
        font.bold: true
        color: Colours.failure
    }

    Label {
        objectName: "failureAdvice"
        text: panel.advice
        visible: text !== ""
        Accessible.ignored: !visible
        width: parent.width
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignHCenter
        font.pixelSize: 14
        color: Colours.text
    }

    Label {
        objectName: "failureLabel"
        text: panel.message
        visible: !panel.messageShownAbove
        Accessible.ignored: !visible
        width: parent.width
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignHCenter
        font.pixelSize: 16
        color: Colours.failure
    }

    Label {
        objectName: "failureDeviceNote"
        text: panel.deviceNote
        visible: text !== ""
        Accessible.ignored: !visible
        width: parent.width
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignHCenter
        font.pixelSize: 14
        color: Colours.hint
    }

    LinkButton {
        id: detailsButton
        objectName: "detailsButton"
        visible: panel.details !== ""
        anchors.horizontalCenter: parent.horizontalCenter
        text: panel.detailsShown ? qsTr("Hide details") : qsTr("Details")
        lead: panel.detailsShown ? "\u25BE " : "\u25B8 "
        onClicked: panel.detailsShown = !panel.detailsShown
    }

    // Over the window rather than in the column, which has no room to grow. A dialog, so that a
    // screen reader announces it by its title.
    Dialog {
        id: detailsPopup
        objectName: "detailsPopup"
        parent: Overlay.overlay
        x: (parent.width - width) / 2
        y: (parent.height - height) / 2
        width: parent.width * 0.9
        modal: true
        // Takes the keyboard while open, so that Escape closes it.
        focus: true
        visible: panel.detailsShown
        onClosed: panel.detailsShown = false
        title: qsTr("What the engine reported")
        background: Rectangle {
            color: Colours.panel
            border.color: Colours.hint
            radius: 4
        }
        header: Label {
            text: detailsPopup.title
            topPadding: 12
            leftPadding: 12
            font.pixelSize: 16
            font.bold: true
            color: Colours.text
            Accessible.ignored: true
        }

        Column {
            width: parent.width
            spacing: 12

            Label {
                objectName: "failureDetails"
                text: panel.details
                width: parent.width
                wrapMode: Text.WrapAnywhere
                font.family: "monospace"
                font.pixelSize: 12
                color: Colours.text
            }

            ActionButton {
                objectName: "closeDetailsButton"
                text: qsTr("Close")
                anchors.right: parent.right
                focus: true
                onClicked: panel.detailsShown = false
            }
        }
    }
}
