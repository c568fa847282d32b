'use strict';
// The stand-in's WebRTC peer: it decodes the voice it receives and sends it
// back re-encoded, unchanged ("echo") or ring-modulated ("ring") so that a
// person listening hears that it went through the service.

const {
  RTCPeerConnection,
  nonstandard: { RTCAudioSink, RTCAudioSource },
} = require('@roamhq/wrtc');

const ringFrequencyHz = 60;
// The peer ends when no RTP packet has arrived for this long. The decoded
// track cannot tell: its sink goes on delivering concealment frames.
const idleTimeoutMs = 5000;
const idleCheckMs = 1000;

function ringModulator() {
  let phase = 0;
  return (data) => {
    const step = (2 * Math.PI * ringFrequencyHz) / data.sampleRate;
    const samples = new Int16Array(data.samples.length);
    for (let frame = 0; frame < data.numberOfFrames; frame += 1) {
      const gain = Math.sin(phase);
      phase = (phase + step) % (2 * Math.PI);
      for (let channel = 0; channel < data.channelCount; channel += 1) {
        const at = frame * data.channelCount + channel;
        samples[at] = Math.round(data.samples[at] * gain);
      }
    }
    return { ...data, samples };
  };
}

// What the peer's receiver made of the incoming voice: the packets it got
// and threw away (too late or out of step), and the samples it played out
// of which it had to conceal some.
async function receiverStats(pc) {
  const stats = {
    packetsReceived: 0, packetsDiscarded: 0, packetsLost: 0, concealedSamples: 0, totalSamplesReceived: 0,
  };
  let dtlsClosed = false;
  (await pc.getStats()).forEach((report) => {
    if (report.type === 'transport' && report.dtlsState === 'closed') dtlsClosed = true;
    if (report.type !== 'inbound-rtp') return;
    for (const key of Object.keys(stats)) stats[key] += report[key] || 0;
  });
  return { ...stats, dtlsClosed };
}

function gatheringComplete(pc) {
  if (pc.iceGatheringState === 'complete') return Promise.resolve();
  return new Promise((resolve) => {
    pc.addEventListener('icegatheringstatechange', () => {
      if (pc.iceGatheringState === 'complete') resolve();
    });
  });
}

// Answers an offer. Resolves to the answer description; the peer lives on
// after the signalling socket closes and ends itself after `endAfterS`
// seconds (when given), when the connection fails, when the other side
// closes its DTLS (the native library keeps the connection "connected"
// then), or when nothing arrives for a while. With `pauseAfterS` it sends
// no media for `pauseS` seconds from then on, the connection kept alive.
async function answerOffer(offer, {
  transform = 'echo', endAfterS = null, pauseAfterS = null, pauseS = 10, stunUrl, onEnded = () => {},
}) {
  const pc = new RTCPeerConnection({ iceServers: stunUrl ? [{ urls: stunUrl }] : [] });
  const source = new RTCAudioSource();
  const outgoing = source.createTrack();
  const shape = transform === 'ring' ? ringModulator() : (data) => data;
  let sink = null;
  let idleCheck = null;
  let ended = false;
  let paused = false;

  let lastStats = null;
  const stats = async () => {
    if (!ended) lastStats = await receiverStats(pc).catch(() => lastStats);
    return { ...lastStats, ended };
  };
  const end = (why = 'ended') => {
    if (ended) return;
    ended = true;
    clearInterval(idleCheck);
    // The last figures are read before the connection goes.
    receiverStats(pc).then((last) => { lastStats = last; }, () => {}).finally(() => {
      console.log(`session ${why}; receiver stats ${JSON.stringify(lastStats)}`);
      if (sink) sink.stop();
      outgoing.stop();
      pc.close();
      onEnded();
    });
  };
  const watchForIdle = () => {
    let lastPackets = -1;
    let quietSince = Date.now();
    idleCheck = setInterval(async () => {
      const figures = await receiverStats(pc).catch(() => null);
      if (ended) return;
      if (figures && figures.dtlsClosed) {
        end('closed by the peer');
        return;
      }
      const packets = figures ? figures.packetsReceived : lastPackets;
      if (packets !== lastPackets) {
        lastPackets = packets;
        quietSince = Date.now();
      } else if (Date.now() - quietSince >= idleTimeoutMs) {
        end('idle');
      }
    }, idleCheckMs);
  };

  pc.ontrack = (event) => {
    sink = new RTCAudioSink(event.track);
    sink.ondata = (data) => {
      if (!paused) source.onData(shape(data));
    };
  };
  pc.onconnectionstatechange = () => {
    if (pc.connectionState === 'failed' || pc.connectionState === 'closed') end(pc.connectionState);
  };

  await pc.setRemoteDescription({ type: offer.type, sdp: offer.sdp });
  const [transceiver] = pc.getTransceivers();
  if (!transceiver) throw new Error('the offer has no media section');
  transceiver.direction = 'sendrecv';
  await transceiver.sender.replaceTrack(outgoing);
  await pc.setLocalDescription(await pc.createAnswer());
  await gatheringComplete(pc);
  watchForIdle();
  if (endAfterS !== null) setTimeout(() => end('ended by the service'), endAfterS * 1000);
  if (pauseAfterS !== null) {
    // The source is no longer fed, so nothing is sent; taking the track off
    // the sender instead would end its stream with an RTCP BYE.
    setTimeout(() => {
      console.log(`session paused for ${pauseS} s`);
      paused = true;
      setTimeout(() => { paused = false; }, pauseS * 1000);
    }, pauseAfterS * 1000);
  }
  return { answer: pc.localDescription, end, stats };
}

module.exports = { answerOffer };
