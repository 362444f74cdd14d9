// The official Supabase client libraries through a member's whole session at the stand-in: every call
// must succeed and read as the clients expect. Answers the requests they sent, by operation.

import { execFileSync } from "node:child_process";
import { createClient } from "@supabase/supabase-js";
import { AuthClient } from "@supabase/auth-js";
import WebSocket from "ws";
import { mfaAccount, demoAccount, totpSecret } from "./service.mjs";

function jwtClaims(token) {
  return JSON.parse(Buffer.from(token.split(".")[1], "base64url").toString("utf8"));
}

export async function runOfficialClients(service, check) {
  const { email, password } = mfaAccount;
  const checkSession = (session, what) => {
    if (!check(session, `${what}: a session`)) return;
    for (const field of ["access_token", "refresh_token", "expires_in", "expires_at", "token_type", "user"])
      check(session[field] !== undefined && session[field] !== null, `${what}: session.${field} present`);
    check(session.expires_at === jwtClaims(session.access_token).exp, `${what}: expires_at equals the token's exp`);
    check(session.user?.email === email, `${what}: the member's e-mail`);
  };

  const supabase = createClient(service.url, service.key, {
    auth: { persistSession: false, autoRefreshToken: false, detectSessionInUrl: false },
    realtime: { transport: WebSocket },
  });
  await service.takeRequests();

  const signedIn = await supabase.auth.signInWithPassword({ email, password });
  check(!signedIn.error, `signInWithPassword: ${signedIn.error?.message}`);
  checkSession(signedIn.data.session, "signInWithPassword");

  const factors = await supabase.auth.mfa.listFactors();
  check(!factors.error, `mfa.listFactors: ${factors.error?.message}`);
  const factor = factors.data?.totp?.[0];
  check(factor?.status === "verified", "mfa.listFactors: a verified TOTP factor");

  const challenge = await supabase.auth.mfa.challenge({ factorId: factor.id });
  check(!challenge.error && typeof challenge.data?.id === "string", `mfa.challenge: ${challenge.error?.message}`);

  const code = execFileSync("oathtool", ["--totp", "-b", totpSecret], { encoding: "utf8" }).trim();
  const verified = await supabase.auth.mfa.verify({ factorId: factor.id, challengeId: challenge.data.id, code });
  check(!verified.error, `mfa.verify: ${verified.error?.message}`);
  const raised = (await supabase.auth.getSession()).data.session;
  checkSession(raised, "mfa.verify");
  check(jwtClaims(raised.access_token).aal === "aal2", "mfa.verify: the session is at aal2");

  const refreshed = await supabase.auth.refreshSession();
  check(!refreshed.error, `refreshSession: ${refreshed.error?.message}`);
  checkSession(refreshed.data.session, "refreshSession");
  check(refreshed.data.session?.refresh_token !== raised.refresh_token, "refreshSession: the refresh token rotates");

  const user = await supabase.auth.getUser();
  check(!user.error && user.data.user?.email === email, `getUser: ${user.error?.message}`);

  const status = await supabase.functions.invoke("sub-font", { body: { action: "status" } });
  check(!status.error && typeof status.data?.app_version === "string", `invoke sub-font status: ${status.error}`);
  const list = await supabase.functions.invoke("sub-font", { body: { action: "list" } });
  check(!list.error && Array.isArray(list.data?.fonts), `invoke sub-font list: ${list.error}`);

  const fonts = list.data?.fonts ?? [];
  const member = fonts.find((f) => f.source === "sub" && f.files.length > 0);
  const file = member.files[0].name.replace(/\.[^.]*$/, "");
  const weight = file.includes("-") ? file.slice(file.lastIndexOf("-") + 1).toLowerCase() : "regular";
  const render = await supabase.functions.invoke("render-tester", {
    body: { action: "render", font_id: member.id, weight, text: "สวัสดี", size: 24 },
  });
  check(!render.error, `invoke render-tester: ${render.error}`);
  // functions-js reads an image/png answer as text: the signature survives from its second byte.
  check(typeof render.data === "string" && render.data.slice(1, 4) === "PNG", "invoke render-tester: a PNG");

  const free = fonts.find((f) => f.source === "free" && f.files.some((x) => x.url));
  const listedUrl = free.files.find((x) => x.url).url;
  const prefix = `${service.url}/storage/v1/object/public/free-fonts/`;
  check(listedUrl.startsWith(prefix), "list: free font files in the free-fonts bucket");
  const objectPath = decodeURIComponent(listedUrl.slice(prefix.length));
  const { data: publicUrl } = supabase.storage.from("free-fonts").getPublicUrl(objectPath);
  check(publicUrl.publicUrl === listedUrl, `getPublicUrl: ${publicUrl.publicUrl} is the listed address`);
  const object = await fetch(publicUrl.publicUrl);
  check(object.ok && (await object.arrayBuffer()).byteLength > 0, `public object: HTTP ${object.status}`);

  const out = await supabase.auth.signOut({ scope: "local" });
  check(!out.error, `signOut: ${out.error?.message}`);
  check((await supabase.auth.getSession()).data.session === null, "signOut: no session left");

  // auth-js alone, as an application without supabase-js would use it.
  const auth = new AuthClient({
    url: `${service.url}/auth/v1`,
    headers: { apikey: service.key, Authorization: `Bearer ${service.key}` },
    persistSession: false,
    autoRefreshToken: false,
  });
  const plain = await auth.signInWithPassword({ email: demoAccount.email, password: demoAccount.password });
  check(!plain.error, `auth-js signInWithPassword: ${plain.error?.message}`);
  const refused = await auth.refreshSession({ refresh_token: "not-a-token" });
  check(refused.error?.code === "refresh_token_not_found", `auth-js: a refused refresh reads its code (${refused.error?.code})`);
  const signedOut = await auth.signOut({ scope: "local" });
  check(!signedOut.error, `auth-js signOut: ${signedOut.error?.message}`);
  return service.takeRequests();
}
