#!/usr/bin/env python3
"""The installer under Wine: a silent per-user install puts glyphix.exe, its uninstaller
and a Start-menu entry in place, and the installed program runs; the silent uninstall
takes all of them away and keeps the member's data folder.

    installer_test.py GLYPHIX_SETUP_EXE

Run by ctest inside scripts/wine-ctest, which provides the Wine prefix and server.
"""

import os
import shutil
import subprocess
import sys
import time

from headless_program import fail, windows_folder


def wait_until(done, what, seconds=60):
    deadline = time.monotonic() + seconds
    while not done():
        if time.monotonic() > deadline:
            fail(what)
        time.sleep(0.2)


def main():
    setup = sys.argv[1]
    local = windows_folder("LOCALAPPDATA")
    install = os.path.join(local, "Programs", "glyphix")
    program = os.path.join(install, "glyphix.exe")
    uninstaller = os.path.join(install, "uninstall.exe")
    shortcut = os.path.join(windows_folder("APPDATA"), "Microsoft", "Windows", "Start Menu", "Programs",
                            "glyphix Font Manager.lnk")
    data = os.path.join(local, "com.gx.mgr")
    shutil.rmtree(install, ignore_errors=True)

    if subprocess.run(["wine", setup, "/S"]).returncode != 0:
        fail("the silent install failed")
    for path in (program, os.path.join(install, "WebView2Loader.dll"), uninstaller, shortcut):
        if not os.path.isfile(path):
            fail(f"not installed: {path}")
    shown = subprocess.run(["wine", program, "--version"], capture_output=True, text=True).stdout
    if not shown.startswith("glyphix Font Manager "):
        fail(f"the installed program printed {shown!r}")

    os.makedirs(data, exist_ok=True)
    kept = os.path.join(data, "member-data")
    with open(kept, "w") as marker:
        marker.write("kept")

    # The uninstaller copies itself away and runs from there, so the files go a moment later.
    if subprocess.run(["wine", uninstaller, "/S"]).returncode != 0:
        fail("the silent uninstall failed")
    wait_until(lambda: not os.path.exists(install), f"the install folder stayed: {os.listdir(install)}")
    if os.path.exists(shortcut):
        fail("the Start-menu entry stayed")
    if not os.path.isfile(kept):
        fail("the uninstall removed the member's data")
    os.remove(kept)
    print("installer: installed, ran, uninstalled; the data folder kept")


if __name__ == "__main__":
    main()
