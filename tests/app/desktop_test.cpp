// SPDX-License-Identifier: MIT
// The updater's window on a desktop: a virtual X server with a window manager
// (scripts/with-desktop.sh), driven by real key presses and clicks from xdotool. What the offscreen
// platform cannot show: the widget file dialog and its completion popup, the keyboard focus, the
// window's size against the screen at the scale the program runs with (QT_SCALE_FACTOR), and the
// window's look as it is drawn. Saves pictures of the whole screen.
#include "app/window_fixture.h"

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QFileDialog>
#include <QFont>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The program runs once at each scale; the pictures are named after it.
QString scaleName() {
    const QByteArray factor = qgetenv("QT_SCALE_FACTOR");
    return factor.isEmpty() ? QStringLiteral("1x") : QString::fromLatin1(factor) + "x";
}

class Desktop : public window_fixture {
  protected:
    void SetUp() override {
        window_fixture::SetUp();
        // A box that no test expects (the file dialog's "File not found", say) would run its own
        // event loop until somebody closes it, and so hold the test until ctest's timeout: it is
        // closed at once, and the test fails with what it said.
        QObject::connect(&modalGuard, &QTimer::timeout, [] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                ADD_FAILURE() << "an unexpected box: " << box->text().toStdString();
                box->reject();
            }
        });
        modalGuard.start(50);
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"))
            << "run on a desktop: scripts/with-desktop.sh";
        // As a program started from a menu: it asks for the focus, and the window manager gives it.
        win->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(win, 20000));
        folder = files.path("chosen");
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
        image = firmware_image(IMAGE_SIZE);
        path = stored_in(folder, "firmware.bin");
    }

    std::string stored_in(const std::string& directory, const std::string& name) {
        const std::string file = directory + "/" + name;
        write_file(file, image);
        return file;
    }

    // Runs xdotool and lets the window take what it sent. On a loaded machine the X server may pass
    // it on later: what a key changes is waited for, not taken as done.
    void xdotool(const QStringList& arguments) {
        EXPECT_EQ(QProcess::execute(QStringLiteral("xdotool"), arguments), 0)
            << arguments.join(' ').toStdString();
        QTest::qWait(150);
    }
    void key(const char* name) { xdotool({"key", "--clearmodifiers", QString::fromLatin1(name)}); }
    void type(const std::string& text) {
        xdotool({"type", "--delay", "15", QString::fromStdString(text)});
    }
    // The pointer moved over the middle of the named item.
    void pointerOver(const char* objectName) {
        const QQuickItem* target = item(objectName);
        ASSERT_NE(target, nullptr);
        const QPoint middle = win->mapToGlobal(
            target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
        // xdotool speaks the screen's pixels; Qt's positions are scaled.
        const qreal ratio = win->devicePixelRatio();
        xdotool({"mousemove", "--sync", QString::number(qRound(middle.x() * ratio)),
                 QString::number(qRound(middle.y() * ratio))});
    }
    // A real click of the pointer in the middle of the named item.
    void pointerClick(const char* objectName) {
        pointerOver(objectName);
        xdotool({"click", "1"});
    }

    QFileDialog* shownDialog() const {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible())
                return dialog;
        }
        return nullptr;
    }
    // Top-level windows of the application's widgets still on screen: the dialog or its popup.
    std::vector<std::string> widgetsOnScreen() const {
        std::vector<std::string> shown;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->isVisible())
                shown.push_back(widget->metaObject()->className());
        }
        return shown;
    }
    static QLineEdit* nameField(QFileDialog* dialog) {
        return dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
    }
    // The dialog on screen, and ready for keys: the window manager has made it the active window
    // and its name field has the keyboard. Keys sent before that would go to the blocked main
    // window and be lost.
    bool waitForDialog() {
        const bool ready = waitFor(
            [this] {
                QFileDialog* dialog = shownDialog();
                QLineEdit* name = nameField(dialog);
                return dialog && QApplication::activeWindow() == dialog && name && name->hasFocus();
            },
            POLL_TIMEOUT_MS);
        if (!ready)
            ADD_FAILURE() << "the file dialog is not ready for keys: "
                          << (shownDialog() ? "it is shown but has not got the keyboard"
                                            : "it is not shown");
        return ready;
    }
    // Types into the dialog's name field and waits until the field holds `expected` whole, so
    // that Return never takes a name cut short.
    void typeName(const std::string& text, const std::string& expected) {
        type(text);
        const QString wanted = QString::fromStdString(expected);
        QLineEdit* name = nameField(shownDialog());
        ASSERT_NE(name, nullptr);
        EXPECT_TRUE(waitFor([&] { return name->text() == wanted; }, POLL_TIMEOUT_MS))
            << "the name field holds \"" << name->text().toStdString() << "\"";
    }
    // Return on the main button opens the dialog; the path is typed and taken with Return.
    void chooseInDialog(const std::string& file, const QString& picture = {}) {
        key("Return");
        ASSERT_TRUE(waitForDialog());
        if (!picture.isEmpty())
            screenPicture(picture);
        typeName(file, file);
        key("Return");
        EXPECT_TRUE(waitFor([this] { return widgetsOnScreen().empty(); }, POLL_TIMEOUT_MS))
            << "still on screen: " << ::testing::PrintToString(widgetsOnScreen());
    }

    // The whole screen, with whatever other windows are on it.
    void screenPicture(const QString& name) {
        const QString directory = qEnvironmentVariable("TOLVEK_SCREENSHOT_DIR");
        if (directory.isEmpty())
            return;
        QTest::qWait(200);
        ASSERT_TRUE(QDir().mkpath(directory));
        const QString file = directory + "/desktop-" + scaleName() + "-" + name + ".png";
        EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(file))
            << file.toStdString();
    }

    // A colour the named control draws, by a path of properties such as "background.color".
    QString colourOf(const char* objectName, const char* path) const {
        QObject* object = item(objectName);
        const QStringList names = QString::fromLatin1(path).split('.');
        for (int i = 0; object && i + 1 < names.size(); ++i)
            object = object->property(names[i].toLatin1()).value<QObject*>();
        return object ? object->property(names.last().toLatin1()).value<QColor>().name()
                      : QString();
    }
    // The pointer over the control changes that colour from `rest` to `hovered`.
    void expectHoverLook(const char* objectName, const char* path, const char* rest,
                         const char* hovered) {
        SCOPED_TRACE(objectName);
        xdotool({"mousemove", "--sync", "0", "0"});
        EXPECT_EQ(colourOf(objectName, path), QLatin1String(rest));
        pointerOver(objectName);
        EXPECT_TRUE(waitFor([&] { return colourOf(objectName, path) == QLatin1String(hovered); },
                            POLL_TIMEOUT_MS))
            << colourOf(objectName, path).toStdString();
        xdotool({"mousemove", "--sync", "0", "0"});
    }

    // Tab from the focused control reaches these in turn, each showing that it has the focus.
    void expectTabOrder(const std::vector<const char*>& order) {
        for (const char* control : order) {
            SCOPED_TRACE(control);
            key("Tab");
            EXPECT_TRUE(waitForFocus(control)) << focusedName().toStdString();
            EXPECT_TRUE(focusShown(control));
        }
    }

    bool waitForFocus(const char* objectName) {
        return waitFor([&] { return focusedName() == QLatin1String(objectName); }, POLL_TIMEOUT_MS);
    }
    QString focusedName() const {
        const QQuickItem* focused = win->activeFocusItem();
        return focused ? focused->objectName() : QString();
    }
    bool focusShown(const char* objectName) const {
        const QQuickItem* control = item(objectName);
        return control && control->property("visualFocus").toBool();
    }

    QTimer modalGuard;
    std::string folder;
    bytes image;
    std::string path;
};

// From opening the window to the reset, with nothing but the keyboard: Return opens the dialog,
// the path is typed and taken with Return, Return starts the update, and Return resets.
TEST_F(Desktop, TheKeyboardAloneRunsTheWholeUpdate) {
    sim::dfuse_device& device = plug(fast_tolvekstation());
    EXPECT_EQ(focusedName(), QStringLiteral("updateButton"));
    screenPicture("1-no-file");

    chooseInDialog(path, QStringLiteral("2-dialog"));
    expectState(FILE_CHOSEN);
    EXPECT_TRUE(waitForFocus("updateButton"));
    screenPicture("3-file-chosen");

    key("Return");
    expectState(UPDATING);
    EXPECT_TRUE(waitFor([this] { return text("progressLine").contains("Step 2 of 3"); },
                        UPDATE_TIMEOUT_MS));
    screenPicture("4-updating");
    EXPECT_TRUE(waitForUpdateEnd());
    expectState(COMPLETE);
    EXPECT_TRUE(holds_update(device, image));
    EXPECT_EQ(focusedName(), QStringLiteral("updateButton"));
    screenPicture("5-complete");

    key("Return");
    expectState(NO_FILE);
}

// The dialog's completion popup is up when Return takes the typed name: it must go with the
// dialog, or it swallows the next click. Opened again, the dialog starts in the folder of the file
// chosen last with an empty name, and Escape closes it.
TEST_F(Desktop, TheFileDialogLeavesNothingBehindAndOpensEmptyInTheLastFolder) {
    plug(fast_tolvekstation());
    key("Return");
    ASSERT_TRUE(waitForDialog());
    // Typed slowly up to a name that the completion offers, then taken.
    typeName(folder + "/firm", folder + "/firm");
    screenPicture("completion");
    typeName("ware.bin", path);
    key("Return");
    EXPECT_TRUE(waitFor([this] { return widgetsOnScreen().empty(); }, POLL_TIMEOUT_MS))
        << "still on screen: " << ::testing::PrintToString(widgetsOnScreen());
    expectState(FILE_CHOSEN);

    pointerClick("eraseSwitch");
    EXPECT_TRUE(item("eraseSwitch")->property("checked").toBool()) << "the first click was lost";
    EXPECT_EQ(focusedName(), QStringLiteral("updateButton"));

    pointerClick("changeFileButton");
    ASSERT_TRUE(waitForDialog());
    QFileDialog* dialog = shownDialog();
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), QString());
    EXPECT_EQ(QDir(dialog->directory()).canonicalPath(),
              QDir(QString::fromStdString(folder)).canonicalPath());
    screenPicture("dialog-again");

    key("Escape");
    EXPECT_TRUE(waitFor([this] { return widgetsOnScreen().empty(); }, POLL_TIMEOUT_MS));
    expectState(FILE_CHOSEN);
}

// Tab walks the controls from top to bottom and each shows that it has the focus; Space changes
// the switch, Return does not.
TEST_F(Desktop, TabReachesEveryControlTopToBottomWithItsFocusShown) {
    chooseFile(path);
    const char* const order[] = {"updateButton", "changeFileButton", "eraseSwitch", "updateButton"};
    key("Tab");
    key("shift+Tab");
    for (const char* control : order) {
        SCOPED_TRACE(control);
        EXPECT_TRUE(waitForFocus(control)) << focusedName().toStdString();
        EXPECT_TRUE(focusShown(control));
        if (std::string(control) == "eraseSwitch") {
            screenPicture("switch-focused");
            key("Return");
            EXPECT_FALSE(item("eraseSwitch")->property("checked").toBool());
            key("space");
            EXPECT_TRUE(
                waitFor([this] { return item("eraseSwitch")->property("checked").toBool(); },
                        POLL_TIMEOUT_MS));
        }
        key("Tab");
    }
}

// What the checks add joins the Tab order where it is shown: the device picker with two devices,
// and a doubtful file's confirmation, which takes the keyboard as the dialog closes, so that Space
// gives it and Return then starts.
TEST_F(Desktop, TheDevicePickerAndTheConfirmationJoinTheTabOrder) {
    sim::dfuse_config second = fast_tolvekstation();
    second.serial_number = "TS0002";
    bus.plug<sim::dfuse_device>("1-5", fast_tolvekstation());
    bus.plug<sim::dfuse_device>("1-6", second);
    updater.checkForDevice();
    image = raw_image(IMAGE_SIZE); // no vector table: the file is doubtful
    chooseInDialog(stored_in(folder, "doubtful.bin"));
    EXPECT_TRUE(waitForFocus("confirmWarning")) << focusedName().toStdString();
    EXPECT_TRUE(focusShown("confirmWarning"));
    screenPicture("confirmation-focused");
    key("space");
    EXPECT_TRUE(waitFor([this] { return item("confirmWarning")->property("checked").toBool(); },
                        POLL_TIMEOUT_MS));
    EXPECT_TRUE(waitForFocus("updateButton")) << focusedName().toStdString();

    expectTabOrder(
        {"changeFileButton", "eraseSwitch", "devicePicker", "confirmWarning", "updateButton"});
    expectHoverLook("devicePicker", "background.color", "#333333", "#474747");
    expectHoverLook("confirmWarning", "indicator.border.color", "#cccccc", "#ffffff");
}

// A failure's Details sit above Try Again in the Tab order, open with Return and close with Escape,
// which gives Return back to Try Again.
TEST_F(Desktop, TheFailuresDetailsOpenWithReturnAndCloseWithEscape) {
    sim::dfuse_config failing = fast_tolvekstation();
    failing.failing_data_block = 120;
    plug(failing);
    chooseFile(path);
    key("Return"); // Start
    EXPECT_TRUE(waitForUpdateEnd());
    expectState(FAILED);
    EXPECT_TRUE(waitForFocus("updateButton"));

    key("shift+Tab");
    EXPECT_TRUE(waitForFocus("detailsButton")) << focusedName().toStdString();
    EXPECT_TRUE(focusShown("detailsButton"));
    key("Return");
    EXPECT_TRUE(waitFor([this] { return visible("failureDetails"); }, POLL_TIMEOUT_MS));
    screenPicture("failure-details");
    key("Escape");
    EXPECT_TRUE(waitFor([this] { return !visible("failureDetails"); }, POLL_TIMEOUT_MS));
    EXPECT_TRUE(waitForFocus("updateButton")) << focusedName().toStdString();

    expectTabOrder(
        {"changeFileButton", "openLogButton", "eraseSwitch", "detailsButton", "updateButton"});
    expectHoverLook("detailsButton", "contentItem.color", "#cccccc", "#ffffff");
}

// During an update neither the switch nor the file can change.
TEST_F(Desktop, TheSwitchIsLockedDuringAnUpdate) {
    sim::dfuse_config slow = fast_tolvekstation();
    slow.program_ms = 20;
    plug(slow);
    chooseFile(path);
    click("updateButton");
    ASSERT_TRUE(windowProperty("isUpdating").toBool());
    pointerClick("eraseSwitch");
    key("Tab");
    key("space");
    EXPECT_FALSE(item("eraseSwitch")->property("checked").toBool());
    EXPECT_FALSE(item("eraseSwitch")->isEnabled());
    EXPECT_FALSE(visible("changeFileButton"));
    EXPECT_EQ(shownDialog(), nullptr);
    screenPicture("locked-during-update");
    EXPECT_TRUE(waitForUpdateEnd());
}

// The window opens inside the screen's free area and shows all of its controls, at the size it
// opens with and at its minimum size.
TEST_F(Desktop, FitsTheScreenAndShowsEverythingDownToItsMinimumSize) {
    chooseFile(path);
    click("eraseSwitch");
    const char* const controls[] = {
        "logo",     "deviceStatus", "progressBar",      "progressLabel", "progressLine",
        "fileInfo", "updateButton", "changeFileButton", "eraseSwitch",   "eraseNote"};
    const auto expectAllShown = [&](const char* size) {
        SCOPED_TRACE(size);
        const QRect available = win->screen()->availableGeometry();
        EXPECT_TRUE(available.contains(win->frameGeometry()))
            << "frame " << win->frameGeometry().width() << "x" << win->frameGeometry().height()
            << " on " << available.width() << "x" << available.height();
        const QRectF inside(0, 0, win->width(), win->height());
        for (const char* control : controls) {
            const QQuickItem* shown = item(control);
            const QRectF area =
                shown->mapRectToScene(QRectF(0, 0, shown->width(), shown->height()));
            EXPECT_TRUE(inside.contains(area)) << control << " is cut off";
        }
    };
    const QRect available = win->screen()->availableGeometry();
    EXPECT_EQ(win->width(), std::min(640, available.width() - 16));
    EXPECT_EQ(win->height(), std::min(640, available.height() - 48));
    expectAllShown("as it opens");
    screenPicture("opened");

    const qreal ratio = win->devicePixelRatio();
    xdotool({"windowsize", "--sync", QString::number(win->winId()),
             QString::number(qRound(win->minimumWidth() * ratio)),
             QString::number(qRound(win->minimumHeight() * ratio))});
    EXPECT_TRUE(waitFor([&] { return win->height() == win->minimumHeight(); }, POLL_TIMEOUT_MS));
    expectAllShown("at its minimum");
    screenPicture("minimum-size");
}

// The pointer over a button lightens it and a press darkens it; a link brightens under it.
TEST_F(Desktop, ButtonsAndLinksShowHoverAndPress) {
    struct pointer_row {
        const char* objectName;
        const char* colourOf; // the item whose colour changes
        const char* rest;
        const char* hovered;
        const char* pressed;
    };
    chooseFile(path);
    const pointer_row rows[] = {
        {"updateButton", "background", "#333333", "#474747", "#202020"},
        {"changeFileButton", "contentItem", "#cccccc", "#ffffff", "#929292"},
    };
    for (const pointer_row& row : rows) {
        SCOPED_TRACE(row.objectName);
        QQuickItem* control = item(row.objectName);
        const auto colour = [&] {
            return control->property(row.colourOf)
                .value<QQuickItem*>()
                ->property("color")
                .value<QColor>()
                .name();
        };
        xdotool({"mousemove", "--sync", "0", "0"});
        EXPECT_EQ(colour(), QLatin1String(row.rest));
        pointerOver(row.objectName);
        EXPECT_TRUE(
            waitFor([&] { return colour() == QLatin1String(row.hovered); }, POLL_TIMEOUT_MS))
            << colour().toStdString();
        xdotool({"mousedown", "1"});
        EXPECT_EQ(colour(), QLatin1String(row.pressed));
        screenPicture(QStringLiteral("pressed-") + row.objectName);
        // Let go elsewhere, so that nothing is clicked.
        xdotool({"mousemove", "--sync", "0", "0", "mouseup", "1"});
        EXPECT_EQ(colour(), QLatin1String(row.rest));
    }
}

} // namespace
