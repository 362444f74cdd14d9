"""The headless program as the Wine tests drive it: one JSON object a line each way, the
pushed states kept as they are read."""

import json
import os
import queue
import subprocess
import sys
import threading
import time

DEMO_EMAIL = "demo@glyphix.test"
DEMO_PASSWORD = "glyphix-demo"
KEY = "glyphix-wine-test-key"
WAIT = 60


class Program:
    """The program with --headless, on Linux or under Wine."""

    def __init__(self, command, service_url):
        """`command`: the program and what it runs under, without --headless."""
        env = dict(os.environ, GLYPHIX_SERVICE_URL=service_url, GLYPHIX_API_KEY=KEY,
                   GLYPHIX_WEB_URL="https://glyphix.example")
        self.process = subprocess.Popen(command + ["--headless"], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, env=env)
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()
        self.state = None
        self.next_id = 1

    def _read(self):
        for raw in self.process.stdout:
            self.lines.put(raw)
        self.lines.put(None)

    def read_until(self, done, what):
        deadline = time.monotonic() + WAIT
        while True:
            try:
                raw = self.lines.get(timeout=max(0.1, deadline - time.monotonic()))
            except queue.Empty:
                raw = None
            if raw is None:
                fail(f"no line with {what} (the program's output ended or stayed silent)")
            if raw.endswith(b"\r\n"):
                fail(f"a line ends in CR LF: {raw!r}")
            line = json.loads(raw)
            if "event" in line:
                self.state = line["payload"]
            if done(line):
                return line

    def ask(self, command, **args):
        """Sends a command and reads up to its answer, whatever it is."""
        call_id = self.next_id
        self.next_id += 1
        self.process.stdin.write((json.dumps({"id": call_id, "command": command, "args": args}) + "\n").encode())
        self.process.stdin.flush()
        return self.read_until(lambda line: line.get("id") == call_id, f"the answer to {command}")

    def call(self, command, **args):
        """Sends a command that must succeed."""
        answer = self.ask(command, **args)
        if "ok" not in answer:
            fail(f"{command} answered {answer}")
        return answer

    def screen_after_start(self):
        return self.read_until(lambda line: "event" in line and line["payload"]["screen"] != "loading",
                               "the first screen")["payload"]["screen"]

    def wait_for_state(self, done, what):
        if self.state is not None and done(self.state):
            return self.state
        return self.read_until(lambda line: "event" in line and done(line["payload"]), what)["payload"]

    def quit(self):
        self.process.stdin.close()
        code = self.process.wait(timeout=WAIT)
        if code != 0:
            fail(f"the program exited with {code}")


def fail(message):
    print(f"FAIL: {message}", file=sys.stderr)
    sys.exit(1)


def start_standin(program):
    """The stand-in with its demo accounts on a free loopback port, and its address."""
    service = subprocess.Popen([program, "--port", "0", "--quiet", "--api-key", KEY], stdout=subprocess.PIPE,
                               text=True)
    url = service.stdout.readline().strip()
    if not url:
        fail("the stand-in did not start")
    return service, url


def windows_folder(variable):
    """A Windows folder of the prefix as a Linux path, made if the prefix has none yet (winepath
    cannot name a path whose parent is missing)."""
    shown = subprocess.run(["wine", "cmd", "/c", f"echo %{variable}%"], capture_output=True, text=True,
                           check=True).stdout.strip()
    subprocess.run(["wine", "cmd", "/c", "mkdir", shown], capture_output=True)
    found = subprocess.run(["winepath", "-u", shown], capture_output=True, text=True)
    if found.returncode != 0 or not found.stdout.strip():
        fail(f"winepath could not name {shown}: {found.stderr.strip()!r}")
    return found.stdout.strip()
