// The pilot's controls in the live page: the host controls as data (shown
// as the key card), and the
// controls the pilot holds, moved by held keys, the mouse stick and a
// gamepad, polled once per animation frame.
//
// Every key goes to the host, which offers it to the module first; the
// module's own keys come with the flight, and are the module's alone.

// Host controls. A held key moves `control` towards `to` at `rate` a second
// ("spring" controls return to centre when released); a press does `command`.
// `anyone`: a command a watching page may use too (the others fly).
export const HOST_CONTROLS = [
  { keys: ['ArrowDown', 'Numpad2'], label: '↓', what: 'nose up', control: 'elevator', to: 1, rate: 1.5, spring: true },
  { keys: ['ArrowUp', 'Numpad8'], label: '↑', what: 'nose down', control: 'elevator', to: -1, rate: 1.5, spring: true },
  { keys: ['ArrowLeft', 'Numpad4'], label: '←', what: 'roll left', control: 'aileron', to: -1, rate: 1.5, spring: true },
  { keys: ['ArrowRight', 'Numpad6'], label: '→', what: 'roll right', control: 'aileron', to: 1, rate: 1.5, spring: true },
  { keys: ['KeyZ', 'Numpad1'], label: 'Z', what: 'rudder left', control: 'rudder', to: -1, rate: 1.5, spring: true,
    note: 'on the ground gentler the faster she rolls' },
  { keys: ['KeyX', 'Numpad3'], label: 'X', what: 'rudder right', control: 'rudder', to: 1, rate: 1.5, spring: true,
    note: 'on the ground gentler the faster she rolls' },
  { keys: ['Delete', 'NumpadDecimal'], label: 'Del', what: 'trim nose up', control: 'elevator_trim', to: 1, rate: 0.25,
    note: 'stays where it is set; a gamepad\'s d-pad down' },
  { keys: ['Insert', 'Numpad0'], label: 'Ins', what: 'trim nose down', control: 'elevator_trim', to: -1, rate: 0.25,
    note: 'a gamepad\'s d-pad up' },
  { keys: ['PageUp', 'Equal', 'NumpadAdd'], label: 'PgUp +', what: 'throttle up', control: 'throttle', to: 1, rate: 0.4 },
  { keys: ['PageDown', 'Minus', 'NumpadSubtract'], label: 'PgDn −', what: 'throttle down', control: 'throttle', to: 0, rate: 0.4 },
  { keys: ['Home'], ctrlKeys: ['Equal', 'NumpadAdd'], label: 'Home, Ctrl +', what: 'full throttle', command: 'throttle-full' },
  { keys: ['End'], ctrlKeys: ['Minus', 'NumpadSubtract'], label: 'End, Ctrl −', what: 'cut throttle', command: 'throttle-cut' },
  { keys: ['KeyB'], label: 'B', what: 'brakes (hold)', control: 'brakes', to: 1, rate: 4, spring: true },
  { keys: ['Numpad5'], label: 'Num 5', what: 'centre stick and rudder', command: 'centre' },
  { keys: ['KeyT'], label: 'T', what: 'time faster', command: 'time-up' },
  { keys: ['KeyR'], label: 'R', what: 'time slower', command: 'time-down' },
  { keys: ['KeyP'], label: 'P', what: 'pause / resume', command: 'pause' },
  { keys: ['KeyC'], label: 'C', what: 'camera', command: 'camera', anyone: true },
  { keys: ['BracketLeft'], label: '[', what: 'cockpit view wider', command: 'zoom-out', anyone: true },
  { keys: ['BracketRight'], label: ']', what: 'cockpit view narrower (lean in)', command: 'zoom-in', anyone: true },
  { keys: ['KeyM'], label: 'M', what: 'sound on / off', command: 'mute', anyone: true },
  { keys: ['Slash'], label: '?', what: 'help: every key', command: 'help', anyone: true },
];

// Every key's name as a keyboard shows it, for the help.
export function keyName(code) {
  const names = {
    ArrowDown: '↓', ArrowUp: '↑', ArrowLeft: '←', ArrowRight: '→', Delete: 'Del', Insert: 'Ins',
    PageUp: 'PgUp', PageDown: 'PgDn', Equal: '=/+', Minus: '−', NumpadAdd: 'num +',
    NumpadSubtract: 'num −', NumpadDecimal: 'num .', Slash: '?',
  };
  if (names[code]) return names[code];
  const numpad = code.match(/^Numpad(\d)$/);
  if (numpad) return `num ${numpad[1]}`;
  return code.replace(/^Key|^Digit/, '');
}

export const TIME_STEPS = [1, 2, 5, 10, 100];

// The next time acceleration step up (direction 1) or down (-1) from `value`.
export function nextTimeStep(value, direction) {
  if (direction > 0) return TIME_STEPS.find((s) => s > value + 1e-9) ?? TIME_STEPS[TIME_STEPS.length - 1];
  return [...TIME_STEPS].reverse().find((s) => s < value - 1e-9) ?? TIME_STEPS[0];
}

// The host control a key press is, or null.
export function hostControlFor(code, ctrl) {
  return (ctrl && HOST_CONTROLS.find((c) => c.ctrlKeys?.includes(code)))
    || HOST_CONTROLS.find((c) => c.keys.includes(code)) || null;
}

const CONTROL_RANGES = {
  elevator: [-1, 1], aileron: [-1, 1], rudder: [-1, 1], throttle: [0, 1], brakes: [0, 1],
  elevator_trim: [-1, 1],
};
const clamp = (v, [lo, hi]) => Math.min(hi, Math.max(lo, v));
const DEADZONE = 0.08;

// On the ground the module turns the aircraft with a couple that grows with
// airspeed × rudder, and the tyres hold it until that passes a threshold:
// the keyboard's rudder reaches only this airspeed × rudder there (about
// 4° a second of turn at any speed), in RAMP seconds.
export const GROUND_RUDDER = { couple: 0.5, ramp: 0.6 };

// How far the rudder may go on the ground at `airspeed` m/s.
export function groundRudderReach(airspeed) {
  return Math.min(1, GROUND_RUDDER.couple / Math.max(Math.abs(airspeed), 1e-6));
}

// The trim's gamepad buttons (standard mapping: the d-pad's up and down).
const TRIM_BUTTONS = { nose_down: 12, nose_up: 13 };
const TRIM_RATE = HOST_CONTROLS.find((c) => c.control === 'elevator_trim').rate;
// The longest a frame counts: a page coming back from the background does
// not take its whole absence as one frame.
const LONGEST_FRAME_S = 1;

// What the pilot holds, and how held keys, the mouse stick and a gamepad
// move it. Until the pilot moves one of them the controls are hands off:
// they follow what the host flies with (its timeline, its autopilot, an
// earlier pilot) and send nothing, so that a page joining a flight takes
// nothing from whoever flies it.
//
// Held keys count by the real time they were down, from their events' time
// stamps, not by frames: at 5 frames a second a 400 ms press moves a control
// as far as at 60.
export class PilotControls {
  constructor() {
    this.values = { elevator: 0, aileron: 0, rudder: 0, throttle: 0, brakes: 0, elevator_trim: 0 };
    this.presses = new Map();  // KeyboardEvent.code -> [[down ms, up ms or null], ...]
    this.stick = null;         // [aileron, elevator] while the mouse holds the stick
    this.sent = null;
    this.handsOn = false;
    this.lastTick = null;      // ms
  }

  // ---- the keyboard: presses and releases with their times (ms) ----
  keyDown(code, at) {
    const spans = this.presses.get(code) ?? [];
    if (spans.length > 0 && spans[spans.length - 1][1] === null) return;  // already down
    spans.push([at, null]);
    this.presses.set(code, spans);
  }

  keyUp(code, at) {
    const spans = this.presses.get(code);
    if (spans && spans[spans.length - 1][1] === null) spans[spans.length - 1][1] = Math.max(at, spans[spans.length - 1][0]);
  }

  allKeysUp(at) {
    for (const code of this.presses.keys()) this.keyUp(code, at);
  }

  // The keys down now.
  get held() {
    return new Set([...this.presses].filter(([, spans]) => spans[spans.length - 1][1] === null)
      .map(([code]) => code));
  }

  // Seconds `code` was down between `from` and `to` (ms).
  heldBetween(code, from, to) {
    let ms = 0;
    for (const [down, up] of this.presses.get(code) ?? []) {
      ms += Math.max(0, Math.min(up ?? to, to) - Math.max(down, from));
    }
    return ms / 1000;
  }

  // Follows what the host flies with, while the pilot's hands are off.
  adopt(values) {
    if (this.handsOn) return;
    for (const name of Object.keys(this.values)) {
      if (Number.isFinite(values?.[name])) this.values[name] = clamp(values[name], CONTROL_RANGES[name]);
    }
  }

  // Hands off again: following the host, sending nothing (a new pilot, or
  // the host flying the flight again from its start).
  release() {
    this.handsOn = false;
    this.sent = null;
    this.lastTick = null;
  }

  command(name) {
    if (['throttle-full', 'throttle-cut', 'centre'].includes(name)) this.handsOn = true;
    const v = this.values;
    if (name === 'throttle-full') v.throttle = 1;
    if (name === 'throttle-cut') v.throttle = 0;
    if (name === 'centre') { v.elevator = 0; v.aileron = 0; v.rudder = 0; }
  }

  // Moves the controls by the keys held since the last tick, up to `now`
  // (ms, the clock of the key events), then the mouse stick and the
  // gamepad, which win where they are off centre. `flight`: the followed
  // vessel's { onGround, airspeed }, which soften the rudder on the ground.
  tick(now, gamepads = [], flight = {}) {
    const from = this.lastTick === null ? now : Math.max(this.lastTick, now - LONGEST_FRAME_S * 1000);
    this.lastTick = now;
    const dt = (now - from) / 1000;
    const v = this.values;
    const pads = gamepads.filter((pad) => pad && pad.connected);
    const padMoved = pads.some((pad) => pad.axes.slice(0, 3).some((a) => Math.abs(a ?? 0) > DEADZONE)
      || [0, 6, 7, TRIM_BUTTONS.nose_down, TRIM_BUTTONS.nose_up]
        .some((i) => (pad.buttons[i]?.value ?? 0) > DEADZONE));
    const held = new Map();  // host control -> seconds its keys were down
    for (const c of HOST_CONTROLS) {
      if (!c.control) continue;
      const seconds = Math.min(dt, Math.max(0, ...c.keys.map((k) => this.heldBetween(k, from, now))));
      if (seconds > 0) held.set(c, seconds);
    }
    this.forget(now);
    if (held.size > 0 || this.stick || padMoved) this.handsOn = true;
    if (!this.handsOn) return;

    const down = this.held;
    const onGround = flight.onGround === true;
    const reach = onGround ? groundRudderReach(flight.airspeed ?? 0) : 1;
    const move = (name, to, rate, seconds) => {
      const step = rate * seconds;
      v[name] += Math.max(-step, Math.min(step, to - v[name]));
    };
    // A control's keys act for the time they were down; a spring centres it
    // for the rest of the frame (after them when they were let go, before
    // when still held).
    for (const name of Object.keys(v)) {
      const pushes = HOST_CONTROLS.filter((c) => held.has(c) && c.control === name);
      const spring = HOST_CONTROLS.find((c) => c.spring && c.control === name);
      const pushed = Math.max(0, ...pushes.map((c) => held.get(c)));
      const stillHeld = pushes.some((c) => c.keys.some((k) => down.has(k)));
      const push = () => {
        for (const c of pushes) {
          if (name === 'rudder' && onGround) move(name, c.to * reach, reach / GROUND_RUDDER.ramp, held.get(c));
          else move(name, c.to, c.rate, held.get(c));
        }
      };
      const centre = () => { if (spring) move(name, 0, spring.rate, dt - pushed); };
      if (stillHeld) { centre(); push(); } else { push(); centre(); }
    }
    if (this.stick) [v.aileron, v.elevator] = this.stick;
    for (const pad of pads) {
      const axis = (i) => (Math.abs(pad.axes[i] ?? 0) > DEADZONE ? pad.axes[i] : null);
      const button = (i) => pad.buttons[i]?.value ?? 0;
      // Left stick: pushed forward (negative) noses down; right stick
      // across: rudder; triggers: throttle up and down; A: brakes; the
      // d-pad's up and down: trim nose down and up.
      if (axis(0) !== null) v.aileron = axis(0);
      if (axis(1) !== null) v.elevator = axis(1);
      if (axis(2) !== null) v.rudder = axis(2) * reach;
      v.throttle += (button(7) - button(6)) * 0.4 * dt;
      v.elevator_trim += (button(TRIM_BUTTONS.nose_up) - button(TRIM_BUTTONS.nose_down)) * TRIM_RATE * dt;
      if (button(0) > 0.5) v.brakes = 1;
    }
    v.rudder = clamp(v.rudder, [-reach, reach]);
    for (const name of Object.keys(v)) v[name] = clamp(v[name], CONTROL_RANGES[name]);
  }

  // Drops the presses let go of by `now`: they have been counted.
  forget(now) {
    for (const [code, spans] of this.presses) {
      const open = spans.filter(([, up]) => up === null || up > now);
      if (open.length > 0) this.presses.set(code, open); else this.presses.delete(code);
    }
  }

  // The controls message, when the pilot's hands are on them and they moved
  // since the last one sent; else null.
  message() {
    if (!this.handsOn) return null;
    const v = this.values;
    const moved = !this.sent || Object.keys(v).some((k) => Math.abs(v[k] - this.sent[k]) > 1e-4);
    if (!moved) return null;
    this.sent = { ...v };
    const rounded = Object.fromEntries(Object.entries(v).map(([k, x]) => [k, Math.round(x * 1e4) / 1e4]));
    return { type: 'controls', ...rounded };
  }
}
