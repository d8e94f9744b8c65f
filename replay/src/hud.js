// The heads-up strip over the 3D view, whatever the camera: airspeed,
// altitude, vertical speed, heading, pitch and bank, the elevator trim, and
// the runway ahead (the distance to its threshold and where its centreline
// lies; on the runway, how much of it is left). Each reading keeps its value
// in data-value, as shown, and the strip the flight time it shows in data-t.
import { bankText } from './panel.js';

const DEG = Math.PI / 180;
// A runway is "ahead" when its direction is within this of the heading...
const ALIGNED_DEG = 45;
// ...and its threshold within this distance, inside a cone this wide
// (sideways per metre out, and at least the floor).
const APPROACH_M = 20000;
const CONE = 0.4;
const CONE_FLOOR_M = 300;

// The runway a vessel at (east, north) heading `heading` (degrees) is
// approaching or rolling along, or null: { name, toThreshold (m, positive
// before it), remaining (m of runway ahead, on it), right (m right of the
// centreline, seen along the runway) }. `runways` as the flight's world.
export function runwayAhead(runways, { east, north, heading }) {
  let best = null;
  for (const r of runways || []) {
    const turn = ((heading - r.heading_deg) % 360 + 540) % 360 - 180;
    if (Math.abs(turn) > ALIGNED_DEG) continue;
    const h = r.heading_deg * DEG;
    const de = east - r.threshold_east_m, dn = north - r.threshold_north_m;
    const along = de * Math.sin(h) + dn * Math.cos(h);
    const right = de * Math.cos(h) - dn * Math.sin(h);
    const length = r.length_m ?? 2400, width = r.width_m ?? 30;
    let candidate = null;
    if (along < 0 && -along <= APPROACH_M && Math.abs(right) <= Math.max(CONE_FLOOR_M, -CONE * along)) {
      candidate = { toThreshold: -along, remaining: length, right, distance: -along };
    } else if (along >= 0 && along <= length && Math.abs(right) <= width) {
      candidate = { toThreshold: -along, remaining: length - along, right, distance: 0 };
    }
    if (candidate && (!best || candidate.distance < best.distance)) {
      best = { name: [r.airfield, r.name].filter(Boolean).join(' '), ...candidate };
    }
  }
  if (best) delete best.distance;
  return best;
}

const distanceText = (m) => (m >= 1000 ? `${(m / 1000).toFixed(1)} km` : `${Math.round(m)} m`);

export function centrelineText(right) {
  const m = Math.abs(right);
  if (m < 0.5) return 'on the centreline';
  return `centreline ${m < 10 ? m.toFixed(1) : Math.round(m)} m ${right > 0 ? 'left' : 'right'}`;
}

export class HeadsUp {
  constructor(documentRef, view) {
    this.strip = documentRef.createElement('div');
    this.strip.id = 'hud';
    this.items = {};
    for (const name of ['airspeed', 'altitude', 'vspeed', 'heading', 'pitch', 'bank', 'trim', 'runway']) {
      const item = documentRef.createElement('span');
      item.id = `hud-${name}`;
      this.strip.appendChild(item);
      this.items[name] = item;
    }
    view.appendChild(this.strip);
    this.runways = [];
  }

  setWorld(world) {
    this.runways = world?.runways ?? [];
  }

  show(name, text, value) {
    const item = this.items[name];
    if (item.textContent !== text) item.textContent = text;
    const data = value === null ? '' : String(value);
    if (item.dataset.value !== data) item.dataset.value = data;
  }

  // `state`: the followed vessel's, as VesselTrack.stateAt gives it;
  // `trim`: the elevator trim, -1..1.
  update(state, trim) {
    this.strip.dataset.t = state.t.toFixed(3);
    const vs = state.verticalSpeed;
    const heading = ((state.heading % 360) + 360) % 360;
    this.show('airspeed', `${state.airspeed.toFixed(0)} m/s`, state.airspeed.toFixed(2));
    this.show('altitude', `${state.altitude.toFixed(0)} m`, state.altitude.toFixed(2));
    this.show('vspeed', `${vs >= 0 ? '▲' : '▼'} ${Math.abs(vs).toFixed(1)} m/s`, vs.toFixed(2));
    this.show('heading', `HDG ${String(Math.round(heading) % 360).padStart(3, '0')}°`, heading.toFixed(2));
    this.show('pitch', `pitch ${state.pitch >= 0 ? '+' : '−'}${Math.abs(state.pitch).toFixed(1)}°`, state.pitch.toFixed(2));
    this.show('bank', `bank ${bankText(state.bank)}`, state.bank.toFixed(2));
    const t = Number.isFinite(trim) ? trim : 0;
    this.show('trim', `trim ${Math.abs(t) < 0.005 ? '0' : `${Math.abs(t).toFixed(2)} ${t > 0 ? 'nose up' : 'nose down'}`}`,
      t.toFixed(4));

    const runway = runwayAhead(this.runways, state);
    const item = this.items.runway;
    if (!runway) {
      this.show('runway', '', null);
      item.hidden = true;
      return;
    }
    item.hidden = false;
    const where = runway.toThreshold > 0 ? `threshold ${distanceText(runway.toThreshold)}`
      : `${distanceText(runway.remaining)} of runway ahead`;
    this.show('runway', `${runway.name} · ${where} · ${centrelineText(runway.right)}`, runway.name);
    item.dataset.toThreshold = runway.toThreshold.toFixed(1);
    item.dataset.remaining = runway.remaining.toFixed(1);
    item.dataset.right = runway.right.toFixed(2);
  }
}
