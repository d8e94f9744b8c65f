// flight-host --live's CPU use: waiting with no page, then flying the Zelvar
// at rest (60 frames a second) with one page in headless Chromium, each for
// SECONDS; and the frames a second the page draws meanwhile.
//   FLIGHT_HOST=build/flight-host SECONDS=30 node replay/bench/live_flight_cpu.mjs
import puppeteer from 'puppeteer-core';
import { CHROMIUM_ARGS, cpuSeconds, startLiveHost } from './live_host.mjs';

const seconds = Number(process.env.SECONDS || 30);
const { child, url } = await startLiveHost();
const measure = async (what) => {
  const before = cpuSeconds(child.pid);
  const start = performance.now();
  await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
  const share = (cpuSeconds(child.pid) - before) / ((performance.now() - start) / 1000);
  console.log(`${what}: ${(share * 100).toFixed(1)}% of a core`);
};
await measure('no page (the flight waits)');
const browser = await puppeteer.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  headless: true, args: CHROMIUM_ARGS });
const page = await browser.newPage();
await page.setViewport({ width: Number(process.env.WIDTH || 1280), height: Number(process.env.HEIGHT || 800) });
await page.goto(url);
await page.waitForFunction(() => window.live?.ready && window.live.role === 'pilot', { timeout: 30000 });
await page.evaluate(() => {
  window.counts = { frames: 0, states: 0, t0: null };
  const tick = () => { window.counts.frames += 1; requestAnimationFrame(tick); };
  requestAnimationFrame(tick);
  window.live.socket.addEventListener('message', (event) => {
    if (event.data.includes('"type":"state"')) window.counts.states += 1;
  });
});
const t0 = await page.evaluate(() => window.live.state.t);
const wall = performance.now();
await measure('flying, one page');
const { frames, states, t1 } = await page.evaluate(() => ({ ...window.counts, t1: window.live.state.t }));
const elapsed = (performance.now() - wall) / 1000;
console.log(`the page drew ${(frames / elapsed).toFixed(1)} frames/s and took ${(states / elapsed).toFixed(1)} states/s; flight time ran ${((t1 - t0) / elapsed).toFixed(3)} s a second`);
await browser.close();
child.kill('SIGTERM');
