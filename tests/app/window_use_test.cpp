// SPDX-License-Identifier: MIT
// The updater's window beyond its states: nothing moves between them, files come by drop and by
// the command line, the success screen tells the next step and the log's path, and a screen
// reader finds a role and a name on every control and on the texts that change.
#include "app/window_extras.h"
#include "app/window_fixture.h"

#include <QAccessible>
#include <QClipboard>
#include <QColor>
#include <QDir>
#include <QDropEvent>
#include <QFont>
#include <QGuiApplication>
#include <QIcon>
#include <QMimeData>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QTest>

#include <algorithm>
#include <string>
#include <vector>

namespace {

class WindowInUse : public window_fixture {
  protected:
    // Where the item is drawn once the window has laid out its last change.
    QPointF scenePosition(const char* objectName) {
        QTest::qWait(50);
        const QQuickItem* found = item(objectName);
        return found ? found->mapToScene(QPointF(0, 0)) : QPointF(-1, -1);
    }

    // What a file manager sends when a file is dragged onto the window and let go.
    void drop(const std::string& path) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
        const QPoint middle(win->width() / 2, win->height() / 2);
        QDragEnterEvent enter(middle, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(win, &enter);
        QDragMoveEvent move(middle, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(win, &move);
        QDropEvent dropped(middle, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(win, &dropped);
    }
};

// The logo and the status line stay in place through the states of an update, and the status
// line's text does not shift as its dots change; the switch keeps its place while the button is
// hidden.
TEST_F(WindowInUse, NothingMovesBetweenStatesOrWithTheDots) {
    // The size it opens with where the screen has room (the headless screen is smaller).
    win->resize(640, 640);
    const QPointF logo = scenePosition("logo");
    const double statusY = scenePosition("deviceStatus").y();
    const auto expectInPlace = [&](const char* state) {
        SCOPED_TRACE(state);
        EXPECT_EQ(scenePosition("logo"), logo);
        EXPECT_EQ(scenePosition("deviceStatus").y(), statusY);
    };
    stopPolling();
    // The dots alternate from poll to poll; a slow start may have polled before the stop.
    updater.checkForDevice();
    const QString oneCount = text("deviceStatus");
    const double oneCountX = scenePosition("deviceStatus").x();
    updater.checkForDevice();
    EXPECT_TRUE(text("deviceStatus").startsWith(QLatin1String("DFU Device: Not Detected..")));
    EXPECT_NE(text("deviceStatus"), oneCount);
    EXPECT_EQ(scenePosition("deviceStatus").x(), oneCountX);
    expectInPlace("no file");

    sim::dfuse_config config = fast_tolvekstation();
    config.failing_data_block = 120;
    plug(config);
    chooseFile(stored(firmware_image(IMAGE_SIZE), "firmware.bin"));
    expectInPlace("file chosen");
    const QPointF eraseSwitch = scenePosition("eraseSwitch");
    click("updateButton");
    expectInPlace("updating");
    EXPECT_EQ(scenePosition("eraseSwitch"), eraseSwitch);
    EXPECT_TRUE(waitForUpdateEnd());
    expectState(FAILED);
    // The failure's explanation can take more room than the window has below the main button:
    // the window scrolls to it, never shrinks.
    showNextFrame();
    const QQuickItem* failure = item("failureHeadline");
    EXPECT_TRUE(
        QRectF(0, 0, win->width(), win->height())
            .contains(failure->mapRectToScene(QRectF(0, 0, failure->width(), failure->height()))));

    plug(fast_tolvekstation());
    click("updateButton"); // Try Again
    expectInPlace("trying again");
    EXPECT_TRUE(waitForUpdateEnd());
    expectState(COMPLETE);
    expectInPlace("complete");
    click("updateButton"); // Reset
    expectInPlace("reset");
}

// A file dropped on the window or named on the command line is chosen as from the dialog, and is
// the one written; during an update a drop changes nothing.
TEST_F(WindowInUse, AFileDroppedOrGivenOnTheCommandLineIsTheOneWritten) {
    struct source_row {
        const char* how;
        bool dropped;
    };
    const source_row rows[] = {{"dropped", true}, {"a relative path on the command line", false}};
    for (const source_row& row : rows) {
        SCOPED_TRACE(row.how);
        sim::dfuse_device& device = plug(fast_tolvekstation());
        const bytes image = firmware_image(10000);
        const std::string path = stored(image, "given.bin");
        if (row.dropped) {
            drop(path);
        } else {
            const QString relative = QDir::current().relativeFilePath(QString::fromStdString(path));
            openFileArgument(
                engine, {QStringLiteral("TolvekUpdate"), QStringLiteral("--verbose"), relative});
        }
        expectState(FILE_CHOSEN);
        EXPECT_EQ(text("fileInfo"), QStringLiteral("given.bin (10000 bytes)"));

        click("updateButton");
        drop(stored(firmware_image(IMAGE_SIZE), "late.bin"));
        EXPECT_EQ(text("fileInfo"), QStringLiteral("given.bin (10000 bytes)"));
        EXPECT_TRUE(waitForUpdateEnd());
        EXPECT_TRUE(holds_update(device, image));
        click("updateButton"); // Reset
    }
}

// Where nothing opens the log (as on this headless platform), its path is shown to be copied.
TEST_F(WindowInUse, SuccessShowsItsMarkTheNextStepAndTheLogsPath) {
    plug(fast_tolvekstation());
    chooseFile(stored(firmware_image(IMAGE_SIZE), "firmware.bin"));
    EXPECT_FALSE(visible("successMark"));
    runUpdate();
    EXPECT_TRUE(visible("successMark"));
    EXPECT_FALSE(visible("logPath"));

    click("openLogButton");
    ASSERT_TRUE(visible("logPath"));
    const QString path = updater.info()->logFileUrl().toLocalFile();
    EXPECT_FALSE(path.isEmpty());
    EXPECT_EQ(text("logPath"), path);
    EXPECT_EQ(item("logPath")->property("selectedText").toString(), path);
    // Return copies it, as Ctrl+C copies the selection.
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(win, Qt::Key_Return);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), path);
    screenshot(QStringLiteral("complete-with-log-path"));

    click("updateButton"); // Reset
    EXPECT_FALSE(visible("successMark"));
    EXPECT_FALSE(visible("logPath"));
}

// Names and roles as a screen reader reads them, in the states the controls are shown in.
TEST_F(WindowInUse, EveryControlAndChangingTextHasARoleAndAName) {
    struct accessible_row {
        const char* objectName;
        QAccessible::Role role;
        const char* name;
    };
    const auto expectAccessible = [&](const accessible_row& row) {
        SCOPED_TRACE(row.objectName);
        QAccessibleInterface* accessible =
            QAccessible::queryAccessibleInterface(item(row.objectName));
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->role(), row.role);
        EXPECT_EQ(accessible->text(QAccessible::Name), QString::fromUtf8(row.name));
    };
    stopPolling();
    plug(fast_tolvekstation());
    chooseFile(stored(firmware_image(IMAGE_SIZE), "firmware.bin"));
    click("eraseSwitch");
    const accessible_row chosen[] = {
        {"deviceStatus", QAccessible::StaticText, "DFU Device: Detected"},
        {"fileInfo", QAccessible::StaticText, "firmware.bin (492000 bytes)"},
        {"updateButton", QAccessible::Button, "Start Firmware Update"},
        {"changeFileButton", QAccessible::Button, "Choose another file"},
        {"eraseSwitch", QAccessible::CheckBox, "Erase all memory"},
        {"eraseNote", QAccessible::StaticText,
         "The whole flash memory is erased first, which takes longer."},
    };
    for (const accessible_row& row : chosen)
        expectAccessible(row);
    // The bar is drawn in the window's own colour until an update runs.
    EXPECT_FALSE(exposedNames().join('|').contains(QStringLiteral("Update progress")));

    sim::dfuse_config failing = fast_tolvekstation();
    failing.failing_data_block = 120;
    plug(failing);
    runUpdate();
    const accessible_row failed[] = {
        {"progressBar", QAccessible::ProgressBar, "Update progress: 37 %"},
        {"progressLine", QAccessible::StaticText, "Stopped in step 2 of 3: Writing"},
        {"failureHeadline", QAccessible::StaticText,
         "The device refused to write a page of its flash."},
        {"failureLabel", QAccessible::StaticText,
         "Firmware programming failed with error code: 74"},
        {"detailsButton", QAccessible::Button, "Details"},
        {"updateButton", QAccessible::Button, "Try Again"},
    };
    for (const accessible_row& row : failed)
        expectAccessible(row);
    click("detailsButton");
    expectAccessible({"failureDetails", QAccessible::StaticText,
                      "DFU state(10) = dfuERROR, status(3) = Device is unable to write memory\n"
                      "Failed to write whole chunk: -1 of 2048 bytes"});
    expectAccessible({"closeDetailsButton", QAccessible::Button, "Close"});
}

// A screen reader is told only what the window shows, a greyed-out button as disabled, the status
// without its moving dots, why a file is in doubt with the box that asks about it, and how an
// update ended with the button that takes the keyboard then. (The details dialog's name is given
// by the controls once a screen reader is there, as the desktop's screen reader test shows.)
TEST_F(WindowInUse, AScreenReaderIsToldOnlyWhatIsShownAndHowTheUpdateEnded) {
    const auto expectNothingHiddenExposed = [&](const char* state) {
        SCOPED_TRACE(state);
        showNextFrame();
        forEachExposed([](QAccessibleInterface* node) {
            EXPECT_FALSE(node->state().invisible)
                << "hidden, but exposed: " << node->text(QAccessible::Name).toStdString();
        });
    };
    const auto accessible = [&](const char* objectName) {
        return QAccessible::queryAccessibleInterface(item(objectName));
    };
    stopPolling();
    updater.checkForDevice();
    updater.checkForDevice();
    EXPECT_EQ(accessible("deviceStatus")->text(QAccessible::Name),
              QStringLiteral("DFU Device: Not Detected"));
    expectNothingHiddenExposed("no device, no file");

    plug(fast_tolvekstation());
    chooseFile(stored(bytes(4096, 0xFF), "doubtful.bin"));
    EXPECT_TRUE(accessible("updateButton")->state().disabled);
    EXPECT_EQ(accessible("confirmWarning")->text(QAccessible::Description),
              updater.choice()->reasons());
    expectNothingHiddenExposed("a doubtful file");
    click("confirmWarning");
    EXPECT_FALSE(accessible("updateButton")->state().disabled);

    sim::dfuse_config failing = fast_tolvekstation();
    failing.failing_data_block = 3;
    plug(failing);
    runUpdate();
    expectNothingHiddenExposed("failed");
    const QString outcome = accessible("updateButton")->text(QAccessible::Description);
    EXPECT_TRUE(outcome.contains(QLatin1String("The device refused to write a page")))
        << outcome.toStdString();
    // A screen reader speaks what the button says as it takes the keyboard: it must be a change
    // of focus, to a button already named for the new state.
    QString heardWithFocus;
    const QMetaObject::Connection focusWatch =
        QObject::connect(win, &QQuickWindow::activeFocusItemChanged, win, [&] {
            if (win->activeFocusItem() == item("updateButton"))
                heardWithFocus = accessible("updateButton")->text(QAccessible::Name) + " | " +
                                 accessible("updateButton")->text(QAccessible::Description);
        });
    plug(fast_tolvekstation());
    runUpdate();
    EXPECT_TRUE(waitFor([&] { return !heardWithFocus.isEmpty(); }, POLL_TIMEOUT_MS))
        << "the main button did not take the keyboard anew";
    QObject::disconnect(focusWatch);
    expectNothingHiddenExposed("complete");
    EXPECT_EQ(heardWithFocus,
              QStringLiteral("Reset | Update complete! Please power cycle your device. Verified: "
                             "the device holds the image and the success flag."));
}

// The window's look as it was drawn first, in one table: size, title, colours, font sizes, the
// logo, the button, the switch and the progress bar in each state.
TEST_F(WindowInUse, KeepsItsLook) {
    struct look_row {
        const char* objectName; // null: the window
        const char* property;   // a path of properties, such as "background.color"
        QVariant expected;
    };
    const QRect screen = win->screen()->availableGeometry();
    const double columnWidth = win->width() * 0.8;
    // clang-format off
    const look_row looks[] = {
        {nullptr,          "width",                640},
        {nullptr,          "height",               std::min(640, screen.height() - 48)},
        {nullptr,          "title",                "TolvekStation PRO Firmware Updater v0.1.3"},
        {nullptr,          "color",                QColor("#000000")},
        {nullptr,          "backgroundColor",      QColor("#000000")},
        {nullptr,          "foregroundColor",      QColor("#ffffff")},
        {nullptr,          "buttonColor",          QColor("#333333")},
        {nullptr,          "buttonTextColor",      QColor("#ffffff")},
        {"layout",         "width",                columnWidth},
        {"layout",         "spacing",              20.0},
        {"logo",           "width",                550.0},
        {"logo",           "height",               125.0},
        {"logo",           "source",               QUrl("qrc:/Images/tolvekstation.jpg")},
        {"logo",           "fillMode",             1}, // PreserveAspectFit
        {"logo",           "smooth",               true},
        {"deviceStatus",   "font.pixelSize",       22},
        {"deviceStatus",   "color",                QColor("#ffffff")},
        {"progressLabel",  "font.pixelSize",       16},
        {"progressLabel",  "text",                 "0% completed (0 bytes)"},
        {"eraseLabel",     "font.pixelSize",       18},
        {"eraseLabel",     "color",                QColor("#ffffff")},
        {"progressBar",    "width",                columnWidth},
        {"progressBar",    "height",               15.0},
        {"progressBar",    "background.radius",    4.0},
        {"updateButton",   "width",                columnWidth * 0.6},
        {"updateButton",   "height",               50.0},
        {"updateButton",   "background.color",     QColor("#333333")},
        {"updateButton",   "contentItem.color",    QColor("#ffffff")},
        {"eraseSwitch",    "checked",              false},
        {"eraseSwitch",    "indicator.width",      60.0},
        {"eraseSwitch",    "indicator.height",     30.0},
        {"eraseSwitch",    "indicator.radius",     15.0},
        {"eraseSwitch",    "indicator.color",      QColor("#cccccc")},
    };
    // clang-format on
    const auto lookOf = [this](const look_row& row) {
        QObject* object = row.objectName ? static_cast<QObject*>(item(row.objectName)) : win;
        const QStringList path = QString::fromLatin1(row.property).split('.');
        if (path.first() == QLatin1String("font"))
            return QVariant(object->property("font").value<QFont>().pixelSize());
        for (int i = 0; object && i + 1 < path.size(); ++i)
            object = object->property(path[i].toLatin1()).value<QObject*>();
        return object ? object->property(path.last().toLatin1()) : QVariant();
    };
    for (const look_row& row : looks) {
        SCOPED_TRACE(std::string(row.objectName ? row.objectName : "window") + " " + row.property);
        const QVariant look = lookOf(row);
        if (row.expected.type() == QVariant::Double)
            EXPECT_DOUBLE_EQ(look.toDouble(), row.expected.toDouble());
        else
            EXPECT_EQ(look.toString(), row.expected.toString());
    }

    // The switch's knob: 26 pixels, white, 2 pixels from the left when off and 32 when on.
    const QQuickItem* indicator = item("eraseSwitch")->property("indicator").value<QQuickItem*>();
    const QQuickItem* knob = indicator->childItems().first();
    EXPECT_DOUBLE_EQ(knob->width(), 26.0);
    EXPECT_EQ(knob->property("color").value<QColor>(), QColor("white"));
    EXPECT_DOUBLE_EQ(knob->x(), 2.0);
    click("eraseSwitch");
    EXPECT_DOUBLE_EQ(knob->x(), 32.0);
    EXPECT_EQ(indicator->property("color").value<QColor>(), QColor("#AA0000"));
    click("eraseSwitch");

    // The bar: in the window's background outside an update, shown while one runs.
    const auto barBackground = [this] {
        return item("progressBar")
            ->property("background")
            .value<QQuickItem*>()
            ->property("color")
            .value<QColor>();
    };
    EXPECT_EQ(barBackground(), QColor("black"));
    EXPECT_EQ(progressBarColor(), QColor("black"));
    plug(fast_tolvekstation());
    chooseFile(stored(firmware_image(IMAGE_SIZE), "firmware.bin"));
    click("updateButton");
    EXPECT_EQ(barBackground(), QColor("#444444"));
    EXPECT_EQ(progressBarColor(), QColor("#1e90ff"));
    EXPECT_TRUE(waitForUpdateEnd());
    EXPECT_EQ(barBackground(), QColor("black"));
    EXPECT_EQ(progressBarColor(), QColor("black"));
}

// Desktops show the window with its own icon and match it to the menu entry TolvekUpdate.desktop.
TEST_F(WindowInUse, CarriesItsIconAndTheNameOfItsDesktopEntry) {
    EXPECT_EQ(QGuiApplication::desktopFileName(), QStringLiteral("TolvekUpdate"));
    const QIcon icon = win->icon();
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.availableSizes(), QList<QSize>{QSize(128, 128)});
}

} // namespace
