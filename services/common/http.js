'use strict';
// Helpers shared by the stand-in services.

// The whole body of a request as UTF-8 text.
function readText(request) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    request.on('data', (chunk) => chunks.push(chunk));
    request.on('end', () => resolve(Buffer.concat(chunks).toString('utf8')));
    request.on('error', reject);
  });
}

module.exports = { readText };
