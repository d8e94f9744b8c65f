// A circuit flown by hand: flight-host --live (the Zelvar at rest on runway
// 09, engine off) and its page in headless Chromium, flown by a pilot that
// presses only the page's keys and reads only what the page shows (the
// heads-up strip, the controls' bars, the panel's lamps and readouts):
// take-off, a left-hand circuit, the approach and the landing, to a stop.
// Time acceleration keeps it to a few minutes. End flight then writes the
// telemetry, which says where she flew and where she touched down.
//
// FLIGHT_HOST  the flight-host binary (required)
// CHROMIUM     the browser, /usr/bin/chromium by default
// LIVE_OUT     where the flight's outputs go (a temporary folder by default)
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { launchBrowser, until } from './browser.mjs';
import { KeyboardPilot } from './keyboard_pilot.mjs';
import { FLIGHT_HOST_ADDRESS, startServer } from './server_process.mjs';

const flightHost = process.env.FLIGHT_HOST;
assert.ok(flightHost, 'set FLIGHT_HOST');
const out = process.env.LIVE_OUT || mkdtempSync(join(tmpdir(), 'keyboard-circuit-'));
mkdirSync(out, { recursive: true });

// Runway 09 of the live flight's airfield, as its world has it.
const RUNWAY = { thresholdEast: -150, north: 0, length: 2400, width: 30 };
const onRunway = (row) => row.east_m >= RUNWAY.thresholdEast
  && row.east_m <= RUNWAY.thresholdEast + RUNWAY.length && Math.abs(row.north_m - RUNWAY.north) <= RUNWAY.width / 2;

let browser, host, page;
const profile = mkdtempSync(join(tmpdir(), 'keyboard-circuit-chromium-'));
const problems = [];

// What the pilot reads: the page's own readings, as shown.
function readPage() {
  const element = (id) => document.getElementById(id);
  const value = (id) => Number(element(id).dataset.value);
  const runway = element('hud-runway');
  return {
    t: Number(element('hud').dataset.t),
    airspeed: value('hud-airspeed'),
    altitude: value('hud-altitude'),
    vs: value('hud-vspeed'),
    heading: value('hud-heading'),
    pitch: value('hud-pitch'),
    // The strip shows the bank as the host counts it, left wing down.
    bankRight: -value('hud-bank'),
    trim: value('hud-trim'),
    throttle: Number(element('live-throttle').dataset.value),
    onGround: element('value-ground').textContent === 'yes',
    gear: element('gear-state').textContent,
    timeAcceleration: Number(element('live-time').dataset.value),
    runway: runway.hidden ? null : {
      toThreshold: Number(runway.dataset.toThreshold),
      remaining: Number(runway.dataset.remaining),
      right: Number(runway.dataset.right),
    },
  };
}

function readCsv(path) {
  const [header, ...rows] = readFileSync(path, 'utf8').trim().split('\n');
  const names = header.split(',');
  return rows.map((row) => Object.fromEntries(row.split(',').map((x, i) => [names[i], Number(x)])));
}

before(async () => {
  host = startServer(flightHost, ['--live', '--port', '0', '--no-plot', '--no-replay',
    '--out', join(out, 'circuit')], FLIGHT_HOST_ADDRESS);
  const url = await host.url;
  browser = await launchBrowser(profile);
  page = await browser.newPage();
  // Small, for a quicker frame: the pilot reads a frame's worth at a time.
  await page.setViewport({ width: 1100, height: 700 });
  page.on('pageerror', (error) => problems.push(`script error: ${error.message}`));
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push(`console error: ${message.text()}`);
  });
  await page.goto(url, { waitUntil: 'load' });
  await page.waitForSelector('body[data-ready="true"]', { timeout: 30000 });
  await until('the page flies and shows the flight',
    () => page.evaluate(() => window.live.role === 'pilot' && window.live.ready
      && document.getElementById('hud').dataset.t !== undefined), 30000);
});

after(async () => {
  await browser?.close();
  if (host && !host.exit) host.child.kill();
  rmSync(profile, { recursive: true, force: true });
});

test('flown by the keys alone, she takes off, flies a circuit and lands on the runway', { timeout: 15 * 60 * 1000 }, async () => {
  const log = [];
  const cockpit = {
    read: () => page.evaluate(readPage),
    down: (key) => page.keyboard.down(key),
    up: (key) => page.keyboard.up(key),
  };
  const pilot = new KeyboardPilot(cockpit, (line) => log.push(line));
  const shots = async () => {
    for (const phase of ['final']) {
      await until(`the ${phase}`, () => pilot.phase === phase, 600000);
      writeFileSync(join(out, `keyboard-circuit-${phase}.png`), await page.screenshot());
    }
  };
  const screenshots = shots().catch(() => {});
  try {
    await pilot.fly();
  } finally {
    await pilot.letGo();
    writeFileSync(join(out, 'keyboard-circuit.log'), `${log.join('\n')}\n`);
  }
  await screenshots;

  await page.click('#live-end');
  await until('the flight has ended', () => page.$eval('#live-ended', (e) => !e.hidden), 30000);
  const csv = await page.$eval('#live-outputs a', (a) => a.textContent);
  assert.deepEqual(await until('the host exits', () => host.exit, 30000), { code: 0, signal: null });
  assert.deepEqual(problems, []);

  // From the telemetry: up and round, and down on the runway.
  const rows = readCsv(csv);
  const liftoff = rows.findIndex((r) => r.ground_contact === 0);
  assert.ok(liftoff > 0, 'she left the ground');
  assert.ok(onRunway(rows[liftoff - 1]), 'from the runway');
  const touchdown = rows.findIndex((r, i) => i > liftoff && r.ground_contact === 1);
  assert.ok(touchdown > liftoff, 'she came back to the ground');
  const flown = rows.slice(liftoff, touchdown);
  assert.ok(Math.max(...flown.map((r) => r.altitude_m)) > 200, 'up to circuit height');
  assert.ok(flown.some((r) => Math.abs(r.heading_deg - 270) < 10 && r.altitude_m > 200), 'downwind, heading 270');
  assert.ok(flown.some((r) => r.north_m > 1000), 'out to the left of the runway, and back');
  const landed = rows.slice(touchdown);
  const off = landed.filter((r) => r.ground_contact === 1 && !onRunway(r));
  assert.deepEqual(off.map((r) => [r.t_s, r.east_m, r.north_m]), [], 'every wheel contact on the runway');
  assert.ok(landed.every((r) => r.ground_contact === 1 || r.t_s - rows[touchdown].t_s < 3), 'no bounce');
  const last = rows[rows.length - 1];
  assert.ok(last.airspeed_mps < 1 && onRunway(last), `stopped on the runway: ${JSON.stringify(last)}`);
  const contact = rows[touchdown - 1];  // the last row in the air
  console.log(`touchdown ${(rows[touchdown].east_m - RUNWAY.thresholdEast).toFixed(0)} m past the threshold, `
    + `${rows[touchdown].north_m.toFixed(1)} m north of the centreline, sinking ${(-contact.vertical_speed_mps).toFixed(2)} m/s `
    + `at ${contact.airspeed_mps.toFixed(1)} m/s; stopped ${(last.east_m - RUNWAY.thresholdEast).toFixed(0)} m past it`);
});
