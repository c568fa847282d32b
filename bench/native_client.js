'use strict';
// The native reference for the WebRTC leg: a client on the stand-in's own
// WebRTC library (@roamhq/wrtc) that speaks the stand-in service's
// signalling as the project's client does (session settings, one offer with
// every candidate, one answer) and measures the same figures: offer ->
// connected, and the round trip of tone bursts through the echo. Prints one
// JSON line per session.
//   node bench/native_client.js SESSIONS all|relay STUN_URL|configured
// Environment: TALVERO_CERTS_DIR (the test CA), TALVERO_TURN_USER,
// TALVERO_TURN_CREDENTIAL, TALVERO_SERVICE (host:port, default the conversion
// stand-in's), TALVERO_PORT_BASE (see services/common/ports.js).

const fs = require('node:fs');
const https = require('node:https');
const path = require('node:path');
const { createRequire } = require('node:module');
const { performance } = require('node:perf_hooks');

const servicesRequire = createRequire(path.join(__dirname, '..', 'services', 'package.json'));
const { RTCPeerConnection, nonstandard: { RTCAudioSink, RTCAudioSource } } = servicesRequire('@roamhq/wrtc');
const WebSocket = servicesRequire('ws');

const { portOf } = require('../services/common/ports');

const service = process.env.TALVERO_SERVICE || `127.0.0.1:${portOf('conversion')}`;
const ca = fs.readFileSync(path.join(process.env.TALVERO_CERTS_DIR, 'ca.pem'));
const sampleRate = 48000;
const frameSamples = sampleRate / 100; // the library's 10 ms frames
const bursts = 5;
const burstMs = 40;
const burstLevel = 8000;
const detectLevel = 2000;
const gatheringLimitMs = 10000;

function base64url(text) {
  return Buffer.from(text).toString('base64url');
}

function tokenFor(userId) {
  const header = base64url('{"alg":"none","typ":"JWT"}');
  const claims = base64url(JSON.stringify({ aud: 'demo-talvero', user_id: userId, sub: userId }));
  return `${header}.${claims}.`;
}

function receiverStats(token) {
  return new Promise((resolve, reject) => {
    https.get(`https://${service}/test/receiver?token=${token}`, { ca }, (response) => {
      const chunks = [];
      response.on('data', (chunk) => chunks.push(chunk));
      response.on('end', () => {
        const sessions = JSON.parse(Buffer.concat(chunks).toString());
        resolve(sessions.length > 0 ? sessions[sessions.length - 1] : {});
      });
    }).on('error', reject);
  });
}

function until(check, timeoutMs, what) {
  return new Promise((resolve, reject) => {
    const started = performance.now();
    const poll = setInterval(() => {
      if (check()) {
        clearInterval(poll);
        resolve();
      } else if (performance.now() - started > timeoutMs) {
        clearInterval(poll);
        reject(new Error(`timed out waiting for ${what}`));
      }
    }, 1);
  });
}

function iceServers(stunUrl) {
  const turn = {
    urls: `turn:${service.split(':')[0]}:${portOf('turn')}`,
    username: process.env.TALVERO_TURN_USER,
    credential: process.env.TALVERO_TURN_CREDENTIAL,
  };
  return [{ urls: stunUrl }, turn];
}

async function session(policy, stunUrl) {
  const token = tokenFor(`native-${process.pid}-${Date.now()}-${Math.random()}`);
  // From here, as the project's probe counts: the socket, the settings, the
  // offer with its gathering, the answer, until "connected".
  const offeredAt = performance.now();
  const ws = new WebSocket(`wss://${service}/ws?token=${token}`, { ca });
  await new Promise((resolve, reject) => {
    ws.once('open', resolve);
    ws.once('error', reject);
  });
  ws.send(JSON.stringify({ settings: { language: 'english', gender: 'male', voice: null }, type: 'session-settings' }));

  const pc = new RTCPeerConnection({
    iceServers: iceServers(stunUrl), iceTransportPolicy: policy === 'relay' ? 'relay' : 'all',
  });
  const source = new RTCAudioSource();
  const track = source.createTrack();
  pc.addTransceiver(track, { direction: 'sendrecv' });
  let sink = null;
  const arrivals = [];
  let pendingBurstAt = null;
  pc.ontrack = (event) => {
    sink = new RTCAudioSink(event.track);
    sink.ondata = (data) => {
      if (pendingBurstAt === null) return;
      const { samples, channelCount, numberOfFrames } = data;
      for (let frame = 0; frame < numberOfFrames; frame += 1) {
        if (Math.abs(samples[frame * channelCount]) >= detectLevel) {
          // The frame ends now: its sample `frame` arrived that much earlier.
          const at = performance.now() - ((numberOfFrames - frame) * 1000) / data.sampleRate;
          arrivals.push(at - pendingBurstAt);
          pendingBurstAt = null;
          return;
        }
      }
    };
  };

  await pc.setLocalDescription(await pc.createOffer());
  // libwebrtc waits for a STUN server that never answers far longer than
  // any client would: such a session is reported as not gathered.
  let gathered = true;
  await until(() => pc.iceGatheringState === 'complete', gatheringLimitMs, 'gathering').catch(() => {
    gathered = false;
  });
  ws.send(JSON.stringify({ sdp: pc.localDescription.sdp, type: pc.localDescription.type }));
  const answer = await new Promise((resolve, reject) => {
    ws.once('message', (message) => resolve(JSON.parse(message.toString())));
    ws.once('close', () => reject(new Error('signalling closed before the answer')));
  });
  await pc.setRemoteDescription({ type: answer.type, sdp: answer.sdp });
  await until(() => pc.connectionState === 'connected', 20000, 'connected');
  const setupMs = performance.now() - offeredAt;
  ws.close();

  // 10 ms frames at their due times: silence with a tone burst every second.
  const silence = new Int16Array(frameSamples);
  const tone = new Int16Array(frameSamples);
  for (let i = 0; i < frameSamples; i += 1) tone[i] = Math.round(burstLevel * Math.sin((2 * Math.PI * 1000 * i) / sampleRate));
  const feedStart = performance.now();
  let settled = null; // the echo's figures once its receiver has settled (one second in)
  setTimeout(() => receiverStats(token).then((figures) => { settled = figures; }, () => {}), 1000);
  let framesSent = 0;
  const totalFrames = (bursts + 1) * 100;
  await new Promise((resolve) => {
    const feed = setInterval(() => {
      const due = Math.floor((performance.now() - feedStart) / 10);
      while (framesSent <= due && framesSent < totalFrames) {
        const inSecond = framesSent % 100;
        const burst = framesSent >= 100 && inSecond < burstMs / 10;
        if (burst && inSecond === 0) pendingBurstAt = feedStart + framesSent * 10;
        source.onData({
          samples: burst ? tone : silence, sampleRate, bitsPerSample: 16, channelCount: 1, numberOfFrames: frameSamples,
        });
        framesSent += 1;
      }
      if (framesSent >= totalFrames) {
        clearInterval(feed);
        resolve();
      }
    }, 2);
  });
  const last = await receiverStats(token);
  const since = settled || {};
  const echo = {};
  for (const key of ['packetsReceived', 'packetsDiscarded', 'concealedSamples', 'totalSamplesReceived']) {
    echo[key] = (last[key] || 0) - (since[key] || 0);
  }
  if (sink) sink.stop();
  track.stop();
  pc.close();
  arrivals.sort((a, b) => a - b);
  return {
    leg: 'webrtc',
    client: 'native',
    policy: policy === 'relay' ? 'relay only (TURN)' : 'any candidate',
    stun: process.argv[4] || 'configured',
    setup_ms: setupMs,
    gathered,
    round_trip_ms: arrivals.length > 0 ? arrivals[Math.floor(arrivals.length / 2)] : null,
    bursts_back: arrivals.length,
    echo: {
      packets_received: echo.packetsReceived || 0,
      packets_discarded: echo.packetsDiscarded || 0,
      concealed_samples: echo.concealedSamples || 0,
      total_samples: echo.totalSamplesReceived || 0,
    },
  };
}

async function main() {
  const sessions = Number(process.argv[2] || 3);
  const policy = process.argv[3] || 'all';
  const stunArgument = process.argv[4] || 'configured';
  const stunUrl = stunArgument === 'configured' ? `stun:${service.split(':')[0]}:${portOf('turn')}` : stunArgument;
  for (let i = 0; i < sessions; i += 1) {
    console.log(JSON.stringify({ ...await session(policy, stunUrl), session: i }));
  }
}

main().then(() => process.exit(0), (error) => {
  console.error(`native client failed: ${error.stack || error}`);
  process.exit(1);
});
