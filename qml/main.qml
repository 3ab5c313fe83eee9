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
    readonly property string windowStatus: isUpdating && !readingBack ? qsTr("Updating firmware...")
                                           : readingBack ? qsTr("Checking what was written\u2026")
                                           : updateComplete
                                             ? qsTr("Update complete! Please power cycle your device.")
                                             : ""
    // What a screen reader says with the main button once an update has ended: the button takes
    // the keyboard then, and this is its description.
    readonly property string outcome: updateComplete
                                      ? [windowStatus, dfuUpdater.info.readBackText].join(" ")
                                      : updateFailed
                                        ? [dfuUpdater.info.failureMessage,
                                           dfuUpdater.info.failureHeadline,
                                           dfuUpdater.info.failureAdvice].join(" ")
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
    // Several devices updated at once, each in a row of its own instead of the one bar.
    readonly property bool severalDevices: dfuUpdater.runs.count > 0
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

    // Never drawn smaller: where the window is too small for everything, it scrolls, and the item
    // with the keyboard is scrolled into view.
    Flickable {
        id: page
        objectName: "page"
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, layout.y + layout.height + 10)
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {
            policy: page.contentHeight > page.height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
        }

        function inLayout(item) {
            for (let ancestor = item; ancestor !== null; ancestor = ancestor.parent) {
                if (ancestor === layout)
                    return true
            }
            return false
        }

        // Resized, the window keeps the keyboard's item in view.
        onHeightChanged: Qt.callLater(showItem, window.activeFocusItem)

        // Columns place what just appeared only before the next frame: the item's own are asked
        // to do it now, innermost first, so that its place is known.
        function placeAround(item) {
            for (let ancestor = item; ancestor !== null && ancestor !== page; ancestor = ancestor.parent) {
                if (typeof ancestor.forceLayout === "function")
                    ancestor.forceLayout()
            }
        }

        function showItem(item) {
            if (!inLayout(item))
                return
            placeAround(item)
            const top = item.mapToItem(layout, 0, 0).y + layout.y - 10
            const bottom = top + item.height + 20
            if (top < contentY)
                contentY = Math.max(0, top)
            else if (bottom > contentY + height)
                contentY = Math.min(contentHeight - height, bottom - height)
        }

        Column {
            id: layout
            objectName: "layout"
            anchors.horizontalCenter: parent.horizontalCenter
            // The logo and the main button stay where they are whatever the state: the column is
            // placed by the height of what every state shows; the notes that come and go are below
            // the main button.
            y: Math.max(10, (page.height - steadyHeight) / 2)
            width: Math.max(parent.width * 0.8, Math.min(parent.width - 20, 440))
            // Closer together in a short window, so that more of it is in view at once.
            spacing: compact ? 12 : 20
            readonly property bool compact: page.height < 520
            readonly property real steadyHeight:
                logo.height + statusBlock.steadyHeight + progressBlock.steadyHeight
                + actionBlock.steadyHeight + eraseBlock.height + 4 * spacing

            Image {
                id: logo
                objectName: "logo"
                source: "qrc:/Images/tolvekstation.jpg"
                width: Math.min(550, page.width - 20)
                // A short window gives the logo less of its height.
                height: Math.min(width * 125 / 550, layout.compact ? 84 : 125)
                anchors.horizontalCenter: parent.horizontalCenter
                fillMode: Image.PreserveAspectFit
                smooth: true
                // Scaled once when loaded, to the pixels it is drawn with: a large picture sampled
                // down at draw time leaves a stray line of its edge under it.
                sourceSize.height: Math.ceil(height * Screen.devicePixelRatio)
            }

            StatusBlock {
                id: statusBlock
                width: parent.width
                spacing: layout.spacing
                lineWidth: page.width - 20
                status: windowStatus !== "" ? windowStatus : dfuUpdater.deviceStatus
                complete: updateComplete
                description: dfuUpdater.choice.description
                descriptionShown: firmwareSelected && !updateComplete
            }

            ProgressBlock {
                id: progressBlock
                width: parent.width
                spacing: layout.spacing
                barColor: progressBarColor
                trackColor: progressBarBackgroundColor
                // The rows take the one bar's place.
                visible: !severalDevices
                reportShown: isUpdating
                barShown: isUpdating || updateFailed
                complete: updateComplete
            }

            DeviceRows {
                id: deviceRows
                objectName: "deviceRows"
                width: parent.width
                visible: severalDevices
                model: dfuUpdater.runs
            }

            ActionBlock {
                id: actionBlock
                width: parent.width
                spacing: layout.spacing
                buttonShown: !isUpdating
                buttonEnabled: !awaitingConfirmation
                buttonText: updateComplete ? qsTr("Reset")
                                           : updateFailed ? qsTr("Try Again")
                                                          : firmwareSelected ? qsTr("Start Firmware Update")
                                                                             : qsTr("Locate firmware.bin")
                buttonDescription: outcome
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

            FailurePanel {
                id: failurePanel
                objectName: "failurePanel"
                visible: updateFailed
                width: parent.width
                headline: dfuUpdater.info.failureHeadline
                advice: dfuUpdater.info.failureAdvice
                message: dfuUpdater.info.failureMessage
                messageShownAbove: statusBlock.status === message
                details: dfuUpdater.info.failureDetails
                // Without a device the status line says so already.
                deviceNote: devicePresent && !severalDevices
                            ? qsTr("The TolvekStation PRO is connected now.") : ""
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
                verdict: dfuUpdater.choice.verdict
                reasons: dfuUpdater.choice.reasons
                confirmed: dfuUpdater.choice.confirmed
                locked: isUpdating
                // A failed update's panel says where the device is itself.
                // A device that is there but cannot be opened needs permission, not connecting.
                prompt: !fileChosen || !dfuUpdater.startAwaitsDevice || devicePresent ? ""
                        : dfuUpdater.info.deviceHint !== ""
                          ? qsTr("The TolvekStation PRO is connected, but cannot be opened yet: the update can start once the hint below has been followed.")
                          : qsTr("Connect the TolvekStation PRO in its boot loader first: the update can start as soon as it is detected.")
                onConfirmToggled: dfuUpdater.confirmFile(on)
            }

            DeviceBlock {
                width: parent.width
                updating: isUpdating
                // Picking a device is for the next update, not after one; Try Again after several
                // at once is for their failed ones.
                pickerOffered: !isUpdating && !updateComplete && !severalDevices
            }

            EraseBlock {
                id: eraseBlock
                width: parent.width
                spacing: layout.spacing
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
                title: qsTr("Choose a firmware file")
                nameFilters: [qsTr("Firmware Files (*.bin)")]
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
                    // The reason of a failure is under the main button: in view with it where
                    // the window has room for both.
                    if (updateFailed)
                        Qt.callLater(layout.showFailure)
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

            // The reason as far as the window can show it with the main button still in view.
            function showFailure() {
                page.showItem(failurePanel)
                page.showItem(actionBlock)
            }

            function resetUI() {
                dfuUpdater.reset()
                console.log("UI reset to initial state")
            }
        }
    }

    // Once the window is laid out for the change that moved the keyboard.
    onActiveFocusItemChanged: Qt.callLater(page.showItem, activeFocusItem)
}
