'use strict';
// Bearer tokens as the identity emulator issues them: JWTs with "alg":"none"
// (unsigned), audience "demo-talvero" and a user id.

const audience = 'demo-talvero';

function decodePart(part) {
  return JSON.parse(Buffer.from(part, 'base64url').toString('utf8'));
}

// The token's claims, or null when it is not such a token or has expired.
function verifyToken(token) {
  if (typeof token !== 'string') return null;
  const parts = token.split('.');
  if (parts.length !== 3) return null;
  try {
    const header = decodePart(parts[0]);
    const claims = decodePart(parts[1]);
    if (header.alg !== 'none') return null;
    if (claims.aud !== audience) return null;
    if (!claims.user_id && !claims.sub) return null;
    if (typeof claims.exp === 'number' && claims.exp * 1000 < Date.now()) return null;
    return claims;
  } catch {
    return null;
  }
}

function bearerClaims(request) {
  const header = request.headers.authorization || '';
  const match = /^Bearer (.+)$/.exec(header);
  return match ? verifyToken(match[1]) : null;
}

// A token of the same shape, for the stand-in's own tests.
function makeToken(userId, expiresInS = 3600) {
  const encode = (value) => Buffer.from(JSON.stringify(value)).toString('base64url');
  const now = Math.floor(Date.now() / 1000);
  return `${encode({ alg: 'none', typ: 'JWT' })}.${encode({
    aud: audience, user_id: userId, sub: userId, iat: now, exp: now + expiresInS,
  })}.`;
}

module.exports = { verifyToken, bearerClaims, makeToken };
