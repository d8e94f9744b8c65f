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
import { dirname, join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { PNG } from 'pngjs';
import { launchBrowser } from './browser.mjs';

const flightHost = process.env.FLIGHT_HOST;
const scenarioDir = process.env.SCENARIO_DIR;
assert.ok(flightHost && scenarioDir, 'set FLIGHT_HOST and SCENARIO_DIR');
const out = process.env.REPLAY_OUT || mkdtempSync(join(tmpdir(), 'replay-test-'));
mkdirSync(out, { recursive: true });

const testDir = dirname(fileURLToPath(import.meta.url));

// `scenario`: a file in the scenarios folder, or a path; none flies the
// default circuit.
function fly(prefix, scenario) {
  const args = ['--quiet', '--no-plot', '--out', join(out, prefix)];
  if (scenario) args.unshift(scenario.includes('/') ? scenario : join(scenarioDir, scenario));
  execFileSync(flightHost, args, { stdio: 'inherit' });
}

// The page's embedded flight data, and the page with other data in its place.
const DATA_START = 'id="flight-data">';
function pageData(path) {
  const page = readFileSync(path, 'utf8');
  const start = page.indexOf(DATA_START) + DATA_START.length;
  return JSON.parse(page.slice(start, page.indexOf('</script>', start)));
}
function writePageWithData(from, to, data) {
  const page = readFileSync(from, 'utf8');
  const start = page.indexOf(DATA_START) + DATA_START.length;
  writeFileSync(to, page.slice(0, start) + JSON.stringify(data) + page.slice(page.indexOf('</script>', start)));
}

// Waits for the page to draw a frame or two (whatever it does on its own).
const nextFrames = (page) => page.evaluate(() => new Promise((resolve) => {
  requestAnimationFrame(() => requestAnimationFrame(resolve));
}));

// How many distinct colours (5 bits a channel) an element's screenshot has,
// leaving out a margin of `inset` pixels (the lines of text over the view).
async function colourCount(page, element, inset = 0) {
  const box = await element.boundingBox();
  const shot = PNG.sync.read(await page.screenshot({
    clip: { x: box.x + inset, y: box.y + inset, width: box.width - 2 * inset, height: box.height - 2 * inset },
  }));
  const colours = new Set();
  for (let i = 0; i < shot.data.length; i += 4 * 7) {
    colours.add((shot.data[i] >> 3) << 10 | (shot.data[i + 1] >> 3) << 5 | (shot.data[i + 2] >> 3));
  }
  return colours.size;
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

// Vessel-frame vectors (x right, y up, z forward): the module's turns are
// Rodrigues' formula in these components.
const plus = (a, b, k = 1) => a.map((x, i) => x + k * b[i]);
const unit = (a) => a.map((x) => x / Math.hypot(...a));
function turned(p, axis, degrees) {
  const [ax, ay, az] = unit(axis);
  const [x, y, z] = p;
  const r = degrees * Math.PI / 180, c = Math.cos(r), s = Math.sin(r);
  const dot = ax * x + ay * y + az * z;
  return [
    x * c + (ay * z - az * y) * s + ax * dot * (1 - c),
    y * c + (az * x - ax * z) * s + ay * dot * (1 - c),
    z * c + (ax * y - ay * x) * s + az * dot * (1 - c),
  ];
}

// Where the host puts a point of a mesh group that stands at `rest` with
// every animation at its initial state, when the animations are at
// `states`: each component that moves the group turns (or shifts) it by its
// state's distance from its animation's initial state, a child's turn
// carried by its parent's (turned first, then the parent turns it all).
function placedByTheModule(vessel, [mesh, group], rest, states, pivotOf = (c) => c.reference) {
  const components = vessel.animations.flatMap((a, animation) => a.components.map((c) => ({ ...c, animation })));
  const chain = components.filter((c) => c.mesh === mesh && c.groups.includes(group));
  for (let k = 0; k < chain.length; ++k) {
    const parent = components.find((c) => c.index === chain[k].parent);
    if (parent) chain.push(parent);
  }
  const offset = vessel.mesh_offsets[mesh];
  let p = rest;
  for (const c of chain) {
    const span = c.last - c.first;
    const moved = (states[c.animation] - vessel.animations[c.animation].initial) / span;
    if (c.kind === 'rotation') {
      const pivot = plus(pivotOf(c), offset);
      p = plus(pivot, turned(plus(p, pivot, -1), c.vector, moved * c.angle_deg));
    } else if (c.kind === 'translation') {
      p = plus(p, c.vector, moved);
    }
  }
  return p;
}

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
  fly('turn', join(testDir, 'right-turn.toml'));
  fly('dive', join(testDir, 'live-dive.toml'));
  browser = await launchBrowser(profile);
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
    // Standing, the gear on its way up and on its way down, through the
    // flight, the end: on half seconds, which are telemetry rows.
    const end = telemetry.t[telemetry.t.length - 1];
    const gear = telemetry.column('anim_1');
    const gearMoving = telemetry.t.filter((time, i) => gear[i] > 0.2 && gear[i] < 0.8 &&
      Number.isInteger(Math.round(time * 1000) / 500));
    assert.ok(gearMoving.length >= 2, 'the gear goes up and comes down');
    const times = [5, gearMoving[0], gearMoving[gearMoving.length - 1],
      ...[0.3, 0.6, 0.9].map((f) => Math.round(f * end * 2) / 2), Math.floor(end * 2) / 2];
    for (const t of times) {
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
    const labels = marks.map((m) => m.label);
    for (const label of ['liftoff', 'gear up', 'gear down', 'touchdown', 'stop']) {
      assert.ok(labels.includes(label), `${label} is marked: ${labels}`);
    }
    assert.deepEqual(marks.map((m) => m.t), [...marks.map((m) => m.t)].sort((a, b) => a - b));
    const end = telemetry.t[telemetry.t.length - 1];
    // What each event is, in the telemetry: a change from one row to the next.
    const happened = {
      liftoff: (now, before) => before.ground_contact === 1 && now.ground_contact === 0,
      'gear up': (now, before) => before.anim_1 < 1 && now.anim_1 >= 1,
      'gear down': (now, before) => before.anim_1 > 0 && now.anim_1 <= 0,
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
    for (const mode of ['orbit', 'cockpit', 'chase']) {
      await page.keyboard.press('c');
      assert.equal(await camera(), mode);
    }

    // Played with the mouse, paused with the space bar.
    await page.click('#play');
    assert.equal(await page.evaluate(() => window.replay.playing), true);
    await page.keyboard.press('Space');
    assert.equal(await page.evaluate(() => window.replay.playing), false);
  });

  test('draws a picture that is not blank', async () => {
    const { page } = session;
    await page.evaluate(() => window.replay.seek(35));  // climbing out, gear on its way up
    const colours = await colourCount(page, await page.$('#view'));
    assert.ok(colours > 40, `the 3D view has ${colours} colours`);
    writeFileSync(join(out, 'replay.png'), await page.screenshot());
  });

  test('draws the picture again when the window is resized, without a seek', async () => {
    const { page } = session;
    await page.evaluate(() => { window.replay.pause(); window.replay.seek(35); });
    try {
      for (const [width, height] of [[1000, 700], [1400, 860]]) {
        await page.setViewport({ width, height });
        await nextFrames(page);
        const colours = await colourCount(page, await page.$('#view'), 60);
        assert.ok(colours > 40, `at ${width} x ${height} the 3D view has ${colours} colours`);
      }
    } finally {
      await page.setViewport({ width: 1400, height: 860 });
    }
  });

  test('the scenario\'s runway and parking spot are drawn from the page\'s data', async () => {
    const data = pageData(join(out, 'circuit.html'));
    assert.deepEqual(data.world, {
      runways: [{ airfield: 'Home', name: '09', threshold_east_m: -150, threshold_north_m: 0,
        heading_deg: 90, length_m: 2400, width_m: 30 }],
      parking: [{ airfield: 'Home', name: 'apron 1', east_m: 200, north_m: -60, heading_deg: 0 }],
    });
    assert.deepEqual(await session.page.evaluate(() => window.replay.world),
      { runways: ['Home 09'], parking: ['Home apron 1'] });
  });
});

describe('a steady right turn', () => {
  let session, data;
  // Well into the turn: the heading rises by several degrees a second.
  const t = 12;

  before(async () => {
    data = pageData(join(out, 'turn.html'));
    session = await openPage(join(out, 'turn.html'));
    await session.page.waitForSelector('body[data-ready="true"]', { timeout: 30000 });
  });
  after(async () => { await session.page.close(); });

  test('draws the scenario\'s own airfield, not the built-in one', async () => {
    assert.deepEqual(await session.page.evaluate(() => window.replay.world),
      { runways: ['Field 27'], parking: ['Field stand 2'] });
  });

  test('is a right turn, and the bank counts negative with the right wing down', () => {
    const telemetry = readCsv(join(out, 'turn.csv'));
    const before = telemetry.rowAt(t - 1).row, now = telemetry.rowAt(t).row;
    assert.ok(now.heading_deg - before.heading_deg > 2, 'the heading rises: she turns right');
    assert.ok(now.bank_deg < -20, `bank ${now.bank_deg}°`);
  });

  test('the horizon\'s right end is higher, the readout says right, the model banks right', async () => {
    const { page } = session;
    await page.evaluate((time) => { window.replay.setCamera('chase'); window.replay.seek(time); }, t);
    const shown = await page.evaluate(() => {
      // The horizon line's ends, as drawn on the screen.
      const line = document.querySelector('#needle-horizon-pitch line');
      const m = line.getScreenCTM();
      const end = (x) => ({ x: m.a * x + m.e, y: m.b * x + m.f });
      const tip = (side) => window.replay.pointOf(0, [5.8 * side, 0.12, -2.3]);
      return {
        horizon: { left: end(-40), right: end(40) },
        bank: document.getElementById('value-bank').textContent,
        wing: { left: tip(-1), right: tip(1) },
      };
    });
    const { horizon, wing } = shown;
    assert.ok(horizon.right.x > horizon.left.x);
    assert.ok(horizon.left.y - horizon.right.y > 20, `horizon ends at y ${horizon.left.y}, ${horizon.right.y}`);
    assert.match(shown.bank, /^3\d\.\d° R$/);
    // In the world, and on the screen seen from behind.
    assert.ok(wing.left.up - wing.right.up > 3, `wing tips at ${wing.left.up} m, ${wing.right.up} m`);
    assert.ok(wing.right.screen.x > wing.left.screen.x, 'seen from behind');
    assert.ok(wing.right.screen.y - wing.left.screen.y > 20, 'the right tip lower on the screen');
  });

  test('the cockpit camera sits where the module put it, banks with her and turns within its limits', async () => {
    const { page } = session;
    const camera = data.vessels[0].camera;
    // Loading its virtual cockpit, the module set limits.
    assert.ok(camera.left_rad > 0 && camera.right_rad > 0 && camera.up_rad > 0 && camera.down_rad > 0,
      JSON.stringify(camera));
    await page.evaluate((time) => { window.replay.setCamera('cockpit'); window.replay.seek(time); }, t);
    const eye = await page.evaluate((offset) => window.replay.pointOf(0, offset), camera.offset_m);
    const axes = await page.evaluate(() => window.replay.cameraPose());
    const [east, up, north] = axes.position;
    assert.ok(Math.hypot(eye.east - east, eye.up - up, eye.north - north) < 1e-3,
      `the camera at ${axes.position}, the eye at ${JSON.stringify(eye)}`);
    // Looking ahead with the right wing down: the view's right points down.
    assert.ok(axes.right[1] < -0.3, `the view's right axis ${axes.right}`);
    assert.ok(axes.forward[0] > 0.8, `looking east-ish along the heading: ${axes.forward}`);

    const box = await (await page.$('#view canvas')).boundingBox();
    const cx = box.x + box.width / 2, cy = box.y + box.height / 2;
    const drag = async (dx, dy) => {
      await page.mouse.move(cx, cy);
      await page.mouse.down();
      await page.mouse.move(cx + dx, cy + dy, { steps: 4 });
      await page.mouse.up();
      return page.evaluate(() => window.replay.cockpit);
    };
    const cases = [
      // drag (px), expected yaw and pitch: far past the limits, and back.
      [[2000, -2000], [camera.right_rad, camera.up_rad]],
      [[-4000, 4000], [-camera.left_rad, -camera.down_rad]],
    ];
    for (const [[dx, dy], [yaw, pitch]] of cases) {
      const view = await drag(dx, dy);
      assert.ok(Math.abs(view.yaw - yaw) < 1e-9 && Math.abs(view.pitch - pitch) < 1e-9,
        `dragged ${dx}, ${dy}: ${JSON.stringify(view)}`);
    }
    // The cockpit's horizon rolls the same way: its ball's top leans left,
    // its right end up.
    const { horizonPitch } = await page.evaluate(() => window.replay.cockpitParts());
    const [top] = horizonPitch.points.map((p) => p.now);
    const ball = data.vessels[0].animations.flatMap((a) => a.components).find((c) => c.mesh === 1 && c.groups[0] === 56);
    const centre = plus(ball.reference, data.vessels[0].mesh_offsets[1]);
    assert.ok(top[0] - centre[0] < -0.005, `the ball's top at ${top}, its centre ${centre}`);
    // A small drag right and up from the left limit turns a little.
    const small = await drag(20, -20);
    assert.ok(small.yaw > -camera.left_rad && small.yaw < 0, `${small.yaw}`);
    assert.ok(small.pitch > -camera.down_rad && small.pitch < 0, `${small.pitch}`);
    await page.evaluate(() => window.replay.setCamera('chase'));
  });
});

describe('the cockpit', () => {
  // The circuit with its stick deflected (the host flies with the control
  // surfaces' animations where the module created them): the elevator's
  // and the left aileron's animations swept through their range.
  let data, session, stickAnimations;
  const sweep = (t, rate, phase) => 0.5 + 0.45 * Math.sin(rate * t + phase);

  before(async () => {
    data = pageData(join(out, 'circuit.html'));
    const vessel = data.vessels[0];
    stickAnimations = vessel.animations.map((a, i) => [a, i])
      .filter(([a]) => a.components.some((c) => c.mesh === 1 && c.groups[0] === 44)).map(([, i]) => i);
    assert.equal(stickAnimations.length, 2, 'the stick is moved by two animations');
    stickAnimations.forEach((a, k) => {
      vessel.animation_states[a] = vessel.samples.t_s.map((t) => sweep(t, 0.05 + 0.03 * k, k));
    });
    writePageWithData(join(out, 'circuit.html'), join(out, 'cockpit.html'), data);
    session = await openPage(join(out, 'cockpit.html'));
    await session.page.waitForSelector('body[data-ready="true"]', { timeout: 30000 });
    await session.page.evaluate(() => window.replay.setCamera('cockpit'));
  });
  after(async () => { await session.page.close(); });

  test('each part turns as its components turn it, at the module\'s states, about the points the mesh is attached by', async () => {
    const telemetry = readCsv(join(out, 'circuit.csv'));
    const vessel = data.vessels[0];
    const offset = vessel.mesh_offsets[1];
    assert.deepEqual(offset, [0, -0.111, 0.333], 'where the module attached its cockpit mesh');
    const drawn = ['airspeedNeedle', 'altimeterHundreds', 'altimeterThousands', 'pitchNeedle', 'engineNeedle',
      'compassCard', 'horizonPitch', 'horizonRoll', 'throttleLever', 'stickRoll', 'pitchLinkage', 'canopy'];
    // Standing with the canopy opening, climbing in a turn, at full power,
    // descending, stopped: on telemetry rows that are page samples.
    for (const t of [5, 120, 300, 700, 1000]) {
      const i = vessel.samples.t_s.findIndex((s) => Math.abs(s - t) < 1e-6);
      assert.ok(i >= 0, `a sample at ${t} s`);
      const states = vessel.animation_states.map((column) => column[i]);
      const parts = await session.page.evaluate((time) => {
        window.replay.seek(time);
        return window.replay.cockpitParts();
      }, t);
      assert.deepEqual(Object.keys(parts).sort(), [...drawn].sort(), `parts drawn at ${t} s`);
      for (const [name, { group, pivot, points }] of Object.entries(parts)) {
        for (const { rest, now } of points) {
          // The canopy turns about our hinge, by its component's turn.
          const expected = placedByTheModule(vessel, group, rest, states, (c) => pivot ?? c.reference);
          const off = Math.hypot(...plus(now, expected, -1));
          assert.ok(off < 2e-4, `${name} at ${t} s: drawn at ${now}, the module puts it at ${expected}`);
        }
      }
      // Everything on the panel sits by its reference point on the
      // attached mesh, not by the vessel's origin.
      for (const name of drawn.slice(0, 8)) {
        const { group, points } = parts[name];
        const c = vessel.animations.flatMap((a) => a.components).find((k) => k.mesh === 1 && k.groups[0] === group[1]);
        const distance = Math.hypot(...plus(points[0].rest, plus(c.reference, offset), -1));
        assert.ok(distance < 0.08, `${name} drawn ${distance} m from its reference point`);
      }

      // The needles point at the marks for the flight's own values: the
      // airspeed's one turn over 220 m/s, the 1000 m hand's over 1000 m,
      // seen from the seat (x right, y up, clockwise from the top).
      const { row } = telemetry.rowAt(t);
      const clockwise = (name) => {
        const { group, points } = parts[name];
        const c = vessel.animations.flatMap((a) => a.components).find((k) => k.mesh === 1 && k.groups[0] === group[1]);
        const [dx, dy] = plus(points[0].now, plus(c.reference, offset), -1);
        return Math.atan2(dx, dy) * 180 / Math.PI;
      };
      assert.ok(dialDistance(clockwise('airspeedNeedle'), 360 * row.airspeed_mps / 220) < 0.5, `airspeed at ${t} s`);
      assert.ok(dialDistance(clockwise('altimeterThousands'), 360 * row.altitude_m / 1000) < 0.5, `altitude at ${t} s`);
    }
  });

  test('the stick and the throttle lever move where their components put them', async () => {
    const vessel = data.vessels[0];
    const at = async (time) => session.page.evaluate((t) => {
      window.replay.seek(t);
      return window.replay.cockpitParts();
    }, time);
    // Times at which the stick is well off centre both ways, and the
    // throttle runs from idle to full.
    const rows = vessel.samples.t_s.map((t, i) => ({ t, i })).filter(({ t }) => Number.isInteger(t));
    const pick = (test) => rows.find(({ i }) => test((a) => vessel.animation_states[a][i])).t;
    const [elevator, aileron] = stickAnimations;
    const throttle = vessel.animations.findIndex((a) => a.components.some((c) => c.mesh === 1 && c.groups[0] === 62));
    const cases = [
      pick((s) => s(elevator) > 0.85 && s(aileron) < 0.3),
      pick((s) => s(elevator) < 0.15 && s(aileron) > 0.7),
      pick((s) => s(throttle) > 0.99),
      pick((s) => s(throttle) < 0.01),
    ];
    for (const t of cases) {
      const i = vessel.samples.t_s.findIndex((s) => Math.abs(s - t) < 1e-6);
      const states = vessel.animation_states.map((column) => column[i]);
      const parts = await at(t);
      for (const name of ['stickRoll', 'throttleLever']) {
        const { group, points } = parts[name];
        const [{ rest, now }] = points;
        const expected = placedByTheModule(vessel, group, rest, states);
        assert.ok(Math.hypot(...plus(now, expected, -1)) < 2e-4, `${name} at ${t} s: ${now} vs ${expected}`);
      }
    }
    // Fore and aft, and side to side, the stick's top moves by centimetres.
    const [a, b] = await Promise.all(cases.slice(0, 2).map(async (t) => (await at(t)).stickRoll.points[0].now));
    assert.ok(b[2] - a[2] > 0.012 && Math.abs(b[0] - a[0]) > 0.015, `the stick's top at ${a} and ${b}`);
  });

  test('the view narrows and widens with the wheel and the keys, within its limits; other cameras keep theirs', async () => {
    const { page } = session;
    const box = await (await page.$('#view canvas')).boundingBox();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    const fov = () => page.evaluate(() => [window.replay.cockpit.fov, window.replay.cameraFov]);
    const [initial] = await fov();
    const cases = [
      // what is done, the field of view after it
      [() => page.mouse.wheel({ deltaY: -100 }), initial / 1.15],
      [() => page.keyboard.press('-'), initial],
      [() => page.keyboard.press('='), initial / 1.15],
      [async () => { for (let k = 0; k < 30; ++k) await page.mouse.wheel({ deltaY: -100 }); }, 12],
      [async () => { for (let k = 0; k < 30; ++k) await page.keyboard.press('-'); }, 90],
    ];
    for (const [act, expected] of cases) {
      await act();
      const [cockpit, camera] = await fov();
      assert.ok(Math.abs(cockpit - expected) < 1e-6 && Math.abs(camera - expected) < 1e-6,
        `the view ${cockpit}° (the camera's ${camera}°), expected ${expected}°`);
    }
    await page.evaluate(() => window.replay.setCamera('chase'));
    await page.keyboard.press('=');
    assert.deepEqual(await fov(), [90, 55]);
    await page.evaluate(() => window.replay.setCamera('cockpit'));
    assert.deepEqual(await fov(), [90, 90]);
  });

  test('the flat panel steps aside in the cockpit view, and comes back on asking', async () => {
    const { page } = session;
    const shown = () => page.$eval('#gauges', (g) => g.offsetHeight > 0);
    assert.equal(await shown(), false);
    await page.click('#flat-panel-toggle');
    assert.equal(await shown(), true);
    await page.click('#flat-panel-toggle');
    assert.equal(await shown(), false);
    await page.evaluate(() => window.replay.setCamera('chase'));
    assert.equal(await shown(), true);
    assert.equal(await page.$eval('#flat-panel-toggle', (b) => b.offsetHeight), 0);
    await page.evaluate(() => window.replay.setCamera('cockpit'));
    assert.deepEqual(session.problems, []);
  });

  test('a module with none of these components on its cockpit mesh gets an empty panel', async () => {
    const cases = [
      ['no components on the cockpit mesh', (c) => (c.mesh === 1 ? null : c)],
      ['other components on it', (c) => (c.mesh === 1 ? { ...c, groups: c.groups.map((g) => g + 1000) } : c)],
    ];
    for (const [what, change] of cases) {
      const other = pageData(join(out, 'circuit.html'));
      for (const a of other.vessels[0].animations) a.components = a.components.map(change).filter(Boolean);
      const path = join(out, 'empty-cockpit.html');
      writePageWithData(join(out, 'circuit.html'), path, other);
      const { page, problems } = await openPage(path);
      await page.waitForSelector('body[data-ready="true"]', { timeout: 30000 });
      const parts = await page.evaluate(() => {
        window.replay.setCamera('cockpit');
        window.replay.seek(120);
        return window.replay.cockpitParts();
      });
      assert.deepEqual(Object.keys(parts), ['canopy'], what);
      // Below the view's middle, the panel: grey, not sky or ground.
      await nextFrames(page);
      const box = await (await page.$('#view')).boundingBox();
      const shot = PNG.sync.read(await page.screenshot({
        clip: { x: box.x + box.width / 2, y: box.y + box.height * 0.75, width: 1, height: 1 },
      }));
      const [r, g, b] = shot.data;
      assert.ok(Math.max(r, g, b) - Math.min(r, g, b) < 30 && r < 150, `${what}: the panel is grey, ${[r, g, b]}`);
      assert.deepEqual(problems, [], what);
      await page.close();
    }
  });

  test('the outside model stands as drawn at its animations\' initial states, and turns from there', async () => {
    const vessel = data.vessels[0];
    const { page } = session;
    await page.evaluate(() => window.replay.setCamera('chase'));
    for (const t of [5, 300]) {
      const i = vessel.samples.t_s.findIndex((s) => Math.abs(s - t) < 1e-6);
      const turns = await page.evaluate((time) => {
        window.replay.seek(time);
        return window.replay.exteriorTurns();
      }, t);
      // The exterior mesh's part that moves each group, at its state.
      const groups = { elevator: 21, leftAileron: 27, rightAileron: 19, leftRudder: 23, rightRudder: 25,
        noseSteer: 17, canopy: 0, noseGear: 16 };
      for (const [name, group] of Object.entries(groups)) {
        const a = vessel.animations.findIndex((k) => k.components.some((c) => c.mesh === 0 && c.groups[0] === group));
        const c = vessel.animations[a].components.find((k) => k.mesh === 0 && k.groups[0] === group);
        const expected = (vessel.animation_states[a][i] - vessel.animations[a].initial) / (c.last - c.first) * c.angle_deg;
        assert.ok(dialDistance(turns[name], expected) < 0.01, `${name} at ${t} s: ${turns[name]}°, expected ${expected}°`);
      }
    }
    await page.evaluate(() => window.replay.setCamera('cockpit'));
  });
});

test('the address opens the replay at #t= and follows a paused replay', async () => {
  const path = join(out, 'circuit.html');
  const page = await browser.newPage();
  await page.setViewport({ width: 1400, height: 860 });
  await page.goto(`${pathToFileURL(path).href}#t=123.4`, { waitUntil: 'load' });
  await page.waitForSelector('body[data-ready="true"]', { timeout: 30000 });
  assert.equal(await page.evaluate(() => window.replay.time), 123.4);
  assert.match(await page.$eval('#clock', (c) => c.textContent), /^123\.4 s/);
  await page.evaluate(() => window.replay.seek(200));
  await nextFrames(page);
  assert.equal(await page.evaluate(() => location.hash), '#t=200.0');
  // Edited by hand, the address moves the replay.
  await page.evaluate(() => { location.hash = '#t=50'; });
  await page.waitForFunction(() => window.replay.time === 50, { timeout: 10000 });
  await page.close();
});

test('a flight that ends in a crash has it marked at its end, with the host\'s figures', async () => {
  const { page, problems } = await openPage(join(out, 'dive.html'));
  await page.waitForSelector('body[data-ready="true"]', { timeout: 30000 });
  const end = await page.evaluate(() => Number(document.getElementById('slider').max));
  const mark = await page.$eval('.mark[data-label="crash"]', (m) => ({
    t: Number(m.dataset.t), text: m.textContent, title: m.title,
  }));
  assert.equal(mark.t, end);
  assert.equal(mark.text, 'crash');
  assert.match(mark.title, /^crashed: \d+\.\d m\/s, sinking \d+\.\d m\/s; touched .+ at \d+\.\d s$/);
  const csv = readFileSync(join(out, 'dive.csv'), 'utf8').trim().split('\n');
  assert.ok(csv[csv.length - 1].startsWith('# crashed at '));
  assert.deepEqual(problems, []);
  await page.close();
});

test('runways and parking spots come from the page\'s world; a page without one draws none', async () => {
  const data = pageData(join(out, 'circuit.html'));
  const far = { airfield: 'Far', name: '27', threshold_east_m: 3000, threshold_north_m: 500,
    heading_deg: 270, length_m: 1200, width_m: 23 };
  const spot = { airfield: 'Far', name: 'apron 1', east_m: 2900, north_m: 560, heading_deg: 180 };
  const cases = [
    [{ ...data, world: { runways: [...data.world.runways, far], parking: [spot] } },
      { runways: ['Home 09', 'Far 27'], parking: ['Far apron 1'] }],
    [(({ world, ...rest }) => rest)(data), { runways: [], parking: [] }],
  ];
  for (const [pageDataWith, drawn] of cases) {
    const path = join(out, 'world.html');
    writePageWithData(join(out, 'circuit.html'), path, pageDataWith);
    const { page, problems } = await openPage(path);
    await page.waitForSelector('body[data-ready="true"]', { timeout: 30000 });
    assert.deepEqual(await page.evaluate(() => window.replay.world), drawn);
    assert.deepEqual(problems, []);
    await page.close();
  }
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
    // The compass reads the focus vessel's heading, the first one's.
    const compass = await page.$eval('#gauge-compass + .name', (n) => n.dataset.focus);
    assert.equal(compass, index === 0 ? '' : 'Zelvar');
  }
  assert.deepEqual(problems, []);
  await page.close();
});

test('a page whose flight data is damaged says so', async () => {
  const page = readFileSync(join(out, 'circuit.html'), 'utf8');
  const start = page.indexOf(DATA_START) + DATA_START.length;
  const damaged = join(out, 'damaged.html');
  writeFileSync(damaged, page.slice(0, start) + '{"title": "x", "vessels": [' + page.slice(page.indexOf('</script>', start)));
  const session = await openPage(damaged);
  const message = await session.page.$eval('#error', (e) => [getComputedStyle(e).display, e.textContent]);
  assert.equal(message[0], 'block');
  assert.match(message[1], /cannot be shown/);
  await session.page.close();
});
