// Reading a recorded flight between its samples: what the page shows at
// times the host did not sample, and parts the module does not have.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { hashForTime, timeFromHash } from '../src/address.js';
import { readFlightData, VesselTrack } from '../src/flight_data.js';
import { bankText } from '../src/panel.js';

// Three samples a second apart; animation 0 turns a propeller-like part
// (exterior group 64, one turn), animation 1 a two-position part over the
// middle half of its states (exterior group 16, the nose gear).
function track(options) {
  return new VesselTrack(vesselData(options));
}

function vesselData({ heading = [350, 10, 30], propeller = [0.9, 0.1, 0.3] } = {}) {
  const zeros = [0, 0, 0];
  return {
    name: 'test', module: 'test.so',
    animations: [
      { initial: 0, components: [{ kind: 'rotation', mesh: 0, groups: [64], first: 0, last: 1, reference: [0, 0, 0], vector: [0, 0, 1], angle_deg: 360, parent: -1 }] },
      { initial: 0, components: [{ kind: 'rotation', mesh: 0, groups: [16, 17], first: 0.25, last: 0.75, reference: [0, 0, 0], vector: [1, 0, 0], angle_deg: 60, parent: -1 }] },
    ],
    samples: {
      t_s: [0, 1, 2], east_m: [0, 10, 20], north_m: zeros, up_m: zeros, altitude_m: [100, 200, 300],
      pitch_deg: zeros, bank_deg: [-179, 179, 0], heading_deg: heading, airspeed_mps: [0, 50, 60],
      vertical_speed_mps: zeros, ground_contact: [1, 0, 0], thrust_level: zeros,
      thrust_max_n: [0, 300000, 0], fuel_kg: zeros, distance_m: zeros,
    },
    animation_states: [propeller, [0, 0.5, 1]],
    marks: [{ t: 1.5, kind: 'phase', label: 'climb' }, { t: 0.5, kind: 'phase', label: 'roll' }],
    meshes: [{ t: 0, index: 0, name: 'body' }, { t: 0, index: 2, name: 'blades' },
      { t: 1.2, index: 2, name: 'disc' }],
  };
}

test('values between samples are interpolated; angles the short way round', () => {
  const t = track();
  const cases = [
    // time, airspeed, altitude, heading, bank
    [0, 0, 100, 350, -179],
    [0.5, 25, 150, 0, 180],
    [1.25, 52.5, 225, 15, 134.25],
    [2, 60, 300, 30, 0],
    [-5, 0, 100, 350, -179],  // before the first sample: the first
    [9, 60, 300, 30, 0],      // after the last: the last
  ];
  for (const [time, airspeed, altitude, heading, bank] of cases) {
    const s = t.stateAt(time);
    assert.equal(s.airspeed, airspeed, `airspeed at ${time}`);
    assert.equal(s.altitude, altitude, `altitude at ${time}`);
    assert.equal(((s.heading % 360) + 360) % 360, heading, `heading at ${time}`);
    assert.ok(Math.abs(Math.abs(s.bank) - Math.abs(bank)) < 1e-9, `bank at ${time}: ${s.bank}`);
  }
  assert.equal(t.stateAt(0.4).groundContact, true);
  assert.equal(t.stateAt(0.6).groundContact, false);
});

test('a part turns by its component over the component\'s state range', () => {
  const t = track();
  // The propeller wraps from 0.9 to 0.1: not swept backwards through 0.5.
  assert.equal(t.animationAt(0, 0.5), 0.9);
  assert.ok(Math.abs(t.animationAt(0, 1.5) - 0.2) < 1e-12);
  assert.ok(Math.abs(t.angleOf('propeller', 1.5) - 72) < 1e-9);
  // The gear's component moves from state 0.25 to 0.75.
  assert.equal(t.progressOf('noseGear', 1), 0.5);
  // Beyond the range the turn goes on linearly.
  assert.equal(t.angleOf('noseGear', 2), 90);
  assert.equal(t.progressOf('noseGear', 0), -0.5);
  // What the module does not have is not there.
  assert.equal(t.parts.airspeedNeedle, null);
  assert.equal(t.angleOf('airspeedNeedle', 1), null);
});

// A cockpit mesh (1) attached ahead of the origin: a stick shifted by one
// animation and rolled by another, and a ball pitched inside its roll, the
// child naming its parent by the order the module added them.
function cockpitTrack({ mesh_offsets = [[0, 0, 0], [0, -0.1, 0.3]] } = {}) {
  const component = (index, kind, groups, vector, angle, parent = -1) => ({
    index, kind, mesh: 1, groups, first: 0, last: 1, reference: [0.1, 0, 0], vector, angle_deg: angle, parent,
  });
  return new VesselTrack({
    ...vesselData(),
    mesh_offsets,
    animations: [
      { initial: 0.5, components: [component(0, 'translation', [44, 45], [0, 0, -0.02], 0)] },
      { initial: 0.5, components: [component(1, 'rotation', [44, 45], [0, 0, 1], -33)] },
      { initial: 0.5, components: [component(3, 'rotation', [56], [1, 0, 0], -360, 2)] },
      { initial: 0.5, components: [component(2, 'rotation', [67], [0, 0, 1], -360)] },
    ],
    animation_states: [[0.5, 1, 0], [0.5, 0.5, 0.5], [0.5, 0.75, 0.5], [0.5, 0.5, 0.25]],
  });
}

test('cockpit parts: two components on one group told apart by kind; a child finds its parent', () => {
  const t = cockpitTrack();
  assert.equal(t.parts.stickShift.kind, 'translation');
  assert.equal(t.parts.stickRoll.kind, 'rotation');
  assert.equal(t.parts.stickRoll.animation, 1);
  assert.equal(t.parentOf('horizonPitch'), 'horizonRoll');
  assert.equal(t.parentOf('horizonRoll'), null);
  assert.equal(t.parentOf('airspeedNeedle'), null);
  assert.deepEqual(t.meshOffset(1), [0, -0.1, 0.3]);
  // Pages from before the host kept the offsets: attached at the origin.
  for (const offsets of [null, [], [[0, 0, 0], [0, 'x', 0]]]) {
    assert.deepEqual(cockpitTrack({ mesh_offsets: offsets }).meshOffset(1), [0, 0, 0], `${offsets}`);
  }
});

test('a part stands as modelled at its animation\'s initial state, and turns from there', () => {
  const cockpit = cockpitTrack();
  const cases = [
    // track, part, time, progress at rest, turn from rest (degrees)
    [cockpit, 'horizonPitch', 0, 0.5, 0],
    [cockpit, 'horizonPitch', 1, 0.5, -90],
    [cockpit, 'horizonRoll', 2, 0.5, 90],
    [cockpit, 'stickRoll', 1, 0.5, 0],
    [track(), 'propeller', 1, 0, 36],  // initial 0, at 0.1 of a turn
  ];
  for (const [t, part, time, rest, turn] of cases) {
    const where = `${part} at ${time} s`;
    assert.equal(t.restProgressOf(part), rest, where);
    assert.ok(Math.abs(t.turnOf(part, time) - turn) < 1e-9, `${where}: ${t.turnOf(part, time)}`);
  }
  assert.equal(cockpit.turnOf('throttleLever', 1), null);
  // The gear's component spans the middle half of its animation, which
  // starts at 0: at rest it is a quarter of the range before its first state.
  assert.equal(track().restProgressOf('noseGear'), -0.5);
});

test('the phase in force is the last one begun, whatever order the marks came in', () => {
  const t = track();
  assert.deepEqual([0, 0.5, 1, 1.5, 2].map((time) => t.phaseAt(time)),
    ['', 'roll', 'roll', 'climb', 'climb']);
});

test('the mesh in a slot is the last one the module put there', () => {
  const t = track();
  assert.deepEqual([0, 1.1, 1.2, 2].map((time) => t.meshAt(2, time)),
    ['blades', 'blades', 'disc', 'disc']);
  assert.equal(t.meshAt(0, 2), 'body');
  assert.equal(t.meshAt(1, 2), null);
});

// A page's data, as readFlightData finds it in the document.
const pageWith = (data) => ({
  getElementById: (id) => (id === 'flight-data' ? { textContent: JSON.stringify(data) } : null),
});

test('the world, the focus vessel and the cockpit camera are read; pages without them still load', () => {
  const camera = { offset_m: [0, 0.02, 0], direction: [0, 0, 1],
    left_rad: 0.4, right_rad: 0.4, up_rad: 0.3, down_rad: 0.3 };
  const world = {
    runways: [{ airfield: 'Home', name: '09', threshold_east_m: -150, threshold_north_m: 0,
      heading_deg: 90, length_m: 2400, width_m: 30 }],
    parking: [{ airfield: 'Home', name: 'apron 1', east_m: 10, north_m: 60, heading_deg: 180 }],
  };
  const now = readFlightData(pageWith({ title: 'x', focus_vessel: 1, world,
    vessels: [vesselData(), { ...vesselData(), name: 'second', camera }] }));
  assert.deepEqual(now.world, world);
  assert.equal(now.focus, 1);
  assert.deepEqual(now.vessels[1].camera, camera);

  const old = readFlightData(pageWith({ title: 'x', vessels: [vesselData()] }));
  assert.deepEqual(old.world, { runways: [], parking: [] });
  assert.equal(old.focus, 0);
  assert.equal(old.vessels[0].camera, null);
  // A focus that names no vessel is the host's rule: the first.
  assert.equal(readFlightData(pageWith({ title: 'x', focus_vessel: 3, vessels: [vesselData()] })).focus, 0);
});

test('the bank readout says which side is down: positive is the left wing', () => {
  const cases = [[-33.04, '33.0° R'], [12.46, '12.5° L'], [0.04, '0.0°'], [-0.04, '0.0°'], [0, '0.0°']];
  for (const [bank, text] of cases) assert.equal(bankText(bank), text, `${bank}`);
});

test('the address names a time as #t=SECONDS', () => {
  const cases = [['#t=12.5', 12.5], ['#t=0', 0], ['', null], ['#t=', null], ['#t=soon', null],
    ['#view=1&t=30', 30], ['#x=1', null]];
  for (const [hash, t] of cases) assert.equal(timeFromHash(hash), t, hash);
  assert.equal(timeFromHash(hashForTime(123.44)), 123.4);
});
