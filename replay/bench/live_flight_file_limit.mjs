// flight-host --live at its limit of open files: started under ulimit -n
// LIMIT (64), a pilot reading its states, then CONNECTIONS (200) more
// connections held open and idle, far beyond what it may open. Prints the
// host's CPU use over SECONDS (5), the states the pilot took a second, and
// whether End flight then wrote the outputs.
//   FLIGHT_HOST=build/flight-host node replay/bench/live_flight_file_limit.mjs
import { existsSync, mkdtempSync } from 'node:fs';
import net from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { cpuSeconds, frame, rawPage, startLiveHost } from './live_host.mjs';

const limit = Number(process.env.LIMIT || 64);
const connections = Number(process.env.CONNECTIONS || 200);
const seconds = Number(process.env.SECONDS || 5);
const out = join(mkdtempSync(join(tmpdir(), 'live-file-limit-')), 'flight');
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const { child, url } = await startLiveHost([], { fileLimit: limit, outputs: out });
const exited = new Promise((resolve) => child.once('exit', (code, signal) => resolve({ code, signal })));
const pilot = await rawPage(url);
let states = 0;
pilot.on('data', (data) => { states += data.toString('latin1').split('"type":"state"').length - 1; });

const cpuOver = async (what) => {
  const before = cpuSeconds(child.pid);
  const statesBefore = states;
  const start = performance.now();
  await sleep(seconds * 1000);
  const elapsed = (performance.now() - start) / 1000;
  console.log(`${what}: ${((cpuSeconds(child.pid) - before) / elapsed * 100).toFixed(1)}% of a core, `
    + `the pilot took ${((states - statesBefore) / elapsed).toFixed(1)} states/s`);
};
await cpuOver(`under ulimit -n ${limit}, one pilot`);

const { port } = new URL(url);
const crowd = [];
for (let i = 0; i < connections; ++i) {
  const socket = net.connect(Number(port), '127.0.0.1');
  socket.on('error', () => {});
  socket.resume();
  crowd.push(socket);
}
await sleep(1000);
const open = crowd.filter((s) => !s.destroyed && !s.readableEnded).length;
console.log(`${connections} connections made, ${open} still open a second later`);
await cpuOver(`at the limit, ${connections} connections made`);

pilot.write(frame(JSON.stringify({ type: 'end' })));
const { code } = await exited;
const written = ['.csv', '.png', '.html'].filter((e) => existsSync(out + e));
console.log(`End flight: exit ${code}, outputs written: ${written.join(' ') || 'none'} (${out}.*)`);
for (const s of crowd) s.destroy();
pilot.destroy();
