"""What a screen reader finds in the running window, through at-spi2: every
control's role, name, checked state and click action, before and after a
radio button and the check box are clicked through their actions.
Usage: accessibility_check.py APPLICATION_NAME; exits 0 when all hold."""
import sys
import time

import pyatspi
from gi.repository import GLib

PUSH, RADIO, CHECK, TEXT = (pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_RADIO_BUTTON,
                            pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_TEXT)
# name: role, and for the radio buttons and the check box whether it starts checked
CONTROLS = {
    "Path for files": (TEXT, None),
    "Browse": (PUSH, None),
    "Mask": (TEXT, None),
    "Replace": (RADIO, True),
    "Insert before": (RADIO, False),
    "Insert after": (RADIO, False),
    "Case sensitivity": (CHECK, False),
    "Search pattern": (TEXT, None),
    "Replace pattern": (TEXT, None),
    "Find and replace": (PUSH, None),
    "Minimize": (PUSH, None),
    "Close": (PUSH, None),
}
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAILED:", what)


def find_application(name):
    for _ in range(200):
        for application in pyatspi.Registry.getDesktop(0):
            if application is not None and application.name == name:
                return application
        time.sleep(0.1)
    return None


def descendants(node):
    for child in node:
        if child is None:
            continue
        yield child
        yield from descendants(child)


def spin(seconds):
    """Lets at-spi2's events in while the program handles what was asked."""
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        while context.iteration(False):
            pass
        time.sleep(0.02)


def is_checked(node):
    return node.getState().contains(pyatspi.STATE_CHECKED)


def controls_by_name(application):
    found = {}
    for node in descendants(application):
        if node.name in CONTROLS:
            check(node.name not in found, f"one control named {node.name!r}")
            found[node.name] = node
    return found


def check_controls(controls, checked):
    for name, (role, _) in CONTROLS.items():
        node = controls.get(name)
        check(node is not None, f"a control named {name!r}")
        if node is None:
            continue
        check(node.getRole() == role, f"{name!r} is a {pyatspi.Role(role)}, not a {node.getRoleName()}")
        if role == TEXT:
            continue
        action = node.queryAction()
        check(action.nActions == 1 and action.getName(0) == "click", f"{name!r} has one action, click")
        if name in checked:
            state = node.getState()
            check(state.contains(pyatspi.STATE_CHECKABLE), f"{name!r} is checkable")
            check(is_checked(node) == checked[name], f"{name!r} is {'' if checked[name] else 'not '}checked")


def check_scroll_bars(application):
    """The drawn bars, down and across each big field, where they are; none of GTK's hidden ones."""
    window = application.getChildAtIndex(0).queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    bars = [node for node in descendants(application) if node.getRole() == pyatspi.ROLE_SCROLL_BAR]
    check(len(bars) == 4, f"four scroll bars, not {len(bars)}")
    for bar in bars:
        box = bar.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        inside = (box.x >= window.x and box.y >= window.y and box.x + box.width <= window.x + window.width
                  and box.y + box.height <= window.y + window.height)
        check(inside, f"a scroll bar inside the window, not at {box.x},{box.y} {box.width}x{box.height}")
        vertical = bar.getState().contains(pyatspi.STATE_VERTICAL)
        check(box.height > box.width if vertical else box.width > box.height, "a bar runs its own way")
        value = bar.queryValue()
        check(value.minimumValue == 0 and value.currentValue == 0, "an empty field's bar is at its start")


def main():
    application = find_application(sys.argv[1])
    if application is None:
        print("FAILED: the application is not on the accessibility bus")
        return 1
    changes = []
    pyatspi.Registry.registerEventListener(
        lambda event: changes.append((event.source.name, event.detail1)), "object:state-changed:checked")

    controls = controls_by_name(application)
    initial = {name: start for name, (_, start) in CONTROLS.items() if start is not None}
    check_controls(controls, initial)
    check_scroll_bars(application)

    # The actions click through the window's own path: the program clears the other modes.
    controls["Insert after"].queryAction().doAction(0)
    controls["Case sensitivity"].queryAction().doAction(0)
    spin(1.0)
    after = dict(initial, **{"Replace": False, "Insert after": True, "Case sensitivity": True})
    check_controls(controls, after)
    for name in ("Replace", "Insert after", "Case sensitivity"):
        check((name, int(after[name])) in changes, f"a change of {name!r} to {after[name]} is announced")

    controls["Replace"].queryAction().doAction(0)
    spin(1.0)
    check_controls(controls, dict(after, **{"Replace": True, "Insert after": False}))

    print(f"{len(failures)} failed" if failures else "all hold")
    return 1 if failures else 0


sys.exit(main())
