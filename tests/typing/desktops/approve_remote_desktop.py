#!/usr/bin/python3
# Plays the user at GNOME's remote desktop dialog (xdg-desktop-portal-gnome) through AT-SPI, as
# a screen reader would: whenever the dialog shows, ticks "Allow remote interaction" (which
# starts unticked, and without which Share grants no keyboard) and presses Share. Runs until
# killed; each dialog answered is reported on standard output.
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def find(accessible, role, name):
    try:
        if accessible.get_role_name() == role and name in (accessible.get_name() or ""):
            return accessible
        for i in range(accessible.get_child_count()):
            found = find(accessible.get_child_at_index(i), role, name)
            if found is not None:
                return found
    except gi.repository.GLib.Error:
        pass  # the dialog went away while we looked
    return None


def press(accessible):
    Atspi.Action.do_action(accessible, 0)


def has(accessible, state):
    return accessible.get_state_set().contains(state)


def main():
    # Acts a step at a time, looking again after each: a dialog still being built ignores a
    # press, and one that has been answered goes away by itself.
    while True:
        dialog = find(Atspi.get_desktop(0), "frame", "Remote desktop")
        allow = share = None
        if dialog is not None:
            allow = find(dialog, "check box", "Allow remote interaction")
            share = find(dialog, "push button", "Share")
        if allow is not None and share is not None:
            # Share can be pressed once the box is ticked.
            if not has(allow, Atspi.StateType.CHECKED):
                press(allow)
            elif has(share, Atspi.StateType.SENSITIVE):
                press(share)
                print(time.strftime("%H:%M:%S"), "pressed Share", flush=True)
        time.sleep(0.2)


if __name__ == "__main__":
    sys.exit(main())
