// The live page flying the real Zelvar: flight-host --live with no scenario
// (the Zelvar at rest on the runway) and its page in the system's Chromium,
// headless, driven by puppeteer-core. The page's keys and buttons go through
// the host to the module, and the flight's outputs show what the module did.
//
// FLIGHT_HOST  the flight-host binary (required)
// CHROMIUM     the browser, /usr/bin/chromium by default
// LIVE_OUT     where the flight's outputs go (a temporary folder by default)
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, test } from 'node:test';
import { launchBrowser, until } from './browser.mjs';
import { FLIGHT_HOST_ADDRESS, startServer } from './server_process.mjs';

const flightHost = process.env.FLIGHT_HOST;
assert.ok(flightHost, 'set FLIGHT_HOST');
const out = process.env.LIVE_OUT || mkdtempSync(join(tmpdir(), 'live-flight-'));
mkdirSync(out, { recursive: true });
const prefix = join(out, 'live');

const CANOPY = 16;  // the canopy's animation
const GEAR = 1;
const ELEVATOR = 3;  // the elevator's and the stick's, which the host turns
const FRAME_RATE = 60;  // the live flight's frames a second
const ROW_S = 0.1;  // its telemetry's period in flight time


// The host: its page's address, what it printed, and how it exited.
function startHost(args = ['--out', prefix]) {
  return startServer(flightHost, ['--live', '--port', '0', ...args], FLIGHT_HOST_ADDRESS);
}

let browser, host, url;
const profile = mkdtempSync(join(tmpdir(), 'live-flight-chromium-'));

async function openPage(address = url) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1280, height: 800 });
  const problems = [];
  page.on('pageerror', (error) => problems.push(`script error: ${error.message}`));
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push(`console error: ${message.text()}`);
  });
  page.on('requestfailed', (request) => problems.push(`failed request: ${request.url()}`));
  page.on('response', (response) => {
    if (response.status() >= 400) problems.push(`${response.status()}: ${response.url()}`);
  });
  await page.goto(address, { waitUntil: 'load' });
  await page.waitForSelector('body[data-ready="true"]', { timeout: 30000 });
  await until('the page has its role and its first state',
    () => page.evaluate(() => window.live.role !== null && window.live.ready), 30000);
  return { page, problems };
}

// The focus vessel as the latest state shows it.
const zelvar = (page) => page.evaluate(() => {
  const s = window.live.state;
  const v = s.vessels[0];
  return { t: s.t, paused: s.paused, animations: v.animations, ...v.sample };
});

// Resolves once the page has had `n` more state messages.
async function states(page, n) {
  await page.evaluate(() => {
    if (window.statesHad !== undefined) return;
    window.statesHad = 0;
    window.live.socket.addEventListener('message', (event) => {
      if (JSON.parse(event.data).type === 'state') window.statesHad += 1;
    });
  });
  const had = await page.evaluate(() => window.statesHad);
  await until(`${n} more states`, () => page.evaluate((k) => window.statesHad >= k, had + n));
}

// The flight's telemetry: one object of numbers per row.
function readCsv(path) {
  const [header, ...rows] = readFileSync(path, 'utf8').trim().split('\n');
  const names = header.split(',');
  return rows.map((row) => Object.fromEntries(row.split(',').map((x, i) => [names[i], Number(x)])));
}

before(async () => {
  host = startHost();
  url = await host.url;
  browser = await launchBrowser(profile, { autoplay: true });
});

after(async () => {
  await browser?.close();
  if (host && !host.exit) host.child.kill();
  rmSync(profile, { recursive: true, force: true });
});

describe('a live flight of the Zelvar', () => {
  let pilot, watcher;
  // Sim times the pages saw, for reading the telemetry afterwards.
  const seen = {};

  test('the first page flies the Zelvar at rest on the runway', async () => {
    pilot = await openPage();
    const { page } = pilot;
    assert.equal(await page.evaluate(() => window.live.role), 'pilot');
    assert.deepEqual(await page.evaluate(() => window.live.vessels), ['Zelvar']);
    const v = await zelvar(page);
    assert.equal(v.ground_contact, 1);
    assert.equal(v.animations[CANOPY], 0, 'the canopy starts closed');
    assert.equal(await page.$eval('#canopy-state', (e) => e.textContent), 'closed');
  });

  test('asked for time ×100, the module caps it at ×10 and the page says so', async () => {
    const { page } = pilot;
    for (let i = 0; i < 4; ++i) await page.keyboard.press('t');
    await until('the host flies at the module\'s cap', async () => {
      const s = await page.evaluate(() => window.live.state);
      return s.requested_time_acceleration === 100 && s.time_acceleration === 10;
    });
    await until('the page shows it', () => page.$eval('#live-time', (e) => e.textContent === 'time ×10'));
    assert.equal(await page.$eval('#live-time-asked', (e) => e.textContent), 'asked ×100: the module caps it');
  });

  test('the canopy key opens the canopy, and its sound is listed and played', async () => {
    const { page } = pilot;
    seen.beforeCanopy = (await zelvar(page)).t;
    await page.keyboard.press('Digit0');
    await until('the canopy moves on the panel',
      () => page.$eval('#canopy-state', (e) => Number(e.dataset.position) > 0));
    // The module moves the canopy a step a frame, whatever the time
    // acceleration: some six seconds.
    await until('the canopy is open',
      async () => (await zelvar(page)).animations[CANOPY] === 1
        && page.$eval('#canopy-state', (e) => e.textContent === 'open'));
    await until('the canopy sound is listed',
      () => page.$eval('#cues', (list) => list.textContent.includes('Zelvar-Canopy.wav')));
    assert.deepEqual(await page.evaluate(() => window.live.sounds), ['Zelvar-Canopy.wav']);
    assert.equal((await zelvar(page)).animations[GEAR], 0, 'the gear stays down');
  });

  test('the throttle keys run the engine up', async () => {
    const { page } = pilot;
    seen.beforeThrottle = (await zelvar(page)).t;
    // The module plays its start sound when a step finds her just past
    // walking pace. At x10 one step at full throttle leaps past that pace,
    // so the throttle comes up gently until she rolls, whatever the
    // host's frame rate, and only then goes to full.
    await page.keyboard.down('PageUp');
    await until('she rolls, and the start sound plays',
      async () => (await page.evaluate(() => window.live.sounds)).includes('Zelvar-Start.wav'));
    await page.keyboard.up('PageUp');
    await page.keyboard.press('Home');
    await until('the engine at full thrust', async () => {
      const v = await zelvar(page);
      return v.throttle === 1 && v.thrust_level > 0.99;
    });
    // The bars are redrawn on a beat of their own, a moment after the state.
    await until('the bar shows full throttle',
      () => page.$eval('#live-throttle-value', (e) => e.textContent === '100%'));
  });

  test('a second page watches: its keys and controls are refused and change nothing', async () => {
    watcher = await openPage();
    const { page } = watcher;
    assert.equal(await page.evaluate(() => window.live.role), 'watcher');
    assert.equal(await page.$eval('#live-take-over', (e) => e.hidden), false);
    assert.equal(await page.$eval('#live-end', (e) => e.disabled), true);
    // Its keys send nothing...
    await page.keyboard.press('g');
    await page.keyboard.press('End');
    await page.keyboard.press('r');
    assert.deepEqual(await page.evaluate(() => window.live.sent), []);
    // ...and what it sends all the same, the host refuses.
    await page.evaluate(() => {
      for (const m of [{ type: 'key', code: 0x22, down: true }, { type: 'key', code: 0x22, down: false },
        { type: 'controls', throttle: 0 }, { type: 'time_acceleration', value: 1 },
        { type: 'end' }]) window.live.socket.send(JSON.stringify(m));
    });
    await until('five refusals', () => page.evaluate(() => window.live.errors.length === 5));
    for (const error of await page.evaluate(() => window.live.errors)) {
      assert.match(error, /you are watching: take over to fly/);
    }
    // Many states on, the flight is as the pilot left it.
    await states(page, 30);
    const v = await zelvar(page);
    assert.deepEqual([v.animations[GEAR], v.throttle], [0, 1]);
    assert.equal(await page.evaluate(() => window.live.state.time_acceleration), 10);
    assert.equal(host.exit, null);
  });

  test('the flight waits while no page flies it, and goes on when the watcher takes over', async () => {
    const { page } = watcher;
    await pilot.page.close();
    assert.deepEqual(pilot.problems, []);
    await until('the watcher hears that no one flies', () => page.evaluate(() => !window.live.hasPilot));
    assert.equal(await page.$eval('#live-role', (e) => e.textContent), 'You watch: no pilot');
    // A frame the host began before the pilot left may still come.
    await states(page, 5);
    const waiting = await zelvar(page);
    await states(page, 30);
    const later = await zelvar(page);
    assert.equal(later.t, waiting.t, 'no flight time passes without a pilot');
    assert.equal(later.airspeed_mps, waiting.airspeed_mps);
    seen.waiting = waiting.t;

    await page.click('#live-take-over');
    await until('the watcher flies', () => page.evaluate(() => window.live.role === 'pilot'));
    await until('the flight goes on', async () => (await zelvar(page)).t > waiting.t + 1);
    // It flies on with the controls as they were.
    assert.equal(await page.evaluate(() => window.live.controls.throttle), 1);
  });

  test('End flight writes the outputs, the page lists them and the host exits 0', async () => {
    const { page } = watcher;
    seen.end = (await zelvar(page)).t;
    await page.click('#live-end');
    await until('the page shows the outputs', () => page.$eval('#live-ended', (e) => !e.hidden));
    const links = await page.$$eval('#live-outputs a', (items) => items.map((a) => [a.textContent, a.href]));
    const outputs = links.map(([path]) => path);
    assert.deepEqual(outputs, [`${prefix}.csv`, `${prefix}.png`, `${prefix}.html`]);
    for (const [path, href] of links) assert.equal(decodeURIComponent(new URL(href).pathname), path);
    assert.ok(links.every(([, href]) => href.startsWith('file:///')));
    await page.click('#live-ended-close');
    assert.equal(await page.$eval('#live-ended', (e) => e.hidden), true);
    assert.equal(await page.$eval('#live-end', (e) => e.disabled), true);
    assert.deepEqual(await until('the host exits', () => host.exit, 30000), { code: 0, signal: null });
    // The host has gone for good: the page says so, and is not connecting.
    await until('the role says the flight ended',
      () => page.$eval('#live-role', (e) => e.textContent === 'Flight ended'));
    for (const path of outputs) assert.ok(existsSync(path) && statSync(path).size > 0, `${path} written`);
    assert.deepEqual(watcher.problems, []);
  });

  test('the telemetry shows the module following the inputs, with no gap', () => {
    const rows = readCsv(`${prefix}.csv`);
    const before = (t) => rows.filter((r) => r.t_s < t);
    const after = (t) => rows.filter((r) => r.t_s > t);
    // The canopy: closed until the press, then opening, then open.
    assert.ok(before(seen.beforeCanopy).every((r) => r[`anim_${CANOPY}`] === 0));
    const canopy = after(seen.beforeCanopy).map((r) => r[`anim_${CANOPY}`]);
    assert.ok(canopy.some((x) => x > 0 && x < 1), 'the canopy in travel');
    assert.equal(canopy[canopy.length - 1], 1);
    for (let i = 1; i < canopy.length; ++i) assert.ok(canopy[i] >= canopy[i - 1], 'the canopy only opens');
    // The engine: no thrust until the throttle, then full thrust.
    assert.ok(before(seen.beforeThrottle).every((r) => r.thrust_level === 0));
    assert.ok(after(seen.beforeThrottle).some((r) => r.thrust_level > 0.99));
    assert.ok(rows.every((r) => r[`anim_${GEAR}`] === 0), 'the watcher\'s G never reached the module');
    // A row each period, on the first frame past it: no longer step at
    // ×10, but for the one frame flown at the ×100 asked for, before the
    // module capped it.
    const steps = rows.slice(1).map((r, i) => r.t_s - rows[i].t_s);
    assert.ok(steps.every((s) => s > 0), 'times rise');
    const long = steps.filter((s) => s > ROW_S + 10 / FRAME_RATE + 1e-3);
    assert.ok(long.length <= 1 && long.every((s) => s <= ROW_S + 100 / FRAME_RATE + 1e-3),
      `steps of ${long} s`);
    assert.ok(rows[rows.length - 1].t_s >= seen.end, 'rows to the end of the flight');
  });
});

describe('trim, and Restart', () => {
  let flight, session;
  before(async () => {
    flight = startHost(['--out', join(out, 'trim'), '--no-plot', '--no-replay']);
    session = await openPage(await flight.url);
  });
  after(async () => {
    await session?.page.close();
    flight?.child.kill();
    await flight?.exited;
  });

  test('the trim keys reach the module\'s elevator animation through the host\'s trim', async () => {
    const { page } = session;
    await page.keyboard.down('Delete');
    await until('trimmed nose up', async () => (await zelvar(page)).elevator_trim > 0.2);
    await page.keyboard.up('Delete');
    await states(page, 30);
    const v = await zelvar(page);
    assert.equal(v.elevator, 0, 'the stick let go');
    // The host's elevators rest at half the trim's travel.
    assert.ok(Math.abs(v.animations[ELEVATOR] - 0.5 * (1 + 0.5 * v.elevator_trim)) < 1e-9,
      `elevator animation ${v.animations[ELEVATOR]} at trim ${v.elevator_trim}`);
    assert.equal(await page.$eval('#live-trim', (e) => Number(e.dataset.value)), v.elevator_trim);
    assert.match(await page.$eval('#hud-trim', (e) => e.textContent), /nose up$/);
    // The heads-up strip has the runway she stands on.
    assert.match(await page.$eval('#hud-runway', (e) => e.textContent),
      /^Home 09 · 2\.\d km of runway ahead · on the centreline$/);
  });

  test('Restart puts the host\'s controls on the page: the throttle keys act from there', async () => {
    const { page } = session;
    await page.keyboard.press('Home');
    await until('full throttle', async () => (await zelvar(page)).throttle === 1);
    await page.click('#live-restart');
    await until('flown again from the start', async () => {
      const v = await zelvar(page);
      return v.throttle === 0 && v.elevator_trim === 0 && v.t < 2;
    });
    await until('the page shows the host\'s controls',
      () => page.$eval('#live-throttle', (e) => Number(e.dataset.value) === 0));
    assert.equal(await page.$eval('#live-trim', (e) => Number(e.dataset.value)), 0);
    await page.keyboard.down('PageUp');
    await until('some throttle', async () => (await zelvar(page)).throttle > 0.05);
    await page.keyboard.up('PageUp');
    await states(page, 10);
    const throttle = (await zelvar(page)).throttle;
    assert.ok(throttle > 0.05 && throttle < 0.5, `PgUp from the host's 0: ${throttle}`);
    assert.deepEqual(session.problems, []);
  });
});

describe('a page joining a flight its autopilot flies', () => {
  let cruise, session;
  before(async () => {
    cruise = startHost([fileURLToPath(new URL('live-cruise.toml', import.meta.url)),
      '--out', join(out, 'cruise'), '--no-plot', '--no-replay']);
    session = await openPage(await cruise.url);
  });
  after(async () => {
    await session?.page.close();
    cruise?.child.kill();
    await cruise?.exited;
  });

  test('takes nothing until the pilot moves a control', async () => {
    const { page } = session;
    await until('some seconds of flight', async () => (await zelvar(page)).t > 3);
    assert.ok(!(await page.evaluate(() => window.live.sent)).includes('controls'), 'the page sent controls untouched');
    const v = await zelvar(page);
    assert.ok(v.throttle > 0.1 && Math.abs(v.altitude_m - 500) < 25,
      `the autopilot flies: throttle ${v.throttle}, ${v.altitude_m} m`);
    // The page shows what the autopilot holds.
    await until('the page shows the autopilot\'s throttle',
      () => page.$eval('#live-throttle', (e, t) => Math.abs(Number(e.dataset.value) - t) < 0.05, v.throttle));
    // The pilot's cut holds: the autopilot flies no more.
    await page.keyboard.press('End');
    await until('the host flies the pilot\'s cut', async () => (await zelvar(page)).throttle === 0);
    await states(page, 30);
    assert.equal((await zelvar(page)).throttle, 0);
    assert.deepEqual(session.problems, []);
  });
});

describe('a page whose vessel dives into the ground', () => {
  let dive, session;
  const divePrefix = join(out, 'dive');
  before(async () => {
    dive = startHost([fileURLToPath(new URL('live-dive.toml', import.meta.url)),
      '--out', divePrefix, '--no-plot', '--no-replay']);
    session = await openPage(await dive.url);
  });
  after(async () => {
    await session?.page.close();
    if (dive && !dive.exit) dive.child.kill();
    await dive?.exited;
  });

  const notice = (page) => page.$eval('#live-crash', (e) => ({
    shown: !e.hidden, text: e.textContent, restart: !e.querySelector('button').disabled,
  }));

  test('says she crashed, with the host\'s figures, and the flight stops there', async () => {
    const { page } = session;
    assert.equal((await notice(page)).shown, false);
    await until('the page says she crashed', async () => (await notice(page)).shown, 60000);
    const said = await notice(page);
    assert.match(said.text, /^Zelvar crashed: \d+\.\d m\/s, sinking \d+\.\d m\/s; touched .*nose/);
    assert.ok(said.restart, 'the pilot is offered Restart');
    // The state of the strike's frame may come a moment after its mark.
    await states(page, 30);
    const struck = await zelvar(page);
    await states(page, 30);
    assert.equal((await zelvar(page)).t, struck.t, 'no flight time passes for the wreck');
  });

  test('Restart flies the scenario again from its start', async () => {
    const { page } = session;
    const struck = (await zelvar(page)).t;
    await page.click('#live-crash-restart');
    await until('the flight starts again', async () => (await zelvar(page)).t < struck - 2);
    assert.equal((await notice(page)).shown, false);
    assert.ok((await zelvar(page)).altitude_m > 100, 'back in the air');
  });

  test('End flight after the next crash writes it into the telemetry', async () => {
    const { page } = session;
    await until('she crashes again', async () => (await notice(page)).shown, 60000);
    await page.click('#live-end');
    await until('the page shows the outputs', () => page.$eval('#live-ended', (e) => !e.hidden));
    assert.deepEqual(await until('the host exits', () => dive.exit, 30000), { code: 0, signal: null });
    const lines = readFileSync(`${divePrefix}.csv`, 'utf8').trim().split('\n');
    assert.match(lines[lines.length - 1], /^# crashed at \d+\.\d+ s: .*touched .*nose/);
    assert.deepEqual(session.problems, []);
  });
});
