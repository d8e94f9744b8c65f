// The live page's sounds, with WebAudio: the waves the module plays (marks of
// kind "sound", named by their wave files) once each, and the engine as a
// loop whose pitch and loudness follow the thrust level. The server serves
// the waves at /sounds/<file>. Browsers start audio only after the person
// has clicked or pressed a key: nothing sounds before.

export const ENGINE_SOUND = 'Zelvar-Eng.wav';

export class LiveSounds {
  constructor(documentRef) {
    this.context = null;
    this.buffers = new Map();  // file -> Promise of an AudioBuffer, or null
    this.muted = false;
    this.engine = null;
    this.level = 0;
    this.played = [];  // the waves asked for, for scripts reading the page
    const unlock = () => this.unlock();
    for (const type of ['pointerdown', 'keydown']) documentRef.addEventListener(type, unlock, true);
  }

  unlock() {
    if (this.context) return;
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return;
    this.context = new Context();
    this.master = this.context.createGain();
    this.master.gain.value = this.muted ? 0 : 1;
    this.master.connect(this.context.destination);
    this.context.resume?.();
    this.startEngine();
  }

  load(file) {
    if (!this.buffers.has(file)) {
      this.buffers.set(file, fetch(`sounds/${encodeURIComponent(file)}`)
        .then((response) => (response.ok ? response.arrayBuffer() : null))
        .then((bytes) => (bytes ? this.context.decodeAudioData(bytes) : null))
        .catch(() => null));
    }
    return this.buffers.get(file);
  }

  // A wave the module played.
  async play(file) {
    this.played.push(file);
    if (!this.context || this.muted) return;
    const buffer = await this.load(file);
    if (!buffer) return;
    const source = this.context.createBufferSource();
    source.buffer = buffer;
    source.connect(this.master);
    source.start();
  }

  async startEngine() {
    const buffer = await this.load(ENGINE_SOUND);
    if (!buffer || this.engine) return;
    const source = this.context.createBufferSource();
    source.buffer = buffer;
    source.loop = true;
    const gain = this.context.createGain();
    gain.gain.value = 0;
    source.connect(gain).connect(this.master);
    source.start();
    this.engine = { source, gain };
    this.setThrust(this.level);
  }

  // The thrust level, 0..1: silent at 0, higher and louder with thrust.
  setThrust(level) {
    this.level = Math.min(1, Math.max(0, level || 0));
    if (!this.engine) return;
    const now = this.context.currentTime;
    this.engine.source.playbackRate.setTargetAtTime(0.7 + 0.8 * this.level, now, 0.1);
    this.engine.gain.gain.setTargetAtTime(this.level > 0.005 ? 0.15 + 0.55 * this.level : 0, now, 0.1);
  }

  setMuted(muted) {
    this.muted = muted;
    if (this.master) this.master.gain.value = muted ? 0 : 1;
  }
}
