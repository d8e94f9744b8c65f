// A vessel's flight as it comes live from the host: the same track the replay
// reads (VesselTrack), its samples growing with each state the server sends.
// The track keeps a sample every `sampleStep` seconds of flight time (the
// replay's rate, which the flight message gives) for the path and the
// interpolation, and its last sample is always the latest state. Its
// columns are those the states bring; a state that lacks one keeps its last
// value.
import { VesselTrack } from './flight_data.js';

export class LiveTrack extends VesselTrack {
  // `definition`: a vessel of the flight message (name, module,
  // module_version, animations), without samples.
  constructor(definition, sampleStep) {
    super({
      ...definition,
      samples: { t_s: [] },
      animation_states: (definition.animations || []).map(() => []),
      marks: definition.marks || [],
      meshes: definition.meshes || [],
    });
    this.sampleStep = sampleStep > 0 ? sampleStep : 0.1;
    this.latest = null;
    this.slots = [];  // the mesh names last seen per slot
  }

  // Forgets the flight so far (the host flies it again).
  reset() {
    for (const column of Object.values(this.samples)) column.length = 0;
    for (const states of this.states) states.length = 0;
    this.marks.length = 0;
    this.meshes.length = 0;
    this.slots = [];
    this.latest = null;
  }

  // Takes a state of this vessel: its sample (column -> value), animation
  // states and the mesh name in each slot. Returns the sample's index.
  push(t, sample, animations = [], meshes = []) {
    const times = this.times;
    if (times.length > 0 && t < times[times.length - 1]) this.reset();
    const n = times.length;
    // The latest sample moves on until it is a step past the one before.
    const index = n >= 2 && times[n - 1] - times[n - 2] < this.sampleStep ? n - 1 : n;
    const s = this.samples;
    s.t_s[index] = t;
    for (const [name, value] of Object.entries(sample || {})) {
      if (name !== 't_s' && !(name in s) && Number.isFinite(value)) s[name] = new Array(index).fill(value);
    }
    for (const [name, column] of Object.entries(s)) {
      if (name === 't_s') continue;
      const value = sample?.[name];
      column[index] = Number.isFinite(value) ? value : (column[index - 1] ?? 0);
    }
    this.states.forEach((states, a) => {
      const value = animations[a];
      states[index] = Number.isFinite(value) ? value : (states[index - 1] ?? this.animations[a].initial ?? 0);
    });
    meshes.forEach((name, slot) => {
      if (name !== this.slots[slot]) {
        this.slots[slot] = name;
        if (typeof name === 'string') this.meshes.push({ t, index: slot, name });
      }
    });
    this.latest = sample || {};
    return index;
  }

  addMark(mark) {
    this.marks.push(mark);
  }
}
