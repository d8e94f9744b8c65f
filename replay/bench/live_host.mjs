// Starts `flight-host --live` on a free port for the measuring scripts:
// resolves to { child, url } once it prints its page's address. SIGTERM ends
// it as End flight does (its outputs go to OUT, /tmp/live-bench by default).
import { readFileSync } from 'node:fs';
import net from 'node:net';
import { FLIGHT_HOST_ADDRESS, startServer } from '../test/server_process.mjs';

// `fileLimit`: the most files it may open (the shell's ulimit -n);
// `outputs`: with the plot and the replay, into `outputs`.
export async function startLiveHost(args = [], { fileLimit, outputs } = {}) {
  const host = process.env.FLIGHT_HOST || 'build/flight-host';
  const hostArgs = ['--live', '--port', '0',
    ...(outputs ? ['--out', outputs] : ['--no-plot', '--no-replay', '--out', process.env.OUT || '/tmp/live-bench']),
    ...args];
  const server = fileLimit === undefined
    ? startServer(host, hostArgs, FLIGHT_HOST_ADDRESS)
    : startServer('/bin/sh', ['-c', `ulimit -n ${fileLimit} && exec "$0" "$@"`, host, ...hostArgs],
      FLIGHT_HOST_ADDRESS);
  return { child: server.child, url: await server.url };
}

// The process's resident memory now and at its peak, in MB.
export function memoryMb(pid) {
  const status = readFileSync(`/proc/${pid}/status`, 'utf8');
  const field = (name) => Number(status.match(new RegExp(`${name}:\\s+(\\d+) kB`))[1]) / 1024;
  return { rss: field('VmRSS'), peak: field('VmHWM') };
}

// A page's WebSocket opened by hand on a raw connection, for clients that
// must be able to leave what the server sends unread: resolves once the
// server has taken the upgrade; `frame(text)` is a masked text frame.
export function rawPage(url) {
  const { hostname, port, search } = new URL(url);
  const token = new URLSearchParams(search).get('token');
  return new Promise((resolve, reject) => {
    const socket = net.connect(Number(port), hostname, () => {
      socket.write([`GET /ws${token ? `?token=${token}` : ''} HTTP/1.1`, `Host: ${hostname}:${port}`,
        'Upgrade: websocket', 'Connection: Upgrade', 'Sec-WebSocket-Version: 13',
        'Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==', `Origin: http://${hostname}:${port}`, '', ''].join('\r\n'));
    });
    socket.once('error', reject);
    socket.once('data', (data) => {
      if (!data.toString().startsWith('HTTP/1.1 101')) reject(new Error(data.toString().split('\r\n')[0]));
      else resolve(socket);
    });
  });
}

export function frame(text) {
  const payload = Buffer.from(text);
  const length = payload.length < 126 ? Buffer.from([0x80 | payload.length])
    : Buffer.from([0x80 | 126, payload.length >> 8, payload.length & 0xFF]);
  const mask = Buffer.from([1, 2, 3, 4]);
  return Buffer.concat([Buffer.from([0x81]), length, mask, payload.map((b, i) => b ^ mask[i % 4])]);
}

// The process's CPU time so far, in seconds (utime + stime).
export function cpuSeconds(pid) {
  const fields = readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
  return (Number(fields[11]) + Number(fields[12])) / 100;
}

export const CHROMIUM_ARGS = ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
  '--disable-background-networking', '--disable-component-update', '--no-first-run'];

// The median, 99th percentile and max of `times`, as text.
export function spread(times) {
  const sorted = [...times].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  return `median ${at(0.5).toFixed(1)} ms, p99 ${at(0.99).toFixed(1)} ms, max ${sorted[sorted.length - 1].toFixed(1)} ms (${sorted.length})`;
}

// Presses the canopy key `presses` times, each when the canopy (read by
// `position`) is far enough from half open that the press shows, then waits
// for `answered` to count the answer. The canopy swings about half open: a
// press past the middle reverses it.
export async function pressCanopyThroughItsTravel(presses, { position, answered, press, release }) {
  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  for (let i = 0; i < presses; ++i) {
    const p = await position();
    // Opening: press past 0.55; closing: below 0.45; at rest, shut: any time.
    for (;;) {
      const now = await position();
      if (now === 0 || (now > 0.55 && now > p) || (now < 0.45 && now < p)) break;
      if (now !== p && Math.abs(now - 0.5) >= 0.05) break;
      await sleep(5);
    }
    await sleep(Math.random() * 17);  // any phase of the host's frame
    const n = await answered();
    await press();
    while ((await answered()) <= n) await sleep(2);
    await release();
  }
}
