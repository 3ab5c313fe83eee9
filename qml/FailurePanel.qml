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

    DetailsDialog {
        objectName: "detailsPopup"
        details: panel.details
        visible: panel.detailsShown
        onClosed: panel.detailsShown = false
    }
}
