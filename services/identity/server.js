'use strict';
// The identity emulator on loopback (ports "identity", "identity_hub" and
// "identity_logging" of services/ports.json) for project "demo-talvero", with
// a configuration folder of its own so that it reads no user settings and
// contacts nothing outside. Prints "ready" once it answers, and for each
// verification or password-reset e-mail that it would send a line
// "Open this link to ...: URL", which scripts/run shows.

const { spawn } = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const readline = require('node:readline');
const { portOf, takenPort } = require('../common/ports');

const project = 'demo-talvero';
const host = '127.0.0.1';
const port = portOf('identity');
const firebase = path.join(__dirname, '..', 'node_modules', '.bin', 'firebase');
const workDir = fs.mkdtempSync(path.join(os.tmpdir(), 'talvero-identity-'));

function cleanUp() {
  fs.rmSync(workDir, { recursive: true, force: true });
}

const config = path.join(workDir, 'firebase.json');
fs.writeFileSync(config, JSON.stringify({
  emulators: {
    auth: { host, port },
    hub: { host, port: portOf('identity_hub') },
    logging: { host, port: portOf('identity_logging') },
    ui: { enabled: false },
  },
}));

// The e-mails that the emulator "sends" are lines of its log.
const mails = [
  { pattern: /To verify the email address (\S+), follow this link: (\S+)/, action: (email) => `verify ${email}` },
  {
    pattern: /To reset the password for (\S+), follow this link: (\S+)/,
    action: (email) => `reset the password of ${email} (with the new password in place of NEW_PASSWORD_HERE)`,
  },
];

function announceLink(line) {
  for (const { pattern, action } of mails) {
    const found = pattern.exec(line);
    if (found) console.log(`Open this link to ${action(found[1])}: ${found[2]}`);
  }
}

function startEmulator() {
  const emulator = spawn(
    firebase,
    ['emulators:start', '--only', 'auth', '--project', project, '--config', config],
    {
      cwd: workDir,
      env: { ...process.env, CI: 'true', NO_UPDATE_NOTIFIER: '1', XDG_CONFIG_HOME: workDir },
      stdio: ['ignore', 'pipe', 'inherit'],
      detached: true,
    },
  );
  readline.createInterface({ input: emulator.stdout }).on('line', (line) => {
    console.log(line);
    announceLink(line);
  });
  return emulator;
}

function answers() {
  return new Promise((resolve) => {
    const request = http.get({ host, port, path: '/' }, (response) => {
      response.resume();
      resolve(true);
    });
    request.on('error', () => resolve(false));
  });
}

(async () => {
  const taken = await takenPort(['identity', 'identity_hub', 'identity_logging'], host);
  if (taken) {
    cleanUp();
    console.error(`port ${taken} is taken`);
    process.exit(3);
  }
  const emulator = startEmulator();
  emulator.on('exit', (code) => {
    cleanUp();
    process.exit(code ?? 1);
  });
  for (const signal of ['SIGTERM', 'SIGINT']) {
    process.on(signal, () => {
      // The emulator shuts down cleanly on one signal to its process group.
      process.kill(-emulator.pid, 'SIGTERM');
    });
  }
  for (let attempt = 0; attempt < 600; attempt += 1) {
    if (await answers()) {
      console.log(`ready http://${host}:${port}`);
      return;
    }
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  console.error('the identity emulator did not answer');
  process.kill(-emulator.pid, 'SIGKILL');
})();
