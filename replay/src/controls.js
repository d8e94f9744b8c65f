// The pilot's controls in the live page: the host's key codes for the
// browser's keys, the host controls as data (shown as the key card), and the
// controls the pilot holds, moved by held keys, the mouse stick and a
// gamepad, polled once per animation frame.
//
// Every key goes to the host, which offers it to the module first; the
// module's own keys below are the module's, so no host control uses them.

// KeyboardEvent.code -> the host's key code (a PC keyboard scan code).
export const SCAN_CODES = {
  Escape: 0x01, Digit1: 0x02, Digit2: 0x03, Digit3: 0x04, Digit4: 0x05, Digit5: 0x06,
  Digit6: 0x07, Digit7: 0x08, Digit8: 0x09, Digit9: 0x0A, Digit0: 0x0B, Minus: 0x0C,
  Equal: 0x0D, Backspace: 0x0E, Tab: 0x0F, KeyQ: 0x10, KeyW: 0x11, KeyE: 0x12, KeyR: 0x13,
  KeyT: 0x14, KeyY: 0x15, KeyU: 0x16, KeyI: 0x17, KeyO: 0x18, KeyP: 0x19, BracketLeft: 0x1A,
  BracketRight: 0x1B, Enter: 0x1C, ControlLeft: 0x1D, KeyA: 0x1E, KeyS: 0x1F, KeyD: 0x20,
  KeyF: 0x21, KeyG: 0x22, KeyH: 0x23, KeyJ: 0x24, KeyK: 0x25, KeyL: 0x26, Semicolon: 0x27,
  Quote: 0x28, Backquote: 0x29, ShiftLeft: 0x2A, Backslash: 0x2B, KeyZ: 0x2C, KeyX: 0x2D,
  KeyC: 0x2E, KeyV: 0x2F, KeyB: 0x30, KeyN: 0x31, KeyM: 0x32, Comma: 0x33, Period: 0x34,
  Slash: 0x35, ShiftRight: 0x36, NumpadMultiply: 0x37, AltLeft: 0x38, Space: 0x39,
  CapsLock: 0x3A, F1: 0x3B, F2: 0x3C, F3: 0x3D, F4: 0x3E, F5: 0x3F, F6: 0x40, F7: 0x41,
  F8: 0x42, F9: 0x43, F10: 0x44, NumLock: 0x45, ScrollLock: 0x46, Numpad7: 0x47,
  Numpad8: 0x48, Numpad9: 0x49, NumpadSubtract: 0x4A, Numpad4: 0x4B, Numpad5: 0x4C,
  Numpad6: 0x4D, NumpadAdd: 0x4E, Numpad1: 0x4F, Numpad2: 0x50, Numpad3: 0x51,
  Numpad0: 0x52, NumpadDecimal: 0x53, F11: 0x57, F12: 0x58, NumpadEnter: 0x9C,
  ControlRight: 0x9D, NumpadDivide: 0xB5, AltRight: 0xB8, Home: 0xC7, ArrowUp: 0xC8,
  PageUp: 0xC9, ArrowLeft: 0xCB, ArrowRight: 0xCD, End: 0xCF, ArrowDown: 0xD0,
  PageDown: 0xD1, Insert: 0xD2, Delete: 0xD3,
};

// The Zelvar module's own keys: they act in the module, and only there.
export const MODULE_KEYS = [
  { keys: ['KeyG'], label: 'G', what: 'gear up / down' },
  { keys: ['Digit0'], label: '0', what: 'canopy open / close' },
  { keys: ['KeyJ'], label: 'J', what: 'refuel' },
];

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
