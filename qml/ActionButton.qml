// SPDX-License-Identifier: MIT
import QtQuick 2.15
import QtQuick.Controls 2.15
import "."

// A button drawn in the window's own colours, lighter under the pointer and darker while pressed,
// that Return and Enter press as Space does.
Button {
    id: control


    // What a screen reader says with the name, as the button takes the keyboard.
    property string description: ""

    Accessible.name: text
    Accessible.description: description
    Accessible.ignored: !visible
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    background: Rectangle {
        color: control.down ? Qt.darker(Colours.button, 1.6)
                            : control.hovered ? Qt.lighter(Colours.button, 1.4)
                                              : Colours.button

        FocusFrame {
            control: control
        }
    }
    contentItem: Text {
        text: control.text
        color: Colours.buttonText
        font.pixelSize: 18
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}
