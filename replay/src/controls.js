// The pilot's controls in the live page: the host controls as data (shown
// as the key card), and the
// controls the pilot holds, moved by held keys, the mouse stick and a
// gamepad, polled once per animation frame.
//
// Every key goes to the host, which offers it to the module first; the
// module's own keys come with the flight, and are the module's alone.

// Host controls. A held key moves `control` towards `to` at `rate` a second
// ("spring" controls return to centre when released); a press does `command`.
export const HOST_CONTROLS = [
  { keys: ['ArrowDown', 'Numpad2'], label: '↓', what: 'nose up', control: 'elevator', to: 1, rate: 1.5, spring: true },
  { keys: ['ArrowUp', 'Numpad8'], label: '↑', what: 'nose down', control: 'elevator', to: -1, rate: 1.5, spring: true },
  { keys: ['ArrowLeft', 'Numpad4'], label: '←', what: 'roll left', control: 'aileron', to: -1, rate: 1.5, spring: true },
  { keys: ['ArrowRight', 'Numpad6'], label: '→', what: 'roll right', control: 'aileron', to: 1, rate: 1.5, spring: true },
  { keys: ['KeyZ', 'Numpad1'], label: 'Z', what: 'rudder left', control: 'rudder', to: -1, rate: 1.5, spring: true },
  { keys: ['KeyX', 'Numpad3'], label: 'X', what: 'rudder right', control: 'rudder', to: 1, rate: 1.5, spring: true },
  { keys: ['PageUp', 'Equal', 'NumpadAdd'], label: 'PgUp +', what: 'throttle up', control: 'throttle', to: 1, rate: 0.4 },
  { keys: ['PageDown', 'Minus', 'NumpadSubtract'], label: 'PgDn −', what: 'throttle down', control: 'throttle', to: 0, rate: 0.4 },
  { keys: ['Home'], ctrlKeys: ['Equal', 'NumpadAdd'], label: 'Home, Ctrl +', what: 'full throttle', command: 'throttle-full' },
  { keys: ['End'], ctrlKeys: ['Minus', 'NumpadSubtract'], label: 'End, Ctrl −', what: 'cut throttle', command: 'throttle-cut' },
  { keys: ['KeyB'], label: 'B', what: 'brakes (hold)', control: 'brakes', to: 1, rate: 4, spring: true },
  { keys: ['Numpad5'], label: 'Num 5', what: 'centre stick and rudder', command: 'centre' },
  { keys: ['KeyT'], label: 'T', what: 'time faster', command: 'time-up' },
  { keys: ['KeyR'], label: 'R', what: 'time slower', command: 'time-down' },
  { keys: ['KeyP'], label: 'P', what: 'pause / resume', command: 'pause' },
  { keys: ['KeyC'], label: 'C', what: 'camera', command: 'camera' },
  { keys: ['BracketLeft'], label: '[', what: 'cockpit view wider', command: 'zoom-out' },
  { keys: ['BracketRight'], label: ']', what: 'cockpit view narrower (lean in)', command: 'zoom-in' },
  { keys: ['KeyM'], label: 'M', what: 'sound on / off', command: 'mute' },
];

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

const CONTROL_RANGES = { elevator: [-1, 1], aileron: [-1, 1], rudder: [-1, 1], throttle: [0, 1], brakes: [0, 1] };
const clamp = (v, [lo, hi]) => Math.min(hi, Math.max(lo, v));
const DEADZONE = 0.08;

// What the pilot holds, and how held keys, the mouse stick and a gamepad
// move it. Until the pilot moves one of them the controls are hands off:
// they follow what the host flies with (its timeline, its autopilot, an
// earlier pilot) and send nothing, so that a page joining a flight takes
// nothing from whoever flies it.
export class PilotControls {
  constructor() {
    this.values = { elevator: 0, aileron: 0, rudder: 0, throttle: 0, brakes: 0 };
    this.held = new Set();  // KeyboardEvent.code of the keys held
    this.stick = null;      // [aileron, elevator] while the mouse holds the stick
    this.sent = null;
    this.handsOn = false;
  }

  // Follows what the host flies with, while the pilot's hands are off.
  adopt(values) {
    if (this.handsOn) return;
    for (const name of Object.keys(this.values)) {
      if (Number.isFinite(values?.[name])) this.values[name] = clamp(values[name], CONTROL_RANGES[name]);
    }
  }

  // Hands off again: following the host, sending nothing (a new pilot).
  release() {
    this.handsOn = false;
    this.sent = null;
  }

  command(name) {
    if (['throttle-full', 'throttle-cut', 'centre'].includes(name)) this.handsOn = true;
    const v = this.values;
    if (name === 'throttle-full') v.throttle = 1;
    if (name === 'throttle-cut') v.throttle = 0;
    if (name === 'centre') { v.elevator = 0; v.aileron = 0; v.rudder = 0; }
  }

  // Moves the controls by `dt` seconds of held keys, then the mouse stick
  // and the gamepad, which win where they are off centre.
  tick(dt, gamepads = []) {
    const v = this.values;
    const pushed = new Set();
    const pads = gamepads.filter((pad) => pad && pad.connected);
    const padMoved = pads.some((pad) => pad.axes.slice(0, 3).some((a) => Math.abs(a ?? 0) > DEADZONE)
      || [0, 6, 7].some((i) => (pad.buttons[i]?.value ?? 0) > DEADZONE));
    const keyHeld = HOST_CONTROLS.some((c) => c.control && c.keys.some((k) => this.held.has(k)));
    if (keyHeld || this.stick || padMoved) this.handsOn = true;
    if (!this.handsOn) return;
    for (const c of HOST_CONTROLS) {
      if (!c.control || !c.keys.some((k) => this.held.has(k))) continue;
      pushed.add(c.control);
      const step = c.rate * dt;
      v[c.control] += Math.max(-step, Math.min(step, c.to - v[c.control]));
    }
    for (const c of HOST_CONTROLS) {
      if (!c.spring || pushed.has(c.control)) continue;
      const step = c.rate * dt;
      v[c.control] -= Math.max(-step, Math.min(step, v[c.control]));
    }
    if (this.stick) [v.aileron, v.elevator] = this.stick;
    for (const pad of pads) {
      const axis = (i) => (Math.abs(pad.axes[i] ?? 0) > DEADZONE ? pad.axes[i] : null);
      const button = (i) => pad.buttons[i]?.value ?? 0;
      // Left stick: pushed forward (negative) noses down; right stick
      // across: rudder; triggers: throttle up and down; A: brakes.
      if (axis(0) !== null) v.aileron = axis(0);
      if (axis(1) !== null) v.elevator = axis(1);
      if (axis(2) !== null) v.rudder = axis(2);
      v.throttle += (button(7) - button(6)) * 0.4 * dt;
      if (button(0) > 0.5) v.brakes = 1;
    }
    for (const name of Object.keys(v)) v[name] = clamp(v[name], CONTROL_RANGES[name]);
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
