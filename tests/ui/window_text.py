"""Prints what a screen reader reads out of the running program's window of
a given title, through at-spi2: the text of each of its labels, in order.
Usage: window_text.py APPLICATION_NAME TITLE; waits up to 20 s for the window
to be on the accessibility bus and exits 1 when it is not."""
import sys
import time

import pyatspi


def labels_of_window(name, title):
    for application in pyatspi.Registry.getDesktop(0):
        if application is None or application.name != name:
            continue
        for window in application:
            if window is not None and window.name == title:
                labels = pyatspi.findAllDescendants(window, lambda node: node.getRole() == pyatspi.ROLE_LABEL)
                return [label.name for label in labels]
    return []


def main():
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline:
        labels = labels_of_window(sys.argv[1], sys.argv[2])
        if labels:
            print("\n".join(labels))
            return 0
        time.sleep(0.1)
    print(f"no window {sys.argv[2]!r} of {sys.argv[1]!r} on the accessibility bus", file=sys.stderr)
    return 1


sys.exit(main())
