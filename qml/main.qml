// SPDX-License-Identifier: MIT
import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Window 2.15
import Qt.labs.platform 1.1 as Platform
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

    // The window's one state, from which everything it shows derives: "noFile", "fileChosen",
    // "updating", "complete" or "failed". Inside the layout's items, name it window.state: an
    // item's own state is another property.
    property string state: "noFile"
    readonly property bool isUpdating: state === "updating"
    readonly property bool firmwareSelected: state !== "noFile"
    readonly property bool updateComplete: state === "complete"
    readonly property bool updateFailed: state === "failed"
    // The window's own status text while it has something to say; empty: the controller's.
    readonly property string windowStatus: isUpdating ? "Updating firmware..."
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
    property bool eraseAllMemory: false

    property string fileDescription: ""
    // What the check of the chosen file found: "writable", "doubtful" or "refused".
    property string fileVerdict: ""
    property string fileReasons: ""
    property string failureText: ""
    property string failureDetails: ""
    // A doubtful file waits for the user's word before Start is offered.
    readonly property bool awaitingConfirmation: state === "fileChosen"
                                                 && fileVerdict === "doubtful"
                                                 && !fileBlock.confirmed
    // Why the last Start did not begin an update: "noDevice", "busy" or empty.
    property string startHeldBack: ""
    readonly property bool devicePresent: dfuUpdater.info.deviceCount > 0
    property bool closeRefused: false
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
        enabled: !isUpdating && !dfuUpdater.info.updateRunning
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
        if (isUpdating || dfuUpdater.info.updateRunning)
            return
        fileDialog.file = url
        fileDialog.accepted()
    }

    // Closing now would leave the device half-written and its update unreported.
    onClosing: {
        if (isUpdating || dfuUpdater.info.updateRunning) {
            close.accepted = false
            closeRefused = true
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
            complete: updateComplete
        }

        FailurePanel {
            id: failurePanel
            objectName: "failurePanel"
            visible: updateFailed
            width: parent.width
            headline: dfuUpdater.info.failureHeadline
            advice: dfuUpdater.info.failureAdvice
            message: failureText
            details: failureDetails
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
            visible: closeRefused && isUpdating
            color: Colours.failure
        }

        FileBlock {
            id: fileBlock
            width: parent.width
            description: fileDescription
            descriptionShown: firmwareSelected && !updateComplete
            verdict: fileVerdict
            reasons: fileReasons
            locked: isUpdating
            // A failed update's panel says where the device is itself.
            prompt: isUpdating || updateFailed ? ""
                  : startHeldBack === "busy"
                    ? qsTr("The updater is still finishing the previous update. Start again in a moment.")
                    : startHeldBack === "noDevice" && !devicePresent
                      ? qsTr("Connect the TolvekStation PRO in its boot loader first: the update can start as soon as it is detected.")
                      : ""
        }

        ActionBlock {
            id: actionBlock
            width: parent.width
            buttonShown: !isUpdating
            // Nothing starts while the controller still ends an update or reads it back.
            buttonEnabled: !dfuUpdater.info.updateRunning && !awaitingConfirmation
            buttonText: updateComplete ? "Reset"
                                       : updateFailed ? qsTr("Try Again")
                                                      : firmwareSelected ? "Start Firmware Update"
                                                                         : "Locate firmware.bin"
            fileChangeOffered: offerFileChange
            logOffered: offerLog
            onButtonClicked: {
                if (updateComplete) {
                    layout.resetUI()
                } else if (updateFailed) {
                    layout.tryAgain()
                } else if (firmwareSelected) {
                    layout.startUpdate()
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
            onSwitched: {
                eraseAllMemory = on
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
                    layout.clearFailure()
                    fileBlock.confirmed = false
                    layout.takeFileCheck()
                    fileDescription = dfuUpdater.info.describeFile(file)
                    layout.focusNextStep()
                    console.log("Firmware selected: " + file)
                }
            }
        }

        Connections {
            target: dfuUpdater

            function onProgressUpdated(desc, progress, bytes) {
                layout.showReport(desc, progress, bytes)
            }
        }

        Connections {
            target: dfuUpdater.info

            // The engine's result is the last word: a success report followed by a failure is a
            // failure, and a success without the report still completes.
            function onUpdateFinished(result, message, engineError) {
                if (result === 0 && dfuUpdater.info.readBack !== "mismatch") {
                    window.state = "complete"
                    return
                }
                failureText = message
                failureDetails = engineError
                window.state = "failed"
            }
        }

        function showReport(desc, percent, bytes) {
            progressBlock.show(desc, percent, bytes)
            console.log(" " + desc + ": " + percent + "% (" + bytes + " bytes)")
            if (desc.indexOf("Success flag written!") !== -1 && percent === 100)
                window.state = "complete"
        }

        // The keyboard goes where the next step is: a doubtful file's confirmation while it waits
        // for the user's word, else the main button.
        function focusNextStep() {
            if (awaitingConfirmation)
                fileBlock.askForConfirmation()
            else
                actionBlock.focusButton()
        }

        // A file that can never be written is not offered for Start.
        function takeFileCheck() {
            const check = dfuUpdater.info.checkFile(fileDialog.file)
            fileVerdict = check.verdict
            fileReasons = check.text
            window.state = fileVerdict === "refused" ? "noFile" : "fileChosen"
            return firmwareSelected
        }

        // Starts the update with the chosen file once it can be written and a device is there;
        // the window shows Updating only when the controller took the update on.
        function startUpdate() {
            if (!takeFileCheck())
                return
            if (!devicePresent) {
                startHeldBack = "noDevice"
                console.log("Start held back: no device detected")
                return
            }
            if (dfuUpdater.info.updateRunning) {
                refuseStart()
                return
            }
            console.log("Sending firmware file: ", fileDialog.file)
            closeRefused = false
            startHeldBack = ""
            window.state = "updating"
            dfuUpdater.updateFirmware(fileDialog.file, eraseAllMemory)
            if (!dfuUpdater.info.updateRunning) {
                window.state = "fileChosen"
                refuseStart()
            }
        }

        function refuseStart() {
            console.log("Start refused: the controller is still busy")
            startHeldBack = "busy"
        }

        // The same file and erase choice again, once the device is there.
        function tryAgain() {
            if (!devicePresent) {
                startHeldBack = "noDevice"
                return
            }
            clearFailure()
            startUpdate()
        }

        function clearFailure() {
            if (updateFailed)
                window.state = "fileChosen"
            failureText = ""
            failureDetails = ""
            failurePanel.detailsShown = false
            actionBlock.logPathShown = false
            progressBlock.clear()
        }

        function resetUI() {
            window.state = "noFile"
            progressBlock.clear()
            eraseAllMemory = false
            failureText = ""
            failureDetails = ""
            fileDescription = ""
            fileVerdict = ""
            fileReasons = ""
            startHeldBack = ""
            actionBlock.logPathShown = false
            eraseBlock.switchOff()
            console.log("UI reset to initial state")
        }
    }
}
