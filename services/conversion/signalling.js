'use strict';
// The "/ws?token=..." signalling endpoint: session settings and offer in,
// one answer out. How the stand-in behaves is chosen per connection by
// query parameters of the address, or for a token through
// POST /test/signalling (query parameters win):
//   mode=echo (default) | close | garbage | nosdp | silent | refuse
//   code, reason      close code and reason for mode=close
//   close_on=settings | offer (default)   when mode=close closes
//   transform=echo | ring   what the peer does to the voice; the default is
//                           $TALVERO_CONVERSION_TRANSFORM, else echo
//   end_after_s=N     the peer ends the track N seconds after answering
//   pause_after_s=N, pause_s=M   the peer sends no media for M seconds (10
//                     by default) from N seconds after answering on
//   peer_process=1    the peer runs in a process of its own, whose pid the
//                     session lists as "peer_pid" (to be killed by a test)

const { WebSocketServer } = require('ws');
const { verifyToken } = require('./tokens');
const { answerOffer } = require('./echo_peer');

const path = require('path');
const { fork } = require('child_process');

const behaviourKeys = [
  'mode', 'code', 'reason', 'close_on', 'transform', 'end_after_s', 'pause_after_s', 'pause_s', 'peer_process',
];

const numberOrNull = (value) => (value !== undefined ? Number(value) : null);

// Answers the offer from a child process; resolves to {answer, pid}.
function answerInOwnProcess(offer, options) {
  const child = fork(path.join(__dirname, 'peer_process.js'));
  return new Promise((resolve, reject) => {
    child.once('message', (reply) => {
      if (reply.error) reject(new Error(reply.error));
      else resolve({ answer: reply.answer, pid: child.pid });
    });
    child.once('exit', () => reject(new Error('the peer process ended before answering')));
    child.send({ offer, options });
  });
}

class Signalling {
  constructor({ stunUrl }) {
    this.stunUrl = stunUrl;
    this.server = new WebSocketServer({ noServer: true });
    this.behaviours = new Map(); // token -> behaviour
    this.sessions = []; // what each connection received, for the tests
    this.peers = new Set();
  }

  setBehaviour(token, behaviour) {
    this.behaviours.set(token, behaviour);
  }

  behaviourFor(url) {
    const token = url.searchParams.get('token');
    const behaviour = {
      mode: 'echo',
      close_on: 'offer',
      transform: process.env.TALVERO_CONVERSION_TRANSFORM || 'echo',
      ...(this.behaviours.get(token) || {}),
    };
    for (const key of behaviourKeys) {
      if (url.searchParams.has(key)) behaviour[key] = url.searchParams.get(key);
    }
    return behaviour;
  }

  // The HTTPS server's 'upgrade' event.
  upgrade(request, socket, head, url) {
    const refuse = (status, text) => {
      socket.end(`HTTP/1.1 ${status} ${text}\r\nConnection: close\r\nContent-Length: 0\r\n\r\n`);
    };
    if (url.pathname !== '/ws') return refuse(404, 'Not Found');
    if (!verifyToken(url.searchParams.get('token'))) return refuse(401, 'Unauthorized');
    const behaviour = this.behaviourFor(url);
    if (behaviour.mode === 'refuse') return refuse(503, 'Service Unavailable');
    this.server.handleUpgrade(request, socket, head, (ws) => this.serve(ws, url, behaviour));
    return undefined;
  }

  serve(ws, url, behaviour) {
    const session = { token: url.searchParams.get('token'), behaviour, messages: [], closed: null };
    this.sessions.push(session);
    ws.on('close', (code, reason) => {
      session.closed = { code, reason: reason.toString() };
    });
    ws.on('message', (data) => {
      const text = data.toString();
      session.messages.push(text);
      this.onMessage(ws, session, text).catch((error) => {
        console.error('signalling:', error);
        ws.close(1011, 'internal error');
      });
    });
  }

  async onMessage(ws, session, text) {
    const { behaviour } = session;
    const message = JSON.parse(text);
    const stage = message.type === 'session-settings' ? 'settings' : 'offer';
    if (behaviour.mode === 'close' && behaviour.close_on === stage) {
      ws.close(Number(behaviour.code || 1000), behaviour.reason || '');
      return;
    }
    if (stage !== 'offer') return;
    switch (behaviour.mode) {
      case 'garbage':
        ws.send('this is not JSON');
        return;
      case 'nosdp':
        ws.send(JSON.stringify({ type: 'answer' }));
        return;
      case 'silent':
        return;
      default: {
        const options = {
          transform: behaviour.transform,
          endAfterS: numberOrNull(behaviour.end_after_s),
          pauseAfterS: numberOrNull(behaviour.pause_after_s),
          pauseS: numberOrNull(behaviour.pause_s) ?? undefined,
          stunUrl: this.stunUrl,
        };
        if (behaviour.peer_process) {
          const { answer, pid } = await answerInOwnProcess(message, options);
          session.peer_pid = pid;
          ws.send(JSON.stringify({ sdp: answer.sdp, type: answer.type }));
          return;
        }
        let peer = null;
        peer = await answerOffer(message, { ...options, onEnded: () => this.peers.delete(peer) });
        this.peers.add(peer);
        session.receiverStats = peer.stats; // left out of the JSON of the sessions
        ws.send(JSON.stringify({ sdp: peer.answer.sdp, type: peer.answer.type }));
      }
    }
  }

  // The receiver statistics of each echo session of a token, oldest first.
  async receiverStats(token) {
    const sessions = this.sessions.filter((session) => session.token === token && session.receiverStats);
    return Promise.all(sessions.map((session) => session.receiverStats()));
  }

  close() {
    for (const peer of this.peers) peer.end();
  }
}

module.exports = { Signalling };
