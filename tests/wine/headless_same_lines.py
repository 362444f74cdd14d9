#!/usr/bin/env python3
"""glyphix.exe --headless under Wine answers as the Linux program does: the same first
lines on a first start, the same answers and states for the same commands (sign-in
refused, sign-in, the library, sign-out), each against a stand-in of its own.

    headless_same_lines.py GLYPHIX_EXE LINUX_GLYPHIX TEST_ENV STANDIN_PROGRAM

TEST_ENV is scripts/test-env: the Linux program keeps its saved sign-in in a private
desktop session. Run by ctest inside scripts/wine-ctest.
"""

import json
import os
import shutil
import sys

from headless_program import DEMO_EMAIL, DEMO_PASSWORD, Program, fail, start_standin, windows_folder


def conversation(command, standin):
    """What the program says on a first start and to the same few commands."""
    service, url = start_standin(standin)
    try:
        program = Program(command, url)
        said = [program.read_until(lambda line: True, "a first line")]
        said.append(program.wait_for_state(lambda s: s["screen"] != "loading", "the first screen"))
        said.append(program.ask("get_state"))
        said.append(program.ask("login", email=DEMO_EMAIL, password="not the password"))
        said.append(program.ask("login", email=DEMO_EMAIL, password=DEMO_PASSWORD))
        said.append(program.wait_for_state(
            lambda s: s["screen"] == "library" and s["fonts"] and not s["library_loading"], "the library"))
        said.append(program.ask("logout"))
        said.append(program.wait_for_state(lambda s: s["screen"] == "login", "the sign-in"))
        program.quit()
        return said
    finally:
        service.kill()
        service.wait()


def comparable(line):
    """A line without what depends on the moment: the stand-in dates its demo library's
    last use back from its own clock."""
    if isinstance(line, dict):
        return {key: ("a time" if key == "last_used" and value is not None else comparable(value))
                for key, value in line.items()}
    if isinstance(line, list):
        return [comparable(item) for item in line]
    return line


def main():
    exe, linux_program, test_env, standin = sys.argv[1:5]
    shutil.rmtree(os.path.join(windows_folder("LOCALAPPDATA"), "com.gx.mgr"), ignore_errors=True)
    on_windows = conversation(["wine", exe], standin)
    on_linux = conversation([test_env, linux_program], standin)
    for windows_line, linux_line in zip(on_windows, on_linux):
        if comparable(windows_line) != comparable(linux_line):
            fail("the programs differ:\n  Windows: " + json.dumps(windows_line, ensure_ascii=False) +
                 "\n  Linux:   " + json.dumps(linux_line, ensure_ascii=False))
    print(f"same lines: {len(on_windows)} lines and states alike")


if __name__ == "__main__":
    main()
