'use strict';
// Misbehaving identity service on loopback (port "identity_faults" of
// services/ports.json). The first path step picks the behaviour; the rest is
// the path the client asked for:
//   /echo/...          200 with what the request carried (method, path, query, headers, body)
//   /error/CODE/...    400 with an identity error reply whose message is CODE
//   /text/...          200 with a body that is not JSON
//   /slow/...          answers after 3 s
//   /deep/...          200 with JSON nested 60,000 levels deep
//   /overflow/...      200 with a number out of every floating-point range
//   /huge/...          200 with 5 MB of JSON-looking filler
//   /redirect/...      307 to the same path under /echo

const http = require('node:http');
const { portOf, listenOrExplain } = require('../common/ports');

const host = '127.0.0.1';
const port = portOf('identity_faults');

const { readText: readBody } = require('../common/http');

function send(response, status, body, type = 'application/json; charset=UTF-8') {
  response.writeHead(status, { 'Content-Type': type });
  response.end(body);
}

const behaviours = {
  echo: (request, response, url, body, rest) => send(response, 200, JSON.stringify({
    method: request.method,
    path: `/${rest.join('/')}`,
    rawQuery: url.search,
    headers: request.headers,
    body,
  })),
  error: (request, response, url, body, rest) => {
    const code = decodeURIComponent(rest[0] ?? '');
    send(response, 400, JSON.stringify({
      error: { code: 400, message: code, errors: [{ message: code, reason: 'invalid', domain: 'global' }] },
    }, null, 2));
  },
  text: (request, response) => send(response, 200, 'this is not JSON', 'text/plain'),
  deep: (request, response) => send(response, 200, '['.repeat(60000) + ']'.repeat(60000)),
  overflow: (request, response) => send(response, 200,
    '{"idToken": "t", "email": "a@b.co", "user_id": "u", "id_token": "t", "refresh_token": "r", "expiresIn": 1e400}'),
  huge: (request, response) => send(response, 200, ' '.repeat(5 * 1024 * 1024) + '{}'),
  redirect: (request, response, url, body, rest) => {
    response.writeHead(307, { Location: `http://${host}:${port}/echo/${rest.join('/')}${url.search}` });
    response.end();
  },
  slow: (request, response) => {
    const timer = setTimeout(() => send(response, 200, '{}'), 3000);
    response.on('close', () => clearTimeout(timer));
  },
};

const server = http.createServer(async (request, response) => {
  try {
    const url = new URL(request.url, `http://${host}:${port}`);
    const [, behaviour, ...rest] = url.pathname.split('/');
    const body = await readBody(request);
    const handler = behaviours[behaviour];
    if (!handler) return send(response, 404, '{"error": "no such behaviour"}');
    return handler(request, response, url, body, rest);
  } catch (error) {
    console.error(String(error));
    if (!response.headersSent) send(response, 500, '{}');
  }
});

listenOrExplain(server, 'identity_faults', host, () => console.log(`ready http://${host}:${port}`));
for (const signal of ['SIGTERM', 'SIGINT']) process.on(signal, () => process.exit(0));
