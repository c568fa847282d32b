'use strict';
// Realtime-database stand-in on loopback (port "database" of
// services/ports.json) for the records "users/<uid>", in the database's REST
// form: GET /users/<uid>.json?auth=<id token> gives the record or "null". Only the account itself may read its record: the id token
// must be one the identity emulator issued for project "demo-talvero" to that
// user id, and not expired. The emulator's tokens are unsigned, so the checks
// are on their claims.
// Test-only: PUT /test/users/<uid> stores the body as the record,
// DELETE /test/users removes every record.

const http = require('node:http');
const { portOf, listenOrExplain } = require('../common/ports');

const host = '127.0.0.1';
const port = portOf('database');
const project = 'demo-talvero';
const records = new Map();

function send(response, status, body) {
  response.writeHead(status, { 'Content-Type': 'application/json; charset=utf-8' });
  response.end(body);
}

const { readText: readBody } = require('../common/http');

function claimsOf(token) {
  const parts = String(token ?? '').split('.');
  if (parts.length !== 3) return null;
  try {
    return JSON.parse(Buffer.from(parts[1], 'base64url').toString('utf8'));
  } catch {
    return null;
  }
}

function mayRead(token, uid) {
  const claims = claimsOf(token);
  if (!claims) return false;
  const now = Math.floor(Date.now() / 1000);
  return claims.aud === project
    && claims.iss === `https://securetoken.google.com/${project}`
    && typeof claims.exp === 'number' && claims.exp > now
    && claims.sub === uid && claims.user_id === uid;
}

async function handle(request, response) {
  const url = new URL(request.url, `http://${host}:${port}`);
  const steps = url.pathname.split('/').slice(1).map(decodeURIComponent);
  const body = await readBody(request);

  if (steps[0] === 'test' && steps[1] === 'users') {
    if (request.method === 'PUT' && steps.length === 3) {
      records.set(steps[2], JSON.parse(body));
      return send(response, 200, body);
    }
    if (request.method === 'DELETE' && steps.length === 2) {
      records.clear();
      return send(response, 200, 'null');
    }
  }
  const last = steps.length - 1;
  if (request.method === 'GET' && steps.length === 2 && steps[0] === 'users' && steps[1].endsWith('.json')) {
    const uid = steps[last].slice(0, -'.json'.length);
    if (!mayRead(url.searchParams.get('auth'), uid)) {
      return send(response, 401, '{\n  "error" : "Permission denied"\n}\n');
    }
    return send(response, 200, records.has(uid) ? JSON.stringify(records.get(uid)) : 'null');
  }
  return send(response, 404, '{\n  "error" : "Not found"\n}\n');
}

const server = http.createServer((request, response) => {
  handle(request, response).catch((error) => {
    console.error(String(error));
    if (!response.headersSent) send(response, 400, '{"error": "bad request"}');
  });
});
listenOrExplain(server, 'database', host, () => console.log(`ready http://${host}:${port}`));
for (const signal of ['SIGTERM', 'SIGINT']) process.on(signal, () => process.exit(0));
