// SPDX-License-Identifier: MIT
#pragma once

#include <QStringList>

class QQmlApplicationEngine;

// Gives the window its icon and the name of its desktop entry, so that desktops match the
// window to its menu entry.
void setDesktopIdentity();

// Tidies the widget file dialog that stands in where the desktop offers no native one: it opens
// with an empty name field, and its completion popup goes with it, so that the first click after
// the dialog reaches the window. Lives as long as the engine.
void tidyFileDialogs(QQmlApplicationEngine& engine);

// Chooses the file named by the first argument after the program's name that is not an option,
// as if picked in the file dialog; a relative path is taken from the current directory. Nothing
// happens without one.
void openFileArgument(QQmlApplicationEngine& engine, const QStringList& arguments);
