#!/usr/bin/env python3
"""glyphix.exe without --headless on a machine without the WebView2 Runtime (Wine has
none): it says so in a message box, and on standard error, and exits with 1 once the
member has read it.

    no_webview2_runtime_test.py GLYPHIX_EXE

Run within scripts/wine-ctest, whose Xvfb display it uses.
"""

import subprocess
import sys
import time

from headless_program import fail

TITLE = "glyphix Font Manager"


def message_box():
    """The id of the program's message box, waiting for it to appear."""
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline:
        found = subprocess.run(["xdotool", "search", "--name", TITLE], capture_output=True, text=True).stdout.split()
        if found:
            return found[0]
        time.sleep(0.3)
    fail("no message box appeared")


def main():
    program = subprocess.Popen(["wine", sys.argv[1]], stdin=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    try:
        box = message_box()
        if program.poll() is not None:
            fail(f"the program ended with {program.returncode} while its message box was up")
        subprocess.run(["xdotool", "windowfocus", "--sync", box, "key", "Return"], check=True)
        code = program.wait(timeout=30)
    finally:
        if program.poll() is None:
            program.kill()
    said = program.stderr.read()
    if code != 1:
        fail(f"the program exited with {code}")
    if "WebView2 Runtime" not in said or "https://go.microsoft.com/fwlink/p/?LinkId=2124703" not in said:
        fail(f"the program said {said!r}")
    print("no runtime: the message box, then exit 1")


if __name__ == "__main__":
    main()
