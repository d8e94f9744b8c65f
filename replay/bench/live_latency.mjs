// Key-to-echo latency through the live server alone, from a Node WebSocket
// client (no browser): a key message, then the first state that echoes it.
//   DEMO=build/tests/live-demo-server FLIGHT=build/tests/live/flight.json \
//     node --experimental-websocket replay/bench/live_latency.mjs
import { DEMO_SERVER_ADDRESS, startServer } from '../test/server_process.mjs';

const presses = Number(process.env.PRESSES || 200);
const { child, url: address } = startServer(process.env.DEMO, ['--flight', process.env.FLIGHT, '--seconds', '120',
  '--rate', process.env.RATE || '60'], DEMO_SERVER_ADDRESS);
const url = new URL(await address);
const ws = new WebSocket(`ws://${url.host}/ws`, { headers: { Origin: url.origin } });
await new Promise((resolve) => ws.addEventListener('open', resolve));

const H = 0x23;  // no host control and not the module's
let waiting = null, seen = 0;
const times = [];
ws.addEventListener('message', (event) => {
  const m = JSON.parse(event.data);
  if (m.type !== 'state') return;
  if (waiting && m.echo.inputs > seen && m.echo.last_key === H && m.echo.last_down) {
    times.push(performance.now() - waiting.at);
    const { done } = waiting;
    waiting = null;
    done();
  }
  seen = m.echo.inputs;
});
await new Promise((resolve) => setTimeout(resolve, 300));
for (let i = 0; i < presses; ++i) {
  await new Promise((done) => {
    waiting = { at: performance.now(), done };
    ws.send(JSON.stringify({ type: 'key', code: H, down: true }));
  });
  ws.send(JSON.stringify({ type: 'key', code: H, down: false }));
  await new Promise((resolve) => setTimeout(resolve, 10 + Math.random() * 10));
}
times.sort((a, b) => a - b);
const at = (q) => times[Math.min(times.length - 1, Math.floor(q * times.length))];
console.log(`${times.length} presses: median ${at(0.5).toFixed(1)} ms, p99 ${at(0.99).toFixed(1)} ms`);
ws.close();
child.kill();
