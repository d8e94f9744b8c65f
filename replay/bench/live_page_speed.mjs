// The live page's speed as a person sees it, in headless Chromium with
// software WebGL at WIDTH x HEIGHT (1280 x 800 by default): the frames a
// second it draws with the Zelvar at rest, and the time from the canopy key
// (0) pressed to the first drawn frame whose canopy indicator moves the new
// way. The canopy swings about half open: a press past the middle reverses
// it, so every press has an answer to see. CAMERA picks the view (chase,
// orbit or cockpit; the page's own choice by default).
//   FLIGHT_HOST=build/flight-host PRESSES=60 CAMERA=chase node replay/bench/live_page_speed.mjs
import { loadavg } from 'node:os';
import puppeteer from 'puppeteer-core';
import {
  CHROMIUM_ARGS, pressCanopyThroughItsTravel, spread, startLiveHost,
} from './live_host.mjs';

const presses = Number(process.env.PRESSES || 60);
const seconds = Number(process.env.SECONDS || 20);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const { child, url } = await startLiveHost();
const browser = await puppeteer.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  headless: true, args: CHROMIUM_ARGS });
const page = await browser.newPage();
const width = Number(process.env.WIDTH || 1280), height = Number(process.env.HEIGHT || 800);
await page.setViewport({ width, height });
await page.goto(url);
await page.waitForFunction(() => window.live?.ready && window.live.role === 'pilot', { timeout: 60000 });
if (process.env.CAMERA) await page.select('#camera', process.env.CAMERA);
const camera = await page.$eval('#camera', (select) => select.value);

// Every drawn frame: its time, and the canopy indicator's position as drawn
// in it (read after the page's own frame callback has updated it).
await page.evaluate(() => {
  const label = document.getElementById('canopy-state');
  const w = { frames: [], latency: [], pressedAt: null, expect: 0, last: null };
  window.speed = w;
  window.addEventListener('keydown', (event) => {
    if (event.code !== 'Digit0' || event.repeat) return;
    w.pressedAt = performance.now();
    w.expect = Number(label.dataset.position ?? 0) > 0.5 ? -1 : 1;
  }, true);
  const tick = (now) => {
    w.frames.push(now);
    const position = Number(label.dataset.position ?? 0);
    if (w.pressedAt !== null && w.last !== null && Math.sign(position - w.last) === w.expect) {
      w.latency.push(now - w.pressedAt);
      w.pressedAt = null;
    }
    w.last = position;
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
});

// Frames a second, and how many of them drew the 3D view (a page that
// does not count its draws shows '-').
const rates = async (run) => {
  const draws = () => page.evaluate(() => window.live.draws ?? NaN);
  const before = await draws();
  await page.evaluate(() => { window.speed.frames.length = 0; });
  await run();
  const frames = await page.evaluate(() => window.speed.frames.splice(0));
  const span = (frames[frames.length - 1] - frames[0]) / 1000;
  const drawn = (await draws() - before) / span;
  return `${((frames.length - 1) / span).toFixed(1)} frames/s, the 3D view drawn ${Number.isFinite(drawn) ? drawn.toFixed(1) : '-'} times a second`;
};
const atRest = await rates(() => sleep(seconds * 1000));

// Presses 0, each when the canopy is far enough from half open that the
// press shows.
const pressing = await rates(async () => {
  const position = () => page.evaluate(() => Number(document.getElementById('canopy-state').dataset.position ?? 0));
  await pressCanopyThroughItsTravel(presses, {
    position,
    answered: () => page.evaluate(() => window.speed.latency.length),
    press: () => page.keyboard.down('Digit0'),
    release: () => page.keyboard.up('Digit0'),
  });
});
const latency = await page.evaluate(() => window.speed.latency);
console.log(`${width} x ${height}, ${camera} view, load ${loadavg()[0].toFixed(2)}`);
console.log(`at rest over ${seconds} s: ${atRest}`);
console.log(`while the canopy moves: ${pressing}`);
console.log(`key 0 to the canopy indicator drawn moving: ${spread(latency)}`);
await browser.close();
child.kill('SIGTERM');
