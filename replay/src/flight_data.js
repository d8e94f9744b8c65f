// The flight as the host recorded it: per vessel, samples of its state at a
// fixed rate, the animations its module defined (with every component's
// transform), the marks of what happened when and its cockpit camera; the
// world it flew in (runways, parking spots) and the host's focus vessel.

// Where a module's moving parts are found: the mesh and the first group a
// component moves (and the component's kind, where two move the group).
// These are the Zelvar's mesh groups; another vessel's module simply has no
// such parts, and the page shows what it finds.
export const PARTS = {
  // exterior (mesh 0)
  leftWheel: [0, 15], rightWheel: [0, 14], noseGear: [0, 16], noseSteer: [0, 17],
  leftRudder: [0, 23], rightRudder: [0, 25], elevator: [0, 21],
  leftAileron: [0, 27], rightAileron: [0, 19], propeller: [0, 64], canopy: [0, 0],
  // cockpit (mesh 1)
  airspeedNeedle: [1, 6], altimeterHundreds: [1, 8], altimeterThousands: [1, 7],
  horizonPitch: [1, 56], horizonRoll: [1, 67], compassCard: [1, 50],
  pitchNeedle: [1, 64], throttleLever: [1, 62], engineNeedle: [1, 61],
  stickShift: [1, 44, 'translation'], stickRoll: [1, 44, 'rotation'], pitchLinkage: [1, 52],
};

// The mesh the pilot sees from the eye point, whose attachment places it.
export const COCKPIT_MESH = 1;

// The propeller's slot among the meshes, and the mesh the module puts there
// when the propeller spins too fast to see its blades.
export const PROPELLER_MESH = { index: 2, blurred: 'Q58\\Zelvar-Prop-Blurred' };

export class VesselTrack {
  constructor(vessel) {
    this.name = vessel.name;
    this.module = vessel.module;
    this.moduleVersion = vessel.module_version;
    this.animations = vessel.animations;
    this.samples = vessel.samples;
    this.states = vessel.animation_states;
    this.marks = [...vessel.marks].sort((a, b) => a.t - b.t);
    this.meshes = [...(vessel.meshes || [])].sort((a, b) => a.t - b.t);
    this.times = this.samples.t_s;
    // Pages written before the host recorded the camera have none.
    this.camera = vessel.camera ?? null;
    // Where the module attached each mesh (none before the host kept it).
    this.meshOffsets = vessel.mesh_offsets ?? [];
    this.parts = {};
    for (const [part, [mesh, group, kind]] of Object.entries(PARTS)) {
      this.parts[part] = this.findComponent(mesh, group, kind);
    }
  }

  // Where mesh `index` is attached in the vessel frame.
  meshOffset(index) {
    const offset = this.meshOffsets[index];
    return Array.isArray(offset) && offset.length === 3 && offset.every(Number.isFinite)
      ? offset : [0, 0, 0];
  }

  // The part whose component is the parent of `part`'s, or null.
  parentOf(part) {
    const parent = this.parts[part]?.parent;
    if (!Number.isInteger(parent) || parent < 0) return null;
    return Object.keys(this.parts).find((p) => this.parts[p]?.index === parent) ?? null;
  }

  // The module's name: its file's, without folder and extension.
  get moduleName() {
    return String(this.module ?? '').split(/[\\/]/).pop().replace(/\.[^.]*$/, '');
  }

  get start() { return this.times[0]; }
  get end() { return this.times[this.times.length - 1]; }

  // The animation component (of `kind`, if given) that moves `group` of
  // `mesh` first, with its animation's number, or null.
  findComponent(mesh, group, kind) {
    for (let a = 0; a < this.animations.length; ++a) {
      for (const c of this.animations[a].components) {
        if (c.mesh === mesh && c.groups[0] === group && (!kind || c.kind === kind)) {
          return { animation: a, ...c };
        }
      }
    }
    return null;
  }

  // Index i and fraction f with times[i] <= t < times[i + 1].
  locate(t) {
    const times = this.times;
    if (!(t > times[0])) return [0, 0];
    const last = times.length - 1;
    if (t >= times[last]) return [last, 0];
    let lo = 0, hi = last;
    while (hi - lo > 1) {
      const mid = (lo + hi) >> 1;
      if (times[mid] <= t) lo = mid; else hi = mid;
    }
    return [lo, (t - times[lo]) / (times[lo + 1] - times[lo])];
  }

  // The flight state at t, interpolated between samples.
  stateAt(t) {
    const [i, f] = this.locate(t);
    const j = Math.min(i + 1, this.times.length - 1);
    // A column the flight did not record (a live flight's first states
    // bring only some) reads as zero.
    const none = [];
    const s = this.samples;
    const at = (column, k) => (s[column] ?? none)[k] ?? 0;
    const lerp = (column) => {
      const a = at(column, i), b = at(column, j);
      return a + (b - a) * f;
    };
    const angle = (column) => {  // degrees, the short way round
      const a = at(column, i);
      let d = at(column, j) - a;
      d -= 360 * Math.round(d / 360);
      return a + d * f;
    };
    return {
      t,
      index: i,
      east: lerp('east_m'), north: lerp('north_m'), up: lerp('up_m'),
      altitude: lerp('altitude_m'),
      pitch: lerp('pitch_deg'), bank: angle('bank_deg'), heading: angle('heading_deg'),
      airspeed: lerp('airspeed_mps'), verticalSpeed: lerp('vertical_speed_mps'),
      groundContact: at('ground_contact', f < 0.5 ? i : j) === 1,
      thrustLevel: lerp('thrust_level'), thrustMax: at('thrust_max_n', i),
      fuel: lerp('fuel_kg'), distance: lerp('distance_m'),
    };
  }

  // An animation's state at t. A state that jumps by more than half its
  // range between samples (a propeller wrapping round) is not interpolated.
  animationAt(animation, t) {
    const states = this.states[animation];
    if (!states) return 0;
    const [i, f] = this.locate(t);
    const a = states[i], b = states[Math.min(i + 1, states.length - 1)];
    return Math.abs(b - a) > 0.5 ? a : a + (b - a) * f;
  }

  // How far a part's component has moved, 0 at its first state and 1 at its
  // last: the host moves the component linearly over that range.
  progressOf(part, t) {
    const c = this.parts[part];
    if (!c) return null;
    const state = this.animationAt(c.animation, t);
    return (state - c.first) / (c.last - c.first || 1);
  }

  // The angle, in degrees, by which the module has turned a part at t.
  angleOf(part, t) {
    const p = this.progressOf(part, t);
    return p === null ? null : p * this.parts[part].angle_deg;
  }

  // How far a part's component has moved at its animation's initial state,
  // where its mesh stands as modelled: the host moves it from there.
  restProgressOf(part) {
    const c = this.parts[part];
    if (!c) return null;
    const initial = this.animations[c.animation]?.initial;
    return ((Number.isFinite(initial) ? initial : c.first) - c.first) / (c.last - c.first || 1);
  }

  // The angle, in degrees, by which a part is turned at t from where it
  // stands as modelled.
  turnOf(part, t) {
    const p = this.progressOf(part, t);
    return p === null ? null : (p - this.restProgressOf(part)) * this.parts[part].angle_deg;
  }

  // The name of the mesh in slot `index` at t, or null if none was seen.
  meshAt(index, t) {
    let name = null;
    for (const m of this.meshes) {
      if (m.t > t) break;
      if (m.index === index) name = m.name;
    }
    return name;
  }

  // What the view's label says at t: the vessel and its phase, or nothing
  // when no phase has begun.
  phaseLabel(t) {
    const phase = this.phaseAt(t);
    return phase ? `${this.name}: ${phase}` : '';
  }

  // The phase in force at t: the last phase mark at or before it.
  phaseAt(t) {
    let phase = '';
    for (const m of this.marks) {
      if (m.t > t) break;
      if (m.kind === 'phase') phase = m.label;
    }
    return phase;
  }
}

export function readFlightData(documentRef) {
  const element = documentRef.getElementById('flight-data');
  const data = JSON.parse(element.textContent);
  if (!data.vessels || data.vessels.length === 0) {
    throw new Error('the flight has no vessels');
  }
  const vessels = data.vessels.map((v) => new VesselTrack(v));
  const focus = Number.isInteger(data.focus_vessel) && data.focus_vessel < vessels.length
    ? data.focus_vessel : 0;
  // Pages written before the world was data have none, and draw no runway.
  const world = { runways: data.world?.runways ?? [], parking: data.world?.parking ?? [] };
  return { title: data.title, vessels, world, focus };
}
