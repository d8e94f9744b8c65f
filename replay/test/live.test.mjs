// The live page in a real browser (the system's Chromium, headless, driven
// by puppeteer-core), served by live-demo-server: a toy flight that echoes
// the pilot's inputs. The vessel definitions are those of a flight the built
// flight host flies, so the panel and the model have the Zelvar's parts.
//
// FLIGHT_HOST       the flight-host binary (required)
// LIVE_DEMO_SERVER  the live-demo-server binary (required)
// CHROMIUM          the browser, /usr/bin/chromium by default
// LIVE_OUT          where the flight and the screenshots go (a temporary
//                   folder by default)
// LIVE_LATENCY      set to a number of presses to measure key-to-echo latency
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { launchBrowser, until } from './browser.mjs';
import { DEMO_SERVER_ADDRESS, startServer } from './server_process.mjs';
import { HOST_CONTROLS, PilotControls, groundRudderReach, nextTimeStep } from '../src/controls.js';
import { VesselTrack } from '../src/flight_data.js';
import { centrelineText, runwayAhead } from '../src/hud.js';
import { fileUrl } from '../src/live_layout.js';
import { LiveTrack } from '../src/live_track.js';

const flightHost = process.env.FLIGHT_HOST;
const demoServer = process.env.LIVE_DEMO_SERVER;
assert.ok(flightHost && demoServer, 'set FLIGHT_HOST and LIVE_DEMO_SERVER');
const out = process.env.LIVE_OUT || mkdtempSync(join(tmpdir(), 'live-test-'));
mkdirSync(out, { recursive: true });

// The vessels of a flown flight, as the live server's flight message has
// them: the replay page's data without the samples.
function flightDefinition() {
  execFileSync(flightHost, ['--quiet', '--no-plot', '--out', join(out, 'circuit')], { stdio: 'inherit' });
  const page = readFileSync(join(out, 'circuit.html'), 'utf8');
  const start = page.indexOf('id="flight-data">') + 'id="flight-data">'.length;
  const data = JSON.parse(page.slice(start, page.indexOf('</script>', start)));
  for (const v of data.vessels) {
    delete v.samples; delete v.animation_states; delete v.marks; delete v.meshes;
  }
  const path = join(out, 'flight.json');
  writeFileSync(path, JSON.stringify(data));
  return path;
}

// Throwaway sounds of the module's names: a short tone each, as a WAV.
function writeSounds() {
  const folder = join(out, 'sounds');
  mkdirSync(folder, { recursive: true });
  const rate = 8000;
  for (const [name, hz, seconds] of [['Zelvar-Eng.wav', 90, 1], ['Zelvar-Gear.wav', 300, 0.4],
    ['Zelvar-Canopy.wav', 500, 0.4], ['Zelvar-Start.wav', 200, 0.6]]) {
    const samples = Math.round(rate * seconds);
    const wav = Buffer.alloc(44 + 2 * samples);
    wav.write('RIFF', 0); wav.writeUInt32LE(36 + 2 * samples, 4); wav.write('WAVEfmt ', 8);
    wav.writeUInt32LE(16, 16); wav.writeUInt16LE(1, 20); wav.writeUInt16LE(1, 22);
    wav.writeUInt32LE(rate, 24); wav.writeUInt32LE(2 * rate, 28); wav.writeUInt16LE(2, 32);
    wav.writeUInt16LE(16, 34); wav.write('data', 36); wav.writeUInt32LE(2 * samples, 40);
    for (let i = 0; i < samples; ++i) {
      wav.writeInt16LE(Math.round(8000 * Math.sin(2 * Math.PI * hz * i / rate)), 44 + 2 * i);
    }
    writeFileSync(join(folder, name), wav);
  }
  return folder;
}

// The demo server: its address, and the inputs it has taken, as it prints them.
async function startDemo(flight, sounds) {
  const inputs = [];
  const server = startServer(demoServer, ['--flight', flight, '--sounds', sounds, '--seconds', '240'],
    DEMO_SERVER_ADDRESS, { onLine: (line) => { if (line.startsWith('{')) inputs.push(JSON.parse(line)); } });
  return { child: server.child, url: await server.url, inputs };
}


let browser, server;
const profile = mkdtempSync(join(tmpdir(), 'live-chromium-'));

async function openPage() {
  const page = await browser.newPage();
  await page.setViewport({ width: 1400, height: 860 });
  const problems = [];
  page.on('pageerror', (error) => problems.push(`script error: ${error.message}`));
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push(`console error: ${message.text()}`);
  });
  page.on('requestfailed', (request) => problems.push(`failed request: ${request.url()}`));
  page.on('response', (response) => {
    if (response.status() >= 400) problems.push(`${response.status()}: ${response.url()}`);
  });
  await page.goto(server.url, { waitUntil: 'load' });
  await page.waitForSelector('body[data-ready="true"]', { timeout: 30000 });
  await until('the page has its role and its first state',
    () => page.evaluate(() => window.live.role !== null && window.live.ready));
  return { page, problems };
}

const inputsSince = (n, type) => server.inputs.slice(n).filter((i) => i.input === type);

before(async () => {
  server = await startDemo(flightDefinition(), writeSounds());
  browser = await launchBrowser(profile, { autoplay: true });
});

after(async () => {
  await browser?.close();
  server?.child.kill();
  rmSync(profile, { recursive: true, force: true });
});

test('a live track keeps a sample a tenth of a second and always the latest state', () => {
  const step = 0.1;
  const track = new LiveTrack({ name: 'Zelvar', module: 'm', module_version: 1,
    animations: [{ initial: 0.5, components: [] }] }, step);
  for (let frame = 0; frame <= 60; ++frame) {
    const t = frame / 60;
    track.push(t, { airspeed_mps: 10 * t, throttle: 0.5 }, frame === 30 ? [] : [t], [null, 'blades']);
  }
  const times = track.times;
  assert.equal(times[times.length - 1], 1);
  assert.ok(times.length >= 1 / step && times.length <= 1 / step + 2, `${times.length} samples`);
  for (let i = 1; i < times.length - 1; ++i) assert.ok(times[i] - times[i - 1] >= step - 1e-9);
  assert.equal(track.stateAt(1).airspeed, 10);
  assert.equal(track.samples.throttle[times.length - 1], 0.5);  // a column the replay lacks
  assert.equal(track.stateAt(1).altitude, 0);  // a column the state lacks
  assert.deepEqual(track.meshes, [{ t: 0, index: 1, name: 'blades' }]);
  // The host flying the scenario again starts the track again.
  track.addMark({ t: 0.5, kind: 'sound', label: 'Zelvar-Gear.wav' });
  track.push(0, { airspeed_mps: 0 }, [0]);
  assert.deepEqual([track.times.length, track.marks.length, track.stateAt(0).airspeed], [1, 0, 0]);
});

test('hands off, the controls follow the host and send nothing, until one is moved', () => {
  const flown = { elevator: 0.12, aileron: -0.05, rudder: 0, throttle: 0.6, brakes: 0, elevator_trim: 0.3 };
  const moves = [
    ['a held stick key', (c) => c.keyDown('ArrowLeft', 500)],
    ['a held throttle key', (c) => c.keyDown('PageDown', 500)],
    ['a held trim key', (c) => c.keyDown('Delete', 500)],
    ['a throttle command', (c) => c.command('throttle-full')],
    ['the mouse stick', (c) => { c.stick = [0.2, 0]; }],
    ['a gamepad', (c, pads) => pads.push({ connected: true, axes: [0, 0, 0.5, 0], buttons: [] })],
    ['a gamepad\'s trim button', (c, pads) => pads.push({ connected: true, axes: [0, 0, 0, 0],
      buttons: Object.assign([], { 13: { value: 1 } }) })],
  ];
  for (const [what, move] of moves) {
    const controls = new PilotControls();
    controls.adopt(flown);
    controls.tick(0);
    controls.keyDown('KeyT', 0);  // not a control
    controls.tick(500, [{ connected: true, axes: [0.03, 0, 0, 0], buttons: [] }]);
    assert.deepEqual(controls.values, flown, `${what}: no spring while hands off`);
    assert.equal(controls.message(), null);
    const pads = [];
    move(controls, pads);
    controls.tick(600, pads);
    assert.equal(controls.message()?.type, 'controls', what);
    controls.adopt({ throttle: 0, elevator_trim: -1 });
    assert.notEqual(controls.values.throttle, 0, `${what}: the pilot's, not the host's`);
    assert.notEqual(controls.values.elevator_trim, -1, `${what}: the pilot's trim, not the host's`);
    // Hands off again (the host flying from the start): the host's again.
    controls.release();
    controls.adopt({ throttle: 0, elevator_trim: 0 });
    assert.deepEqual([controls.values.throttle, controls.values.elevator_trim], [0, 0], what);
    assert.equal(controls.message(), null, what);
  }
});

test('held keys move the controls at their rates; the stick centres, the throttle and the trim stay', () => {
  const controls = new PilotControls();
  controls.tick(0);
  for (const key of ['ArrowDown', 'PageUp', 'Delete']) controls.keyDown(key, 0);
  controls.tick(200);
  assert.ok(Math.abs(controls.values.elevator - 0.3) < 1e-9);
  assert.ok(Math.abs(controls.values.throttle - 0.08) < 1e-9);
  assert.ok(Math.abs(controls.values.elevator_trim - 0.05) < 1e-9);
  assert.deepEqual(controls.message(),
    { type: 'controls', elevator: 0.3, aileron: 0, rudder: 0, throttle: 0.08, brakes: 0, elevator_trim: 0.05 });
  assert.equal(controls.message(), null, 'nothing moved since');
  controls.allKeysUp(200);
  controls.tick(1200);
  assert.equal(controls.values.elevator, 0);
  assert.ok(Math.abs(controls.values.throttle - 0.08) < 1e-9);
  assert.ok(Math.abs(controls.values.elevator_trim - 0.05) < 1e-9);
  // A gamepad stick off centre wins; within its dead zone it leaves the keys be.
  controls.tick(1300, [{ connected: true, axes: [0.5, 0.02, 0, 0], buttons: [] }]);
  assert.deepEqual([controls.values.aileron, controls.values.elevator], [0.5, 0]);
  assert.deepEqual([nextTimeStep(1, 1), nextTimeStep(10, 1), nextTimeStep(100, 1), nextTimeStep(3, -1), nextTimeStep(1, -1)],
    [2, 100, 100, 2, 1]);
});

test('held keys count by the real time they were down, whatever the frame rate', () => {
  for (const fps of [60, 5, 2]) {
    const frame = 1000 / fps;
    const controls = new PilotControls();
    controls.tick(0);
    // Pressed between frames and held 400 ms; quick taps between two frames
    // count too.
    for (const key of ['PageUp', 'Delete']) {
      controls.keyDown(key, 30);
      controls.keyUp(key, 430);
    }
    for (const at of [600, 640]) {
      controls.keyDown('Insert', at);
      controls.keyUp('Insert', at + 20);
    }
    for (let t = frame; t <= 3000 + 1e-6; t += frame) controls.tick(t);
    const v = controls.values;
    assert.ok(Math.abs(v.throttle - 0.4 * 0.4) < 1e-9, `${fps} fps: throttle ${v.throttle}`);
    assert.ok(Math.abs(v.elevator_trim - 0.25 * (0.4 - 0.04)) < 1e-9, `${fps} fps: trim ${v.elevator_trim}`);
    // A spring control held from one frame to another has its full
    // deflection at the second.
    const stick = new PilotControls();
    stick.tick(0);
    stick.keyDown('ArrowDown', 0);
    stick.keyUp('ArrowDown', 400);
    for (let t = frame; t < 400; t += frame) stick.tick(t);
    stick.tick(400);
    assert.ok(Math.abs(stick.values.elevator - 0.6) < 1e-9, `${fps} fps: elevator ${stick.values.elevator}`);
  }
});

test('on the ground the rudder reaches less the faster she rolls, keys and gamepad alike', () => {
  const ground = (airspeed) => ({ onGround: true, airspeed });
  for (const [airspeed, reach] of [[0, 1], [0.3, 1], [10, 0.05], [30, 0.5 / 30], [50, 0.01]]) {
    assert.ok(Math.abs(groundRudderReach(airspeed) - reach) < 1e-12, `at ${airspeed} m/s`);
    const controls = new PilotControls();
    controls.tick(0);
    controls.keyDown('KeyZ', 0);
    controls.tick(100, [], ground(airspeed));
    // A gentle ramp: a tap moves it a little of its reach.
    assert.ok(Math.abs(controls.values.rudder + Math.min(reach, reach / 0.6 * 0.1)) < 1e-9, `${airspeed} m/s, 100 ms`);
    controls.tick(2000, [], ground(airspeed));
    assert.ok(Math.abs(controls.values.rudder + reach) < 1e-9, `${airspeed} m/s held`);
    const pad = new PilotControls();
    pad.tick(0);
    pad.tick(100, [{ connected: true, axes: [0, 0, 1, 0], buttons: [] }], ground(airspeed));
    assert.ok(Math.abs(pad.values.rudder - reach) < 1e-9, `${airspeed} m/s, gamepad`);
  }
  // In the air, the whole rudder; back on the ground, within the reach at once.
  const controls = new PilotControls();
  controls.tick(0);
  controls.keyDown('KeyX', 0);
  controls.tick(1000, [], { onGround: false, airspeed: 40 });
  assert.equal(controls.values.rudder, 1);
  controls.tick(1020, [], ground(40));
  assert.ok(Math.abs(controls.values.rudder - 0.5 / 40) < 1e-12);
});

test('the runway ahead: approaching it, rolling along it, and none behind, across or aside', () => {
  const runway = { airfield: 'Home', name: '09', threshold_east_m: 100, threshold_north_m: 50,
    heading_deg: 90, length_m: 2400, width_m: 30 };
  const cases = [
    ['3 km before it, 100 m north', { east: -2900, north: 150, heading: 90 },
      { name: 'Home 09', toThreshold: 3000, remaining: 2400, right: -100 }],
    ['turning onto it, 40° off its heading', { east: -900, north: 50, heading: 130 },
      { name: 'Home 09', toThreshold: 1000, remaining: 2400, right: 0 }],
    ['on it, 3 m right of the centreline', { east: 1100, north: 47, heading: 92 },
      { name: 'Home 09', toThreshold: -1000, remaining: 1400, right: 3 }],
    ['flying the other way', { east: -2900, north: 50, heading: 270 }, null],
    ['crossing it', { east: -900, north: 50, heading: 180 }, null],
    ['well aside its extended centreline', { east: -2900, north: 2050, heading: 90 }, null],
    ['past its end', { east: 2600, north: 50, heading: 90 }, null],
    ['beside it on the grass', { east: 1100, north: 100, heading: 90 }, null],
    ['too far out', { east: -25000, north: 50, heading: 90 }, null],
  ];
  for (const [what, at, expected] of cases) {
    const found = runwayAhead([runway], at);
    if (expected === null) {
      assert.equal(found, null, what);
      continue;
    }
    assert.equal(found?.name, expected.name, what);
    for (const key of ['toThreshold', 'remaining', 'right']) {
      assert.ok(Math.abs(found[key] - expected[key]) < 1e-6, `${what}: ${key} ${found[key]}`);
    }
  }
  assert.deepEqual([centrelineText(-100), centrelineText(3.04), centrelineText(0.2)],
    ['centreline 100 m right', 'centreline 3.0 m left', 'on the centreline']);
});

test('the ended flight\'s files as file:// addresses, and the module\'s name from its path', () => {
  for (const [path, url] of [['/tmp/out/live.csv', 'file:///tmp/out/live.csv'],
    ['/tmp/a b/#1?.csv', 'file:///tmp/a%20b/%231%3F.csv'],
    ['C:\\flights\\x y.csv', 'file:///C:/flights/x%20y.csv']]) {
    assert.equal(fileUrl(path), url);
  }
  for (const [module, name] of [['build/modules/Zelvar.so', 'Zelvar'], ['C:\\Orbiter\\Modules\\Zelvar1024.dll', 'Zelvar1024'],
    ['Zelvar', 'Zelvar']]) {
    const track = new VesselTrack({ name: 'v', module, module_version: 1, animations: [],
      samples: { t_s: [0] }, animation_states: [], marks: [] });
    assert.equal(track.moduleName, name);
  }
});

describe('the pilot', () => {
  let session;
  before(async () => { session = await openPage(); });
  after(async () => { await session.page.close(); });

  test('is the first page, and sees the flight with no error', async () => {
    const { page, problems } = session;
    assert.equal(await page.evaluate(() => window.live.role), 'pilot');
    assert.deepEqual(await page.evaluate(() => window.live.vessels), ['Zelvar']);
    assert.equal(await page.$eval('#live-role', (e) => e.textContent), 'You fly');
    assert.equal(await page.$eval('#live-take-over', (e) => e.hidden), true);
    assert.ok((await page.$$('#key-card .key-row')).length >= HOST_CONTROLS.length + 3);
    assert.deepEqual(problems, []);
  });

  test('names the module and its version, not its file, and labels the view only with a phase', async () => {
    const { page } = session;
    assert.match(await page.$eval('#facts', (e) => e.textContent), /^Zelvar, version \d+ · live$/);
    // The flight has no phases: no "Zelvar: -".
    assert.equal(await page.$eval('#phase', (e) => e.textContent), '');
  });

  test('at 1280×800 the key card is in view without scrolling; ? shows every key, Escape hides it', async () => {
    const { page } = session;
    await page.setViewport({ width: 1280, height: 800 });
    await new Promise((resolve) => setTimeout(resolve, 200));
    const seen = await page.evaluate(() => {
      const aside = document.querySelector('aside');
      const box = aside.getBoundingClientRect();
      const rows = [...document.querySelectorAll('#key-card .key-row')].map((r) => r.getBoundingClientRect());
      return { scrolled: aside.scrollTop, rows: rows.length,
        inView: rows.filter((r) => r.top >= box.top && r.bottom <= Math.min(box.bottom, innerHeight)).length };
    });
    assert.equal(seen.scrolled, 0);
    assert.equal(seen.inView, seen.rows, `${seen.rows - seen.inView} of the key card's rows out of view`);
    await page.keyboard.press('Slash');
    await until('the help shows', () => page.evaluate(() => window.live.helpShown));
    const help = await page.$eval('#live-help', (e) => e.textContent);
    for (const words of ['num 0', 'trim nose up', 'Ctrl =/+', 'gear', 'gamepad']) {
      assert.ok(help.includes(words), `the help says "${words}"`);
    }
    await page.keyboard.press('Escape');
    await until('the help hides', () => page.evaluate(() => !window.live.helpShown));
    await page.setViewport({ width: 1400, height: 860 });
  });

  test('shows the flight state in the heads-up strip', async () => {
    const { page } = session;
    await until('the strip shows the state', () => page.evaluate(() => {
      const sample = window.live.state.vessels[0].sample;
      const shown = (id) => Number(document.getElementById(id).dataset.value);
      return Math.abs(shown('hud-airspeed') - sample.airspeed_mps) < 0.5
        && Math.abs(shown('hud-heading') - sample.heading_deg) < 0.5
        && document.getElementById('hud-altitude').textContent === `${sample.altitude_m.toFixed(0)} m`;
    }));
  });

  test('knows the module\'s keys and the host\'s key codes from the flight; no host control takes a module key', async () => {
    const { page } = session;
    const { moduleKeys, scanCodes } = await page.evaluate(
      () => ({ moduleKeys: window.live.moduleKeys, scanCodes: window.live.scanCodes }));
    assert.deepEqual(moduleKeys.map((k) => [k.code, k.label]), [[0x0B, '0'], [0x22, 'G'], [0x24, 'J']]);
    assert.deepEqual(await page.$$eval('#key-card .module .key', (cells) => cells.map((c) => c.textContent)),
      ['0', 'G', 'J']);
    const moduleCodes = new Set(moduleKeys.map((k) => k.code));
    for (const c of HOST_CONTROLS) {
      for (const key of [...c.keys, ...(c.ctrlKeys || [])]) {
        assert.ok(scanCodes[key] !== undefined, `${key} has no host key code`);
        assert.ok(!moduleCodes.has(scanCodes[key]), `${c.what} uses the module's key ${key}`);
      }
    }
  });

  test('sends each key press once with its host code, and its release', async () => {
    const { page } = session;
    const before = server.inputs.length;
    await page.keyboard.down('g');
    // A held key repeats in the browser; the page sends no new press.
    for (let i = 0; i < 3; ++i) {
      await page.evaluate(() => document.dispatchEvent(new KeyboardEvent('keydown',
        { code: 'KeyG', key: 'g', repeat: true, bubbles: true })));
    }
    await page.keyboard.up('g');
    await page.keyboard.press('Digit0');
    // Keys an earlier test pressed (the help's ? and Escape) may still be
    // on their way to the host.
    const pressed = () => inputsSince(before, 'key').filter((k) => [0x22, 0x0B].includes(k.code));
    await until('the host has the keys', () => pressed().length >= 4);
    assert.deepEqual(pressed().map((k) => [k.code, k.down]),
      [[0x22, true], [0x22, false], [0x0B, true], [0x0B, false]]);
    // The gear's sound, as the module played it, is listed on the panel.
    await until('the gear sound is listed',
      () => page.$eval('#cues', (list) => list.textContent.includes('Zelvar-Gear.wav')));
    assert.ok((await page.evaluate(() => window.live.sounds)).includes('Zelvar-Gear.wav'));
  });

  test('moves the throttle smoothly while its key is held, and the host gets it', async () => {
    const { page } = session;
    const shown = () => page.$eval('#live-throttle', (e) => Number(e.dataset.value));
    await page.keyboard.press('End');  // cut
    await until('the throttle is cut', async () => (await shown()) === 0);
    await page.keyboard.down('PageUp');
    await until('the throttle moves up', async () => (await shown()) > 0.1);
    await page.keyboard.up('PageUp');
    const held = await shown();
    assert.ok(held < 1, `the throttle rises at a rate (${held})`);
    // The bars are redrawn on a beat of their own: the last step may show a
    // moment after the key is let go.
    await until('the host flies with it', async () => {
      const now = await shown();
      return page.evaluate((v) => Math.abs(window.live.state.vessels[0].sample.throttle - v) < 1e-3, now);
    });
    await page.keyboard.press('Home');  // full
    await until('full throttle', async () => (await shown()) === 1);
    assert.equal(await page.$eval('#live-throttle-value', (e) => e.textContent), '100%');
  });

  test('a held arrow key deflects the stick, which centres when let go', async () => {
    const { page } = session;
    const stick = () => page.evaluate(() => window.live.controls);
    await page.keyboard.down('ArrowDown');
    await until('nose up', async () => (await stick()).elevator > 0.3);
    await page.keyboard.up('ArrowDown');
    await until('centred', async () => (await stick()).elevator === 0);
    const before = server.inputs.length;
    // The mouse stick: dragged right and back.
    const box = await (await page.$('#live-stick')).boundingBox();
    await page.mouse.move(box.x + box.width * 0.9, box.y + box.height * 0.9);
    await page.mouse.down();
    await until('rolled right and nose up', async () => {
      const v = await stick();
      return v.aileron > 0.7 && v.elevator > 0.7;
    });
    await page.mouse.up();
    await until('the host had the stick', () => inputsSince(before, 'controls').some((c) => c.aileron > 0.7));
  });

  test('time acceleration steps up and down; the page shows the module capping it', async () => {
    const { page } = session;
    const before = server.inputs.length;
    for (let i = 0; i < 4; ++i) {
      const shown = await page.evaluate(() => window.live.state.requested_time_acceleration);
      await page.keyboard.press('t');
      await until('the host took the step',
        () => page.evaluate((v) => window.live.state.requested_time_acceleration > v, shown));
    }
    assert.deepEqual(inputsSince(before, 'time_acceleration').map((i) => i.value), [2, 5, 10, 100]);
    await until('the cap is shown', () => page.$eval('#live-time-asked', (e) => e.textContent.includes('asked ×100')));
    assert.equal(await page.$eval('#live-time', (e) => e.textContent), 'time ×10');
    for (let i = 0; i < 4; ++i) await page.keyboard.press('r');
    await until('back to real time', () => page.evaluate(() => window.live.state.requested_time_acceleration === 1));
    assert.equal(await page.$eval('#live-time-asked', (e) => e.textContent), '');
  });

  test('the trim keys move the trim, which stays where it is set, and the host gets it', async () => {
    const { page } = session;
    const before = server.inputs.length;
    const trim = () => page.$eval('#live-trim', (e) => Number(e.dataset.value));
    await page.keyboard.down('Delete');
    await until('the trim moves nose up', async () => (await trim()) > 0.1);
    await page.keyboard.up('Delete');
    // The frame after the release counts the hold to its end.
    await new Promise((resolve) => setTimeout(resolve, 300));
    const set = await trim();
    await until('the host has it', () => inputsSince(before, 'controls').some((c) => Math.abs(c.elevator_trim - set) < 1e-3));
    await new Promise((resolve) => setTimeout(resolve, 500));
    assert.equal(await trim(), set, 'the trim holds');
    assert.match(await page.$eval('#hud-trim', (e) => e.textContent), /^trim 0\.\d\d nose up$/);
    await page.keyboard.down('Insert');
    await until('the trim moves nose down', async () => (await trim()) < 0);
    await page.keyboard.up('Insert');
    await until('the host has it', () => inputsSince(before, 'controls').some((c) => c.elevator_trim < 0));
  });

  test('Restart starts the page\'s controls again from what the host has', async () => {
    const { page } = session;
    const hostThrottle = () => page.evaluate(() => window.live.state.vessels[0].sample.throttle);
    await page.keyboard.press('Home');
    await until('the host flies full throttle', async () => (await hostThrottle()) === 1);
    await page.click('#live-restart');
    await until('the page shows the host\'s throttle, cut',
      () => page.$eval('#live-throttle', (e) => Number(e.dataset.value) === 0));
    assert.deepEqual(await page.evaluate(() => window.live.controls),
      { elevator: 0, aileron: 0, rudder: 0, throttle: 0, brakes: 0, elevator_trim: 0 });
    const before = server.inputs.length;
    await page.keyboard.down('PageUp');
    await new Promise((resolve) => setTimeout(resolve, 300));
    await page.keyboard.up('PageUp');
    await until('the host has some throttle', async () => (await hostThrottle()) > 0);
    const sent = inputsSince(before, 'controls').map((c) => c.throttle);
    assert.ok(sent.length > 0 && sent.every((t) => t > 0 && t < 0.5), `throttles sent: ${sent}`);
  });

  test('pauses and resumes with P and with the button', async () => {
    const { page } = session;
    await page.keyboard.press('p');
    await until('paused', () => page.evaluate(() => window.live.state.paused));
    assert.equal(await page.$eval('#live-pause', (e) => e.textContent), 'Resume');
    await page.click('#live-pause');
    await until('flying again', () => page.evaluate(() => !window.live.state.paused));
  });

  test('opens in the cockpit, whose view [ widens and ] narrows', async () => {
    const { page } = session;
    await until('the view is built', () => page.evaluate(() => window.live.ready));
    assert.equal(await page.evaluate(() => window.live.camera), 'cockpit');
    assert.equal(await page.$eval('#camera', (c) => c.value), 'cockpit');
    const fov = () => page.evaluate(() => window.live.cockpitFov);
    const initial = await fov();
    await page.keyboard.press(']');
    assert.ok(Math.abs(await fov() - initial / 1.15) < 1e-9);
    await page.keyboard.press('[');
    await page.keyboard.press('[');
    assert.ok(Math.abs(await fov() - initial * 1.15) < 1e-9);
  });

  test('paused, the view is not drawn again and the panel is not rewritten; a turn of the view is drawn', async () => {
    const { page } = session;
    await page.keyboard.press('p');
    await until('paused', () => page.evaluate(() => window.live.state.paused));
    const quiet = () => page.evaluate(() => new Promise((resolve) => {
      const draws = window.live.draws;
      let writes = 0;
      const watch = new MutationObserver((records) => { writes += records.length; });
      watch.observe(document.querySelector('aside'), { subtree: true, childList: true, attributes: true, characterData: true });
      setTimeout(() => { watch.disconnect(); resolve({ draws: window.live.draws - draws, writes }); }, 800);
    }));
    try {
      // The states keep coming while paused: the first frames may still
      // settle what the pause froze.
      await quiet();
      assert.deepEqual(await quiet(), { draws: 0, writes: 0 });
      const draws = await page.evaluate(() => window.live.draws);
      await page.keyboard.press(']');
      await until('drawn narrower', () => page.evaluate((n) => window.live.draws > n, draws));
      await page.keyboard.press('[');
    } finally {
      await page.keyboard.press('p');
      await until('flying again', () => page.evaluate(() => !window.live.state.paused));
    }
  });

  test('draws the view and writes a screenshot', async () => {
    const { page } = session;
    await page.keyboard.press('PageUp');
    await new Promise((resolve) => setTimeout(resolve, 500));
    writeFileSync(join(out, 'live.png'), await page.screenshot());
    const hasCanvas = await page.evaluate(() => document.querySelector('#view canvas')?.width > 0);
    assert.ok(hasCanvas);
  });

  describe('and a watcher', () => {
    let watcher;
    before(async () => { watcher = await openPage(); });
    after(async () => { await watcher.page.close(); });

    test('cannot fly, sees what the pilot holds, and can take over', async () => {
      const { page } = watcher;
      assert.equal(await page.evaluate(() => window.live.role), 'watcher');
      assert.equal(await page.$eval('#live-take-over', (e) => e.hidden), false);
      assert.equal(await page.$eval('#live-end', (e) => e.disabled), true);
      writeFileSync(join(out, 'live-watcher.png'), await page.screenshot());
      const before = server.inputs.length;
      await page.keyboard.press('g');
      // The page answers a watcher's flight keys with a word.
      await until('the watcher is told how to fly',
        () => page.$eval('#live-status', (e) => e.textContent === 'You watch: Take over to fly'));
      await page.keyboard.down('PageUp');
      await new Promise((resolve) => setTimeout(resolve, 300));
      await page.keyboard.up('PageUp');
      assert.deepEqual(await page.evaluate(() => window.live.sent), []);
      // It shows the pilot's controls, as the host echoes them. (A page in
      // the background draws no frames, so the pilot's comes to the front.)
      await session.page.bringToFront();
      await session.page.keyboard.press('End');
      await until('the host has the throttle cut',
        () => inputsSince(before, 'controls').some((c) => c.throttle === 0));
      await page.bringToFront();
      await until('the watcher sees the throttle cut',
        () => page.$eval('#live-throttle', (e) => Number(e.dataset.value) === 0));
      await session.page.bringToFront();
      await session.page.keyboard.press('Home');
      await until('the host has full throttle',
        () => inputsSince(before, 'controls').some((c) => c.throttle === 1));
      await page.bringToFront();

      const takeOver = server.inputs.length;
      await page.click('#live-take-over');
      await until('the watcher flies', () => page.evaluate(() => window.live.role === 'pilot'));
      await until('the old pilot watches', () => session.page.evaluate(() => window.live.role === 'watcher'));
      await page.keyboard.press('g');
      await until('the new pilot\'s key reaches the host',
        () => inputsSince(before, 'key').some((k) => k.code === 0x22 && k.down));
      // It flies on with the controls as they were, full throttle, hands
      // off (sending none) until it moves one.
      await until('the new pilot holds full throttle',
        () => page.$eval('#live-throttle', (e) => Number(e.dataset.value) === 1));
      assert.deepEqual(inputsSince(takeOver, 'controls'), []);
      await page.keyboard.down('ArrowDown');
      await until('the new pilot sends its controls', () => inputsSince(takeOver, 'controls').length > 0);
      await page.keyboard.up('ArrowDown');
      assert.deepEqual(inputsSince(takeOver, 'controls').filter((c) => c.throttle !== 1), []);
      assert.deepEqual(watcher.problems, []);
    });
  });
});

if (process.env.LIVE_LATENCY) {
  test('latency from a key press to the state that shows it', async () => {
    const { page } = await openPage();
    await page.evaluate(() => window.live.takeOver());
    await until('flying', () => page.evaluate(() => window.live.role === 'pilot'));
    await page.evaluate(() => {
      window.latency = [];
      let pressed = null;
      document.addEventListener('keydown', () => { pressed = performance.now(); }, true);
      let seen = window.live.state.echo.inputs;
      window.live.socket.addEventListener('message', (event) => {
        const m = JSON.parse(event.data);
        if (m.type !== 'state' || pressed === null) return;
        if (m.echo.inputs > seen && m.echo.last_key === 0x23 && m.echo.last_down) {
          window.latency.push(performance.now() - pressed);
          pressed = null;
        }
        seen = m.echo.inputs;
      });
    });
    const presses = Number(process.env.LIVE_LATENCY);
    for (let i = 0; i < presses; ++i) {
      const n = await page.evaluate(() => window.latency.length);
      await page.keyboard.down('h');
      await until('echoed', () => page.evaluate((k) => window.latency.length > k, n));
      await page.keyboard.up('h');
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
    // The page's frame time: software WebGL in headless Chromium is slow,
    // and a state waits for the frame being drawn.
    const frameMs = await page.evaluate(() => new Promise((resolve) => {
      const stamps = [];
      const tick = (now) => {
        stamps.push(now);
        if (stamps.length < 60) requestAnimationFrame(tick);
        else resolve((stamps[59] - stamps[0]) / 59);
      };
      requestAnimationFrame(tick);
    }));
    console.log(`frame time ${frameMs.toFixed(1)} ms`);
    const times = (await page.evaluate(() => window.latency)).sort((a, b) => a - b);
    const at = (q) => times[Math.min(times.length - 1, Math.floor(q * times.length))];
    console.log(`key to echo over ${times.length} presses: median ${at(0.5).toFixed(1)} ms, p99 ${at(0.99).toFixed(1)} ms, max ${times[times.length - 1].toFixed(1)} ms`);
    await page.close();
  });
}
