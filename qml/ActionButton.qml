// SPDX-License-Identifier: MIT
import QtQuick 2.15
import QtQuick.Controls 2.15

// A button drawn in the window's own colours, lighter under the pointer and darker while pressed,
// that Return and Enter press as Space does.
Button {
    id: control

    property color baseColor: "#333333"
    property color textColor: "#ffffff"

    Accessible.name: text
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    background: Rectangle {
        color: control.down ? Qt.darker(control.baseColor, 1.6)
                            : control.hovered ? Qt.lighter(control.baseColor, 1.4)
                                              : control.baseColor

        FocusFrame {
            control: control
        }
    }
    contentItem: Text {
        text: control.text
        color: control.textColor
        font.pixelSize: 18
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}
