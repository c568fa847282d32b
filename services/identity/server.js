'use strict';
// The identity emulator on 127.0.0.1:9099 for project "demo-talvero", with a
// configuration folder of its own so that it reads no user settings and
// contacts nothing outside. Prints "ready" once it answers.

const { spawn } = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');

const project = 'demo-talvero';
const port = 9099;
const here = __dirname;
const firebase = path.join(here, '..', 'node_modules', '.bin', 'firebase');
const workDir = fs.mkdtempSync(path.join(os.tmpdir(), 'talvero-identity-'));

const emulator = spawn(
  firebase,
  ['emulators:start', '--only', 'auth', '--project', project, '--config', path.join(here, 'firebase.json')],
  {
    cwd: workDir,
    env: { ...process.env, CI: 'true', NO_UPDATE_NOTIFIER: '1', XDG_CONFIG_HOME: workDir },
    stdio: ['ignore', 'inherit', 'inherit'],
    detached: true,
  },
);

function cleanUp() {
  fs.rmSync(workDir, { recursive: true, force: true });
}

emulator.on('exit', (code) => {
  cleanUp();
  process.exit(code ?? 1);
});

function answers() {
  return new Promise((resolve) => {
    const request = http.get({ host: '127.0.0.1', port, path: '/' }, (response) => {
      response.resume();
      resolve(true);
    });
    request.on('error', () => resolve(false));
  });
}

(async () => {
  for (let attempt = 0; attempt < 600; attempt += 1) {
    if (await answers()) {
      console.log(`ready http://127.0.0.1:${port}`);
      return;
    }
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  console.error('the identity emulator did not answer');
  process.kill(-emulator.pid, 'SIGKILL');
})();

for (const signal of ['SIGTERM', 'SIGINT']) {
  process.on(signal, () => {
    // The emulator shuts down cleanly on one signal to its process group.
    process.kill(-emulator.pid, 'SIGTERM');
  });
}
