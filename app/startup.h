// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>

class DFUUpdater;
class QCoreApplication;
class QQmlApplicationEngine;
class QTranslator;
class QUrl;

// Where the window is embedded.
inline constexpr char WINDOW_URL[] = "qrc:/TolvekUpdate/main.qml";

// Makes the window, logo, icons and translation available; every program that loads the window
// calls it before the application object uses them.
void initUpdaterResources();

// Names the application as its data directory and its update log know it, and as desktops show
// it: its icon and its desktop entry.
void nameApplication();

// Loads the first of ":/i18n/TolvekUpdate_<locale>" that exists for the given UI languages, in
// order, and installs it; numbers follow its locale, English where none loaded. Returns the locale
// name whose file loaded, or empty when none did.
QString installFirstTranslation(QCoreApplication& application, QTranslator& translator,
                                const QStringList& uiLanguages);

// Makes the controller the window's "dfuUpdater", its states known to the window as the type
// DFUUpdater of the module TolvekUpdate 1.0, and loads the window from `url`.
void loadWindow(QQmlApplicationEngine& engine, DFUUpdater& updater, const QUrl& url);

// The updater's whole run: the application, the controller and the window at `windowUrl`.
// Returns the event loop's result, -1 when the window cannot be loaded.
int runUpdater(int argc, char** argv, const QString& windowUrl = QLatin1String(WINDOW_URL));
