import QtQuick 2.15
import QtQuick.Controls 2.15

// The device to update when several TolvekStations are connected, named as the controller names
// them to the engine.
Row {
    id: picker

    property color textColor: "#ffffff"

    spacing: 10
    visible: dfuUpdater.info.deviceCount > 1

    Label {
        text: qsTr("Device to update:")
        font.pixelSize: 16
        color: picker.textColor
        anchors.verticalCenter: parent.verticalCenter
    }

    ComboBox {
        objectName: "devicePicker"
        width: 300
        model: dfuUpdater.info.deviceLabels
        currentIndex: dfuUpdater.info.chosenDevice
        onActivated: {
            dfuUpdater.info.chooseDevice(index)
            console.log("Device picked: " + dfuUpdater.info.deviceLabels[index])
        }
    }
}
