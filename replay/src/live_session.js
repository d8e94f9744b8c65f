// What the live page knows of the flight, from the host's messages: this
// page's role, whether anyone flies, the vessels' tracks and their scene,
// the latest state, the module's keys and the host's key codes. It shows
// them (the status line, the role, the time acceleration) as they come.
import { LivePath } from './live_path.js';
import { LiveTrack } from './live_track.js';
import { FlightScene } from './scene.js';

export class LiveSession {
  // `page`: the document, the live layout's elements (`ui`), the 3D view's
  // element, the crash notice, the cockpit panel, the pilot's controls and
  // the sounds.
  constructor(page) {
    Object.assign(this, page);
    this.role = null;
    this.hasPilot = false;
    this.connected = false;
    this.notConnected = null;  // why not, once a connection has dropped
    this.ended = null;
    // A new pilot's controls wait for a state to adopt what the host flies.
    this.adopting = false;
    this.definitions = null;
    this.world = null;
    this.tracks = [];
    this.scene = null;
    this.paths = [];
    this.followed = 0;
    this.state = null;
    this.moduleKeys = [];  // the followed vessel's module's keys: {code, label, what}
    this.scanCodes = {};   // KeyboardEvent.code -> the host's key code
    this.errors = [];
    this.sent = [];
    this.received = 0;
    this.socket = null;
    this.statusTimer = null;
    this.heldUntil = 0;  // the status line keeps its word until then
  }

  get flying() { return this.role === 'pilot' && !this.ended; }

  send(message) {
    if (!this.socket || this.socket.readyState !== WebSocket.OPEN) return false;
    this.socket.send(JSON.stringify(message));
    this.sent.push(message.type);
    if (this.sent.length > 1000) this.sent.splice(0, 500);
    return true;
  }

  receive(event) {
    let message;
    try {
      message = JSON.parse(event.data);
    } catch {
      return;
    }
    this.received += 1;
    switch (message.type) {
      case 'role': this.takeRole(message); break;
      case 'flight': this.setFlight(message); break;
      case 'state': this.takeState(message); break;
      case 'mark': this.takeMark(message, this.state !== null); break;
      case 'ended': this.takeEnded(message); break;
      case 'error':
        this.errors.push(message.message);
        this.say(`The host says: ${message.message}`, 'error');
        this.hold(4000);
        break;
      default: break;
    }
  }

  // ---- what the page shows of the session ----
  say(text, kind = '') {
    const { status } = this.ui;
    status.textContent = text;
    status.className = kind;
    clearTimeout(this.statusTimer);
    this.heldUntil = 0;
  }

  // A word for a moment, then the status again.
  notice(text) {
    this.say(text, 'warn');
    this.hold(3000);
  }

  // Keeps what the status line says for `ms`: the states that come many
  // times a second must not wipe it at once.
  hold(ms) {
    this.heldUntil = performance.now() + ms;
    this.statusTimer = setTimeout(() => { this.heldUntil = 0; this.showStatus(); }, ms);
  }

  showStatus() {
    if (this.ended) return this.say('Flight ended', 'ended');
    if (!this.connected) return this.say(this.notConnected ?? 'Not connected to the flight', 'error');
    if (performance.now() < (this.heldUntil ?? 0)) return undefined;
    if (!this.hasPilot) return this.say('No one is flying: the flight waits for a pilot', 'warn');
    if (this.state?.paused) return this.say('Paused', 'warn');
    return this.say('');
  }

  showRole() {
    const { ui } = this;
    // Once the flight has ended its host has gone: nothing is connecting.
    ui.role.textContent = this.ended && !this.connected ? 'Flight ended'
      : this.role === 'pilot' ? 'You fly' : this.role === 'watcher'
        ? (this.hasPilot ? 'You watch' : 'You watch: no pilot') : 'connecting';
    ui.role.dataset.role = this.role || '';
    ui.takeOver.hidden = this.role !== 'watcher' || !!this.ended;
    for (const button of [ui.pause, ui.end, ui.restart]) button.disabled = !this.flying;
    this.documentRef.body.dataset.role = this.role || '';
    this.showStatus();
  }

  follow(index) {
    this.followed = index;
    this.vesselSelect.value = String(index);
    const track = this.tracks[index];
    if (!track) return;
    this.facts.textContent = `${track.moduleName}, version ${track.moduleVersion} · live`;
    this.facts.title = track.module;
    this.scene?.follow(index);
    this.panel.show(track);
    this.showModuleKeys();
  }

  // The key card lists the followed vessel's module's keys.
  showModuleKeys() {
    this.moduleKeys = this.definitions?.[this.followed]?.keys ?? [];
    this.ui.showModuleKeys(this.moduleKeys);
  }

  trackOf(vessel) {
    return typeof vessel === 'number' ? this.tracks[vessel]
      : this.tracks.find((t) => t.name === vessel) ?? this.tracks[0];
  }

  // ---- the host's messages ----
  takeRole(message) {
    const wasPilot = this.role === 'pilot';
    this.role = message.role;
    this.hasPilot = message.pilot;
    // A new pilot flies on from the controls the host has, once a state
    // shows them, hands off until it moves one: sending its own untouched
    // ones would cut the throttle.
    if (!wasPilot && this.role === 'pilot') {
      this.adopting = true;
      this.controls.release();
    }
    this.showRole();
  }

  setFlight(message) {
    this.crashNotice.hide();
    const vessels = message.vessels || [];
    const same = this.definitions && this.definitions.length === vessels.length
      && this.definitions.every((v, i) => v.name === vessels[i].name);
    this.definitions = vessels;
    this.world = message.world ?? null;
    this.scanCodes = message.scan_codes ?? {};
    this.hud.setWorld(this.world);
    if (message.title) this.documentRef.getElementById('title').textContent = message.title;
    if (same && this.tracks.length > 0) {
      // The host flies the flight again from its start: the pilot's controls
      // start from what the host has again, hands off until one is moved.
      this.controls.release();
      this.adopting = this.role === 'pilot';
      for (const track of this.tracks) track.reset();
      this.panel.show(this.tracks[this.followed]);
      this.showModuleKeys();
      return;
    }
    if (this.scene) {
      this.scene.renderer.domElement.remove();
      this.scene.renderer.dispose();
      this.scene = null;
    }
    this.tracks = vessels.map((v) => new LiveTrack(v, message.sample_step_s));
    this.vesselSelect.replaceChildren();
    this.tracks.forEach((t, i) => this.vesselSelect.add(new Option(t.name, String(i))));
    this.showModuleKeys();
  }

  takeState(message) {
    this.state = message;
    const t = Number(message.t);
    if (!Number.isFinite(t) || this.tracks.length === 0) return;
    (message.vessels || []).forEach((v, i) => {
      const track = this.trackOf(v.name ?? i);
      if (!track) return;
      const sampleTime = Number.isFinite(v.sample?.t_s) ? v.sample.t_s : t;
      const index = track.push(sampleTime, v.sample, v.animations, v.meshes);
      const at = this.tracks.indexOf(track);
      this.paths[at]?.set(index, track.samples.east_m[index], track.samples.up_m[index],
        track.samples.north_m[index]);
    });
    if (!this.scene && this.tracks.every((track) => track.times.length > 0)) this.buildScene();
    const held = this.tracks[0]?.latest;
    if (held) {
      this.controls.adopt({ ...held, throttle: held.throttle ?? held.thrust_level });
      this.adopting = false;
    }
    this.showTime(message);
    this.ui.pause.textContent = message.paused ? 'Resume' : 'Pause';
    this.ui.clock.textContent = `${t.toFixed(1)} s`;
    this.showStatus();
  }

  buildScene() {
    this.scene = new FlightScene(this.view, this.tracks, this.world);
    this.paths = this.scene.paths.map((line) => new LivePath(line));
    this.tracks.forEach((track, i) => track.times.forEach((_, k) => this.paths[i].set(k,
      track.samples.east_m[k], track.samples.up_m[k], track.samples.north_m[k])));
    this.scene.setMode(this.cameraSelect.value);
    this.follow(Math.min(this.followed, this.tracks.length - 1));
  }

  showTime(message) {
    const { ui } = this;
    const requested = message.requested_time_acceleration ?? message.time_acceleration;
    ui.time.textContent = `time ×${format(message.time_acceleration)}`;
    // Said only when the module did it, not when the scenario's timeline did.
    const capped = message.time_acceleration_set_by === 'module' && requested > message.time_acceleration;
    ui.timeAsked.textContent = capped ? `asked ×${format(requested)}: the module caps it` : '';
    ui.time.dataset.value = message.time_acceleration;
    ui.time.dataset.requested = requested;
  }

  takeMark(message, liveNow) {
    const track = this.trackOf(message.vessel ?? 0);
    if (!track) return;
    track.addMark({ t: message.t, kind: message.kind, label: message.label });
    if (message.kind === 'crash') this.crashNotice.show(track.name, message.label);
    if (message.kind === 'sound') {
      if (this.tracks[this.followed] === track) this.panel.show(track);
      // Marks from before this page joined are listed, not played.
      if (liveNow) this.sounds.play(message.label);
    }
  }

  takeEnded(message) {
    this.ended = message;
    this.ui.showOutputs((message.outputs || []).filter((path) => typeof path === 'string'));
    this.showRole();
  }
}

export function format(value) {
  if (!Number.isFinite(value)) return '-';
  return Number.isInteger(value) ? String(value) : value.toFixed(1);
}
