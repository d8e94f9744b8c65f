// Key to effect in a real live flight: from the canopy key (0) pressed to
// the first state in which the Zelvar's canopy (animation 16) moves the new
// way, and to the mark of its sound. The canopy swings about half open: a
// press past the middle reverses it. First from a Node WebSocket client (the
// host and the server alone), then from the page in headless Chromium.
//   FLIGHT_HOST=build/flight-host PRESSES=200 \
//     node --experimental-websocket replay/bench/live_flight_latency.mjs
import puppeteer from 'puppeteer-core';
import {
  CHROMIUM_ARGS, pressCanopyThroughItsTravel, spread, startLiveHost,
} from './live_host.mjs';

const presses = Number(process.env.PRESSES || 200);
const CANOPY = 16;
const { child, url } = await startLiveHost();
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Watches a stream of messages for the canopy's answers to presses. Runs in
// Node and, as its source text, in the page.
function canopyWatcher(canopy) {
  const w = { position: null, previous: null, pressedAt: null, expect: 0, toState: [], toMark: [], markSeen: false };
  w.press = (at) => {
    w.expect = w.position > 0.5 ? -1 : 1;
    w.pressedAt = at;
    w.markSeen = false;
  };
  w.take = (data, now) => {
    const m = JSON.parse(data);
    if (m.type === 'mark' && m.kind === 'sound' && w.pressedAt !== null && !w.markSeen) {
      w.toMark.push(now - w.pressedAt);
      w.markSeen = true;
    }
    if (m.type !== 'state') return;
    w.previous = w.position;
    w.position = m.vessels[0].animations[canopy];
    const moved = w.previous === null ? 0 : Math.sign(w.position - w.previous);
    if (w.pressedAt !== null && moved === w.expect) {
      w.toState.push(now - w.pressedAt);
      w.pressedAt = null;
    }
  };
  return w;
}

const run = (what, position, answered, press, release) =>
  pressCanopyThroughItsTravel(presses, { position, answered, press, release });

// The host and server alone.
{
  const { host, origin } = new URL(url);
  const ws = new WebSocket(`ws://${host}/ws`, { headers: { Origin: origin } });
  const w = canopyWatcher(CANOPY);
  ws.addEventListener('message', (event) => w.take(event.data, performance.now()));
  await new Promise((resolve) => ws.addEventListener('open', resolve));
  while (w.position === null) await sleep(10);
  await run('socket', async () => w.position, async () => w.toState.length,
    async () => { w.press(performance.now()); ws.send(JSON.stringify({ type: 'key', code: 0x0B, down: true })); },
    async () => ws.send(JSON.stringify({ type: 'key', code: 0x0B, down: false })));
  console.log(`WebSocket client, key to state: ${spread(w.toState)}`);
  console.log(`WebSocket client, key to sound mark: ${spread(w.toMark)}`);
  ws.close();
}

// The page in headless Chromium, software WebGL.
const browser = await puppeteer.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  headless: true, args: CHROMIUM_ARGS });
const page = await browser.newPage();
await page.setViewport({ width: Number(process.env.WIDTH || 1280), height: Number(process.env.HEIGHT || 800) });
await page.goto(url);
await page.waitForFunction(() => window.live?.ready && window.live.role === 'pilot', { timeout: 30000 });
await page.evaluate(`window.canopyWatcher = ${canopyWatcher.toString()}`);
await page.evaluate((canopy) => {
  const w = window.canopyWatcher(canopy);
  window.watcher = w;
  window.addEventListener('keydown', (event) => {
    if (event.code === 'Digit0' && !event.repeat) w.press(performance.now());
  }, true);
  window.live.socket.addEventListener('message', (event) => w.take(event.data, performance.now()));
  window.frames_ = [];
  const tick = (now) => { window.frames_.push(now); requestAnimationFrame(tick); };
  requestAnimationFrame(tick);
}, CANOPY);
await run('page', () => page.evaluate(() => window.watcher.position),
  () => page.evaluate(() => window.watcher.toState.length),
  () => page.keyboard.down('Digit0'), () => page.keyboard.up('Digit0'));
const { toState, toMark, frames } = await page.evaluate(() => ({
  toState: window.watcher.toState, toMark: window.watcher.toMark, frames: window.frames_,
}));
const intervals = frames.slice(1).map((t, i) => t - frames[i]);
console.log(`page, key to state: ${spread(toState)}`);
console.log(`page, key to sound mark: ${spread(toMark)}`);
console.log(`page frame time: ${spread(intervals)}; ${(1000 * (frames.length - 1) / (frames[frames.length - 1] - frames[0])).toFixed(1)} frames/s`);
await browser.close();
child.kill('SIGTERM');
