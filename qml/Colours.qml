// SPDX-License-Identifier: MIT
pragma Singleton
import QtQuick 2.15

// Every colour the window draws with, named for what it shows.
QtObject {
    readonly property color background: "#000000"
    readonly property color text: "#ffffff"
    readonly property color hint: "#cccccc"
    readonly property color button: "#333333"
    readonly property color buttonText: "#ffffff"
    readonly property color hovered: "#ffffff"
    readonly property color failure: "#ff6666"
    readonly property color warning: "#ffbf40"
    readonly property color verified: "#66dd66"
    readonly property color success: "#2e8b57"
    // The keyboard focus, a text selection and a running update's bar.
    readonly property color accent: "#1e90ff"
    readonly property color barTrack: "#444444"
    readonly property color barFailed: "#AA0000"
    readonly property color switchOn: "#AA0000"
    readonly property color switchOff: "#cccccc"
    readonly property color switchKnob: "white"
    readonly property color panel: "#222222"
    readonly property color panelBorder: "#555555"
    readonly property color boxPressed: "#202020"
}
