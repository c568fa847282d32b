'use strict';
// The tests' browser: node test_browser.js MODE URL PAGE_FILE
//   follow       opens URL, follows its redirect to the loopback server
//   preconnect   the same, with an idle connection to the loopback server
//                opened first, as browsers open some ahead of time
//   forge-state  the same as follow, after a request with the redirect's state
//                replaced, as another page could send
//   deny         the same as follow, with the redirect saying the user refused
//   close        does nothing, as a user who closes the browser
// Writes the status and text of each page it was shown to PAGE_FILE.

const fs = require('node:fs');
const net = require('node:net');

const [mode, url, pageFile] = process.argv.slice(2);

function idleConnection(authorizationUrl) {
  const redirect = new URL(new URL(authorizationUrl).searchParams.get('redirect_uri'));
  return new Promise((resolve) => {
    const socket = net.connect(Number(redirect.port), redirect.hostname, () => resolve(socket));
  });
}

async function main() {
  if (mode === 'close') return;
  const idle = mode === 'preconnect' ? await idleConnection(url) : null;
  const authorization = await fetch(url, { redirect: 'manual' });
  const location = authorization.headers.get('location');
  if (!location) {
    fs.writeFileSync(pageFile, `${authorization.status}\n${await authorization.text()}`);
    return;
  }
  const redirect = new URL(location);
  let shown = '';
  if (mode === 'forge-state') {
    const forged = new URL(redirect);
    forged.searchParams.set('state', 'forged-state');
    const refusal = await fetch(forged, { redirect: 'manual' });
    shown = `${refusal.status}\n${await refusal.text()}\n`;
  }
  if (mode === 'deny') {
    redirect.searchParams.delete('code');
    redirect.searchParams.set('error', 'access_denied');
  }
  const page = await fetch(redirect, { redirect: 'manual' });
  fs.writeFileSync(pageFile, `${shown}${page.status}\n${await page.text()}`);
  if (idle) idle.destroy();
}

main().catch((error) => {
  fs.writeFileSync(pageFile, `failed\n${error}`);
});
