// SPDX-License-Identifier: MIT
import QtQuick 2.15
import QtQuick.Controls 2.15
import "."

// A link-like button: underlined text that brightens under the pointer and dims while pressed.
// Reached with Tab; a click leaves the keyboard focus where it was, on the window's main button.
Button {
    id: control

    // Drawn before the text, such as a disclosure triangle; not part of the name read out.
    property string lead: ""

    flat: true
    focusPolicy: Qt.TabFocus
    Accessible.name: text
    Accessible.ignored: !visible
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    background: Item {
        FocusFrame {
            control: control
        }
    }
    contentItem: Text {
        text: control.lead + control.text
        color: control.down ? Qt.darker(Colours.hint, 1.4)
                            : control.hovered ? Colours.hovered : Colours.hint
        font.underline: true
        font.pixelSize: 14
    }
}
