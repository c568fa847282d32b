'use strict';
// The loopback ports of the stand-in services, from services/ports.json, the
// one table that the services, their scripts and the build's endpoints read.
// Without TALVERO_PORT_BASE each listens on its fixed port (the tests' stack);
// with it, on the base plus its offset, so that the stacks of two checkouts
// do not collide. Run as a script, it prints the port of the name given.

const net = require('node:net');
const ports = require('../ports.json');

function portOf(name) {
  const entry = ports[name];
  if (!entry) throw new Error(`no stand-in port is named ${name}`);
  const base = process.env.TALVERO_PORT_BASE;
  return base ? Number(base) + entry.offset : entry.fixed;
}

// Ends the service with the one line "port N is taken" (services/service adds
// the service's name) in place of the unhandled error's stack trace.
function listenOrExplain(server, name, host, onListening) {
  const port = portOf(name);
  server.once('error', (error) => {
    if (error.code !== 'EADDRINUSE') throw error;
    console.error(`port ${port} is taken`);
    process.exit(3);
  });
  server.listen(port, host, onListening);
}

// The first of the named ports that something else listens on, for a
// service that hands its ports to another program to open.
async function takenPort(names, host) {
  for (const name of names) {
    const port = portOf(name);
    const free = await new Promise((resolve) => {
      const probe = net.createServer();
      probe.once('error', () => resolve(false));
      probe.listen(port, host, () => probe.close(() => resolve(true)));
    });
    if (!free) return port;
  }
  return null;
}

if (require.main === module) {
  console.log(portOf(process.argv[2]));
}

module.exports = { portOf, listenOrExplain, takenPort };
