// SPDX-License-Identifier: MIT
#include "app/window_extras.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QLineEdit>
#include <QQmlApplicationEngine>
#include <QUrl>
#include <QVariant>

#include <algorithm>

namespace {

// An event filter on the whole application tidies widget file dialogs as they show and hide, while
// the free functions set the window's identity and pass a command-line file to the QML root
// object. The filter belongs to the engine and acts on its own once created. openFileArgument
// needs the engine's QML loaded first, since it calls into the first root object.
class FileDialogTidy : public QObject {
  public:
    explicit FileDialogTidy(QObject* parent) : QObject(parent) { qApp->installEventFilter(this); }
    // Goes through qApp, so the engine that owns this must be destroyed before the application
    // object.
    ~FileDialogTidy() override { qApp->removeEventFilter(this); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* dialog = qobject_cast<QFileDialog*>(watched);
        // Every event of the application's objects comes through here, so the child search waits
        // until a file dialog shows or hides.
        if (!dialog || (event->type() != QEvent::Show && event->type() != QEvent::Hide))
            return false;
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!name)
            return false;
        if (event->type() == QEvent::Show) {
            // The dialog is made once and shown again: a name kept from last time would be
            // appended to by what the user types.
            name->clear();
            name->setFocus();
        } else if (name->completer() && name->completer()->popup()) {
            name->completer()->popup()->hide();
        }
        // False lets the dialog handle the event itself as well.
        return false;
    }
};

} // namespace

void setDesktopIdentity() {
    // --help and --version answer without a GUI application, and with no window to name.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/Icons/TolvekUpdate.ico")));
    QGuiApplication::setDesktopFileName(QStringLiteral("TolvekUpdate"));
}

void tidyFileDialogs(QQmlApplicationEngine& engine) {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        new FileDialogTidy(&engine);
}

void openFileArgument(QQmlApplicationEngine& engine, const QStringList& arguments) {
    // The min keeps the start within an empty list. With {"TolvekUpdate", "-x", "a.bin"} the
    // search starts at "-x", skips it and stops at "a.bin".
    const auto named = std::find_if(
        arguments.begin() + std::min<qsizetype>(1, arguments.size()), arguments.end(),
        [](const QString& argument) { return !argument.startsWith(QLatin1Char('-')); });
    if (named == arguments.end() || engine.rootObjects().isEmpty())
        return;
    const QUrl file = QUrl::fromLocalFile(QFileInfo(*named).absoluteFilePath());
    // The method is looked up by name at run time, and untyped QML parameters are QVariants, hence
    // the wrapped URL.
    QMetaObject::invokeMethod(engine.rootObjects().first(), "openFile",
                              Q_ARG(QVariant, QVariant(file)));
}
