// SPDX-License-Identifier: MIT
import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Window 2.15
import Qt.labs.platform 1.1 as Platform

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

    property color backgroundColor: "#000000"
    property color foregroundColor: "#ffffff"
    property color buttonColor: "#333333"
    property color buttonTextColor: "#ffffff"
    property color failureColor: "#ff6666"
    property color hintColor: "#cccccc"
    property color progressBarBackgroundColor: isUpdating || updateFailed ? "#444444" : "black"
    property color progressBarColor: isUpdating ? "#1e90ff" : (updateFailed ? "#AA0000" : "black")
    property bool isUpdating: false
    property bool eraseAllMemory: false
    property bool firmwareSelected: false
    property bool updateComplete: false
    property bool updateFailed: false
    // The window's own status text while it has something to say; empty: the controller's.
    property string windowStatus: ""
    property string fileDescription: ""
    property string failureText: ""
    property string failureDetails: ""
    // What the check of the chosen file found: "writable", "doubtful" or "refused".
    property string fileVerdict: ""
    property string fileReasons: ""
    // Start was pressed with no device detected, or while the controller was still busy.
    property bool deviceNeeded: false
    property bool startRefused: false
    property bool devicePresent: dfuUpdater.info.deviceCount > 0
    property bool closeRefused: false
    property bool offerFileChange: !isUpdating && firmwareSelected && !updateComplete
    property bool offerLog: !isUpdating && (updateFailed || updateComplete)
                            && dfuUpdater.info.logFileUrl != ""
    // Where nothing opens the log, its path is shown instead.
    property bool logPathShown: false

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

    // Back from a dialog the window may have lost its focus item: Return goes to the main button.
    onActiveChanged: {
        if (active)
            Qt.callLater(function() {
                if (activeFocusItem === null && updateButton.visible)
                    updateButton.forceActiveFocus()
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
        readonly property real steadyHeight: logo.height + deviceStatus.height + progressBar.height
                                             + progressLabel.height + progressLine.height
                                             + Math.max(fileInfo.implicitHeight, successMark.height)
                                             + updateButton.height
                                             + changeFileButton.implicitHeight + eraseRow.height
                                             + eraseNote.height + 9 * spacing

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

        Label {
            id: deviceStatus
            objectName: "deviceStatus"
            text: windowStatus !== "" ? windowStatus : dfuUpdater.deviceStatus
            font.pixelSize: 22
            // Centred without its trailing dots, so that they never push the text sideways.
            x: (parent.width - statusMetrics.advanceWidth) / 2
            color: foregroundColor

            TextMetrics {
                id: statusMetrics
                font: deviceStatus.font
                text: deviceStatus.text.replace(/\.+$/, "")
            }
        }

        SuccessMark {
            id: successMark
            objectName: "successMark"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: updateComplete
        }

        Label {
            id: deviceHint
            objectName: "deviceHint"
            text: dfuUpdater.info.deviceHint
            visible: text !== "" && !isUpdating
            width: parent.width
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: 14
            color: hintColor
        }

        DevicePicker {
            anchors.horizontalCenter: parent.horizontalCenter
            enabled: !isUpdating && !dfuUpdater.info.updateRunning
            textColor: foregroundColor
            baseColor: buttonColor
        }

        ProgressBar {
            id: progressBar
            objectName: "progressBar"
            width: parent.width
            height: 15
            from: 0
            to: 1
            value: 0
            // Screen readers read the share done from the name: a bar's value is not given to them.
            Accessible.name: qsTr("Update progress: %1 %").arg(Math.round(value * 100))
            background: Rectangle {
                anchors.fill: parent
                color: progressBarBackgroundColor
                radius: 4
            }
            contentItem: Item {
                Rectangle {
                    anchors.left: parent.left
                    anchors.bottom: parent.bottom
                    height: progressBar.height
                    width: progressBar.width * progressBar.value
                    color: progressBarColor
                    radius: 4
                }
            }
        }

        Label {
            id: progressLabel
            objectName: "progressLabel"
            text: "0% completed (0 bytes)"
            font.pixelSize: 16
            anchors.horizontalCenter: parent.horizontalCenter
            opacity: isUpdating || updateFailed ? 1 : 0
            color: foregroundColor
        }

        // The whole update's line, and in its place once the update has been read back, the
        // verdict: the read-back's own progress is the line's last phase.
        Item {
            width: parent.width
            height: Math.max(progressLine.height, readBackLabel.visible ? readBackLabel.height : 0)

            ProgressLine {
                id: progressLine
                objectName: "progressLine"
                width: parent.width
                progress: dfuUpdater.info.progress
                opacity: isUpdating || updateFailed || progress.running ? 1 : 0
                color: hintColor
            }

            Label {
                id: readBackLabel
                objectName: "readBackLabel"
                text: dfuUpdater.info.readBackText
                visible: updateComplete && text !== "" && progressLine.opacity === 0
                width: parent.width
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignHCenter
                font.pixelSize: 16
                color: dfuUpdater.info.readBack === "verified" ? "#66dd66" : hintColor
            }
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
            failureColor: window.failureColor
            buttonColor: window.buttonColor
            // Closed, the details give the keyboard back to the main button, for Try Again.
            onDetailsShownChanged: {
                if (!detailsShown && updateButton.visible)
                    updateButton.forceActiveFocus()
            }
            textColor: foregroundColor
            hintColor: window.hintColor
        }

        Label {
            id: closeWarning
            objectName: "closeWarning"
            text: qsTr("An update is running. Closing now would leave the device half-written: "
                       + "please wait until it has ended.")
            visible: closeRefused && isUpdating
            width: parent.width
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: 14
            color: failureColor
        }

        Label {
            id: fileInfo
            objectName: "fileInfo"
            text: fileDescription
            visible: firmwareSelected && !updateComplete
            width: parent.width
            elide: Text.ElideMiddle
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: 14
            color: hintColor
        }

        FileCheckPanel {
            id: fileCheck
            objectName: "fileCheck"
            width: parent.width
            verdict: fileVerdict
            reasons: fileReasons
            refusalColor: failureColor
            textColor: foregroundColor
            hintColor: window.hintColor
            // Locked with the file choice during an update.
            enabled: !isUpdating
        }

        Label {
            objectName: "startPrompt"
            text: startRefused
                  ? qsTr("The updater is still finishing the previous update. Start again in a moment.")
                  : qsTr("Connect the TolvekStation PRO in its boot loader first: the update can start as soon as it is detected.")
            // A failed update's panel says where the device is itself.
            visible: !isUpdating && !updateFailed
                     && (startRefused || (deviceNeeded && !devicePresent))
            width: parent.width
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: 14
            color: hintColor
        }

        ActionButton {
            id: updateButton
            objectName: "updateButton"
            width: parent.width * 0.6
            height: 50
            anchors.horizontalCenter: parent.horizontalCenter
            visible: !isUpdating
            // Nothing starts while the controller still ends an update or reads it back, and a
            // doubtful file waits for the user's word.
            enabled: !dfuUpdater.info.updateRunning
                     && (updateComplete || updateFailed || !firmwareSelected
                         || fileVerdict !== "doubtful" || fileCheck.confirmed)
            opacity: enabled ? 1 : 0.4
            baseColor: buttonColor
            textColor: buttonTextColor
            // Return always does the next step: the button holds the keyboard focus.
            focus: true
            onTextChanged: forceActiveFocus()
            onVisibleChanged: {
                if (visible)
                    forceActiveFocus()
            }
            // Back from a confirmation or the end of a read-back, Return goes on at once.
            onEnabledChanged: {
                if (enabled && visible)
                    forceActiveFocus()
            }
            text: updateComplete ? "Reset"
                                 : updateFailed ? qsTr("Try Again")
                                                : firmwareSelected ? "Start Firmware Update"
                                                                   : "Locate firmware.bin"
            onClicked: {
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
        }

        // Holds the button's place while it is hidden, so that nothing below it moves.
        Item {
            width: 1
            height: updateButton.height
            visible: !updateButton.visible
        }

        // Keeps its height with no link in it, so that the switch below stays in place.
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 20
            // A column skips items of no size.
            width: Math.max(implicitWidth, 1)
            height: changeFileButton.implicitHeight

            LinkButton {
                id: changeFileButton
                objectName: "changeFileButton"
                text: qsTr("Choose another file")
                visible: offerFileChange
                textColor: hintColor
                onClicked: fileDialog.open()
            }

            LinkButton {
                id: openLogButton
                objectName: "openLogButton"
                text: qsTr("Open the update log")
                visible: offerLog
                textColor: hintColor
                onClicked: {
                    if (!Qt.openUrlExternally(dfuUpdater.info.logFileUrl))
                        logPathShown = true
                }
            }
        }

        LogPathField {
            objectName: "logPath"
            width: parent.width
            text: decodeURIComponent(dfuUpdater.info.logFileUrl.toString().replace(/^file:\/\//, ""))
            visible: logPathShown && offerLog
        }

        Row {
            id: eraseRow
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 10

            Label {
                objectName: "eraseLabel"
                text: "Erase all memory"
                font.pixelSize: 18
                color: foregroundColor
                anchors.verticalCenter: parent.verticalCenter
            }

            Switch {
                id: eraseSwitch
                objectName: "eraseSwitch"
                checked: false
                // Locked during an update; reached with Tab and changed with Space only, so that
                // a click leaves Return on the main button.
                enabled: !isUpdating
                opacity: enabled ? 1 : 0.5
                focusPolicy: Qt.TabFocus
                Accessible.name: qsTr("Erase all memory")
                indicator: Rectangle {
                    implicitWidth: 60
                    implicitHeight: 30
                    x: eraseSwitch.leftPadding
                    y: parent.height / 2 - height / 2
                    radius: 15
                    color: eraseSwitch.checked ? "#AA0000" : "#cccccc"

                    Rectangle {
                        width: parent.height - 4
                        height: width
                        radius: width / 2
                        anchors.verticalCenter: parent.verticalCenter
                        x: eraseSwitch.checked ? parent.width - width - 2 : 2
                        color: "white"
                    }

                    FocusFrame {
                        control: eraseSwitch
                        radius: 19
                    }
                }
                onCheckedChanged: {
                    eraseAllMemory = checked
                    console.log("Erase all memory: ", checked)
                }
            }
        }

        Label {
            id: eraseNote
            objectName: "eraseNote"
            text: qsTr("The whole flash memory is erased first, which takes longer.")
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            font.pixelSize: 14
            color: hintColor
            opacity: eraseAllMemory ? 1 : 0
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
                    fileCheck.confirmed = false
                    layout.takeFileCheck()
                    fileDescription = dfuUpdater.info.describeFile(file)
                    if (fileVerdict === "doubtful")
                        fileCheck.askForConfirmation()
                    console.log("Firmware selected: " + file)
                }
            }
        }

        Connections {
            target: dfuUpdater

            function onProgressUpdated(desc, progress, bytes) {
                progressBar.value = progress / 100
                progressLabel.text = desc + ": " + progress + "% completed (" + bytes + " bytes)"
                console.log(" " + desc + ": " + progress + "% (" + bytes + " bytes)")
                if (desc.indexOf("Success flag written!") !== -1 && progress === 100) {
                    windowStatus = "Update complete! Please power cycle your device."
                    isUpdating = false
                    updateComplete = true
                }
            }
        }

        Connections {
            target: dfuUpdater.info

            // The engine's result is the last word: a success report followed by a failure is a
            // failure, and a success without the report still completes.
            function onUpdateFinished(result, message, engineError) {
                isUpdating = false
                if (result === 0 && dfuUpdater.info.readBack !== "mismatch") {
                    windowStatus = "Update complete! Please power cycle your device."
                    updateComplete = true
                    return
                }
                updateComplete = false
                updateFailed = true
                windowStatus = ""
                failureText = message
                failureDetails = engineError
            }
        }

        // A file that can never be written is not offered for Start.
        function takeFileCheck() {
            const check = dfuUpdater.info.checkFile(fileDialog.file)
            fileVerdict = check.verdict
            fileReasons = check.text
            firmwareSelected = fileVerdict !== "refused"
            return firmwareSelected
        }

        // Starts the update with the chosen file once it can be written and a device is there;
        // the window shows Updating only when the controller took the update on.
        function startUpdate() {
            if (!takeFileCheck())
                return
            if (!devicePresent) {
                deviceNeeded = true
                console.log("Start held back: no device detected")
                return
            }
            if (dfuUpdater.info.updateRunning) {
                refuseStart()
                return
            }
            console.log("Sending firmware file: ", fileDialog.file)
            windowStatus = "Updating firmware..."
            closeRefused = false
            deviceNeeded = false
            startRefused = false
            isUpdating = true
            dfuUpdater.updateFirmware(fileDialog.file, eraseAllMemory)
            if (!dfuUpdater.info.updateRunning) {
                isUpdating = false
                windowStatus = ""
                refuseStart()
            }
        }

        function refuseStart() {
            console.log("Start refused: the controller is still busy")
            startRefused = true
        }

        // The same file and erase choice again, once the device is there.
        function tryAgain() {
            if (!devicePresent) {
                deviceNeeded = true
                return
            }
            clearFailure()
            startUpdate()
        }

        function clearFailure() {
            updateFailed = false
            logPathShown = false
            failureText = ""
            failureDetails = ""
            failurePanel.detailsShown = false
            windowStatus = ""
            progressBar.value = 0
            progressLabel.text = "0% completed (0 bytes)"
        }

        function resetUI() {
            windowStatus = ""
            progressBar.value = 0
            progressLabel.text = "0% completed (0 bytes)"
            isUpdating = false
            eraseAllMemory = false
            firmwareSelected = false
            updateComplete = false
            updateFailed = false
            failureText = ""
            failureDetails = ""
            fileDescription = ""
            fileVerdict = ""
            fileReasons = ""
            deviceNeeded = false
            startRefused = false
            logPathShown = false
            eraseSwitch.checked = false
            console.log("UI reset to initial state")
        }
    }
}
