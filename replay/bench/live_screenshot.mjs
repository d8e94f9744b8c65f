// The live page's picture for the documentation: the Zelvar cruising at
// 500 m (replay/test/live-cruise.toml) in headless Chromium, seen from the
// chase camera, written to docs/live.png.
//   FLIGHT_HOST=build/flight-host node replay/bench/live_screenshot.mjs [out.png]
import puppeteer from 'puppeteer-core';
import { fileURLToPath } from 'node:url';
import { CHROMIUM_ARGS, startLiveHost } from './live_host.mjs';

const root = fileURLToPath(new URL('../../', import.meta.url));
const outPath = process.argv[2] || `${root}docs/live.png`;
const { child, url } = await startLiveHost([`${root}replay/test/live-cruise.toml`]);
const browser = await puppeteer.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  headless: true, args: CHROMIUM_ARGS });
const page = await browser.newPage();
// Tall enough for the whole panel: the controls, the instruments and the key card.
await page.setViewport({ width: 1280, height: Number(process.env.HEIGHT || 1210) });
await page.goto(url);
await page.waitForFunction(() => window.live?.ready && window.live.role === 'pilot', { timeout: 30000 });
await page.select('#camera', 'chase');
// Some flight: the gear up, a path behind her, banking into the turn.
const at = Number(process.env.AT || 9);
await page.waitForFunction((t) => window.live.state.t > t, { timeout: 60000, polling: 100 }, at);
await page.screenshot({ path: outPath });
await browser.close();
child.kill('SIGTERM');
console.log(`wrote ${outPath}`);
