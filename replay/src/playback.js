// The replay clock and its controls: play, pause, speed, the time slider
// with the flight's events marked on it, and the keyboard.

export const SPEEDS = [1, 2, 4, 8, 16, 32, 64];
const STEP_S = 5;
const BIG_STEP_S = 30;

// The events marked on the time line, by the host's milestone labels.
export const MARKED_EVENTS = ['liftoff', 'gear up', 'gear down', 'envelope reached', 'touchdown', 'stop'];

export class Playback {
  constructor(documentRef, onChange) {
    this.doc = documentRef;
    this.onChange = onChange;
    this.start = 0;
    this.end = 0;
    this.time = 0;
    this.playing = false;
    this.speed = 8;
    this.marks = [];
    this.slider = documentRef.getElementById('slider');
    this.button = documentRef.getElementById('play');
    this.speedSelect = documentRef.getElementById('speed');
    this.clock = documentRef.getElementById('clock');
    this.markLayer = documentRef.getElementById('marks');

    this.button.addEventListener('click', () => this.toggle());
    this.slider.addEventListener('input', () => this.seek(Number(this.slider.value)));
    this.speedSelect.addEventListener('change', () => this.setSpeed(Number(this.speedSelect.value)));
    documentRef.addEventListener('keydown', (event) => this.key(event));
  }

  // The time line of one vessel: its span and its marks.
  load(track) {
    this.start = track.start;
    this.end = track.end;
    this.slider.min = this.start;
    this.slider.max = this.end;
    // A crash's label is its figures: the time line names it "crash".
    this.marks = track.marks.filter((m) => (m.kind === 'milestone' && MARKED_EVENTS.includes(m.label))
      || m.kind === 'crash').map((m) => (m.kind === 'crash'
      ? { ...m, label: 'crash', details: `crashed: ${m.label}` } : m));
    this.markLayer.replaceChildren();
    let lastLeft = -1, row = 0;
    for (const m of this.marks) {
      const mark = this.doc.createElement('span');
      mark.className = 'mark';
      mark.textContent = m.label;
      mark.title = `${m.details ?? m.label} at ${m.t.toFixed(1)} s`;
      mark.dataset.t = m.t;
      mark.dataset.label = m.label;
      const left = this.fraction(m.t) * 100;
      // Events close together take turns on two rows, so that both read.
      row = left - lastLeft < 7 ? 1 - row : 0;
      lastLeft = left;
      mark.style.left = `${left}%`;
      mark.classList.toggle('lower', row === 1);
      mark.addEventListener('click', () => this.seek(m.t));
      this.markLayer.appendChild(mark);
    }
    this.seek(Math.min(Math.max(this.time, this.start), this.end));
  }

  fraction(t) {
    return this.end > this.start ? (t - this.start) / (this.end - this.start) : 0;
  }

  seek(t) {
    this.time = Math.min(Math.max(t, this.start), this.end);
    this.slider.value = this.time;
    this.clock.textContent = `${this.time.toFixed(1)} s of ${this.end.toFixed(0)} s`;
    this.onChange(this.time);
  }

  play() {
    if (this.time >= this.end) this.seek(this.start);
    this.playing = true;
    this.button.textContent = 'pause';
  }

  pause() {
    this.playing = false;
    this.button.textContent = 'play';
  }

  toggle() {
    if (this.playing) this.pause(); else this.play();
  }

  setSpeed(speed) {
    this.speed = SPEEDS.includes(speed) ? speed : 8;
    this.speedSelect.value = String(this.speed);
  }

  // Advances by a frame of wall time while playing.
  tick(wallSeconds) {
    if (!this.playing) return;
    const next = this.time + wallSeconds * this.speed;
    if (next >= this.end) {
      this.seek(this.end);
      this.pause();
    } else {
      this.seek(next);
    }
  }

  jumpToMark(direction) {
    const all = this.marks.map((m) => m.t);
    const target = direction > 0
      ? all.find((t) => t > this.time + 0.05)
      : [...all].reverse().find((t) => t < this.time - 0.05);
    if (target !== undefined) this.seek(target);
  }

  key(event) {
    if (event.target instanceof HTMLSelectElement || event.ctrlKey || event.metaKey || event.altKey) return;
    const step = event.shiftKey ? BIG_STEP_S : STEP_S;
    const index = SPEEDS.indexOf(this.speed);
    switch (event.key) {
      case ' ': case 'k': this.toggle(); break;
      case 'ArrowLeft': this.seek(this.time - step); break;
      case 'ArrowRight': this.seek(this.time + step); break;
      case 'Home': this.seek(this.start); break;
      case 'End': this.seek(this.end); break;
      case ',': this.jumpToMark(-1); break;
      case '.': this.jumpToMark(1); break;
      case '[': this.setSpeed(SPEEDS[Math.max(0, index - 1)]); break;
      case ']': this.setSpeed(SPEEDS[Math.min(SPEEDS.length - 1, index + 1)]); break;
      default: return;
    }
    event.preventDefault();
  }
}
