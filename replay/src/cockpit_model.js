// The cockpit the pilot sits in, built from what the module told the host:
// its animation components on the cockpit mesh (each instrument's face
// where its component's reference point lies, facing along its axis; each
// needle, card, ball and lever turned as its component turns it, a child
// inside its parent), that mesh's attachment offset and the eye point. The
// drawing is ours: faces printed as the flat panel prints them, sized to the
// spacing of the reference points, and a cockpit round them
// (cockpit_shell.js). A module with none of these components gets the
// cockpit with an empty panel.
import * as THREE from 'three';
import { add, ball, bar, coloured, merged, textured, turned } from './cockpit_geometry.js';
import { canopyGeometries, shellGeometries } from './cockpit_shell.js';
import { COLOURS, DIALS, RIM_R } from './dial_faces.js';
import { COCKPIT_MESH, PARTS } from './flight_data.js';
import { HALF, ballTexture, instrumentAtlas, toCell } from './instrument_atlas.js';
import { MovingPart, v } from './moving_part.js';

// The instruments, by the parts that move on them (flight_data.js PARTS).
const INSTRUMENT_PARTS = {
  airspeed: Object.keys(DIALS.airspeed.needles),
  altimeter: Object.keys(DIALS.altimeter.needles),
  pitch: Object.keys(DIALS.pitch.needles),
  engine: Object.keys(DIALS.engine.needles),
  compass: ['compassCard'],
  horizon: ['horizonRoll', 'horizonPitch'],
};

const FACE = 0.93;          // the printed face's radius, of the instrument's
const SPACING = 0.48;       // an instrument's radius, of the way to its nearest
const LONE_RADIUS = 0.025;  // an instrument with no neighbour, m
const LEVER_LENGTH = 0.075;
const STICK_LENGTH = 0.1;
const STICK_TILT = 25;      // degrees aft of upright, at rest

let shared = null;
// Materials and the faces' texture: one set for every cockpit on the page.
function materials() {
  if (shared) return shared;
  const atlas = instrumentAtlas();
  shared = {
    atlas,
    lit: new THREE.MeshLambertMaterial({ vertexColors: true, side: THREE.DoubleSide }),
    faces: new THREE.MeshBasicMaterial({ map: atlas.texture, alphaTest: 0.5, side: THREE.DoubleSide }),
    ball: new THREE.MeshBasicMaterial({ map: ballTexture() }),
    needles: new THREE.MeshBasicMaterial({ vertexColors: true, side: THREE.DoubleSide }),
    glass: new THREE.MeshBasicMaterial({
      color: 0xcfe8ff, transparent: true, opacity: 0.1, depthWrite: false, side: THREE.DoubleSide,
    }),
  };
  return shared;
}

const onCockpitMesh = (c, kind = 'rotation') => !!c && c.kind === kind && c.mesh === COCKPIT_MESH;
const unit = (a) => {
  const n = Math.hypot(...a) || 1;
  return a.map((x) => x / n);
};

// Where everything goes, in the vessel frame: the instruments found (centre,
// axis, radius, depth behind the panel), the panel's plane and outline, the
// controls' pivots, the sills and the canopy.
export function cockpitLayout(track) {
  const offset = track.meshOffset(COCKPIT_MESH);
  const eyeGiven = track.camera?.offset_m;
  const eye = Array.isArray(eyeGiven) && eyeGiven.every(Number.isFinite) ? eyeGiven : [0, 0, 0];
  const instruments = [];
  for (const [name, parts] of Object.entries(INSTRUMENT_PARTS)) {
    const found = parts.filter((p) => onCockpitMesh(track.parts[p]));
    if (found.length === 0) continue;
    const main = track.parts[found[0]];
    instruments.push({ name, parts: found, centre: add(main.reference, offset), axis: unit(main.vector) });
  }
  // Each instrument as wide as the way to its nearest neighbour allows,
  // measured across its face.
  for (const a of instruments) {
    let nearest = Infinity;
    for (const b of instruments) {
      if (a === b) continue;
      const d = add(b.centre, a.centre, -1);
      const along = d[0] * a.axis[0] + d[1] * a.axis[1] + d[2] * a.axis[2];
      nearest = Math.min(nearest, Math.hypot(...add(d, a.axis, -along)));
    }
    a.radius = Number.isFinite(nearest) ? Math.min(0.06, Math.max(0.008, SPACING * nearest)) : LONE_RADIUS;
  }
  // The panel lies in the dials' plane; an instrument deeper than that is
  // seen through a window in it.
  const dials = instruments.filter((i) => i.name !== 'horizon');
  const panelZ = dials.length > 0 ? Math.min(...dials.map((i) => i.centre[2]))
    : instruments.length > 0 ? instruments[0].centre[2] : Math.max(offset[2], eye[2] + 0.3);
  for (const i of instruments) i.depth = Math.max(0, i.centre[2] - panelZ);
  const windows = instruments.filter((i) => i.depth > 0.005).map((i) => ({
    x: i.centre[0], y: i.centre[1], radius: FACE * i.radius, depth: i.depth + i.radius,
  }));

  // Wide enough for what is on it; its top below the eye, so that the
  // pilot looks out over it.
  const tops = instruments.map((i) => i.centre[1] + i.radius);
  const bottoms = instruments.map((i) => i.centre[1] - i.radius);
  const widest = Math.max(0, ...instruments.map((i) => Math.abs(i.centre[0]) + i.radius));
  const halfWidth = Math.max(0.22, widest + 0.04);
  const top = Math.min(eye[1] - 0.008, tops.length > 0 ? Math.max(...tops) + 0.014 : eye[1] - 0.03);
  const bottom = bottoms.length > 0 ? Math.min(Math.min(...bottoms) - 0.03, top - 0.08) : eye[1] - 0.2;
  const layout = {
    offset, eye, instruments, windows, panelZ, halfWidth, wall: halfWidth + 0.04, top, bottom,
    sill: eye[1] - 0.12, floor: eye[1] - 0.45, consoleInner: 0.065, consoleTop: bottom - 0.025,
    canopy: { height: 0.3, length: panelZ - eye[2] + 0.42 }, slot: null,
  };

  // The throttle lever stands in a slot cut up from the panel's lower edge,
  // clear of the instruments above it.
  const lever = track.parts.throttleLever;
  if (onCockpitMesh(lever)) {
    const pivot = add(lever.reference, offset);
    const half = 0.018;
    const above = instruments.filter((i) => Math.abs(i.centre[0] - pivot[0]) < i.radius + half);
    const slotTop = Math.min(pivot[1] + LEVER_LENGTH + 0.03,
      ...above.map((i) => i.centre[1] - i.radius - 0.006));
    if (slotTop > bottom + 0.01 && pivot[2] > panelZ) {
      layout.slot = {
        left: pivot[0] - half, right: pivot[0] + half, top: slotTop,
        floor: Math.min(bottom, pivot[1] - 0.012), depth: pivot[2] - panelZ + 0.03,
      };
    }
  }
  // The stick stands at the front of a console.
  const roll = track.parts.stickRoll;
  if (onCockpitMesh(roll)) {
    const pivot = add(roll.reference, offset);
    layout.consoleInner = Math.max(0.06, Math.abs(pivot[0]) - 0.035);
    layout.consoleTop = Math.min(pivot[1] - 0.006, bottom - 0.01);
  }
  return layout;
}

// An instrument's face frame in three.js: origin at `centre`, +z towards
// the pilot along its axis, +y as near the vessel's up as the face allows.
// A face seen from behind its axis is mirrored, so that its needles still
// turn the way its marks run.
function faceFrame(centre, axis, eye) {
  const c = v(...centre);
  let n = v(...axis).normalize().negate();
  let mirrored = false;
  if (n.dot(v(...eye).sub(c)) < 0) {
    n = n.negate();
    mirrored = true;
  }
  let up = new THREE.Vector3(0, 1, 0).addScaledVector(n, -n.y);
  if (up.lengthSq() < 1e-6) up = new THREE.Vector3(0, 0, -1).addScaledVector(n, n.z);
  up.normalize();
  const right = new THREE.Vector3().crossVectors(up, n);
  if (mirrored) right.negate();
  return new THREE.Matrix4().makeBasis(right, up, n).setPosition(c);
}

// A printed face of `radius` (its rim), at height z above its frame's
// plane: a disc, so that nothing samples the texture near its cell's edge.
function faceDisc(radius, rect, z) {
  const g = new THREE.CircleGeometry(radius, 48);
  const uv = g.getAttribute('uv');
  for (let i = 0; i < uv.count; ++i) {
    uv.setXY(i, 0.5 + (uv.getX(i) - 0.5) * RIM_R / HALF, 0.5 + (uv.getY(i) - 0.5) * RIM_R / HALF);
  }
  toCell(g, rect);
  g.translate(0, 0, z);
  return textured(g);
}

// A needle in its face's units (y up from the pivot), at height z.
function needleGeometry({ length, width, colour }, unitM, z) {
  const g = new THREE.BufferGeometry();
  g.setAttribute('position', new THREE.Float32BufferAttribute([
    -width * unitM, -8 * unitM, z, width * unitM, -8 * unitM, z, 0, length * unitM, z], 3));
  return coloured(g, colour);
}

function bezel(radius) {
  const profile = [[FACE - 0.01, 0], [FACE, 0.003], [0.98, 0.004], [1, 0]]
    .map(([r, h]) => new THREE.Vector2(r * radius, h));
  return new THREE.LatheGeometry(profile, 40).rotateX(Math.PI / 2);
}

const framed = (object, matrix) => {
  object.matrixAutoUpdate = false;
  object.matrix.copy(matrix);
  return object;
};

export class CockpitModel {
  constructor(track) {
    this.track = track;
    this.root = new THREE.Group();
    this.root.name = 'cockpit';
    this.materials = materials();
    this.layout = cockpitLayout(track);
    this.parts = new Map();  // part name -> MovingPart, for the parts found
    this.held = new Map();   // part name -> what is drawn as at its initial state
    this.markers = [];       // [part name, Object3D on what the part moves]
    this.lit = shellGeometries(this.layout);
    this.faces = [];

    for (const instrument of this.layout.instruments) this.buildInstrument(instrument);
    this.buildControls();
    this.root.add(new THREE.Mesh(merged(this.lit), this.materials.lit));
    this.root.add(new THREE.Mesh(merged(this.faces), this.materials.faces));
    this.buildCanopy();
    this.placeAtRest();
  }

  // The moving part `name`, inside `parent`'s when there is one: a child
  // turns about its axis as its parent has carried it.
  part(name, parent = this.track.parentOf(name)) {
    if (this.parts.has(name)) return this.parts.get(name);
    const p = new MovingPart(this.track.parts[name], [0, 0, 0], this.layout.offset);
    this.parts.set(name, p);
    const outer = parent && this.track.parts[parent]?.mesh === COCKPIT_MESH ? this.restingIn(parent) : null;
    (outer ?? this.root).add(p.object);
    return p;
  }

  mark(name, object, point) {
    const m = new THREE.Object3D();
    m.position.copy(point);
    object.add(m);
    this.markers.push([name, m]);
  }

  // A group in `name`'s part for what is drawn as it stands at its
  // animation's initial state: the host moves a mesh from there, by the
  // state's distance from it (placeAtRest).
  restingIn(name) {
    if (!this.held.has(name)) {
      const group = new THREE.Group();
      group.matrixAutoUpdate = false;
      this.part(name).add(group);
      this.held.set(name, group);
    }
    return this.held.get(name);
  }

  buildInstrument(instrument) {
    const { rects } = this.materials.atlas;
    const faceR = FACE * instrument.radius;
    const unitM = faceR / RIM_R;
    const onPanel = instrument.depth > 0.005
      ? [instrument.centre[0], instrument.centre[1], this.layout.panelZ] : instrument.centre;
    const frame = faceFrame(onPanel, instrument.axis, this.layout.eye);
    this.lit.push(coloured(bezel(instrument.radius), 0x23272c).applyMatrix4(frame));
    const dial = DIALS[instrument.name];
    if (dial) {
      this.faces.push(faceDisc(faceR, rects[instrument.name], 0.0008).applyMatrix4(frame));
      // Each needle drawn where it points at its animation's first state.
      const atFirst = frame.clone().multiply(new THREE.Matrix4().makeRotationZ(-dial.rest * Math.PI / 180));
      instrument.parts.forEach((name, k) => {
        const shape = dial.needles[name];
        const z = 0.0014 + 0.0004 * k;
        const needle = framed(new THREE.Mesh(needleGeometry(shape, unitM, z), this.materials.needles), atFirst);
        this.mark(name, needle, new THREE.Vector3(0, shape.length * unitM, z));
        this.part(name).add(needle);
      });
      this.lit.push(coloured(new THREE.CylinderGeometry(4 * unitM, 4 * unitM, 0.001, 12)
        .rotateX(Math.PI / 2).translate(0, 0, 0.0026), COLOURS.hub).applyMatrix4(frame));
    } else if (instrument.name === 'compass') {
      this.faces.push(faceDisc(faceR, rects.compassFace, 0.0008).applyMatrix4(frame),
        faceDisc(faceR, rects.compassGlass, 0.0022).applyMatrix4(frame));
      // North at the top at the card's first state.
      const card = framed(new THREE.Mesh(faceDisc(faceR, rects.compassCard, 0.0014), this.materials.faces), frame);
      this.mark('compassCard', card, new THREE.Vector3(0, 50 * unitM, 0.0014));
      this.part('compassCard').add(card);
    } else {
      this.buildHorizon(instrument, frame, faceR, unitM);
    }
  }

  // The ball turns in a window behind the panel, rolled (and pitched inside
  // the roll) about its reference point; drawn level, as the horizon stands
  // at its animations' initial states. A pointer at the window's top rolls
  // with the roll alone.
  buildHorizon(instrument, frame, faceR, unitM) {
    const { rects } = this.materials.atlas;
    this.faces.push(faceDisc(faceR, rects.horizonGlass, 0.0022).applyMatrix4(frame));
    const parts = instrument.parts;
    const ballPart = parts.includes('horizonPitch') ? 'horizonPitch' : 'horizonRoll';
    // The ball reaches the window, so that it fills it from any seat; where
    // it would show in the lever's slot it is cut away.
    const radius = Math.max(0.005, Math.min(4 * faceR, instrument.depth || faceR));
    const sphere = new THREE.SphereGeometry(radius, 48, 24);
    const ballMesh = framed(new THREE.Mesh(sphere, this.ballMaterial(instrument, radius)),
      faceFrame(instrument.centre, instrument.axis, this.layout.eye));
    ballMesh.name = 'horizon ball';
    this.mark(ballPart, ballMesh, new THREE.Vector3(0, radius, 0));
    this.mark(ballPart, ballMesh, new THREE.Vector3(0, 0, radius));
    this.restingIn(ballPart).add(ballMesh);
    if (parts.includes('horizonRoll') && ballPart !== 'horizonRoll') {
      const y = 46 * unitM, z = -0.002;
      const g = new THREE.BufferGeometry();
      g.setAttribute('position', new THREE.Float32BufferAttribute([
        -4 * unitM, y - 7 * unitM, z, 4 * unitM, y - 7 * unitM, z, 0, y, z], 3));
      const pointer = framed(new THREE.Mesh(coloured(g, COLOURS.symbol), this.materials.needles), frame);
      this.mark('horizonRoll', pointer, new THREE.Vector3(0, y, z));
      this.restingIn('horizonRoll').add(pointer);
    }
  }

  // The ball's material, cut at the slot's side wall if the ball reaches
  // into the slot (the plane follows the vessel: update()).
  ballMaterial(instrument, radius) {
    const slot = this.layout.slot;
    const x = instrument.centre[0];
    const side = !slot ? 0 : x < slot.left && x + radius > slot.left ? -1
      : x > slot.right && x - radius < slot.right ? 1 : 0;
    if (side === 0) return this.materials.ball;
    // Keeps what lies on the ball's side of the wall (a little wider than
    // the slot).
    const wall = side < 0 ? slot.left - 0.001 : slot.right + 0.001;
    this.clip = {
      local: new THREE.Plane(new THREE.Vector3(side, 0, 0), -side * wall),
      world: new THREE.Plane(),
    };
    const material = this.materials.ball.clone();
    material.clippingPlanes = [this.clip.world];
    return material;
  }

  // The throttle lever (drawn at its first state, swinging about upright
  // over its range), the stick on its console (drawn centred) and the
  // elevator's bellcrank behind the panel.
  buildControls() {
    const { parts } = this.track;
    const offset = this.layout.offset;
    const piece = (geometries) => new THREE.Mesh(merged(geometries), this.materials.lit);
    const lever = parts.throttleLever;
    if (onCockpitMesh(lever)) {
      const pivot = add(lever.reference, offset);
      const tip = add(pivot, turned([0, 1, 0], unit(lever.vector), -lever.angle_deg / 2), LEVER_LENGTH);
      const mesh = piece([bar(pivot, tip, 0.003, 0x9aa0a6), ball(tip, 0.009, 0x141414)]);
      this.mark('throttleLever', mesh, v(...tip));
      this.part('throttleLever').add(mesh);
    }
    const roll = parts.stickRoll;
    const shift = parts.stickShift;
    const hasShift = onCockpitMesh(shift, 'translation');
    if (onCockpitMesh(roll) || hasShift) {
      const pivot = add(onCockpitMesh(roll) ? roll.reference : [0.1, -0.08, 0], offset);
      const along = turned([0, 1, 0], [1, 0, 0], -STICK_TILT);
      const grip = add(pivot, along, 0.6 * STICK_LENGTH);
      const top = add(pivot, along, STICK_LENGTH);
      const mesh = piece([bar(pivot, grip, 0.004, 0x8c9298), bar(grip, top, 0.009, 0x18191b),
        ball(top, 0.009, 0x18191b)]);
      this.lit.push(bar(add(pivot, [0, -0.004, 0]), add(pivot, [0, 0.004, 0]), 0.016, 0x15171a, 16));
      const inner = onCockpitMesh(roll) ? 'stickRoll' : 'stickShift';
      if (inner === 'stickRoll' && hasShift) this.part('stickRoll', 'stickShift');
      this.mark(inner, mesh, v(...top));
      this.restingIn(inner).add(mesh);
    }
    const linkage = parts.pitchLinkage;
    if (onCockpitMesh(linkage)) {
      const pivot = add(linkage.reference, offset);
      const up = add(pivot, [0, 0.03, 0]);
      const mesh = piece([bar(pivot, up, 0.003, 0x6d737a), bar(pivot, add(pivot, [0, 0, -0.03]), 0.003, 0x6d737a)]);
      this.mark('pitchLinkage', mesh, v(...up));
      this.restingIn('pitchLinkage').add(mesh);
    }
  }

  // The canopy opens with the module's canopy component, hinged on our
  // sill on the side its pivot lies; drawn closed, as at its initial state.
  buildCanopy() {
    const l = this.layout;
    const c = this.track.parts.canopy;
    const side = c && c.reference[0] < 0 ? -1 : 1;
    const hinge = c && c.kind === 'rotation' ? { ...c, reference: [side * l.wall, l.sill, l.eye[2]] } : null;
    this.canopy = new MovingPart(hinge);
    const { frame, glass } = canopyGeometries(l);
    const frameMesh = new THREE.Mesh(merged(frame), this.materials.lit);
    // Clear glass all round the pilot costs a blended pass over most of
    // the view and shows nothing: it is drawn once the canopy opens.
    this.glass = new THREE.Mesh(glass, this.materials.glass);
    this.glass.visible = false;
    const closed = new THREE.Group();
    closed.matrixAutoUpdate = false;
    closed.add(frameMesh, this.glass);
    this.canopy.add(closed);
    this.root.add(this.canopy.object);
    if (hinge) {
      this.parts.set('canopy', this.canopy);
      this.held.set('canopy', closed);
      this.mark('canopy', frameMesh, v(-side * l.wall, l.sill, l.eye[2]));
    }
  }

  // What a part holds as drawn at its initial state is held back by the
  // turn and shift the part has there.
  placeAtRest() {
    for (const [name, group] of this.held) {
      const p = this.parts.get(name);
      const rest = this.track.restProgressOf(name);
      group.matrix.makeTranslation(p.pivot.clone().add(p.shiftAt(rest)))
        .multiply(new THREE.Matrix4().makeRotationFromQuaternion(p.rotationAt(rest)))
        .multiply(new THREE.Matrix4().makeTranslation(p.pivot.clone().negate()))
        .invert();
    }
  }

  // Moves every part as the module had it at t: `progress(name)` is how
  // far along its component's range (t's states by default).
  update(t, progress = (name) => this.track.progressOf(name, t)) {
    for (const [name, p] of this.parts) p.moveTo(progress(name));
    const canopy = progress('canopy');
    this.glass.visible = canopy !== null && Math.abs(canopy - this.track.restProgressOf('canopy')) > 1e-3;
    if (this.clip) {
      this.root.updateWorldMatrix(true, false);
      this.clip.world.copy(this.clip.local).applyMatrix4(this.root.matrixWorld);
    }
  }

  // Where each part's marks are drawn at t, and where they stand with every
  // animation at its initial state, in the vessel frame: for reading the
  // cockpit back.
  readBack(vesselRoot, t) {
    const frame = (p) => [p.x, p.y, -p.z];
    const where = () => {
      vesselRoot.updateMatrixWorld(true);
      const toVessel = new THREE.Matrix4().copy(vesselRoot.matrixWorld).invert();
      return this.markers.map(([, m]) => frame(new THREE.Vector3().setFromMatrixPosition(m.matrixWorld)
        .applyMatrix4(toVessel)));
    };
    this.update(t, (name) => this.track.restProgressOf(name));
    const rest = where();
    this.update(t);
    const now = where();
    const out = {};
    this.markers.forEach(([name], i) => {
      // The pivot, where it is ours rather than the component's.
      const pivot = name === 'canopy' ? frame(this.canopy.pivot) : undefined;
      out[name] ??= { group: PARTS[name], pivot, points: [] };
      out[name].points.push({ now: now[i], rest: rest[i] });
    });
    return out;
  }
}
