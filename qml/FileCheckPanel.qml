// SPDX-License-Identifier: MIT
import QtQuick 2.15
import QtQuick.Controls 2.15
import "."

// What the updater found in the chosen file before writing anything: a refusal, or doubts that
// the user confirms before Start is offered.
Column {
    id: panel

    // "writable", "doubtful" or "refused"; empty before a file is chosen.
    property string verdict: ""
    property string reasons: ""
    // The user's word on a doubtful file, as the controller holds it.
    property bool confirmed: false

    signal confirmToggled(bool on)

    spacing: 6
    visible: verdict === "refused" || verdict === "doubtful"

    // The keyboard goes to the confirmation, shown as with Tab, so that Space gives it.
    function askForConfirmation() {
        confirmBox.forceActiveFocus(Qt.TabFocusReason)
    }

    Label {
        objectName: "fileCheckText"
        Accessible.ignored: !visible
        width: parent.width
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignHCenter
        font.pixelSize: 14
        color: panel.verdict === "refused" ? Colours.failure : Colours.warning
        text: (panel.verdict === "refused" ? qsTr("This file cannot be written.")
                                           : qsTr("Check this file before writing it."))
              + "\n" + panel.reasons
    }

    CheckBox {
        id: confirmBox
        objectName: "confirmWarning"
        visible: panel.verdict === "doubtful"
        checked: panel.confirmed
        onCheckedChanged: panel.confirmToggled(checked)
        anchors.horizontalCenter: parent.horizontalCenter
        text: qsTr("Write it anyway")
        // Like the erase switch: reached with Tab and changed with Space, so that a click leaves
        // Return on the main button.
        focusPolicy: Qt.TabFocus
        Accessible.name: text
        // Why the file is in doubt, read out with the box that the keyboard is taken to.
        Accessible.description: panel.reasons
        Accessible.ignored: !visible
        Keys.onReturnPressed: toggle()
        Keys.onEnterPressed: toggle()
        background: Item {
            FocusFrame {
                control: confirmBox
            }
        }
        // Brighter under the pointer and darker while pressed, as the window's links.
        indicator: Rectangle {
            implicitWidth: 20
            implicitHeight: 20
            x: confirmBox.leftPadding
            y: (confirmBox.height - height) / 2
            radius: 3
            color: confirmBox.down ? Colours.boxPressed : "transparent"
            border.width: 2
            border.color: confirmBox.hovered ? Colours.hovered : Colours.hint

            Text {
                anchors.centerIn: parent
                text: "\u2713"
                visible: confirmBox.checked
                color: Colours.text
                font.pixelSize: 16
                font.bold: true
            }
        }
        contentItem: Text {
            text: confirmBox.text
            color: Colours.text
            font.pixelSize: 14
            leftPadding: confirmBox.indicator.width + confirmBox.spacing
            verticalAlignment: Text.AlignVCenter
        }
    }
}
