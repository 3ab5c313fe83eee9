// SPDX-License-Identifier: MIT
import QtQuick 2.15
import QtQuick.Controls 2.15

// A window whose content names a type that does not exist: the file loads, the window does not.
ApplicationWindow {
    visible: true
    NoSuchItem {}
}
