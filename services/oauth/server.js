'use strict';
// The Google OAuth stand-in on loopback (port "oauth" of services/ports.json):
// the mock OAuth 2.0 service behind checks that a real provider makes. The client id must be the one of
// the development client configuration, the redirect URI a loopback address
// (any port, RFC 8252), every code is good for one exchange only, by the same
// client with its secret and the same redirect URI, and PKCE is required.
// Access tokens are JWTs carrying the current test user's "sub" and "email".
// Test-only controls:
//   POST /test/user           {"sub": ..., "email": ...} for the following sign-ins
//   POST /test/token-failure  {"kind": "status"|"drop"|"long-error"}: the next
//                             token request answers 503, loses its connection,
//                             or answers 503 with an error code 10,000 bytes long

const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const { portOf, listenOrExplain } = require('../common/ports');

const host = '127.0.0.1';
const port = portOf('oauth');
const client = JSON.parse(fs.readFileSync(
  path.join(__dirname, '..', '..', 'configs', 'dev', 'client_secret_google.json'), 'utf8')).installed;

let user = { sub: 'google-user-1', email: 'google.user@example.com' };
let tokenFailure = null;
const issuedCodes = new Map(); // code -> { clientId, redirectUri }

function send(response, status, body) {
  response.writeHead(status, { 'Content-Type': 'application/json' });
  response.end(JSON.stringify(body));
}

const { readText: readBody } = require('../common/http');

function isLoopbackRedirect(text) {
  try {
    const url = new URL(text);
    return url.protocol === 'http:' && ['127.0.0.1', 'localhost', '[::1]'].includes(url.hostname)
      && url.username === '' && url.password === '';
  } catch {
    return false;
  }
}

function tokenRequestRefusal(body) {
  const issued = issuedCodes.get(body.code);
  issuedCodes.delete(body.code);
  if (body.grant_type !== 'authorization_code') return 'unsupported_grant_type';
  if (body.client_id !== client.client_id || body.client_secret !== client.client_secret) {
    return 'invalid_client';
  }
  if (!issued || issued.clientId !== body.client_id || issued.redirectUri !== body.redirect_uri) {
    return 'invalid_grant';
  }
  if (!body.code_verifier) return 'invalid_request';
  return null;
}

async function main() {
  const { OAuth2Issuer, OAuth2Service } = await import('oauth2-mock-server');
  const issuer = new OAuth2Issuer();
  issuer.url = `http://${host}:${port}`;
  await issuer.keys.generate('RS256');
  const service = new OAuth2Service(issuer);

  service.on('beforeAuthorizeRedirect', (redirect, request) => {
    const code = redirect.url.searchParams.get('code');
    if (code) issuedCodes.set(code, { clientId: request.query.client_id, redirectUri: request.query.redirect_uri });
  });
  service.on('beforeTokenSigning', (token) => {
    Object.assign(token.payload, { sub: user.sub, email: user.email, email_verified: true });
  });

  const server = http.createServer(async (request, response) => {
    try {
      const url = new URL(request.url, `http://${host}:${port}`);
      if (request.method === 'POST' && url.pathname === '/test/user') {
        user = JSON.parse(await readBody(request));
        return send(response, 200, user);
      }
      if (request.method === 'POST' && url.pathname === '/test/token-failure') {
        tokenFailure = JSON.parse(await readBody(request)).kind;
        return send(response, 200, { kind: tokenFailure });
      }
      if (url.pathname === '/authorize') {
        if (url.searchParams.get('client_id') !== client.client_id) {
          return send(response, 400, { error: 'invalid_client' });
        }
        if (!isLoopbackRedirect(url.searchParams.get('redirect_uri'))) {
          return send(response, 400, { error: 'redirect_uri_mismatch' });
        }
        if (url.searchParams.get('code_challenge_method') !== 'S256') {
          return send(response, 400, { error: 'invalid_request', error_description: 'PKCE S256 required' });
        }
      }
      if (url.pathname === '/token') {
        const failure = tokenFailure;
        tokenFailure = null;
        if (failure === 'drop') return request.socket.destroy();
        const text = await readBody(request);
        if (failure === 'status') return send(response, 503, { error: 'temporarily_unavailable' });
        if (failure === 'long-error') {
          return send(response, 503, { error: `temporarily_unavailable\n${'x'.repeat(10000)}` });
        }
        const refusal = tokenRequestRefusal(Object.fromEntries(new URLSearchParams(text)));
        if (refusal) return send(response, 400, { error: refusal });
        // The mock reads the body itself: hand it the bytes again.
        const { Readable } = require('node:stream');
        const replay = Object.assign(Readable.from([Buffer.from(text)]), {
          method: request.method, url: request.url, headers: request.headers, socket: request.socket,
          httpVersion: request.httpVersion, httpVersionMajor: request.httpVersionMajor,
          httpVersionMinor: request.httpVersionMinor,
        });
        return service.requestHandler(replay, response);
      }
      return service.requestHandler(request, response);
    } catch (error) {
      console.error(String(error));
      if (!response.headersSent) send(response, 500, { error: 'server_error' });
    }
  });
  listenOrExplain(server, 'oauth', host, () => console.log(`ready http://${host}:${port}`));
}

main().catch((error) => {
  console.error(String(error));
  process.exit(1);
});
for (const signal of ['SIGTERM', 'SIGINT']) process.on(signal, () => process.exit(0));
