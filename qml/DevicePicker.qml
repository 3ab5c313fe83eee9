// SPDX-License-Identifier: MIT
import QtQuick 2.15
import QtQuick.Controls 2.15
import "."

// The device to update when several TolvekStations are connected, named as the controller names
// them to the engine.
Grid {
    id: picker

    // The room the picker may take: the label goes above the list where both do not fit beside
    // each other, and the list narrows to fit only where even that is not enough.
    property real availableWidth: 440
    // The list as wide as its widest entry, with room for its paddings and indicator.
    readonly property real listWidth: Math.max(160, Math.ceil(widestEntry()) + combo.leftPadding
                                                    + combo.rightPadding + 10
                                                    + combo.indicator.width + combo.spacing + 2)

    columns: label.implicitWidth + columnSpacing + listWidth <= availableWidth ? 2 : 1
    columnSpacing: 10
    rowSpacing: 6
    verticalItemAlignment: Grid.AlignVCenter
    horizontalItemAlignment: Grid.AlignHCenter

    function widestEntry() {
        let widest = 0
        for (let i = 0; i < combo.model.length; ++i)
            widest = Math.max(widest, metrics.advanceWidth(combo.model[i]))
        return widest
    }

    FontMetrics {
        id: metrics
        font.pixelSize: 16
    }

    Label {
        id: label
        // The list carries the same name.
        Accessible.ignored: true
        text: qsTr("Device to update:")
        font.pixelSize: 16
        color: Colours.text
    }

    ComboBox {
        id: combo
        objectName: "devicePicker"
        width: Math.min(picker.listWidth, picker.availableWidth)
        // Reached with Tab as the window's other controls; its list opens with Space.
        focusPolicy: Qt.TabFocus
        Accessible.name: qsTr("Device to update")
        Accessible.ignored: !visible
        // Return opens the list as Space does: as the key goes up, since the list takes its item
        // and closes as Return goes up while it is open.
        Keys.onPressed: event.accepted = isReturn(event) && !popup.visible
        Keys.onReleased: {
            event.accepted = isReturn(event) && !popup.visible
            if (event.accepted)
                popup.open()
        }

        function isReturn(event) {
            return event.key === Qt.Key_Return || event.key === Qt.Key_Enter
        }
        // In the window's button colours: lighter under the pointer, darker while pressed.
        palette.dark: Colours.text
        background: Rectangle {
            implicitHeight: 40
            color: combo.down ? Qt.darker(Colours.button, 1.6)
                              : combo.hovered ? Qt.lighter(Colours.button, 1.4)
                                              : Colours.button
            radius: 2

            FocusFrame {
                control: combo
            }
        }
        contentItem: Text {
            leftPadding: 10
            rightPadding: combo.indicator.width + combo.spacing
            text: combo.displayText
            // Dimmed while the box beside it has taken all the devices.
            color: combo.enabled ? Colours.text : Colours.hint
            font.pixelSize: 16
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }
        // The list in the window's own dark colours.
        popup.background: Rectangle {
            color: Colours.panel
            border.color: Colours.panelBorder
            radius: 2
        }
        delegate: ItemDelegate {
            width: combo.width
            highlighted: combo.highlightedIndex === index
            contentItem: Text {
                text: modelData
                color: Colours.text
                font.pixelSize: 16
                elide: Text.ElideRight
                verticalAlignment: Text.AlignVCenter
            }
            background: Rectangle {
                color: highlighted ? Colours.button : Colours.panel
            }
        }
        model: dfuUpdater.info.deviceLabels
        currentIndex: dfuUpdater.info.chosenDevice
        // One device, or all of them: the box beside the list decides.
        enabled: !dfuUpdater.info.allDevicesChosen
        onActivated: {
            dfuUpdater.info.chooseDevice(index)
            console.log("Device picked: " + dfuUpdater.info.deviceLabels[index])
        }
    }
}
