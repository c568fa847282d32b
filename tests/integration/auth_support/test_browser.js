'use strict';
// The tests' browser: node test_browser.js MODE URL PAGE_FILE
//   follow       opens URL, follows its redirect to the loopback server
//   forge-state  the same, with the redirect's state replaced
//   close        does nothing, as a user who closes the browser
// Writes the status and text of the page it was shown to PAGE_FILE.

const fs = require('node:fs');

const [mode, url, pageFile] = process.argv.slice(2);

async function main() {
  if (mode === 'close') return;
  const authorization = await fetch(url, { redirect: 'manual' });
  const location = authorization.headers.get('location');
  if (!location) {
    fs.writeFileSync(pageFile, `${authorization.status}\n${await authorization.text()}`);
    return;
  }
  const redirect = new URL(location);
  if (mode === 'forge-state') redirect.searchParams.set('state', 'forged-state');
  const page = await fetch(redirect, { redirect: 'manual' });
  fs.writeFileSync(pageFile, `${page.status}\n${await page.text()}`);
}

main().catch((error) => {
  fs.writeFileSync(pageFile, `failed\n${error}`);
});
