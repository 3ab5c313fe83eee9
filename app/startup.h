#pragma once

#include <QString>
#include <QStringList>

class QCoreApplication;
class QTranslator;

// Makes the window, logo, icons and translation available; every program that loads the window
// calls it before the application object uses them.
void initUpdaterResources();

// Loads the first of ":/i18n/TolvekUpdate_<locale>" that exists for the given UI languages, in
// order, and installs it. Returns the locale name whose file loaded, or empty when none did.
QString installFirstTranslation(QCoreApplication& application, QTranslator& translator,
                                const QStringList& uiLanguages);

// The updater's whole run: the application, the controller and the window at `windowUrl`.
// Returns the event loop's result, -1 when the window cannot be loaded.
int runUpdater(int argc, char** argv,
               const QString& windowUrl = QStringLiteral("qrc:/TolvekUpdate/main.qml"));
