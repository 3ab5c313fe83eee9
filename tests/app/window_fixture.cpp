// SPDX-License-Identifier: MIT
#include "app/window_fixture.h"

#include "app/progress_bridge.h"
#include "app/startup.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLocale>
#include <QPixmap>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <utility>

// Runs the real window on an updater that talks to simulated devices, and lets tests use it as a
// person would. SetUp loads the window and keeps a pointer to it that nearly all the other methods
// use. Items are looked up by object name, and a missing one fails the test at the lookup. Clicks
// scroll and draw a frame first, while the waiting methods keep the event loop running until a
// condition holds or time runs out.
sim::dfuse_config fast_tolvekstation() {
    sim::dfuse_config config = sim::tolvekstation();
    config.erase_page_ms = 1;
    config.program_ms = 1;
    return config;
}

void window_fixture::SetUp() {
    tolvekstation_fixture::SetUp();
    // Installed before the window loads, so that its texts are translated from the start.
    installFirstTranslation(*QCoreApplication::instance(), translator,
                            QLocale::system().uiLanguages());
    gDfuUpdaterInstance = &updater;
    loadWindow(engine, updater, QUrl(QLatin1String(WINDOW_URL)));
    // Ends SetUp here, since first() must not be called on an empty list.
    ASSERT_FALSE(engine.rootObjects().isEmpty()) << "the window did not load";
    win = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    ASSERT_NE(win, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(win));
}

// An update still running would go on writing to a device the bus is about to drop.
void window_fixture::TearDown() {
    if (updater.busy()) {
        // Only an EXPECT, so that the base class still cleans up after a timeout.
        EXPECT_TRUE(waitForUpdateEnd()) << "the update did not end";
    }
    tolvekstation_fixture::TearDown();
}

sim::dfuse_device& window_fixture::plug(sim::dfuse_config config) {
    sim::dfuse_device& device = tolvekstation_fixture::plug(std::move(config));
    // Looks for the device at once, so a test need not wait for the next poll.
    updater.checkForDevice();
    return device;
}

namespace {

// Items a Repeater made have the Repeater's parent item, but no QObject parent in the window.
QQuickItem* findInItemTree(QQuickItem* root, const QString& objectName) {
    // Goes depth first and returns the first match; root itself is not compared.
    for (QQuickItem* child : root->childItems()) {
        if (child->objectName() == objectName)
            return child;
        if (QQuickItem* found = findInItemTree(child, objectName))
            return found;
    }
    return nullptr;
}

} // namespace

// Tries the QObject tree first, then the tree of visual items. A missing item is reported without
// ending the test, so callers must be ready for null.
QQuickItem* window_fixture::item(const char* objectName) const {
    QQuickItem* found = win->findChild<QQuickItem*>(QLatin1String(objectName));
    if (!found)
        found = findInItemTree(win->contentItem(), QLatin1String(objectName));
    if (!found)
        ADD_FAILURE() << "the window has no item " << objectName;
    return found;
}

void window_fixture::scrollTo(const char* objectName) {
    // A function written in QML takes its arguments as QVariant, so the item is wrapped as a
    // QObject pointer.
    QMetaObject::invokeMethod(item("page"), "showItem",
                              Q_ARG(QVariant, QVariant::fromValue<QObject*>(item(objectName))));
    showNextFrame();
}

void window_fixture::click(const char* objectName) {
    QQuickItem* target = item(objectName);
    if (!target)
        return;
    if (!target->isVisible()) {
        ADD_FAILURE() << objectName << " is hidden: a user cannot click it";
        return;
    }
    // A person scrolls to what is below the window's edge, and clicks what the last frame shows:
    // a change of state lays the window out anew only when the next frame is drawn.
    scrollTo(objectName);
    // Worked out only after scrolling, which may have moved the item. An item of 100 by 40 is
    // clicked at its own point (50, 20), mapped to the window.
    const QPointF middle(target->width() / 2, target->height() / 2);
    QTest::mouseClick(win, Qt::LeftButton, {}, target->mapToScene(middle).toPoint());
}

void window_fixture::showNextFrame() {
    // The spy exists before the frame is requested, so the swap can't be missed. A frame that
    // doesn't come within a second is not reported.
    QSignalSpy drawn(win, &QQuickWindow::frameSwapped);
    win->update();
    drawn.wait(1000);
}

QString window_fixture::text(const char* objectName) const {
    const QQuickItem* found = item(objectName);
    return found ? found->property("text").toString() : QString();
}

namespace {
// Visits a node before its children and skips null ones.
void visitExposed(QAccessibleInterface* node,
                  const std::function<void(QAccessibleInterface*)>& visit) {
    if (!node)
        return;
    visit(node);
    for (int i = 0; i < node->childCount(); ++i)
        visitExposed(node->child(i), visit);
}
} // namespace

void window_fixture::forEachExposed(const std::function<void(QAccessibleInterface*)>& visit) const {
    visitExposed(QAccessible::queryAccessibleInterface(win), visit);
}

QStringList window_fixture::exposedNames() const {
    QStringList names;
    forEachExposed([&names](QAccessibleInterface* node) {
        const QString name = node->text(QAccessible::Name);
        if (!name.isEmpty())
            names << name;
    });
    return names;
}

// An item inside a hidden parent counts as hidden too.
bool window_fixture::visible(const char* objectName) const {
    const QQuickItem* found = item(objectName);
    return found && found->isVisible();
}

QVariant window_fixture::windowProperty(const char* name) const {
    return win->property(name);
}

QColor window_fixture::progressBarColor() const {
    return windowProperty("progressBarColor").value<QColor>();
}

double window_fixture::progressBarValue() const {
    const QQuickItem* bar = item("progressBar");
    // -1.0 stands for a missing bar, which item has already reported.
    return bar ? bar->property("value").toDouble() : -1.0;
}

void window_fixture::chooseFile(const std::string& path) {
    QObject* dialog = win->findChild<QObject*>(QStringLiteral("fileDialog"));
    ASSERT_NE(dialog, nullptr);
    // Set before accepting, so whatever reacts to the acceptance finds the new file. The dialog
    // itself is never opened.
    dialog->setProperty("file", QUrl::fromLocalFile(QString::fromStdString(path)));
    QMetaObject::invokeMethod(dialog, "accept");
}

void window_fixture::screenshot(const QString& name) {
    // Without this variable no picture is taken and the test goes on.
    const QString directory = qEnvironmentVariable("TOLVEK_SCREENSHOT_DIR");
    if (directory.isEmpty())
        return;
    // Whatever changed last must be on screen, not only in the item tree.
    QTest::qWait(100);
    ASSERT_TRUE(QDir().mkpath(directory));
    const QString path = directory + QLatin1Char('/') + name + QStringLiteral(".png");
    // The offscreen platform has no scene graph to read back: the screen's copy of the window.
    const QPixmap picture = win->screen()->grabWindow(win->winId());
    EXPECT_FALSE(picture.isNull()) << "no picture of the window for " << path.toStdString();
    EXPECT_TRUE(picture.save(path)) << "cannot write " << path.toStdString();
}

// Handles events while it waits, so timers and signals can bring the condition about. A timeout
// only returns false; the caller decides whether that is a failure.
bool window_fixture::waitFor(const std::function<bool()>& condition, int timeoutMs) {
    return QTest::qWaitFor(condition, timeoutMs);
}

// The item must exist from the start, because each check reports a missing one as a failure.
bool window_fixture::waitForText(const char* objectName, const QString& expected, int timeoutMs) {
    const bool seen = waitFor([&] { return text(objectName) == expected; }, timeoutMs);
    if (!seen)
        ADD_FAILURE() << objectName << " shows \"" << text(objectName).toStdString() << "\", not \""
                      << expected.toStdString() << "\"";
    return seen;
}

bool window_fixture::waitForUpdateEnd(int timeoutMs) {
    return waitFor([this] { return !updater.busy(); }, timeoutMs);
}

void window_fixture::runUpdate() {
    // The click must have made the updater busy by the time it returns, as the wait ends at once
    // when no update is running.
    click("updateButton");
    EXPECT_TRUE(waitForUpdateEnd());
}

void window_fixture::expectState(const window_state& state) {
    SCOPED_TRACE(std::string("in state ") + state.name);
    EXPECT_EQ(updater.windowState(), state.state);
    // A null button means that the button must be hidden, and its text is then not compared.
    EXPECT_EQ(visible("updateButton"), state.button != nullptr);
    if (state.button) {
        EXPECT_EQ(text("updateButton"), QString::fromLatin1(state.button));
    }
    // A null status means that the window must show whatever the updater reports at this moment.
    const QString status = state.status ? QString::fromUtf8(state.status) : updater.deviceStatus();
    EXPECT_EQ(text("deviceStatus"), status);
    EXPECT_EQ(progressBarColor(), QColor(QString::fromLatin1(state.barColor)));
    EXPECT_EQ(windowProperty("isUpdating").toBool(), state.updating);
    EXPECT_EQ(windowProperty("firmwareSelected").toBool(), state.fileChosen);
    EXPECT_EQ(visible("fileInfo"), state.fileShown);
    EXPECT_EQ(visible("failurePanel"), state.failureShown);
    EXPECT_EQ(visible("changeFileButton"), state.changeFileOffered);
}

void window_fixture::stopPolling() {
    // Takes the first timer found among the updater's children, so one must exist, and adding
    // another could change which is stopped.
    updater.findChild<QTimer*>()->stop();
}
