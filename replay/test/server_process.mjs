// A server the tests and the measuring scripts start as a process of its
// own: flight-host --live or live-demo-server. `url` resolves once it prints
// its page's address (and fails if it exits first); `exit` holds how it
// ended; `printed` what it said; `onLine` sees each line it prints.
import { spawn } from 'node:child_process';
import { basename } from 'node:path';
import { createInterface } from 'node:readline';

// How each server announces the page's address.
export const FLIGHT_HOST_ADDRESS = /open (\S+) in a browser/;
export const DEMO_SERVER_ADDRESS = /^live page at (\S+)/;

export function startServer(command, args, address, { onLine } = {}) {
  const child = spawn(command, args, { stdio: ['ignore', 'pipe', 'inherit'] });
  const server = { child, printed: [], exit: null };
  server.exited = new Promise((resolve) => child.once('exit', (code, signal) => {
    server.exit = { code, signal };
    resolve(server.exit);
  }));
  const lines = createInterface({ input: child.stdout });
  server.url = new Promise((resolve, reject) => {
    server.exited.then((e) => reject(new Error(
      `${basename(command)} exited with ${e.code}: ${server.printed.join('\n')}`)));
    lines.on('line', (line) => {
      server.printed.push(line);
      const found = line.match(address);
      if (found) resolve(found[1]);
      onLine?.(line);
    });
  });
  return server;
}
