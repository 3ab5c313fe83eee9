import QtQuick 2.15
import QtQuick.Controls 2.15
import Qt.labs.platform 1.1 as Platform

ApplicationWindow {
    id: window
    visible: true
    width: 640
    height: 640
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
    property bool closeRefused: false
    property bool offerFileChange: !isUpdating && firmwareSelected && !updateComplete
    property bool offerLog: !isUpdating && (updateFailed || updateComplete)
                            && dfuUpdater.info.logFileUrl != ""

    // Closing now would leave the device half-written and its update unreported.
    onClosing: {
        if (isUpdating) {
            close.accepted = false
            closeRefused = true
            console.log("Close refused: an update is running")
        }
    }

    Column {
        id: layout
        objectName: "layout"
        anchors.centerIn: parent
        width: parent.width * 0.8
        spacing: 20

        Image {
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
            anchors.horizontalCenter: parent.horizontalCenter
            color: foregroundColor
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

        ProgressBar {
            id: progressBar
            objectName: "progressBar"
            width: parent.width
            height: 15
            from: 0
            to: 1
            value: 0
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

        Label {
            id: failureLabel
            objectName: "failureLabel"
            text: failureText
            visible: updateFailed
            width: parent.width
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: 16
            color: failureColor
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

        Button {
            id: updateButton
            objectName: "updateButton"
            width: parent.width * 0.6
            height: 50
            anchors.horizontalCenter: parent.horizontalCenter
            visible: !isUpdating
            text: updateComplete ? "Reset"
                                 : updateFailed ? qsTr("Try Again")
                                                : firmwareSelected ? "Start Firmware Update"
                                                                   : "Locate firmware.bin"
            background: Rectangle {
                color: buttonColor
            }
            contentItem: Text {
                text: updateButton.text
                color: buttonTextColor
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            onClicked: {
                if (updateComplete) {
                    layout.resetUI()
                } else if (updateFailed) {
                    layout.clearFailure()
                } else if (firmwareSelected) {
                    console.log("Sending firmware file: ", fileDialog.file)
                    windowStatus = "Updating firmware..."
                    closeRefused = false
                    isUpdating = true
                    dfuUpdater.updateFirmware(fileDialog.file, eraseAllMemory)
                } else {
                    fileDialog.open()
                }
            }
        }

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 20
            visible: offerFileChange || offerLog

            Button {
                id: changeFileButton
                objectName: "changeFileButton"
                text: qsTr("Choose another file")
                visible: offerFileChange
                flat: true
                contentItem: Text {
                    text: changeFileButton.text
                    color: hintColor
                    font.underline: true
                    font.pixelSize: 14
                }
                onClicked: fileDialog.open()
            }

            Button {
                id: openLogButton
                objectName: "openLogButton"
                text: qsTr("Open the update log")
                visible: offerLog
                flat: true
                contentItem: Text {
                    text: openLogButton.text
                    color: hintColor
                    font.underline: true
                    font.pixelSize: 14
                }
                onClicked: Qt.openUrlExternally(dfuUpdater.info.logFileUrl)
            }
        }

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 10

            Label {
                text: "Erase all memory"
                font.pixelSize: 18
                color: foregroundColor
                anchors.verticalCenter: parent.verticalCenter
            }

            Switch {
                id: eraseSwitch
                objectName: "eraseSwitch"
                checked: false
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
                }
                onCheckedChanged: {
                    eraseAllMemory = checked
                    console.log("Erase all memory: ", checked)
                }
            }
        }

        Platform.FileDialog {
            id: fileDialog
            objectName: "fileDialog"
            title: "Choose a firmware file"
            nameFilters: ["Firmware Files (*.bin)"]
            onAccepted: {
                if (file != "") {
                    firmwareSelected = true
                    fileDescription = dfuUpdater.info.describeFile(file)
                    layout.clearFailure()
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
                if (result === 0) {
                    windowStatus = "Update complete! Please power cycle your device."
                    updateComplete = true
                    return
                }
                updateComplete = false
                updateFailed = true
                windowStatus = ""
                failureText = engineError !== "" ? message + "\n" + engineError : message
            }
        }

        function clearFailure() {
            updateFailed = false
            failureText = ""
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
            fileDescription = ""
            eraseSwitch.checked = false
            console.log("UI reset to initial state")
        }
    }
}
