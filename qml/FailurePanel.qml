import QtQuick 2.15
import QtQuick.Controls 2.15

// A failed update: what happened and what to do in plain words, the controller's failure text as
// it is, where the device is now, and the engine's own messages behind "Details".
Column {
    id: panel

    property string headline: ""
    property string advice: ""
    property string message: ""
    property string details: ""
    property string deviceNote: ""
    property bool detailsShown: false
    property color failureColor: "#ff6666"
    property color textColor: "#ffffff"
    property color hintColor: "#cccccc"

    spacing: 8

    Label {
        objectName: "failureHeadline"
        text: panel.headline
        visible: text !== ""
        width: parent.width
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignHCenter
        font.pixelSize: 18
        font.bold: true
        color: panel.failureColor
    }

    Label {
        objectName: "failureAdvice"
        text: panel.advice
        visible: text !== ""
        width: parent.width
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignHCenter
        font.pixelSize: 14
        color: panel.textColor
    }

    Label {
        objectName: "failureLabel"
        text: panel.message
        width: parent.width
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignHCenter
        font.pixelSize: 16
        color: panel.failureColor
    }

    Label {
        objectName: "failureDeviceNote"
        text: panel.deviceNote
        visible: text !== ""
        width: parent.width
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignHCenter
        font.pixelSize: 14
        color: panel.hintColor
    }

    Button {
        id: detailsButton
        objectName: "detailsButton"
        visible: panel.details !== ""
        anchors.horizontalCenter: parent.horizontalCenter
        flat: true
        text: panel.detailsShown ? qsTr("Hide details") : qsTr("Details")
        contentItem: Text {
            text: (panel.detailsShown ? "\u25BE " : "\u25B8 ") + detailsButton.text
            color: panel.hintColor
            font.underline: true
            font.pixelSize: 14
        }
        onClicked: panel.detailsShown = !panel.detailsShown
    }

    Label {
        objectName: "failureDetails"
        text: panel.details
        visible: panel.detailsShown && text !== ""
        width: parent.width
        wrapMode: Text.WrapAnywhere
        font.family: "monospace"
        font.pixelSize: 12
        color: panel.hintColor
    }
}
