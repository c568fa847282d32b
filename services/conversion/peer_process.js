'use strict';
// One echo peer in a process of its own, so that a test can kill it as a
// service dies: no DTLS close, no RTCP BYE, its sockets simply gone. The
// parent sends {offer, options} once and gets {answer} back.

const { answerOffer } = require('./echo_peer');

process.once('message', async ({ offer, options }) => {
  try {
    const peer = await answerOffer(offer, { ...options, onEnded: () => process.exit(0) });
    process.send({ answer: { type: peer.answer.type, sdp: peer.answer.sdp } });
  } catch (error) {
    process.send({ error: String(error) });
  }
});
process.on('disconnect', () => process.exit(0));
