'use strict';
// Misbehaving identity service on 127.0.0.1:9098. The first path step picks
// the behaviour; the rest is the path the client asked for:
//   /echo/...          200 with what the request carried (method, path, query, headers, body)
//   /error/CODE/...    400 with an identity error reply whose message is CODE
//   /text/...          200 with a body that is not JSON
//   /slow/...          answers after 3 s

const http = require('node:http');

const host = '127.0.0.1';
const port = 9098;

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

server.listen(port, host, () => console.log(`ready http://${host}:${port}`));
for (const signal of ['SIGTERM', 'SIGINT']) process.on(signal, () => process.exit(0));
