// The real back end, `glyphix --headless`, behind the page's bridge: the harness
// relays each page command as a JSON line and each answer and state event back.
import { spawn } from "node:child_process";
import { mkdtemp, rm } from "node:fs/promises";
import os from "node:os";
import path from "node:path";
import { createInterface } from "node:readline";

export class HeadlessBackend {
  /** Starts the program with its own data and config folders, pointed at the stand-in service. */
  static async start(executable, { serviceUrl, apiKey, webUrl }) {
    const home = await mkdtemp(path.join(os.tmpdir(), "glyphix-e2e-"));
    const env = {
      ...process.env,
      XDG_DATA_HOME: path.join(home, "data"),
      XDG_CONFIG_HOME: path.join(home, "config"),
      XDG_CACHE_HOME: path.join(home, "cache"),
      GLYPHIX_SERVICE_URL: serviceUrl,
      GLYPHIX_WEB_URL: webUrl,
      ...(apiKey ? { GLYPHIX_API_KEY: apiKey } : {}),
    };
    const child = spawn(executable, ["--headless"], { env, stdio: ["pipe", "pipe", "pipe"] });
    return new HeadlessBackend(child, home);
  }

  constructor(child, home) {
    this.child = child;
    this.home = home;
    this.nextId = 1;
    this.pending = new Map();
    this.snapshots = [];
    this.opened = [];
    this.windowLines = [];
    this.stderr = [];
    this.page = null;
    this.exited = new Promise((resolve) =>
      child.once("exit", (code, signal) => {
        // Calls still waiting would otherwise hang the test until its time limit.
        for (const answer of this.pending.values()) answer({ refused: `glyphix ended (${signal ?? code})` });
        this.pending.clear();
        resolve(code ?? signal);
      }),
    );
    child.stderr.on("data", (chunk) => this.stderr.push(chunk.toString()));
    createInterface({ input: child.stdout }).on("line", (line) => this.receive(line));
  }

  /** The page that receives every state event from now on. */
  attach(page) {
    this.page = page;
  }

  get latest() {
    return this.snapshots.at(-1) ?? null;
  }

  receive(line) {
    let message;
    try {
      message = JSON.parse(line);
    } catch {
      this.stderr.push(`(not JSON on standard output) ${line}\n`);
      return;
    }
    if (message.event === "state") {
      this.snapshots.push(message.payload);
      this.page
        ?.evaluate((detail) => window.dispatchEvent(new CustomEvent("gx:state", { detail })), message.payload)
        .catch(() => undefined);
    } else if ("id" in message) {
      const { id, ...envelope } = message;
      this.pending.get(id)?.(envelope);
      this.pending.delete(id);
    } else if ("open" in message) {
      this.opened.push(message.open);
    } else if ("window" in message) {
      this.windowLines.push(message.window);
    }
  }

  /** Sends one command; resolves with the envelope without its id: {ok} | {error} | {refused}. */
  command(command, args) {
    const id = this.nextId++;
    const answer = new Promise((resolve) => this.pending.set(id, resolve));
    this.child.stdin.write(JSON.stringify(args === undefined ? { id, command } : { id, command, args }) + "\n");
    return answer;
  }

  /** Ends the program the way the desktop does at log-out: end of input. Resolves with the exit code. */
  async stop() {
    if (this.child.exitCode === null) this.child.stdin.end();
    const timer = setTimeout(() => this.child.kill("SIGKILL"), 15_000);
    const code = await this.exited;
    clearTimeout(timer);
    await rm(this.home, { recursive: true, force: true });
    return code;
  }
}
