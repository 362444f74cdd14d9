// The stand-in and the program checked against the official Supabase client libraries.
//
// node conformance.mjs DEVSERVICE_PROGRAM GLYPHIX_PROGRAM
//
// 1. The official clients go through a member's session at the stand-in: every call must succeed and
//    read as they expect.
// 2. The program goes through a session of its own at the same stand-in; each of its requests must
//    have the shape the official clients give the same operation, but for the differences below.

import { startService } from "./service.mjs";
import { runOfficialClients } from "./official_clients.mjs";
import { runProgramSession } from "./program_session.mjs";
import { describeRequest, operationOf } from "./request_shape.mjs";

const [devservice, glyphix] = process.argv.slice(2);
if (!devservice || !glyphix) {
  console.error("usage: node conformance.mjs DEVSERVICE_PROGRAM GLYPHIX_PROGRAM");
  process.exit(2);
}

const failures = [];
function check(condition, what) {
  if (!condition) failures.push(what);
  return Boolean(condition);
}

// Where the program knowingly differs from the official clients, and why the service accepts it.
const allowed = {
  // The gateway lets the authentication server's grants through on the API key alone; the clients
  // add the key as a bearer token too.
  "token:grant_type=password": { authorization: ["none"], unsent_members: ["gotrue_meta_security"] },
  "token:grant_type=refresh_token": { authorization: ["none"] },
  // Deployed without the gateway's token check: the program sends no session with previews.
  "render-tester": { authorization: ["none"], only: true },
  // auth-js sends its own parameters as the body; the server takes the factor from the address.
  challenge: { unsent_members: ["factorId"] },
  // The server reads no body here; the program sends an empty object where the clients send none.
  logout: { empty_body: true },
};
// The operations a member's session needs; the program must send each one.
const needed = [
  "token:grant_type=password",
  "token:grant_type=refresh_token",
  "challenge",
  "verify",
  "logout",
  "sub-font",
  "render-tester",
  "public_object",
];

function shapesBy(requests, key) {
  const shapes = new Map();
  for (const request of requests) {
    const operation = operationOf(request);
    const shape = describeRequest(request, key);
    if (!shapes.has(operation)) shapes.set(operation, []);
    const known = shapes.get(operation);
    if (!known.some((s) => JSON.stringify(s) === JSON.stringify(shape))) known.push(shape);
  }
  return shapes;
}

function compare(operation, official, program) {
  const rule = allowed[operation] ?? {};
  const what = `${operation}: the program sent ${JSON.stringify(program)}; the official clients ${JSON.stringify(official)}`;
  for (const field of ["method", "path", "query", "apikey", "content_type"])
    check(program[field] === official[field], `${what} (${field})`);
  const authorizations = rule.only ? rule.authorization : [official.authorization, ...(rule.authorization ?? [])];
  check(authorizations.includes(program.authorization), `${what} (Authorization)`);
  if (Array.isArray(official.body) && Array.isArray(program.body)) {
    const extra = program.body.filter((m) => !official.body.includes(m));
    const unsent = official.body.filter((m) => !program.body.includes(m) && !(rule.unsent_members ?? []).includes(m));
    check(extra.length === 0 && unsent.length === 0, `${what} (body members)`);
  } else {
    const emptyForNone = rule.empty_body && official.body === null && JSON.stringify(program.body) === "[]";
    check(emptyForNone || JSON.stringify(program.body) === JSON.stringify(official.body), `${what} (body)`);
  }
}

async function main() {
  const service = await startService(devservice);
  let officialRequests;
  let programRequests;
  try {
    officialRequests = await runOfficialClients(service, check);
    programRequests = await runProgramSession(glyphix, service);
  } finally {
    service.stop();
  }

  const official = shapesBy(officialRequests, service.key);
  const program = shapesBy(programRequests, service.key);
  for (const [operation, shapes] of official)
    check(shapes.length === 1, `${operation}: the official clients sent ${shapes.length} shapes: ${JSON.stringify(shapes)}`);
  for (const operation of needed) {
    check(official.has(operation), `${operation}: not sent by the official clients`);
    check(program.has(operation), `${operation}: not sent by the program`);
  }
  for (const [operation, shapes] of program) {
    if (!check(official.has(operation), `${operation}: the program sent ${JSON.stringify(shapes)}, unknown to the official clients`))
      continue;
    for (const shape of shapes) compare(operation, official.get(operation)[0], shape);
  }

  if (failures.length) {
    for (const failure of failures) console.error(`FAILED: ${failure}`);
    process.exit(1);
  }
  console.log(`official clients: every call accepted; the program's ${programRequests.length} requests ` +
    `(${program.size} operations) have the shapes the official clients send`);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
