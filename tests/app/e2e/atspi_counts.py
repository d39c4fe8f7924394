"""Reads the monitor window through AT-SPI, as a screen reader does, until it shows the
given counts: three progress bars named after the legend with each count as value and
the largest as maximum, the count labels' texts and the caption "DataBase".

Usage: atspi_counts.py SECONDS COUNT1 COUNT2 COUNT3
Exits 0 once the window reads so, 1 (with what it read last) when the time runs out."""
import sys
import time

import pyatspi

TITLE = "Vorn2002 [DataBase Grafiği]"
LEGEND = ["Örnek No : 1", "Örnek No : 2", "Örnek No : 4"]


def find_window():
    for app in pyatspi.Registry.getDesktop(0):
        if app is None:
            continue
        for window in app:
            if window is not None and window.name == TITLE:
                return window
    return None


def read(window):
    """What the window's children say: (role, name, value, maximum) each."""
    seen = []
    for child in window:
        value = maximum = None
        try:
            numbers = child.queryValue()
            value, maximum = numbers.currentValue, numbers.maximumValue
        except NotImplementedError:
            pass
        seen.append((child.getRoleName(), child.name, value, maximum))
    return seen


def expected(counts):
    largest = max(counts)
    bars = [("progress bar", LEGEND[i], float(counts[i]), float(largest)) for i in range(3)]
    texts = [("label", str(c), None, None) for c in counts]
    texts += [("label", name, None, None) for name in LEGEND + ["DataBase"]]
    return bars + texts


def main():
    seconds = float(sys.argv[1])
    counts = [int(c) for c in sys.argv[2:5]]
    want = expected(counts)
    deadline = time.monotonic() + seconds
    seen = "no window titled " + TITLE
    while time.monotonic() < deadline:
        window = find_window()
        if window is not None:
            seen = read(window)
            if seen == want:
                return 0
        time.sleep(0.2)
    print("expected:", want, file=sys.stderr)
    print("read:    ", seen, file=sys.stderr)
    return 1


sys.exit(main())
