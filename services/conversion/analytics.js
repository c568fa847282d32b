'use strict';
// The "/events" analytics endpoint: every request is recorded for the
// tests, which read them through /test/events.

class Analytics {
  constructor() {
    this.events = [];
    this.nextSessionNumber = 1;
    // The reply to the next POST /events/conversion: { status, body }, or
    // { stall: true } for none at all.
    this.nextReply = null;
    // When set, every event is recorded and left unanswered.
    this.stalled = false;
  }

  // Returns [status, body] for a request to /events/<name>, 'stall' for a
  // request to leave unanswered, or null when the path is not one of the
  // endpoint's.
  handle(method, name, authorization, bodyText) {
    const known = (method === 'POST' && ['login', 'signup', 'conversion'].includes(name))
      || (method === 'PATCH' && name === 'conversion');
    if (!known) return null;
    let body = null;
    try {
      body = JSON.parse(bodyText);
    } catch {
      return [400, JSON.stringify({ error: 'body is not JSON' })];
    }
    this.events.push({ method, path: `/events/${name}`, authorization, rawBody: bodyText, body });
    if (this.stalled) return 'stall';
    if (method === 'POST' && name === 'conversion') {
      if (this.nextReply) {
        const reply = this.nextReply;
        this.nextReply = null;
        return reply.stall ? 'stall' : [reply.status, reply.body];
      }
      const sessionId = `session-${this.nextSessionNumber}`;
      this.nextSessionNumber += 1;
      return [200, JSON.stringify(sessionId)];
    }
    return [200, JSON.stringify({ ok: true })];
  }
}

module.exports = { Analytics };
