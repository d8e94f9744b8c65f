// The cockpit view's pictures for the documentation, from live flights in
// headless Chromium at 1280×800: in flight, cruising at 500 m into a gentle
// right turn (replay/test/live-cruise.toml), and on the runway, at rest at
// the start of the default flight. Written to docs/cockpit-flight.png and
// docs/cockpit-runway.png.
//   FLIGHT_HOST=build/flight-host node replay/bench/cockpit_screenshots.mjs [out-folder]
import puppeteer from 'puppeteer-core';
import { fileURLToPath } from 'node:url';
import { CHROMIUM_ARGS, startLiveHost } from './live_host.mjs';

const root = fileURLToPath(new URL('../../', import.meta.url));
const folder = process.argv[2] || `${root}docs`;

async function shoot(args, at, path) {
  const { child, url } = await startLiveHost(args);
  const browser = await puppeteer.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true, args: CHROMIUM_ARGS });
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 1280, height: 800 });
    await page.goto(url);
    await page.waitForFunction(() => window.live?.ready && window.live.role === 'pilot', { timeout: 30000 });
    await page.waitForFunction((t) => window.live.state.t > t, { timeout: 60000, polling: 100 }, at);
    if (await page.evaluate(() => window.live.camera) !== 'cockpit') throw new Error('the page opened outside the cockpit');
    await page.screenshot({ path });
    console.log(`wrote ${path}`);
  } finally {
    await browser.close();
    child.kill('SIGTERM');
  }
}

await shoot([`${root}replay/test/live-cruise.toml`], Number(process.env.FLIGHT_AT || 9), `${folder}/cockpit-flight.png`);
await shoot([], Number(process.env.RUNWAY_AT || 1), `${folder}/cockpit-runway.png`);
