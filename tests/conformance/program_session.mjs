// The program's whole session at the stand-in through `glyphix --headless`: sign-in with a one-time
// code, the library, a favourite, a member font and a free font switched on, a preview, a refused
// access token renewed, sign-out. Answers the requests it sent.

import { spawn, execFileSync } from "node:child_process";
import { createInterface } from "node:readline";
import { mfaAccount, totpSecret } from "./service.mjs";

const waitLimitMs = 60_000;

class HeadlessProgram {
  constructor(binary, service) {
    this.child = spawn(binary, ["--headless"], {
      stdio: ["pipe", "pipe", "inherit"],
      env: {
        ...process.env,
        GLYPHIX_SERVICE_URL: service.url,
        GLYPHIX_API_KEY: service.key,
        GLYPHIX_WEB_URL: "https://glyphix.example",
      },
    });
    this.state = null;
    this.answers = new Map();
    this.waiters = [];
    this.exited = new Promise((resolve) => this.child.on("exit", resolve));
    createInterface({ input: this.child.stdout }).on("line", (line) => this.#read(line));
  }

  #read(line) {
    let message;
    try {
      message = JSON.parse(line);
    } catch {
      return;
    }
    if (message.event === "state") this.state = message.payload;
    else if (message.id !== undefined) this.answers.set(message.id, message);
    this.waiters = this.waiters.filter((w) => !w());
  }

  #until(condition, what) {
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error(`waited in vain for ${what}`)), waitLimitMs);
      const test = () => {
        const value = condition();
        if (value === undefined) return false;
        clearTimeout(timer);
        resolve(value);
        return true;
      };
      if (!test()) this.waiters.push(test);
    });
  }

  stateWhere(predicate, what) {
    return this.#until(() => (this.state && predicate(this.state) ? this.state : undefined), what);
  }

  nextId = 1;
  /// Sends a command and waits for its answer; a refusal or an error fails the run.
  async call(command, args) {
    const id = this.nextId++;
    this.child.stdin.write(JSON.stringify({ id, command, args }) + "\n");
    const answer = await this.#until(() => this.answers.get(id), `the answer to ${command}`);
    if (!("ok" in answer)) throw new Error(`${command} answered ${JSON.stringify(answer)}`);
    return answer.ok;
  }

  async exit() {
    this.child.stdin.end();
    return this.exited;
  }
}

export async function runProgramSession(binary, service) {
  await service.takeRequests();
  const program = new HeadlessProgram(binary, service);
  try {
    await program.stateWhere((s) => s.screen === "login", "the sign-in screen");
    const login = await program.call("login", mfaAccount);
    if (login?.mfa_required !== true) throw new Error(`login answered ${JSON.stringify(login)}`);
    const code = execFileSync("oathtool", ["--totp", "-b", totpSecret], { encoding: "utf8" }).trim();
    await program.call("verify_mfa", { code });
    const library = await program.stateWhere(
      (s) => s.screen === "library" && s.fonts.length > 0 && !s.library_loading,
      "the library",
    );

    const member = library.fonts.find((f) => !f.free);
    const free = library.fonts.find((f) => f.free);
    await program.call("set_favourite", { fontId: member.id, on: !member.is_favourite });
    await program.call("activate", { fontId: member.id });
    await program.call("activate", { fontId: free.id });
    await program.call("preview", { fontId: member.id, text: null });
    await program.call("preview", { fontId: member.id, text: "สวัสดี" });

    // The service stops accepting the access token: the next call renews it and is repeated.
    await service.control("POST", "expire-access-tokens", {});
    await program.call("refresh_library", {});

    await program.call("logout", {});
    await program.stateWhere((s) => s.screen === "login", "the sign-in screen after sign-out");
  } finally {
    await program.exit();
  }
  return service.takeRequests();
}
