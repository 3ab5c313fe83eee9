# SPDX-License-Identifier: MIT
# The Debian package, built by CPack's DEB generator (scripts/make-package.sh): both programs,
# stripped, with everything the install puts beside them.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_VENDOR "The TolvekStation PRO Firmware Updater developers")
set(CPACK_PACKAGE_CONTACT "${TOLVEK_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_NAME tolvekupdate)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TOLVEK_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://tolvekstation.com/updater")
# The first line is the short description, the rest the long one.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "firmware updater for the TolvekStation PRO
TolvekUpdate writes a new firmware image into a TolvekStation PRO through
the USB boot loader the device starts in for updates (USB DFU 1.1 with the
DfuSe extension). Its window finds the device, erases and writes the flash
with a progress bar, and marks the new firmware as complete only after the
whole image was written. A udev rule gives the user at the computer access
to the device, so the updater never needs root.
.
zimflash, the DFU engine underneath the window, is included as a
command-line program that lists, reads and writes DFU and DfuSe devices.")

# The shared libraries' packages come from dpkg-shlibdeps; the QML modules that the window imports
# are loaded at run time, so no library names them: without them the window does not open.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qml-module-qtquick2, qml-module-qtquick-window2, \
qml-module-qtquick-controls2, qml-module-qt-labs-platform")
# The window speaks Japanese and Chinese too; desktops without a CJK font would show boxes.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk")

# The maintainer script `name`, which reloads udev's rules on the package's `actions`.
function(tolvek_udev_reload_script name actions)
    set(TOLVEK_SCRIPT ${name})
    set(TOLVEK_SCRIPT_ACTIONS ${actions})
    configure_file(debian/udev-reload.sh.in ${CMAKE_CURRENT_BINARY_DIR}/debian/${name} @ONLY)
endfunction()
tolvek_udev_reload_script(postinst "configure")
tolvek_udev_reload_script(postrm "remove")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_BINARY_DIR}/debian/postinst
    ${CMAKE_CURRENT_BINARY_DIR}/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
