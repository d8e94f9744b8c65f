// The live page: the replay page's view and panel, fed by the flight-host
// flying now, over a WebSocket to the server that served the page. The first
// page to connect flies; the others watch and may take over. Messages:
// flight_host/live/messages.h.
import * as THREE from 'three';
import { ENGINE_SOUND, LiveSounds } from './audio.js';
import {
  HOST_CONTROLS, MODULE_KEYS, PilotControls, SCAN_CODES, hostControlFor, nextTimeStep,
} from './controls.js';
import { CrashNotice } from './crash_notice.js';
import { LiveTrack } from './live_track.js';
import { buildLiveLayout } from './live_layout.js';
import { CockpitPanel } from './panel.js';
import { FlightScene } from './scene.js';

// Whether the page's data asks for live mode: {"live": true, "title": ..}.
export function liveSettings(documentRef) {
  try {
    const data = JSON.parse(documentRef.getElementById('flight-data').textContent);
    return data && data.live === true ? data : null;
  } catch {
    return null;
  }
}

// A growing flight path: the scene's line for a vessel, its points kept in
// a buffer that doubles when full.
class LivePath {
  constructor(line) {
    this.line = line;
    this.line.frustumCulled = false;
    this.allocate(4096);
  }

  allocate(capacity) {
    const old = this.positions;
    this.positions = new Float32Array(capacity * 3);
    if (old) this.positions.set(old);
    const geometry = new THREE.BufferGeometry();
    const attribute = new THREE.BufferAttribute(this.positions, 3);
    attribute.setUsage(THREE.DynamicDrawUsage);
    geometry.setAttribute('position', attribute);
    this.line.geometry.dispose();
    this.line.geometry = geometry;
  }

  set(index, east, up, north) {
    if ((index + 1) * 3 > this.positions.length) this.allocate(this.positions.length / 3 * 2);
    this.positions.set([east, Math.max(up, 0.3), -north], index * 3);
    this.line.geometry.attributes.position.needsUpdate = true;
  }
}

export function startLive(documentRef, settings) {
  const ui = buildLiveLayout(documentRef, HOST_CONTROLS, MODULE_KEYS);
  const title = settings.title || 'Live flight';
  documentRef.title = `${title} - live flight`;
  documentRef.getElementById('title').textContent = title;

  const view = documentRef.getElementById('view');
  const crashNotice = new CrashNotice(documentRef, view, ui.restart);
  const facts = documentRef.getElementById('facts');
  const phase = documentRef.getElementById('phase');
  const vesselSelect = documentRef.getElementById('vessel');
  const cameraSelect = documentRef.getElementById('camera');
  const panel = new CockpitPanel(documentRef);
  const controls = new PilotControls();
  const sounds = new LiveSounds(documentRef);

  const live = {
    role: null, hasPilot: false, connected: false, ended: null, adopting: false,
    definitions: null, world: null, tracks: [], scene: null, paths: [], followed: 0,
    state: null, errors: [], sent: [], received: 0,
  };
  let socket = null;

  const send = (message) => {
    if (!socket || socket.readyState !== WebSocket.OPEN) return false;
    socket.send(JSON.stringify(message));
    live.sent.push(message.type);
    if (live.sent.length > 1000) live.sent.splice(0, 500);
    return true;
  };
  const flying = () => live.role === 'pilot' && !live.ended;

  let statusTimer = null;
  const say = (text, kind = '') => {
    ui.status.textContent = text;
    ui.status.className = kind;
    clearTimeout(statusTimer);
    if (kind === 'error') statusTimer = setTimeout(() => showStatus(), 4000);
  };
  const showStatus = () => {
    if (live.ended) return say('Flight ended', 'ended');
    if (!live.connected) return say('Not connected to the flight', 'error');
    if (!live.hasPilot) return say('No one is flying: the flight waits for a pilot', 'warn');
    if (live.state?.paused) return say('Paused', 'warn');
    return say('');
  };

  const showRole = () => {
    ui.role.textContent = live.role === 'pilot' ? 'You fly' : live.role === 'watcher'
      ? (live.hasPilot ? 'You watch' : 'You watch: no pilot') : 'connecting';
    ui.role.dataset.role = live.role || '';
    ui.takeOver.hidden = live.role !== 'watcher' || !!live.ended;
    for (const button of [ui.pause, ui.end, ui.restart]) button.disabled = !flying();
    documentRef.body.dataset.role = live.role || '';
    showStatus();
  };

  // ---- the flight and its vessels ----
  const follow = (index) => {
    live.followed = index;
    vesselSelect.value = String(index);
    const track = live.tracks[index];
    if (!track) return;
    facts.textContent = `${track.module}, version ${track.moduleVersion} · live`;
    live.scene?.follow(index);
    panel.show(track);
  };

  const setFlight = (message) => {
    crashNotice.hide();
    const vessels = message.vessels || [];
    const same = live.definitions && live.definitions.length === vessels.length
      && live.definitions.every((v, i) => v.name === vessels[i].name);
    live.definitions = vessels;
    live.world = message.world ?? null;
    if (message.title) documentRef.getElementById('title').textContent = message.title;
    if (same && live.tracks.length > 0) {
      for (const track of live.tracks) track.reset();
      panel.show(live.tracks[live.followed]);
      return;
    }
    if (live.scene) {
      live.scene.renderer.domElement.remove();
      live.scene.renderer.dispose();
      live.scene = null;
    }
    live.tracks = vessels.map((v) => new LiveTrack(v));
    vesselSelect.replaceChildren();
    live.tracks.forEach((t, i) => vesselSelect.add(new Option(t.name, String(i))));
  };

  const trackOf = (vessel) => (typeof vessel === 'number' ? live.tracks[vessel]
    : live.tracks.find((t) => t.name === vessel) ?? live.tracks[0]);

  const takeState = (message) => {
    live.state = message;
    const t = Number(message.t);
    if (!Number.isFinite(t) || live.tracks.length === 0) return;
    (message.vessels || []).forEach((v, i) => {
      const track = trackOf(v.name ?? i);
      if (!track) return;
      const sampleTime = Number.isFinite(v.sample?.t_s) ? v.sample.t_s : t;
      const index = track.push(sampleTime, v.sample, v.animations, v.meshes);
      const at = live.tracks.indexOf(track);
      live.paths[at]?.set(index, track.samples.east_m[index], track.samples.up_m[index],
        track.samples.north_m[index]);
    });
    if (!live.scene && live.tracks.every((track) => track.times.length > 0)) {
      live.scene = new FlightScene(view, live.tracks, live.world);
      live.paths = live.scene.paths.map((line) => new LivePath(line));
      live.tracks.forEach((track, i) => track.times.forEach((_, k) => live.paths[i].set(k,
        track.samples.east_m[k], track.samples.up_m[k], track.samples.north_m[k])));
      live.scene.setMode(cameraSelect.value);
      follow(Math.min(live.followed, live.tracks.length - 1));
    }
    const held = live.tracks[0]?.latest;
    if (held) {
      controls.adopt({ ...held, throttle: held.throttle ?? held.thrust_level });
      live.adopting = false;
    }
    const requested = message.requested_time_acceleration ?? message.time_acceleration;
    ui.time.textContent = `time ×${format(message.time_acceleration)}`;
    const capped = Number.isFinite(requested) && Math.abs(requested - message.time_acceleration) > 1e-6;
    ui.timeAsked.textContent = capped ? `asked ×${format(requested)}: the module caps it` : '';
    ui.time.dataset.value = message.time_acceleration;
    ui.time.dataset.requested = requested;
    ui.pause.textContent = message.paused ? 'Resume' : 'Pause';
    ui.clock.textContent = `${t.toFixed(1)} s`;
    showStatus();
  };

  const takeMark = (message, live_now) => {
    const track = trackOf(message.vessel ?? 0);
    if (!track) return;
    track.addMark({ t: message.t, kind: message.kind, label: message.label });
    if (message.kind === 'crash') crashNotice.show(track.name, message.label);
    if (message.kind === 'sound') {
      if (live.tracks[live.followed] === track) panel.show(track);
      // Marks from before this page joined are listed, not played.
      if (live_now) sounds.play(message.label);
    }
  };

  const receive = (event) => {
    let message;
    try {
      message = JSON.parse(event.data);
    } catch {
      return;
    }
    live.received += 1;
    switch (message.type) {
      case 'role': {
        const wasPilot = live.role === 'pilot';
        live.role = message.role;
        live.hasPilot = message.pilot;
        // A new pilot flies on from the controls the host has, once a state
        // shows them, hands off until it moves one: sending its own untouched
        // ones would cut the throttle.
        if (!wasPilot && live.role === 'pilot') {
          live.adopting = true;
          controls.release();
        }
        showRole();
        break;
      }
      case 'flight': setFlight(message); break;
      case 'state': takeState(message); break;
      case 'mark': takeMark(message, live.state !== null); break;
      case 'ended':
        live.ended = message;
        ui.ended.hidden = false;
        ui.outputs.replaceChildren(...(message.outputs || []).map((path) => {
          const item = documentRef.createElement('li');
          item.textContent = path;
          return item;
        }));
        showRole();
        break;
      case 'error':
        live.errors.push(message.message);
        say(`The host says: ${message.message}`, 'error');
        break;
      default: break;
    }
  };

  const connect = () => {
    const scheme = location.protocol === 'https:' ? 'wss' : 'ws';
    socket = new WebSocket(`${scheme}://${location.host}/ws`);
    live.socket = socket;
    socket.addEventListener('open', () => { live.connected = true; showStatus(); });
    socket.addEventListener('message', receive);
    socket.addEventListener('close', () => {
      live.connected = false;
      live.role = null;
      showRole();
    });
  };

  // ---- the pilot's commands ----
  const cycleCamera = () => {
    const modes = [...cameraSelect.options].map((o) => o.value);
    cameraSelect.value = modes[(modes.indexOf(cameraSelect.value) + 1) % modes.length];
    live.scene?.setMode(cameraSelect.value);
  };
  const setMuted = (muted) => {
    sounds.setMuted(muted);
    ui.mute.textContent = muted ? 'Sound off' : 'Sound on';
    ui.mute.setAttribute('aria-pressed', String(muted));
  };
  // Steps go from the last one asked for until the host shows it, so that
  // quick presses each take a step.
  let asked = null;
  const timeNow = () => (asked && performance.now() - asked.at < 1000 ? asked.value
    : live.state?.requested_time_acceleration ?? live.state?.time_acceleration ?? 1);
  const stepTime = (direction) => {
    if (!flying()) return;
    const value = nextTimeStep(timeNow(), direction);
    asked = { value, at: performance.now() };
    send({ type: 'time_acceleration', value });
  };
  const commands = {
    'time-up': () => stepTime(1),
    'time-down': () => stepTime(-1),
    pause: () => flying() && send({ type: 'pause', paused: !live.state?.paused }),
    camera: cycleCamera,
    mute: () => setMuted(!sounds.muted),
  };
  const command = (name) => {
    if (commands[name]) commands[name]();
    else if (flying()) controls.command(name);
  };

  cameraSelect.addEventListener('change', () => live.scene?.setMode(cameraSelect.value));
  vesselSelect.addEventListener('change', () => follow(Number(vesselSelect.value)));
  ui.takeOver.addEventListener('click', () => send({ type: 'take_over' }));
  ui.pause.addEventListener('click', () => commands.pause());
  ui.end.addEventListener('click', () => flying() && send({ type: 'end' }));
  ui.restart.addEventListener('click', () => flying() && send({ type: 'restart' }));
  ui.mute.addEventListener('click', () => commands.mute());

  const typing = (event) => event.target instanceof HTMLSelectElement
    || event.target instanceof HTMLInputElement;
  documentRef.addEventListener('keydown', (event) => {
    if (typing(event) || event.metaKey || event.altKey) return;
    const control = hostControlFor(event.code, event.ctrlKey);
    const moduleKey = MODULE_KEYS.some((k) => k.keys.includes(event.code));
    const scan = SCAN_CODES[event.code];
    if (!control && !moduleKey && event.ctrlKey) return;  // the browser's
    if (control || moduleKey) event.preventDefault();
    // One key message per press: a held key's repeats are not new presses.
    if (event.repeat) return;
    if (flying() && scan !== undefined) send({ type: 'key', code: scan, down: true });
    if (moduleKey) return;
    controls.held.add(event.code);
    if (control?.command) command(control.command);
  });
  documentRef.addEventListener('keyup', (event) => {
    controls.held.delete(event.code);
    const scan = SCAN_CODES[event.code];
    if (flying() && scan !== undefined && !typing(event)) send({ type: 'key', code: scan, down: false });
  });
  window.addEventListener('blur', () => controls.held.clear());

  // The mouse stick: drag the knob; let go and it centres.
  ui.stick.addEventListener('pointerdown', (event) => {
    if (!flying()) return;
    ui.stick.setPointerCapture(event.pointerId);
    moveStick(event);
  });
  const moveStick = (event) => {
    if (!ui.stick.hasPointerCapture(event.pointerId)) return;
    const box = ui.stick.getBoundingClientRect();
    const x = (event.clientX - box.left) / box.width * 2 - 1;
    const y = (event.clientY - box.top) / box.height * 2 - 1;
    // Pulled back (down the screen) noses up.
    controls.stick = [Math.max(-1, Math.min(1, x)), Math.max(-1, Math.min(1, y))];
  };
  ui.stick.addEventListener('pointermove', moveStick);
  const release = () => { controls.stick = null; };
  ui.stick.addEventListener('pointerup', release);
  ui.stick.addEventListener('lostpointercapture', release);

  // ---- each animation frame ----
  const showControls = () => {
    const echoed = live.tracks[0]?.latest ?? {};
    const v = live.role === 'pilot' ? controls.values : {
      elevator: echoed.elevator ?? 0, aileron: echoed.aileron ?? 0, rudder: echoed.rudder ?? 0,
      throttle: echoed.throttle ?? echoed.thrust_level ?? 0, brakes: echoed.brakes ?? 0,
    };
    ui.showControls(v);
  };

  let last = performance.now();
  const frame = (now) => {
    const dt = Math.min(0.1, (now - last) / 1000);
    last = now;
    if (flying() && !live.adopting) {
      controls.tick(dt, navigator.getGamepads ? [...navigator.getGamepads()] : []);
      const message = controls.message();
      if (message) send(message);
    }
    showControls();
    const track = live.tracks[live.followed];
    if (live.scene && track && track.times.length > 0) {
      const t = track.end;
      const state = track.stateAt(t);
      panel.update(t, state);
      phase.textContent = `${track.name}: ${track.phaseAt(t) || '-'}`;
      live.scene.render(t);
      sounds.setThrust(live.state?.paused ? 0 : state.thrustLevel);
    }
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);

  setMuted(false);
  showRole();
  connect();

  // For scripts driving the page (the browser tests among them).
  window.live = {
    get role() { return live.role; },
    get hasPilot() { return live.hasPilot; },
    get state() { return live.state; },
    get socket() { return socket; },
    get sent() { return live.sent; },
    get errors() { return live.errors; },
    get ended() { return live.ended; },
    get controls() { return { ...controls.values }; },
    get vessels() { return live.tracks.map((t) => t.name); },
    get sounds() { return sounds.played; },
    get engineSound() { return ENGINE_SOUND; },
    get ready() { return live.scene !== null; },
    takeOver: () => send({ type: 'take_over' }),
  };
  documentRef.body.dataset.ready = 'true';
}

function format(value) {
  if (!Number.isFinite(value)) return '-';
  return Number.isInteger(value) ? String(value) : value.toFixed(1);
}
