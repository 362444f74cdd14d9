// The stand-in service as a separate program on a free port of 127.0.0.1, and its control interface.

import { spawn } from "node:child_process";
import { createInterface } from "node:readline";

export const mfaAccount = { email: "mfa@glyphix.test", password: "glyphix-demo" };
export const demoAccount = { email: "demo@glyphix.test", password: "glyphix-demo" };
export const totpSecret = "JBSWY3DPEHPK3PXP";

export async function startService(program) {
  const child = spawn(program, ["--port", "0", "--quiet"], { stdio: ["ignore", "pipe", "inherit"] });
  const lines = createInterface({ input: child.stdout });
  const head = [];
  for await (const line of lines) {
    head.push(line);
    if (head.length === 2) break;
  }
  const key = head[1]?.replace(/^api key: /, "");
  if (!head[0]?.startsWith("http://127.0.0.1:") || !key) {
    child.kill("SIGTERM");
    throw new Error(`the stand-in did not start: ${head.join(" | ")}`);
  }
  const url = head[0];
  const control = async (method, what, body) => {
    const answer = await fetch(`${url}/__control/${what}`, {
      method,
      headers: { apikey: key, "Content-Type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    if (!answer.ok) throw new Error(`control ${method} ${what}: HTTP ${answer.status}`);
    return answer.json();
  };
  return {
    url,
    key,
    control,
    /// The requests received since the last call.
    async takeRequests() {
      const requests = await control("GET", "requests");
      await control("DELETE", "requests");
      return requests;
    },
    stop() {
      child.kill("SIGTERM");
    },
  };
}
