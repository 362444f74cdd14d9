// The stand-in service as its own process on a free loopback port.
import { spawn } from "node:child_process";
import { createInterface } from "node:readline";

/** Starts glyphix-devservice; resolves once it has printed its address and key. */
export async function startDevService(executable) {
  const child = spawn(executable, ["--port", "0", "--quiet"], { stdio: ["ignore", "pipe", "pipe"] });
  const stderr = [];
  child.stderr.on("data", (chunk) => stderr.push(chunk.toString()));
  const lines = createInterface({ input: child.stdout });
  const banner = [];
  const ready = new Promise((resolve, reject) => {
    child.once("exit", (code) => reject(new Error(`glyphix-devservice ended with ${code}: ${stderr.join("")}`)));
    lines.on("line", (line) => {
      banner.push(line);
      if (banner.length === 2) resolve();
    });
  });
  const timeout = setTimeout(() => child.kill("SIGTERM"), 20_000);
  try {
    await ready;
  } finally {
    clearTimeout(timeout);
  }
  // First line: the address; second: "api key: KEY".
  const url = banner[0].trim();
  const apiKey = banner[1].replace(/^api key:\s*/, "").trim();
  return {
    url: /^https?:\/\//.test(url) ? url : `http://${url}`,
    apiKey,
    stop: () => stop(child),
  };
}

function stop(child) {
  if (child.exitCode !== null) return Promise.resolve();
  return new Promise((resolve) => {
    child.once("exit", resolve);
    child.kill("SIGTERM");
  });
}
