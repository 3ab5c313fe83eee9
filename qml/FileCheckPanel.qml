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

    TickBox {
        id: confirmBox
        objectName: "confirmWarning"
        visible: panel.verdict === "doubtful"
        checked: panel.confirmed
        onCheckedChanged: panel.confirmToggled(checked)
        anchors.horizontalCenter: parent.horizontalCenter
        text: qsTr("Write it anyway")
        // Why the file is in doubt, read out with the box that the keyboard is taken to.
        Accessible.description: panel.reasons
    }
}
