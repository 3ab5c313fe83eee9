// SPDX-License-Identifier: MIT
#include "app/startup.h"

#include "app/accessible_states.h"
#include "app/command_line.h"
#include "app/dfu_updater.h"
#include "app/progress_bridge.h"
#include "app/version.h"
#include "app/window_extras.h"

#include <QApplication>
#include <QLocale>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTranslator>
#include <QUrl>

void initUpdaterResources() {
    Q_INIT_RESOURCE(resources);
    Q_INIT_RESOURCE(i18n);
}

void nameApplication() {
    QCoreApplication::setApplicationName(QStringLiteral("TolvekUpdate"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(UPDATER_VERSION));
    setDesktopIdentity();
}

namespace {

// Numbers as the window's language writes them. English keeps the plain digits of the engine's
// own reports, which the window shows as they are, so that one screen has one style.
QLocale windowLocale(const QString& localeName) {
    QLocale locale(localeName);
    if (locale.language() == QLocale::English)
        locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

} // namespace

QString installFirstTranslation(QCoreApplication& application, QTranslator& translator,
                                const QStringList& uiLanguages) {
    for (const QString& language : uiLanguages) {
        const QString localeName = QLocale(language).name();
        if (translator.load(QStringLiteral(":/i18n/TolvekUpdate_") + localeName)) {
            application.installTranslator(&translator);
            QLocale::setDefault(windowLocale(localeName));
            return localeName;
        }
    }
    QLocale::setDefault(windowLocale(QStringLiteral("en_US")));
    return {};
}

void loadWindow(QQmlApplicationEngine& engine, DFUUpdater& updater, const QUrl& url) {
    // The window names the controller's states, as DFUUpdater.Complete say; it never makes one.
    static const int registered = qmlRegisterUncreatableType<DFUUpdater>(
        "TolvekUpdate", 1, 0, "DFUUpdater",
        QStringLiteral("The window has its controller as dfuUpdater"));
    Q_UNUSED(registered)
    engine.rootContext()->setContextProperty(QStringLiteral("dfuUpdater"), &updater);
    tidyFileDialogs(engine);
    exposeDisabledStates();
    engine.load(url);
}

int runUpdater(int argc, char** argv, const QString& windowUrl) {
    initUpdaterResources();
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
    // Widgets, not only the GUI: the file dialog falls back to a widget dialog where no platform
    // theme offers a native one.
    QApplication application(argc, argv);
    nameApplication();
    refuseUnknownOptions(application);
    QTranslator translator;
    const QStringList uiLanguages = QLocale::system().uiLanguages();
    installFirstTranslation(application, translator, uiLanguages);

    DFUUpdater updater;
    gDfuUpdaterInstance = &updater;

    QQmlApplicationEngine engine;
    const QUrl url(windowUrl);
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreated, &application,
        [url](QObject* object, const QUrl& objectUrl) {
            if (!object && url == objectUrl)
                QCoreApplication::exit(-1);
        },
        Qt::QueuedConnection);
    loadWindow(engine, updater, url);
    openFileArgument(engine, QCoreApplication::arguments());
    return application.exec();
}
