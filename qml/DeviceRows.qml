// SPDX-License-Identifier: MIT
import QtQuick 2.15
import QtQuick.Controls 2.15
import "."

// An update of several TolvekStations at once: a row for each, with its name, its own bar and
// step line, and how it ended, with the engine's messages behind Details where it failed.
Column {
    id: rows

    property alias model: repeater.model

    spacing: 12

    Repeater {
        id: repeater

        delegate: Column {
            id: row
            objectName: "deviceRow" + index
            width: rows.width
            spacing: 4

            readonly property color resultColour: model.result === "verified" ? Colours.verified
                                                  : model.result === "failed" ? Colours.failure
                                                  : model.result === "unverified" ? Colours.warning
                                                  : Colours.text

            Item {
                width: parent.width
                height: Math.max(name.height, result.height)

                Label {
                    id: name
                    objectName: "deviceRowLabel" + index
                    text: model.label
                    width: Math.min(implicitWidth, parent.width / 2)
                    elide: Text.ElideMiddle
                    font.pixelSize: 15
                    font.bold: true
                    color: Colours.text
                }

                Label {
                    id: result
                    objectName: "deviceRowResult" + index
                    anchors.right: parent.right
                    width: parent.width - name.width - 12
                    // While it runs, its step line says how far it is.
                    text: model.resultText
                    wrapMode: Text.WordWrap
                    horizontalAlignment: Text.AlignRight
                    font.pixelSize: 15
                    color: row.resultColour
                    Accessible.name: model.label + ": " + text
                    Accessible.ignored: text === ""
                }
            }

            ProgressBar {
                id: bar
                objectName: "deviceRowBar" + index
                width: parent.width
                height: 8
                from: 0
                to: 100
                value: model.result === "" ? model.share : 100
                Accessible.name: qsTr("%1: update progress %2 %").arg(model.label).arg(model.share)
                background: Rectangle {
                    anchors.fill: parent
                    color: Colours.barTrack
                    radius: 3
                }
                contentItem: Item {
                    Rectangle {
                        width: bar.width * bar.visualPosition
                        height: bar.height
                        radius: 3
                        color: model.result === "" ? Colours.accent
                               : model.result === "failed" ? Colours.barFailed : row.resultColour
                    }
                }
            }

            Label {
                objectName: "deviceRowStep" + index
                text: model.step
                visible: text !== ""
                Accessible.ignored: !visible
                width: parent.width
                wrapMode: Text.WordWrap
                font.pixelSize: 13
                color: Colours.hint
            }

            LinkButton {
                objectName: "deviceRowDetails" + index
                visible: model.details !== ""
                text: qsTr("Details")
                lead: "\u25B8 "
                onClicked: {
                    detailsDialog.details = model.label + "\n\n" + model.details
                    detailsDialog.open()
                }
            }
        }
    }

    DetailsDialog {
        id: detailsDialog
        objectName: "deviceRowDetailsPopup"
        textName: "deviceRowDetailsText"
        closeName: "deviceRowCloseDetailsButton"
        // Closed until a row's Details open it.
        visible: false
    }
}
