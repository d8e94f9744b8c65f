// The replay page in a real browser (the system's Chromium, headless, driven
// by puppeteer-core): flights flown by the built flight host, their pages
// opened from disk, and what the page shows checked against the flight's
// own telemetry CSV.
//
// FLIGHT_HOST   the flight-host binary (required)
// SCENARIO_DIR  the scenarios folder, for the two-vessel flight (required)
// CHROMIUM      the browser, /usr/bin/chromium by default
// REPLAY_OUT    where the flights and the screenshot go (a temporary folder
//               by default)
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { pathToFileURL } from 'node:url';
import { PNG } from 'pngjs';
import puppeteer from 'puppeteer-core';

const flightHost = process.env.FLIGHT_HOST;
const scenarioDir = process.env.SCENARIO_DIR;
assert.ok(flightHost && scenarioDir, 'set FLIGHT_HOST and SCENARIO_DIR');
const out = process.env.REPLAY_OUT || mkdtempSync(join(tmpdir(), 'replay-test-'));
mkdirSync(out, { recursive: true });

function fly(prefix, scenario) {
  const args = ['--quiet', '--no-plot', '--out', join(out, prefix)];
  if (scenario) args.unshift(join(scenarioDir, scenario));
  execFileSync(flightHost, args, { stdio: 'inherit' });
}

// The telemetry CSV as columns of numbers, with a lookup by time.
function readCsv(path) {
  const [header, ...lines] = readFileSync(path, 'utf8').trim().split('\n');
  const names = header.split(',');
  const rows = lines.map((line) => line.split(',').map(Number));
  const column = (name) => {
    const i = names.indexOf(name);
    assert.ok(i >= 0, `${path} has no column ${name}`);
    return rows.map((r) => r[i]);
  };
  const t = column('t_s');
  const rowAt = (time) => {
    let best = 0;
    for (let i = 0; i < t.length; ++i) if (Math.abs(t[i] - time) < Math.abs(t[best] - time)) best = i;
    assert.ok(Math.abs(t[best] - time) < 1e-3, `no telemetry row at ${time} s`);
    return { index: best, row: row(best) };
  };
  function row(i) {
    const values = {};
    names.forEach((name, k) => { values[name] = rows[i][k]; });
    return values;
  }
  return { t, column, row, rowAt };
}

const number = (text) => Number.parseFloat(text);
// Two angles in degrees, as far apart as they are on a dial.
const dialDistance = (a, b) => {
  const d = (((a - b) % 360) + 540) % 360 - 180;
  return Math.abs(d);
};

let browser;
const profile = mkdtempSync(join(tmpdir(), 'replay-chromium-'));

async function openPage(path) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1400, height: 860 });
  const problems = [];
  const requests = [];
  page.on('pageerror', (error) => problems.push(`script error: ${error.message}`));
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push(`console error: ${message.text()}`);
  });
  page.on('requestfailed', (request) => problems.push(`failed request: ${request.url()}`));
  page.on('request', (request) => requests.push(request.url()));
  await page.goto(pathToFileURL(path).href, { waitUntil: 'load' });
  return { page, problems, requests };
}

async function readPanel(page) {
  return page.evaluate(() => {
    const text = (id) => document.getElementById(id).textContent;
    const angle = (id) => Number(document.getElementById(id).dataset.angle);
    return {
      airspeed: text('value-airspeed'),
      altitude: text('value-altitude'),
      gear: text('gear-state'),
      canopy: text('canopy-state'),
      airspeedNeedle: angle('needle-airspeed'),
      hundredsNeedle: angle('needle-alt-hundreds'),
      thousandsNeedle: angle('needle-alt-thousands'),
      clock: text('clock'),
    };
  });
}

before(async () => {
  fly('circuit');
  fly('two', 'two-zelvars.toml');
  browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    userDataDir: profile,
    args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
      '--no-first-run', '--disable-quic'],
  });
});

after(async () => {
  await browser?.close();
  rmSync(profile, { recursive: true, force: true });
});

describe('the default circuit replay', () => {
  const csv = () => readCsv(join(out, 'circuit.csv'));
  let session;

  before(async () => {
    session = await openPage(join(out, 'circuit.html'));
    await session.page.waitForSelector('body[data-ready="true"]', { timeout: 30000 });
  });
  after(async () => { await session.page.close(); });

  test('opens with no script error, no failed request and nothing fetched', async () => {
    assert.deepEqual(session.problems, []);
    const own = pathToFileURL(join(out, 'circuit.html')).href;
    assert.deepEqual(session.requests.filter((url) => url !== own), []);
    const hasWebGl = await session.page.evaluate(() => {
      const canvas = document.querySelector('#view canvas');
      return canvas !== null && canvas.width > 0;
    });
    assert.ok(hasWebGl, 'the 3D view has a canvas');
  });

  test('seeking shows the telemetry at that time, needles read from the animations', async () => {
    const telemetry = csv();
    // Standing, rolling with the gear retracting, the envelope, the
    // approach with the gear coming down, rolling out.
    for (const t of [5, 35, 300, 450.5, 521, 700]) {
      await session.page.evaluate((time) => window.replay.seek(time), t);
      const shown = await readPanel(session.page);
      const { row } = telemetry.rowAt(t);
      const where = `at ${t} s`;
      assert.ok(Math.abs(number(shown.airspeed) - row.airspeed_mps) <= 0.051, `airspeed ${where}: ${shown.airspeed} vs ${row.airspeed_mps}`);
      assert.ok(Math.abs(number(shown.altitude) - row.altitude_m) <= 0.051, `altitude ${where}: ${shown.altitude} vs ${row.altitude_m}`);
      const gear = row.anim_1;
      const expectedGear = gear <= 0 ? 'down' : gear >= 1 ? 'up' : `${Math.round(gear * 100)}%`;
      assert.equal(shown.gear, expectedGear, `gear ${where}`);

      // The needles turn as the module set their animations: the airspeed
      // needle's animation (12) is a full turn, so at 0 to 220 m/s the dial
      // reads the airspeed.
      assert.ok(dialDistance(shown.airspeedNeedle, -360 * row.anim_11) < 0.1, `airspeed needle ${where}`);
      assert.ok(dialDistance(shown.airspeedNeedle, 360 * row.airspeed_mps / 220) < 0.5, `airspeed dial ${where}`);
      assert.ok(dialDistance(shown.hundredsNeedle, 360 * row.anim_12) < 0.1, `altimeter 100 m needle ${where}`);
      assert.ok(dialDistance(shown.thousandsNeedle, 360 * row.altitude_m / 1000) < 0.5, `altimeter 1000 m needle ${where}`);
    }
  });

  test('the events are marked where the telemetry puts them', async () => {
    const telemetry = csv();
    const marks = await session.page.evaluate(() => {
      const slider = document.getElementById('slider').getBoundingClientRect();
      return [...document.querySelectorAll('#marks .mark')].map((m) => {
        const box = m.getBoundingClientRect();
        return {
          label: m.dataset.label,
          t: Number(m.dataset.t),
          at: (box.left + box.width / 2 - slider.left) / slider.width,
        };
      });
    });
    assert.deepEqual(marks.map((m) => m.label),
      ['liftoff', 'gear up', 'envelope reached', 'touchdown', 'stop']);
    const end = telemetry.t[telemetry.t.length - 1];
    // What each event is, in the telemetry: a change from one row to the next.
    const happened = {
      liftoff: (now, before) => before.ground_contact === 1 && now.ground_contact === 0,
      'gear up': (now, before) => before.anim_1 < 1 && now.anim_1 >= 1,
      'envelope reached': (now, before) => before.thrust_max_n > 0 && now.thrust_max_n === 0,
      touchdown: (now, before) => before.ground_contact === 0 && now.ground_contact === 1,
      stop: (now, before) => before.airspeed_mps >= 0.1 && now.airspeed_mps < 0.1,
    };
    // Within a frame: the CSV's single precision can show a state a frame
    // early (the gear at 0.9999999999 prints as 1).
    const frame = 1 / 60 + 1e-3;
    for (const mark of marks) {
      const { index } = telemetry.rowAt(mark.t);
      const near = [index - 1, index, index + 1].filter(
        (i) => i > 0 && happened[mark.label](telemetry.row(i), telemetry.row(i - 1)));
      assert.ok(near.some((i) => Math.abs(telemetry.t[i] - mark.t) <= frame),
        `${mark.label} at ${mark.t} s`);
      assert.ok(Math.abs(mark.at - mark.t / end) < 0.01, `${mark.label} drawn at ${mark.at} of the slider`);
    }
  });

  test('plays, changes speed, seeks and switches the camera from the keyboard', async () => {
    const { page } = session;
    await page.evaluate(() => window.replay.seek(100));
    await page.keyboard.press('ArrowRight');
    assert.equal(await page.evaluate(() => window.replay.time), 105);
    await page.keyboard.down('Shift');
    await page.keyboard.press('ArrowLeft');
    await page.keyboard.up('Shift');
    assert.equal(await page.evaluate(() => window.replay.time), 75);
    await page.keyboard.press('.');  // the next event: gear up
    const gearUp = await page.evaluate(() => window.replay.time);
    assert.ok(gearUp > 75 || gearUp < 40, 'the next event');
    await page.keyboard.press(']');
    await page.keyboard.press(']');
    assert.equal(await page.evaluate(() => window.replay.speed), 32);
    await page.evaluate(() => window.replay.seek(100));
    await page.keyboard.press('Space');
    await new Promise((resolve) => setTimeout(resolve, 600));
    const playing = await page.evaluate(() => [window.replay.playing, window.replay.time]);
    await page.keyboard.press('Space');
    assert.equal(playing[0], true);
    assert.ok(playing[1] > 100, `time moves while playing (${playing[1]} s)`);
    assert.equal(await page.evaluate(() => window.replay.playing), false);

    const camera = () => page.$eval('#camera', (c) => c.value);
    await page.keyboard.press('c');
    assert.equal(await camera(), 'orbit');
    await page.keyboard.press('c');
    assert.equal(await camera(), 'chase');

    // Played with the mouse, paused with the space bar.
    await page.click('#play');
    assert.equal(await page.evaluate(() => window.replay.playing), true);
    await page.keyboard.press('Space');
    assert.equal(await page.evaluate(() => window.replay.playing), false);
  });

  test('draws a picture that is not blank', async () => {
    const { page } = session;
    await page.evaluate(() => window.replay.seek(35));  // climbing out, gear on its way up
    const view = await page.$('#view');
    const shot = PNG.sync.read(await view.screenshot());
    const colours = new Set();
    for (let i = 0; i < shot.data.length; i += 4 * 7) {
      colours.add((shot.data[i] >> 3) << 10 | (shot.data[i + 1] >> 3) << 5 | (shot.data[i + 2] >> 3));
    }
    assert.ok(colours.size > 40, `the 3D view has ${colours.size} colours`);
    writeFileSync(join(out, 'replay.png'), await page.screenshot());
  });
});

test('several vessels: the panel follows the vessel chosen', async () => {
  const { page, problems } = await openPage(join(out, 'two.html'));
  await page.waitForSelector('body[data-ready="true"]', { timeout: 30000 });
  assert.deepEqual(await page.evaluate(() => window.replay.vessels), ['Zelvar', 'Zelvar1024']);
  for (const [index, name] of [[0, 'Zelvar'], [1, 'Zelvar1024']]) {
    const telemetry = readCsv(join(out, `two-${name}.csv`));
    const t = 20;
    await page.evaluate((i, time) => { window.replay.follow(i); window.replay.seek(time); }, index, t);
    const shown = await readPanel(page);
    const { row } = telemetry.rowAt(t);
    assert.ok(Math.abs(number(shown.airspeed) - row.airspeed_mps) <= 0.051, `${name} airspeed`);
    assert.ok(Math.abs(number(shown.altitude) - row.altitude_m) <= 0.051, `${name} altitude`);
  }
  assert.deepEqual(problems, []);
  await page.close();
});

test('a page whose flight data is damaged says so', async () => {
  const page = readFileSync(join(out, 'circuit.html'), 'utf8');
  const start = page.indexOf('id="flight-data">') + 'id="flight-data">'.length;
  const damaged = join(out, 'damaged.html');
  writeFileSync(damaged, page.slice(0, start) + '{"title": "x", "vessels": [' + page.slice(page.indexOf('</script>', start)));
  const session = await openPage(damaged);
  const message = await session.page.$eval('#error', (e) => [getComputedStyle(e).display, e.textContent]);
  assert.equal(message[0], 'block');
  assert.match(message[1], /cannot be shown/);
  await session.page.close();
});
