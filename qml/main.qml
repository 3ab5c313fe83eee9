// SPDX-License-Identifier: MIT
import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Window 2.15
import Qt.labs.platform 1.1 as Platform
import TolvekUpdate 1.0
import "."

ApplicationWindow {
    id: window
    visible: true
    width: 640
    height: 640
    // Below this the window's text would be too small to read; the layout shrinks to fit down to it.
    minimumWidth: 480
    minimumHeight: 420
    title: qsTr("TolvekStation PRO Firmware Updater v%1").arg(Qt.application.version)
    color: backgroundColor

    // Everything the window shows derives from its controller's one state (DFUUpdater.NoFile,
    // FileChosen, Updating, ReadingBack, Complete or Failed), and the person's actions go to the
    // controller, which alone changes it. While the engine writes or the controller reads the
    // update back, isUpdating holds: nothing else starts, and the window stays open.
    readonly property bool isUpdating: dfuUpdater.windowState === DFUUpdater.Updating || readingBack
    readonly property bool readingBack: dfuUpdater.windowState === DFUUpdater.ReadingBack
    readonly property bool firmwareSelected: dfuUpdater.windowState !== DFUUpdater.NoFile
    readonly property bool updateComplete: dfuUpdater.windowState === DFUUpdater.Complete
    readonly property bool updateFailed: dfuUpdater.windowState === DFUUpdater.Failed
    readonly property bool fileChosen: dfuUpdater.windowState === DFUUpdater.FileChosen
    // The window's own status text while it has something to say; empty: the controller's.
    readonly property string windowStatus: isUpdating && !readingBack ? "Updating firmware..."
                                           : readingBack ? qsTr("Checking what was written\u2026")
                                           : updateComplete
                                             ? "Update complete! Please power cycle your device."
                                             : ""

    property color backgroundColor: Colours.background
    property color foregroundColor: Colours.text
    property color buttonColor: Colours.button
    property color buttonTextColor: Colours.buttonText
    readonly property color progressBarBackgroundColor: isUpdating || updateFailed
                                                        ? Colours.barTrack : Colours.background
    readonly property color progressBarColor: isUpdating ? Colours.accent
                                              : updateFailed ? Colours.barFailed
                                                             : Colours.background
    readonly property bool eraseAllMemory: dfuUpdater.choice.eraseAll
    // A doubtful file waits for the user's word before Start is offered.
    readonly property bool awaitingConfirmation: fileChosen
                                                 && dfuUpdater.choice.verdict === "doubtful"
                                                 && !dfuUpdater.choice.confirmed
    readonly property bool devicePresent: dfuUpdater.info.deviceCount > 0
    readonly property bool offerFileChange: !isUpdating && firmwareSelected && !updateComplete
    readonly property bool offerLog: !isUpdating && (updateFailed || updateComplete)
                            && dfuUpdater.info.logFileUrl != ""

    // The window never starts larger than the screen's free area, whatever the scale.
    Component.onCompleted: {
        width = Math.min(width, Screen.desktopAvailableWidth - 16)
        height = Math.min(height, Screen.desktopAvailableHeight - 48)
    }

    // A file dropped on the window is chosen as from the dialog, except during an update and its
    // read-back.
    DropArea {
        anchors.fill: parent
        enabled: !isUpdating
        keys: ["text/uri-list"]
        onDropped: {
            if (drop.hasUrls && drop.urls.length > 0) {
                drop.accept(Qt.CopyAction)
                openFile(drop.urls[0])
            }
        }
    }

    // Back from a dialog the window may have lost its focus item, or left it on its own content:
    // the keyboard goes to the next step.
    onActiveChanged: {
        if (active)
            Qt.callLater(function() {
                if (activeFocusItem === null || activeFocusItem === contentItem)
                    layout.focusNextStep()
            })
    }

    // The file given to the program, or dropped on the window.
    function openFile(url) {
        if (isUpdating)
            return
        fileDialog.file = url
        fileDialog.accepted()
    }

    // Closing now would leave the device half-written and its update unreported.
    onClosing: {
        if (!dfuUpdater.allowClose()) {
            close.accepted = false
            console.log("Close refused: an update is running")
        }
    }

    Column {
        id: layout
        objectName: "layout"
        anchors.horizontalCenter: parent.horizontalCenter
        // The logo and the status line stay where they are whatever the state: the column is
        // placed by its height with a file chosen, and shrinks as a whole only where the window is
        // too small for it.
        y: Math.max(10, Math.min((parent.height - steadyHeight * scale) / 2,
                                 parent.height - 10 - height * scale))
        transformOrigin: Item.Top
        scale: Math.min(1, (parent.width - 20) / logo.width,
                        (parent.height - 20) / Math.max(steadyHeight, height))
        width: parent.width * 0.8
        spacing: 20
        readonly property real steadyHeight:
            logo.height + statusBlock.statusHeight
            + Math.max(fileBlock.descriptionHeight, statusBlock.markHeight)
            + progressBlock.steadyHeight + actionBlock.steadyHeight + eraseBlock.height
            + 5 * spacing

        Image {
            id: logo
            objectName: "logo"
            source: "qrc:/Images/tolvekstation.jpg"
            width: 550
            height: 125
            anchors.horizontalCenter: parent.horizontalCenter
            fillMode: Image.PreserveAspectFit
            smooth: true
        }

        StatusBlock {
            id: statusBlock
            width: parent.width
            status: windowStatus !== "" ? windowStatus : dfuUpdater.deviceStatus
            complete: updateComplete
            updating: isUpdating
        }

        ProgressBlock {
            id: progressBlock
            width: parent.width
            barColor: progressBarColor
            trackColor: progressBarBackgroundColor
            reportShown: isUpdating || updateFailed
            barShown: isUpdating || updateFailed
            complete: updateComplete
        }

        FailurePanel {
            id: failurePanel
            objectName: "failurePanel"
            visible: updateFailed
            width: parent.width
            headline: dfuUpdater.info.failureHeadline
            advice: dfuUpdater.info.failureAdvice
            message: dfuUpdater.info.failureMessage
            details: dfuUpdater.info.failureDetails
            deviceNote: devicePresent
                        ? qsTr("The TolvekStation PRO is connected now: Try Again writes the same file.")
                        : qsTr("Waiting for the TolvekStation PRO in its boot loader...")
            // Closed, the details give the keyboard back to the main button, for Try Again.
            onDetailsShownChanged: {
                if (!detailsShown)
                    actionBlock.focusButton()
            }
        }

        HintLabel {
            objectName: "closeWarning"
            text: qsTr("An update is running. Closing now would leave the device half-written: "
                       + "please wait until it has ended.")
            visible: dfuUpdater.closeRefused
            color: Colours.failure
        }

        FileBlock {
            id: fileBlock
            width: parent.width
            description: dfuUpdater.choice.description
            descriptionShown: firmwareSelected && !updateComplete
            verdict: dfuUpdater.choice.verdict
            reasons: dfuUpdater.choice.reasons
            confirmed: dfuUpdater.choice.confirmed
            locked: isUpdating
            // A failed update's panel says where the device is itself.
            prompt: fileChosen && dfuUpdater.startAwaitsDevice && !devicePresent
                    ? qsTr("Connect the TolvekStation PRO in its boot loader first: the update can start as soon as it is detected.")
                    : ""
            onConfirmToggled: dfuUpdater.confirmFile(on)
        }

        ActionBlock {
            id: actionBlock
            width: parent.width
            buttonShown: !isUpdating
            buttonEnabled: !awaitingConfirmation
            buttonText: updateComplete ? "Reset"
                                       : updateFailed ? qsTr("Try Again")
                                                      : firmwareSelected ? "Start Firmware Update"
                                                                         : "Locate firmware.bin"
            fileChangeOffered: offerFileChange
            logOffered: offerLog
            onButtonClicked: {
                if (updateComplete) {
                    layout.resetUI()
                } else if (firmwareSelected) {
                    dfuUpdater.start()
                    if (isUpdating)
                        console.log("Sending firmware file: ", fileDialog.file)
                } else {
                    fileDialog.open()
                }
            }
            onFileChangeAsked: fileDialog.open()
        }

        EraseBlock {
            id: eraseBlock
            width: parent.width
            locked: isUpdating
            on: eraseAllMemory
            onSwitched: {
                dfuUpdater.chooseEraseAll(on)
                console.log("Erase all memory: ", on)
            }
        }

        Platform.FileDialog {
            id: fileDialog
            objectName: "fileDialog"
            title: "Choose a firmware file"
            nameFilters: ["Firmware Files (*.bin)"]
            // Back to the window, so that Return goes on with the next step at once.
            onVisibleChanged: {
                if (!visible)
                    window.requestActivate()
            }
            onAccepted: {
                // Opened again, the dialog starts where this file is.
                folder = file.toString().replace(/\/[^\/]*$/, "")
                if (file != "") {
                    dfuUpdater.chooseFile(file)
                    layout.focusNextStep()
                    console.log("Firmware selected: " + file)
                }
            }
        }

        Connections {
            target: dfuUpdater

            function onProgressUpdated(desc, progress, bytes) {
                progressBlock.show(desc, progress, bytes)
                console.log(" " + desc + ": " + progress + "% (" + bytes + " bytes)")
            }

            // The failure's details and the log's path belong to the update that ended; a new
            // file, a new update or a reset starts from an empty report.
            function onWindowStateChanged() {
                failurePanel.detailsShown = false
                actionBlock.logPathShown = false
                if (!readingBack && !updateComplete && !updateFailed)
                    progressBlock.clear()
            }
        }

        // The keyboard goes where the next step is: a doubtful file's confirmation while it waits
        // for the user's word, else the main button.
        function focusNextStep() {
            if (awaitingConfirmation)
                fileBlock.askForConfirmation()
            else
                actionBlock.focusButton()
        }

        function resetUI() {
            dfuUpdater.reset()
            console.log("UI reset to initial state")
        }
    }
}
