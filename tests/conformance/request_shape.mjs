// What a request to the service looks like, as far as the service cares: which operation, method,
// address pattern, query, the "apikey" and "Authorization" headers, the media type and body members.

function header(request, name) {
  const found = request.headers.find(([key]) => key.toLowerCase() === name.toLowerCase());
  return found ? found[1] : undefined;
}

/// The operation of a recorded request, from its address alone.
export function operationOf(request) {
  const { method, path, query } = request;
  if (path === "/auth/v1/token") return `token:${query}`;
  if (path === "/auth/v1/user") return "user";
  if (/^\/auth\/v1\/factors\/[^/]+\/challenge$/.test(path)) return "challenge";
  if (/^\/auth\/v1\/factors\/[^/]+\/verify$/.test(path)) return "verify";
  if (path === "/auth/v1/logout") return "logout";
  if (path === "/functions/v1/sub-font") return "sub-font";
  if (path === "/functions/v1/render-tester") return "render-tester";
  if (path.startsWith("/storage/v1/object/public/")) return "public_object";
  return `unknown:${method} ${path}`;
}

export function describeRequest(request, apiKey) {
  const apikey = header(request, "apikey");
  const authorization = header(request, "Authorization");
  const contentType = header(request, "Content-Type");
  let body = null;
  if (request.body) {
    try {
      const parsed = JSON.parse(request.body);
      if (request.path.startsWith("/functions/v1/"))
        body = typeof parsed?.action === "string" ? "object with action" : "other";
      else body = parsed && typeof parsed === "object" ? Object.keys(parsed).sort() : "other";
    } catch {
      body = "not JSON";
    }
  }
  return {
    method: request.method,
    path: request.path
      .replace(/^(\/auth\/v1\/factors\/)[^/]+/, "$1{factor_id}")
      .replace(/^(\/storage\/v1\/object\/public\/)[^/]+\/.*/, "$1{bucket}/{object}"),
    query: request.query,
    apikey: apikey === undefined ? "none" : apikey === apiKey ? "the API key" : "another value",
    authorization:
      authorization === undefined
        ? "none"
        : authorization === `Bearer ${apiKey}`
          ? "Bearer API key"
          : /^Bearer [\w-]+\.[\w-]+\.[\w-]+$/.test(authorization)
            ? "Bearer access token"
            : "another value",
    content_type: contentType === undefined ? "none" : contentType.split(";")[0].trim().toLowerCase(),
    body,
  };
}
