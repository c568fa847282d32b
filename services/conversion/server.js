'use strict';
// Stand-in of the conversion service on loopback, over TLS with the test CA:
// service settings, voice samples, analytics events and the WebRTC
// signalling with a peer that sends the voice back. Routes under /test/
// exist for the tests.

const fs = require('node:fs');
const https = require('node:https');
const path = require('node:path');
const { bearerClaims } = require('./tokens');
const { serviceSettings, voiceSampleWav } = require('./catalogue');
const { Analytics } = require('./analytics');
const { Signalling } = require('./signalling');
const { portOf, listenOrExplain } = require('../common/ports');

const certsDir = process.env.TALVERO_CERTS_DIR;
if (!certsDir) {
  console.error('TALVERO_CERTS_DIR is not set');
  process.exit(2);
}
const host = '127.0.0.1';
const port = portOf('conversion');
const stunUrl = `stun:${host}:${portOf('turn')}`;

const analytics = new Analytics();
// The claims of the tokens that the settings requests carried.
const settingsClaims = [];
const signalling = new Signalling({ stunUrl });

function tls(name) {
  return {
    key: fs.readFileSync(path.join(certsDir, `${name}.key`)),
    cert: fs.readFileSync(path.join(certsDir, `${name}.pem`)),
  };
}

function readBody(request) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    request.on('data', (chunk) => chunks.push(chunk));
    request.on('end', () => resolve(Buffer.concat(chunks)));
    request.on('error', reject);
  });
}

function send(response, status, body, type = 'application/json') {
  response.writeHead(status, { 'Content-Type': type });
  response.end(body);
}

const unauthorized = JSON.stringify({ error: 'invalid or missing bearer token' });

const testRoutes = {
  // Everything the request carried, and the client's port (the same port
  // on two requests means the connection was reused).
  echo: async (request, response, url) => {
    const body = await readBody(request);
    send(response, 200, JSON.stringify({
      method: request.method,
      path: url.pathname,
      query: Object.fromEntries(url.searchParams),
      rawQuery: url.search,
      headers: request.headers,
      body: body.toString('latin1'),
      remotePort: request.socket.remotePort,
    }));
  },
  status: async (request, response, url) => {
    await readBody(request);
    const code = Number(url.pathname.split('/')[3]);
    const reason = url.searchParams.get('reason');
    if (reason) {
      response.writeHead(code, reason, { 'Content-Type': 'text/plain' });
      return response.end(url.searchParams.get('body') ?? '');
    }
    return send(response, code, url.searchParams.get('body') ?? '', 'text/plain');
  },
  slow: async (request, response, url) => {
    await readBody(request);
    const ms = Number(url.searchParams.get('ms') || 1000);
    const timer = setTimeout(() => send(response, 200, '{"late": true}'), ms);
    response.on('close', () => clearTimeout(timer));
  },
  // /test/reply/CODE/REASON/BODY/...: a reply of the client's choice, so that a
  // client can be served a hostile reason phrase or body at a path it appends
  // to (REASON "-" keeps the status's own phrase; both percent-encoded).
  reply: async (request, response, url) => {
    await readBody(request);
    const [code, reason, body] = url.pathname.split('/').slice(3, 6).map(decodeURIComponent);
    if (reason === '-') response.writeHead(Number(code), { 'Content-Type': 'text/plain' });
    else response.writeHead(Number(code), reason, { 'Content-Type': 'text/plain' });
    response.end(body ?? '');
  },
  text: async (request, response) => {
    await readBody(request);
    send(response, 200, 'this is not JSON', 'text/plain');
  },
  // Replies that a client must refuse before it reads them: JSON nested
  // 60,000 levels deep, a number out of every floating-point range. The rest
  // of the path is ignored (e.g. /test/deep/service_settings).
  deep: async (request, response) => {
    await readBody(request);
    send(response, 200, `{"voice": ${'['.repeat(60000)}${']'.repeat(60000)}}`);
  },
  overflow: async (request, response) => {
    await readBody(request);
    send(response, 200, '{"voice": [], "language": [], "input_sample_rate": 1e400}');
  },
  // A hostile server's redirect: ?status=307&to=ADDRESS.
  redirect: async (request, response, url) => {
    await readBody(request);
    response.writeHead(Number(url.searchParams.get('status')), { Location: url.searchParams.get('to') });
    response.end();
  },
  // ?bytes=N of JSON-looking filler; announced=0 sends it chunked, without a
  // length the client could refuse up front.
  large: async (request, response, url) => {
    await readBody(request);
    const bytes = Number(url.searchParams.get('bytes'));
    const headers = { 'Content-Type': 'application/json' };
    if (url.searchParams.get('announced') !== '0') headers['Content-Length'] = bytes;
    response.writeHead(200, headers);
    const chunk = Buffer.alloc(64 * 1024, 0x20);
    let left = bytes;
    const pump = () => {
      while (left > 0) {
        const piece = chunk.subarray(0, Math.min(left, chunk.length));
        left -= piece.length;
        if (!response.write(piece)) return response.once('drain', pump);
      }
      return response.end();
    };
    response.on('close', () => { left = 0; });
    pump();
  },
  // GET: the recorded analytics events. POST with any of {"clear": true}
  // (forget the events and the behaviour below), {"next_reply": {"status",
  // "body"} or {"stall": true}} (the reply to the next conversion start),
  // {"stalled": true} (answer no event): set, then the events as with GET.
  events: async (request, response) => {
    const body = await readBody(request);
    if (request.method === 'POST') {
      const control = JSON.parse(body.toString());
      if (control.clear) {
        analytics.events = [];
        analytics.nextReply = null;
        analytics.stalled = false;
      }
      if ('next_reply' in control) analytics.nextReply = control.next_reply;
      if ('stalled' in control) analytics.stalled = control.stalled === true;
    }
    send(response, 200, JSON.stringify(analytics.events));
  },
  // GET: what each signalling connection received; POST with {"token",
  // and behaviour keys}: how the connections with that token are served.
  signalling: async (request, response) => {
    const body = await readBody(request);
    if (request.method === 'POST') {
      const { token, ...behaviour } = JSON.parse(body.toString());
      signalling.setBehaviour(token, behaviour);
    }
    send(response, 200, JSON.stringify(signalling.sessions));
  },
  // GET ?email=...: the "email_verified" claim of each settings request
  // made with a token of that address, in order.
  settings_claims: async (request, response, url) => {
    await readBody(request);
    const email = url.searchParams.get('email');
    send(response, 200, JSON.stringify(
      settingsClaims.filter((claims) => claims.email === email).map((claims) => claims.email_verified ?? null)));
  },
  // GET ?token=...: the echo's receiver statistics for each session of the
  // token (packets received and discarded, concealed and total samples).
  receiver: async (request, response, url) => {
    await readBody(request);
    send(response, 200, JSON.stringify(await signalling.receiverStats(url.searchParams.get('token'))));
  },
};

const routes = {
  'GET /service_settings': async (request, response) => {
    await readBody(request);
    const claims = bearerClaims(request);
    if (!claims) return send(response, 401, unauthorized);
    settingsClaims.push({ email: claims.email, email_verified: claims.email_verified });
    return send(response, 200, JSON.stringify(serviceSettings()));
  },
  'GET /download_file': async (request, response, url) => {
    await readBody(request);
    if (!bearerClaims(request)) return send(response, 401, unauthorized);
    const wav = voiceSampleWav(url.searchParams.get('file_name') || '');
    if (!wav) return send(response, 404, JSON.stringify({ error: 'no such file' }));
    return send(response, 200, wav, 'audio/wav');
  },
};

async function handle(request, response) {
  const url = new URL(request.url, `https://${host}:${port}`);
  const parts = url.pathname.split('/');
  if (parts[1] === 'test' && testRoutes[parts[2]]) {
    return testRoutes[parts[2]](request, response, url);
  }
  const route = routes[`${request.method} ${url.pathname}`];
  if (route) return route(request, response, url);
  if (parts[1] === 'events' && parts.length === 3) {
    const body = (await readBody(request)).toString();
    const reply = analytics.handle(request.method, parts[2], request.headers.authorization, body);
    if (reply === 'stall') return undefined; // the client gives up in its own time
    if (reply) return send(response, reply[0], reply[1]);
  } else {
    await readBody(request);
  }
  return send(response, 404, JSON.stringify({ error: 'not found' }));
}

function serve(request, response) {
  handle(request, response).catch((error) => {
    console.error(error);
    if (!response.headersSent) send(response, 500, JSON.stringify({ error: String(error) }));
  });
}

const trusted = https.createServer(tls('server'), serve);
const untrusted = https.createServer(tls('rogue-server'), serve);
trusted.keepAliveTimeout = 30000;
trusted.on('upgrade', (request, socket, head) => {
  signalling.upgrade(request, socket, head, new URL(request.url, `https://${host}:${port}`));
});

let listening = 0;
function ready() {
  listening += 1;
  if (listening === 2) console.log(`ready https://${host}:${port}`);
}
listenOrExplain(trusted, 'conversion', host, ready);
listenOrExplain(untrusted, 'conversion_untrusted', host, ready);

for (const signal of ['SIGTERM', 'SIGINT']) {
  process.on(signal, () => {
    signalling.close();
    process.exit(0);
  });
}
