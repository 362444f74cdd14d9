#!/usr/bin/env python3
"""A member's journey through `glyphix.exe --headless` under Wine, against the stand-in
running as a Linux program on loopback: sign-in, the library, a font on and off,
sign-out, and a saved sign-in kept across a restart.

    headless_journey.py GLYPHIX_EXE STANDIN_PROGRAM

Run by ctest inside scripts/wine-ctest, which provides the Wine prefix and server.
"""

import os
import shutil
import sys

from headless_program import DEMO_EMAIL, DEMO_PASSWORD, Program, fail, start_standin, windows_folder


def main():
    exe, standin = sys.argv[1], sys.argv[2]
    service, url = start_standin(standin)
    try:
        data = os.path.join(windows_folder("LOCALAPPDATA"), "com.gx.mgr")
        shutil.rmtree(data, ignore_errors=True)
        journey(exe, url, data)
    finally:
        service.kill()
        service.wait()
    print("journey: signed in, a font on and off, signed out, the sign-in kept across a restart")


def journey(exe, url, data):
    program = Program(["wine", exe], url)
    if (screen := program.screen_after_start()) != "login":
        fail(f"a first start shows {screen}, not the sign-in")
    program.call("login", email=DEMO_EMAIL, password=DEMO_PASSWORD)
    state = program.wait_for_state(lambda s: s["screen"] == "library" and s["fonts"], "the library")
    font = state["fonts"][0]["id"]

    program.call("activate", fontId=font)
    program.wait_for_state(lambda s: any(f["id"] == font and f["active"] for f in s["fonts"]), "the font on")
    kept = [name for folder in ("store", "free") for _, _, names in os.walk(os.path.join(data, folder))
            for name in names]
    if not kept:
        fail(f"no font file kept under {data}")
    program.call("deactivate", fontId=font)
    program.wait_for_state(lambda s: all(not f["active"] for f in s["fonts"]), "every font off")
    program.quit()

    # The saved sign-in opens the library on the next start, with no password.
    program = Program(["wine", exe], url)
    if (screen := program.screen_after_start()) != "library":
        fail(f"a start with the saved sign-in shows {screen}")
    program.call("logout")
    program.wait_for_state(lambda s: s["screen"] == "login", "the sign-in after signing out")
    program.quit()

    program = Program(["wine", exe], url)
    if (screen := program.screen_after_start()) != "login":
        fail(f"a start after signing out shows {screen}")
    program.quit()


if __name__ == "__main__":
    main()
