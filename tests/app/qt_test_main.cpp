// SPDX-License-Identifier: MIT
// The main of the application's test programs: GoogleTest inside a QApplication, headless, with
// the application's data (its update log) in a directory of its own.
#include "app/startup.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>
#include <QTemporaryDir>

namespace {

void setDefaultEnvironment(const char* name, const QByteArray& value) {
    if (qEnvironmentVariableIsEmpty(name))
        qputenv(name, value);
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Offscreen has no OpenGL; the software renderer draws the window there.
    setDefaultEnvironment("QT_QPA_PLATFORM", "offscreen");
    setDefaultEnvironment("QT_QUICK_BACKEND", "software");
    const QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", home.path().toLocal8Bit());
    initUpdaterResources();
    QApplication application(argc, argv);
    nameApplication();
    return RUN_ALL_TESTS();
}
