// SPDX-License-Identifier: MIT
// The updater's window on a desktop: a virtual X server with a window manager
// (scripts/with-desktop.sh), driven by real key presses and clicks from xdotool. What the offscreen
// platform cannot show: the widget file dialog and its completion popup, the keyboard focus, the
// window's size against the screen at the scale the program runs with (QT_SCALE_FACTOR), and the
// window's look as it is drawn. Saves pictures of the whole screen.
#include "app/window_fixture.h"

#include <QApplication>
#include <QColor>
#include <QCursor>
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
#include <map>
#include <string>
#include <vector>

namespace {

// The program runs once at each scale; the pictures are named after it.
QString scaleName() {
    const QByteArray factor = qgetenv("QT_SCALE_FACTOR");
    return factor.isEmpty() ? QStringLiteral("1x") : QString::fromLatin1(factor) + "x";
}

// Counts the input events that reach the application's windows (each once, at the window that
// receives it first). The count goes up as the event is delivered, so once a test sees it, the
// window has handled the event: the test waits for that instead of sleeping.
class input_events : public QObject {
  public:
    int count(QEvent::Type type) const {
        const auto found = counts_.find(type);
        return found == counts_.end() ? 0 : found->second;
    }

  protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (receiver->isWindowType())
            ++counts_[event->type()];
        // A key that a shortcut takes (Escape closing a panel) never arrives as a press: the
        // shortcut's activation counts as its press.
        else if (event->type() == QEvent::Shortcut)
            ++counts_[QEvent::KeyPress];
        return false;
    }

  private:
    std::map<QEvent::Type, int> counts_;
};

class Desktop : public window_fixture {
  protected:
    void SetUp() override {
        window_fixture::SetUp();
        qApp->installEventFilter(&input);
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

    void TearDown() override {
        modalGuard.stop();
        qApp->removeEventFilter(&input);
        window_fixture::TearDown();
    }

    // Runs xdotool. The X server passes what it sent on later, the later the more loaded the
    // machine: the callers wait for the window to receive it.
    void xdotool(const QStringList& arguments) {
        EXPECT_EQ(QProcess::execute(QStringLiteral("xdotool"), arguments), 0)
            << arguments.join(' ').toStdString();
    }
    // Runs xdotool and waits, with a deadline, until the windows have received `count` more
    // events of each of `types`.
    void xdotoolAwaiting(const QStringList& arguments, std::vector<QEvent::Type> types, int count,
                         const std::string& what) {
        std::vector<int> before;
        for (const QEvent::Type type : types)
            before.push_back(input.count(type));
        xdotool(arguments);
        EXPECT_TRUE(waitFor(
            [&] {
                for (size_t i = 0; i < types.size(); ++i)
                    if (input.count(types[i]) < before[i] + count)
                        return false;
                return true;
            },
            POLL_TIMEOUT_MS))
            << "the window never received " << what;
    }
    // A key, or keys joined with "+", pressed and handled by the window. Presses are counted, not
    // releases: a key that opens or closes a window is released where Qt drops it (on a window
    // that the new modal one blocks, or on none of ours). What a release does (a switch toggles
    // on it) is waited for where it matters.
    void key(const char* name) {
        const QString keys = QString::fromLatin1(name);
        xdotoolAwaiting({"key", "--clearmodifiers", keys}, {QEvent::KeyPress}, keys.count('+') + 1,
                        std::string("the key ") + name);
    }
    // A key that stays with the window that has the keyboard, pressed and released: before a
    // test says that the key changed nothing, the window has had all of it.
    void keyAndRelease(const char* name) {
        xdotoolAwaiting({"key", "--clearmodifiers", QString::fromLatin1(name)},
                        {QEvent::KeyPress, QEvent::KeyRelease}, 1, std::string("the key ") + name);
    }
    // Every character brings at least one key press.
    void type(const std::string& text) {
        xdotoolAwaiting({"type", "--delay", "15", QString::fromStdString(text)}, {QEvent::KeyPress},
                        static_cast<int>(text.size()), "the keys of \"" + text + "\"");
    }
    void buttonDown() {
        xdotoolAwaiting({"mousedown", "1"}, {QEvent::MouseButtonPress}, 1, "the button's press");
    }
    // Moves the pointer off the window, then lets the button go there. While the button is down
    // the window keeps the pointer, so no leave comes before the release.
    void buttonUpElsewhere() {
        xdotoolAwaiting({"mousemove", "--sync", "0", "0", "mouseup", "1"},
                        {QEvent::MouseButtonRelease}, 1, "the button's release");
    }
    // Moves the pointer to the screen's corner, off the window; where it was over the window, the
    // window sees it leave.
    void pointerAway() {
        if (win->geometry().contains(QCursor::pos()))
            xdotoolAwaiting({"mousemove", "--sync", "0", "0"}, {QEvent::Leave}, 1,
                            "the pointer leaving");
        else
            xdotool({"mousemove", "--sync", "0", "0"});
    }
    // The pointer moved over the middle of the named item.
    void pointerOver(const char* objectName) {
        const QQuickItem* target = item(objectName);
        ASSERT_NE(target, nullptr);
        // A person points at what the last frame shows: a change of state lays the window out
        // anew only when the next frame is drawn.
        showNextFrame();
        const QPoint middle = win->mapToGlobal(
            target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
        // xdotool speaks the screen's pixels; Qt's positions are scaled.
        const qreal ratio = win->devicePixelRatio();
        xdotoolAwaiting({"mousemove", "--sync", QString::number(qRound(middle.x() * ratio)),
                         QString::number(qRound(middle.y() * ratio))},
                        {QEvent::MouseMove}, 1,
                        std::string("the pointer's move over ") + objectName);
    }
    // A real click of the pointer in the middle of the named item.
    void pointerClick(const char* objectName) {
        pointerOver(objectName);
        xdotoolAwaiting({"click", "1"}, {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}, 1,
                        std::string("the click on ") + objectName);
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
    // Waits until the named control draws `expected` there.
    void waitForColour(const char* objectName, const char* path, const char* expected) {
        EXPECT_TRUE(waitFor([&] { return colourOf(objectName, path) == QLatin1String(expected); },
                            POLL_TIMEOUT_MS))
            << colourOf(objectName, path).toStdString() << " instead of " << expected;
    }
    // The pointer over the control changes that colour from `rest` to `hovered`.
    void expectHoverLook(const char* objectName, const char* path, const char* rest,
                         const char* hovered) {
        SCOPED_TRACE(objectName);
        pointerAway();
        waitForColour(objectName, path, rest);
        pointerOver(objectName);
        waitForColour(objectName, path, hovered);
        pointerAway();
    }

    // Tab from the focused control reaches these in turn, each showing that it has the focus.
    void expectTabOrder(const std::vector<const char*>& order) {
        for (const char* control : order) {
            SCOPED_TRACE(control);
            key("Tab");
            EXPECT_TRUE(waitForFocus(control)) << focusedName().toStdString();
            EXPECT_TRUE(waitForFocusShown(control));
        }
    }

    // A control may take the focus before it draws it.
    bool waitForFocusShown(const char* objectName) {
        return waitFor([&] { return focusShown(objectName); }, POLL_TIMEOUT_MS);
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

    input_events input;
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
    EXPECT_TRUE(waitForFocus("updateButton")) << focusedName().toStdString();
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
    EXPECT_TRUE(waitFor([this] { return item("eraseSwitch")->property("checked").toBool(); },
                        POLL_TIMEOUT_MS))
        << "the first click was lost";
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

// Tab walks the controls from top to bottom and each shows that it has the focus; Return changes
// the switch as Space does.
TEST_F(Desktop, TabReachesEveryControlTopToBottomWithItsFocusShown) {
    chooseFile(path);
    const char* const order[] = {"updateButton", "changeFileButton", "eraseSwitch", "updateButton"};
    key("Tab");
    key("shift+Tab");
    for (const char* control : order) {
        SCOPED_TRACE(control);
        EXPECT_TRUE(waitForFocus(control)) << focusedName().toStdString();
        EXPECT_TRUE(waitForFocusShown(control));
        if (std::string(control) == "eraseSwitch") {
            screenPicture("switch-focused");
            key("Return");
            EXPECT_TRUE(
                waitFor([this] { return item("eraseSwitch")->property("checked").toBool(); },
                        POLL_TIMEOUT_MS));
            key("space");
            EXPECT_TRUE(
                waitFor([this] { return !item("eraseSwitch")->property("checked").toBool(); },
                        POLL_TIMEOUT_MS));
        }
        key("Tab");
    }
}

// What the checks add joins the Tab order where it is shown, under the main button: a doubtful
// file's confirmation, which takes the keyboard as the dialog closes, so that Return or Space gives
// it and Return then starts, and the device picker with two devices, whose list Return opens, and
// the box beside it for all of them.
TEST_F(Desktop, TheDevicePickerAndTheConfirmationJoinTheTabOrder) {
    sim::dfuse_config second = fast_tolvekstation();
    second.serial_number = "TS0002";
    bus.plug<sim::dfuse_device>("1-5", fast_tolvekstation());
    bus.plug<sim::dfuse_device>("1-6", second);
    updater.checkForDevice();
    image = raw_image(IMAGE_SIZE); // no vector table: the file is doubtful
    chooseInDialog(stored_in(folder, "doubtful.bin"));
    EXPECT_TRUE(waitForFocus("confirmWarning")) << focusedName().toStdString();
    EXPECT_TRUE(waitForFocusShown("confirmWarning"));
    screenPicture("confirmation-focused");
    key("Return");
    EXPECT_TRUE(waitFor([this] { return item("confirmWarning")->property("checked").toBool(); },
                        POLL_TIMEOUT_MS));
    EXPECT_TRUE(waitForFocus("updateButton")) << focusedName().toStdString();

    expectTabOrder({"changeFileButton", "confirmWarning", "devicePicker", "allDevicesBox",
                    "eraseSwitch", "updateButton"});
    key("shift+Tab");
    key("shift+Tab");
    key("shift+Tab");
    EXPECT_TRUE(waitForFocus("devicePicker")) << focusedName().toStdString();
    QObject* const list = item("devicePicker")->property("popup").value<QObject*>();
    key("Return");
    EXPECT_TRUE(waitFor([list] { return list->property("visible").toBool(); }, POLL_TIMEOUT_MS));
    screenPicture("device-list-open");
    key("Escape");
    EXPECT_TRUE(waitFor([list] { return !list->property("visible").toBool(); }, POLL_TIMEOUT_MS));
    expectHoverLook("devicePicker", "background.color", "#333333", "#474747");
    expectHoverLook("confirmWarning", "indicator.border.color", "#cccccc", "#ffffff");
}

// A failure's Details follow Try Again and its links in the Tab order, open with Return and close
// with Escape, which gives Return back to Try Again.
TEST_F(Desktop, TheFailuresDetailsOpenWithReturnAndCloseWithEscape) {
    sim::dfuse_config failing = fast_tolvekstation();
    failing.failing_data_block = 120;
    plug(failing);
    chooseFile(path);
    key("Return"); // Start
    EXPECT_TRUE(waitFor([this] { return updater.windowState() != DFUUpdater::FileChosen; },
                        POLL_TIMEOUT_MS))
        << "the update did not start";
    EXPECT_TRUE(waitForUpdateEnd());
    expectState(FAILED);
    EXPECT_TRUE(waitForFocus("updateButton"));

    expectTabOrder({"changeFileButton", "openLogButton", "detailsButton"});
    key("Return");
    EXPECT_TRUE(waitFor([this] { return visible("failureDetails"); }, POLL_TIMEOUT_MS));
    screenPicture("failure-details");
    key("Escape");
    EXPECT_TRUE(waitFor([this] { return !visible("failureDetails"); }, POLL_TIMEOUT_MS));
    EXPECT_TRUE(waitForFocus("updateButton")) << focusedName().toStdString();

    expectTabOrder(
        {"changeFileButton", "openLogButton", "detailsButton", "eraseSwitch", "updateButton"});
    expectHoverLook("detailsButton", "contentItem.color", "#cccccc", "#ffffff");
}

// Three devices with the keyboard alone: Return on the box beside the picker takes all of them,
// Return starts them, each row shows its result, a failed row's Details open with Return and close
// with Escape, and Try Again updates the failed device.
TEST_F(Desktop, SeveralDevicesAtOnceWithTheKeyboard) {
    std::vector<sim::dfuse_device*> devices;
    for (int i = 1; i <= 3; ++i) {
        sim::dfuse_config config = fast_tolvekstation();
        config.serial_number = "TS000" + std::to_string(i);
        if (i == 2)
            config.failing_data_block = 9; // once: Try Again writes past it
        devices.push_back(&bus.plug<sim::dfuse_device>("1-" + std::to_string(i + 4), config));
    }
    updater.checkForDevice();
    chooseInDialog(path);
    EXPECT_TRUE(waitForFocus("updateButton"));
    key("shift+Tab");
    key("shift+Tab");
    ASSERT_TRUE(waitForFocus("allDevicesBox")) << focusedName().toStdString();
    key("Return");
    EXPECT_TRUE(waitFor([this] { return updater.info()->allDevicesChosen(); }, POLL_TIMEOUT_MS));
    screenPicture("several-devices-chosen");
    key("Tab");
    key("Tab");
    ASSERT_TRUE(waitForFocus("updateButton")) << focusedName().toStdString();
    key("Return");
    ASSERT_TRUE(waitFor([this] { return visible("deviceRows"); }, POLL_TIMEOUT_MS));
    EXPECT_TRUE(waitForUpdateEnd());
    expectState(FAILED);
    EXPECT_EQ(text("deviceRowResult0"), QStringLiteral("Verified"));
    EXPECT_EQ(text("deviceRowResult2"), QStringLiteral("Verified"));
    EXPECT_TRUE(waitForFocus("updateButton")) << focusedName().toStdString();
    screenPicture("several-devices-one-failed");

    key("shift+Tab");
    ASSERT_TRUE(waitForFocus("deviceRowDetails1")) << focusedName().toStdString();
    key("Return");
    EXPECT_TRUE(waitFor([this] { return visible("deviceRowDetailsText"); }, POLL_TIMEOUT_MS));
    key("Escape");
    EXPECT_TRUE(waitFor([this] { return !visible("deviceRowDetailsText"); }, POLL_TIMEOUT_MS));
    EXPECT_TRUE(waitForFocus("deviceRowDetails1")) << focusedName().toStdString();

    key("Tab");
    ASSERT_TRUE(waitForFocus("updateButton")) << focusedName().toStdString();
    key("Return"); // Try Again
    EXPECT_TRUE(
        waitFor([this] { return updater.windowState() != DFUUpdater::Failed; }, POLL_TIMEOUT_MS));
    EXPECT_TRUE(waitForUpdateEnd());
    expectState(COMPLETE);
    for (const sim::dfuse_device* device : devices)
        EXPECT_TRUE(holds_update(*device, image));
    screenPicture("several-devices-complete");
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
    keyAndRelease("space");
    EXPECT_FALSE(item("eraseSwitch")->property("checked").toBool());
    EXPECT_FALSE(item("eraseSwitch")->isEnabled());
    EXPECT_FALSE(visible("changeFileButton"));
    EXPECT_EQ(shownDialog(), nullptr);
    screenPicture("locked-during-update");
    EXPECT_TRUE(waitForUpdateEnd());
}

// The window opens inside the screen's free area with its main button in view, at the size it
// opens with and at its minimum size; what does not fit is scrolled into view, never shrunk.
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
        const auto inView = [&](const char* control) {
            const QQuickItem* shown = item(control);
            return inside.contains(
                shown->mapRectToScene(QRectF(0, 0, shown->width(), shown->height())));
        };
        EXPECT_TRUE(waitFor([&] { return inView("updateButton"); }, POLL_TIMEOUT_MS))
            << "the main button is out of view";
        for (const char* control : controls) {
            scrollTo(control);
            EXPECT_TRUE(inView(control)) << control << " cannot be brought into view";
        }
        scrollTo("updateButton");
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
        const char* colourPath; // the colour that changes
        const char* rest;
        const char* hovered;
        const char* pressed;
    };
    chooseFile(path);
    const pointer_row rows[] = {
        {"updateButton", "background.color", "#333333", "#474747", "#202020"},
        {"changeFileButton", "contentItem.color", "#cccccc", "#ffffff", "#929292"},
    };
    for (const pointer_row& row : rows) {
        SCOPED_TRACE(row.objectName);
        pointerAway();
        waitForColour(row.objectName, row.colourPath, row.rest);
        pointerOver(row.objectName);
        waitForColour(row.objectName, row.colourPath, row.hovered);
        buttonDown();
        waitForColour(row.objectName, row.colourPath, row.pressed);
        screenPicture(QStringLiteral("pressed-") + row.objectName);
        // Let go elsewhere, so that nothing is clicked.
        buttonUpElsewhere();
        waitForColour(row.objectName, row.colourPath, row.rest);
    }
}

} // namespace
