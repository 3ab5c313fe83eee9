#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""The updater's window as a blind person meets it: through the accessibility tree and events
that a screen reader gets over AT-SPI, with every step taken through an object's accessible action
(no pointer, no keys). The demo program runs the real updater against a simulated TolvekStation
PRO in its own process.

Usage: screen_reader_test.py DEMO FIRMWARE [unittest arguments]
Needs a desktop and an accessibility bus: scripts/with-desktop.sh scripts/with-accessibility-bus.sh.
"""
import os
import re
import subprocess
import sys
import tempfile
import time
import unittest

import pyatspi
from gi.repository import GLib

DEMO, FIRMWARE = sys.argv[1], sys.argv[2]

START = "Start Firmware Update"
# The window appears in a few seconds; an update takes about half a minute at the demo's device
# timings, longer in a sanitizer's build.
WINDOW_DEADLINE = 60
UPDATE_DEADLINE = 180
# A condition on the tree is looked at again after this long when no event came in between.
RECHECK_SECONDS = 0.1

PROGRESS_NAME = re.compile(r"^Update progress: (\d+) %$")
PROGRESS_LINE = re.compile(r"^Step \d+ of \d+: ")
FOCUSED = "object:state-changed:focused"
NAME_CHANGED = "object:property-change:accessible-name"
DESCRIPTION_CHANGED = "object:property-change:accessible-description"


class Heard:
    """One event as the screen reader got it, with the role, name and description that its object
    had while the event was handled: what a screen reader speaks (Qt gives no new value with a
    change of name). A focus event keeps what the status line said then too."""

    def __init__(self, event):
        self.type = event.type
        self.path = event.source.path
        self.detail1 = event.detail1
        self.role = self.name = self.description = self.status = None

    def gains_focus(self):
        return self.type == FOCUSED and self.detail1 == 1

    def __repr__(self):
        role = self.role.value_nick if self.role is not None else None
        return f"{self.type}({self.detail1}) {role} {self.name!r} {self.description!r}"


class Ear:
    """Listens to the accessibility bus and waits for what the window says, with deadlines."""

    def __init__(self, demo):
        self.demo = demo
        self.heard = []
        self.status_line = None
        pyatspi.Registry.registerEventListener(
            self._hear, FOCUSED, NAME_CHANGED, DESCRIPTION_CHANGED)

    def close(self):
        pyatspi.Registry.deregisterEventListener(
            self._hear, FOCUSED, NAME_CHANGED, DESCRIPTION_CHANGED)

    def _hear(self, event):
        # Kept in the order of arrival before anything is asked of the application, which may
        # hand over further events meanwhile.
        heard = Heard(event)
        self.heard.append(heard)
        try:
            heard.role = event.source.getRole()
            heard.name = event.source.name
            heard.description = event.source.description
            if heard.gains_focus() and self.status_line is not None:
                heard.status = self.status_line.name
        except GLib.Error:
            # Gone before it could be asked: the event still counts, with nothing to read.
            pass

    def wait_for(self, what, found, seconds):
        """Returns found()'s first true value, looked for at every event and else every
        RECHECK_SECONDS; fails at the deadline or when the demo has ended."""
        deadline = time.monotonic() + seconds
        context = GLib.MainContext.default()
        while True:
            result = found()
            if result:
                return result
            if self.demo.poll() is not None:
                raise AssertionError(f"the demo ended (exit {self.demo.returncode}) while "
                                     f"waiting for {what}")
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError(f"no {what} within {seconds} s; the last events: "
                                     f"{self.heard[-8:]}")
            wake = GLib.timeout_source_new(int(min(left, RECHECK_SECONDS) * 1000) + 1)
            wake.set_callback(lambda *_: False)
            wake.attach(context)
            context.iteration(True)
            wake.destroy()

    def take_pending(self):
        """Hands over every event that has already arrived."""
        context = GLib.MainContext.default()
        while context.pending():
            context.iteration(False)


def descendants(accessible):
    for child in accessible:
        if child is not None:
            yield child
            yield from descendants(child)


def has_state(accessible, state):
    return accessible.getState().contains(state)


def shown(accessible):
    return has_state(accessible, pyatspi.STATE_SHOWING)


def find(root, role, name=None, pattern=None):
    """The first object of the role shown on screen whose name is the one given or matches."""
    for accessible in descendants(root):
        if accessible.getRole() != role or not shown(accessible):
            continue
        if name is not None and accessible.name != name:
            continue
        if pattern is not None and not pattern.search(accessible.name):
            continue
        return accessible
    return None


def progress_bars(root):
    return [a for a in descendants(root) if a.getRole() == pyatspi.ROLE_PROGRESS_BAR]


def do_action(accessible, action_name):
    action = accessible.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    if action_name not in names:
        raise AssertionError(f"{accessible.name!r} offers no {action_name!r} action: {names}")
    if not action.doAction(names.index(action_name)):
        raise AssertionError(f"the {action_name!r} action of {accessible.name!r} was refused")


def size_in_label(label_name, file_name):
    """The byte count the file label gives, whatever the locale groups digits with."""
    match = re.fullmatch(re.escape(file_name) + r" \(([\d,.'\u00a0\u202f ]+) bytes\)", label_name)
    return int(re.sub(r"\D", "", match.group(1))) if match else None


class ScreenReaderTest(unittest.TestCase):
    """Each case starts the demo with a file, as chosen from the dialog, and listens to it."""

    def setUp(self):
        self.home = tempfile.TemporaryDirectory()
        self.addCleanup(self.home.cleanup)

    def start_demo(self, firmware, *options, status="DFU Device: Detected"):
        # The update log and whatever else the program keeps go to a home of its own; the names
        # looked for are the window's English ones, whatever the language of the session.
        environment = dict(os.environ, LANGUAGE="en")
        for place in ("XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"):
            environment[place] = self.home.name
        self.log = tempfile.TemporaryFile()
        self.demo = subprocess.Popen([DEMO, *options, firmware], env=environment,
                                     stdout=self.log, stderr=subprocess.STDOUT)
        self.addCleanup(self.stop_demo)
        self.ear = Ear(self.demo)
        self.addCleanup(self.ear.close)
        self.app = self.ear.wait_for("application on the accessibility bus", self.application,
                                     WINDOW_DEADLINE)
        self.ear.status_line = self.ear.wait_for(
            f"status line saying {status!r}",
            lambda: find(self.app, pyatspi.ROLE_LABEL, name=status), WINDOW_DEADLINE)

    def application(self):
        """The demo's application, known by its process: a slow start (a sanitizer's build) is on
        the bus before it has its name, and the bus's cache keeps the empty one."""
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.get_process_id() == self.demo.pid:
                return app
        return None

    def stop_demo(self):
        if self.demo.poll() is None:
            self.demo.terminate()
            try:
                self.demo.wait(timeout=30)
            except subprocess.TimeoutExpired:
                self.demo.kill()
                self.demo.wait()
        # Shown by ctest with a failure, for what the updater said meanwhile.
        self.log.seek(0)
        said = self.log.read().decode(errors="replace").splitlines()
        self.log.close()
        print(f"{self.id()}: the demo's last words:", *said[-30:], sep="\n  ", file=sys.stderr)

    def read_file_label(self, firmware):
        name = os.path.basename(firmware)
        label = self.ear.wait_for(
            f"label naming {name}",
            lambda: find(self.app, pyatspi.ROLE_LABEL, pattern=re.compile("^" + re.escape(name))),
            WINDOW_DEADLINE)
        self.assertEqual(size_in_label(label.name, name), os.path.getsize(firmware),
                         f"the file label reads {label.name!r}")

    def press_start(self):
        button = self.ear.wait_for(
            f"{START!r} button", lambda: find(self.app, pyatspi.ROLE_PUSH_BUTTON, name=START),
            WINDOW_DEADLINE)
        self.assertTrue(has_state(button, pyatspi.STATE_SENSITIVE))
        self.assertEqual(progress_bars(self.app), [],
                         "a progress bar is in the tree before the update")
        pressed_at = len(self.ear.heard)
        do_action(button, "Press")
        return pressed_at

    def press(self, name):
        button = find(self.app, pyatspi.ROLE_PUSH_BUTTON, name=name)
        self.assertIsNotNone(button, f"no {name!r} button shown")
        do_action(button, "Press")

    def shares_heard(self, since):
        """The shares the bar's name told, in the order heard."""
        told = (PROGRESS_NAME.match(heard.name or "") for heard in self.ear.heard[since:]
                if heard.type == NAME_CHANGED and heard.role == pyatspi.ROLE_PROGRESS_BAR)
        return [int(share.group(1)) for share in told if share]

    def follow_progress(self, pressed_at):
        """Follows the bar's name through the update until it tells a share between the ends;
        returns where the events stand then."""
        self.ear.wait_for(
            "progress bar name with a share from 1 to 99 %",
            lambda: any(1 <= share <= 99 for share in self.shares_heard(pressed_at)),
            UPDATE_DEADLINE)
        running_at = len(self.ear.heard)
        self.assertEqual(len(progress_bars(self.app)), 1, "the running update's bar")
        self.assertIsNone(find(self.app, pyatspi.ROLE_PUSH_BUTTON, name=START),
                          "the main button is shown during the update")
        self.assertIsNotNone(find(self.app, pyatspi.ROLE_LABEL, pattern=PROGRESS_LINE),
                             "no progress line tells the step")
        return running_at

    def assert_share_only_grew(self, pressed_at):
        shares = self.shares_heard(pressed_at)
        self.assertEqual(shares, sorted(shares), "the bar's share fell during the update")

    def focus_after_update(self, since):
        """The first focus a button gains after the given event, as it was heard: the main
        button's, when the update has ended. No change of its name or description may follow,
        since a screen reader has already spoken them."""
        def focus_event():
            return next((heard for heard in self.ear.heard[since:]
                         if heard.gains_focus() and heard.role == pyatspi.ROLE_PUSH_BUTTON), None)

        focus = self.ear.wait_for("focus on the main button after the update", focus_event,
                                  UPDATE_DEADLINE)
        # Anything the window said before answering this has arrived once it answers.
        self.ear.status_line.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        self.ear.take_pending()
        later = self.ear.heard[self.ear.heard.index(focus) + 1:]
        self.assertEqual([heard for heard in later if heard.path == focus.path
                          and heard.type in (NAME_CHANGED, DESCRIPTION_CHANGED)], [],
                         f"the main button changed after gaining the focus as {focus!r}")
        return focus

    def update_until_focus(self, *options):
        """A whole update of the sample file, followed until the focus is back on the main
        button; returns that focus event."""
        self.start_demo(FIRMWARE, *options)
        self.read_file_label(FIRMWARE)
        pressed_at = self.press_start()
        running_at = self.follow_progress(pressed_at)
        focus = self.focus_after_update(running_at)
        self.assert_share_only_grew(pressed_at)
        return focus

    def assert_failure_told(self, focus, reason):
        self.assertEqual(focus.name, "Try Again", focus)
        self.assertIn(focus.status, focus.description)
        self.assertIn(reason, focus.description)
        self.assertEqual(len(progress_bars(self.app)), 1, "the failed update's bar is gone")

    def test_whole_update(self):
        focus = self.update_until_focus()
        self.assertEqual(focus.name, "Reset", focus)
        self.assertIn("Update complete! Please power cycle your device.", focus.description)
        self.assertIn("Verified", focus.description)
        self.assertEqual(progress_bars(self.app), [], "a progress bar is left after success")

    def test_failed_read_back(self):
        focus = self.update_until_focus("--corrupt-block")
        self.assert_failure_told(focus, "differs from the file")

    def test_device_gone_with_the_engine_report(self):
        focus = self.update_until_focus("--leave-half-way")
        self.assert_failure_told(focus, "left the USB bus")
        self.press("Details")
        self.ear.wait_for(
            "dialog with the engine's report",
            lambda: find(self.app, pyatspi.ROLE_DIALOG, name="What the engine reported"),
            WINDOW_DEADLINE)

    def test_doubtful_file(self):
        # Erased flash: its first words are no vector table the device could start from.
        doubtful = os.path.join(self.home.name, "erased.bin")
        with open(doubtful, "wb") as file:
            file.write(b"\xff" * 4096)
        self.start_demo(doubtful)
        self.read_file_label(doubtful)
        confirm = self.ear.wait_for(
            "'Write it anyway' check box",
            lambda: find(self.app, pyatspi.ROLE_CHECK_BOX, name="Write it anyway"),
            WINDOW_DEADLINE)
        button = find(self.app, pyatspi.ROLE_PUSH_BUTTON, name=START)
        self.assertIsNotNone(button, f"no {START!r} button beside the doubtful file")
        for state in (pyatspi.STATE_SENSITIVE, pyatspi.STATE_ENABLED):
            self.assertFalse(has_state(button, state),
                             f"{START!r} is {pyatspi.stateToString(state)} before the confirmation")

        do_action(confirm, "Toggle")
        self.ear.wait_for(
            f"{START!r} offered once confirmed",
            lambda: has_state(button, pyatspi.STATE_SENSITIVE)
            and has_state(button, pyatspi.STATE_ENABLED), WINDOW_DEADLINE)
        self.assertTrue(has_state(confirm, pyatspi.STATE_CHECKED))

    def test_several_devices_at_once(self):
        self.start_demo(FIRMWARE, "--two-devices",
                        status="DFU Device: 2 TolvekStation PRO devices detected")
        self.read_file_label(FIRMWARE)
        self.assertIsNotNone(find(self.app, pyatspi.ROLE_COMBO_BOX, name="Device to update"),
                             "no device picker with two devices")
        everyone = find(self.app, pyatspi.ROLE_CHECK_BOX, name="Update all 2 devices at once")
        self.assertIsNotNone(everyone, "no box for all the devices")
        do_action(everyone, "Toggle")
        self.ear.wait_for("all the devices chosen",
                          lambda: has_state(everyone, pyatspi.STATE_CHECKED), WINDOW_DEADLINE)
        pressed_at = self.press_start()
        rows = re.compile(r"^Serial number TS000[12]: update progress (\d+) %$")
        self.ear.wait_for(
            "a bar for each device",
            lambda: len([bar for bar in progress_bars(self.app)
                         if shown(bar) and rows.match(bar.name)]) == 2,
            UPDATE_DEADLINE)
        focus = self.focus_after_update(pressed_at)
        self.assertEqual(focus.name, "Reset", focus)
        self.assertIn("Verified: every device holds the image and the success flag.",
                      focus.description)
        for serial in ("TS0001", "TS0002"):
            self.assertIsNotNone(
                find(self.app, pyatspi.ROLE_LABEL, name=f"Serial number {serial}: Verified"),
                f"no row tells that {serial} is verified")


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], *sys.argv[3:]])
