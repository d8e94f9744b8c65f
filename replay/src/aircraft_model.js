// A simple model of the Zelvar, of our own making: fuselage, canard, swept
// wing with winglet fins, ailerons, pusher propeller, nose gear and fixed
// main wheels. Each moving part turns about the pivot and axis, and by the
// angle, that the module gave its animation component, so the model moves
// as the module drives it (moving_part.js: how the vessel frame maps onto
// three.js's).
import * as THREE from 'three';
import { PROPELLER_MESH } from './flight_data.js';
import { DEG, MovingPart, v } from './moving_part.js';

const materials = {
  body: new THREE.MeshStandardMaterial({
    color: 0xf2f2ee, roughness: 0.45, metalness: 0.1, side: THREE.DoubleSide,
  }),
  trim: new THREE.MeshStandardMaterial({ color: 0x2d6cdf, roughness: 0.5, side: THREE.DoubleSide }),
  dark: new THREE.MeshStandardMaterial({ color: 0x30343a, roughness: 0.8, side: THREE.DoubleSide }),
  tyre: new THREE.MeshStandardMaterial({ color: 0x141414, roughness: 0.9 }),
  glass: new THREE.MeshStandardMaterial({
    color: 0x9fd3ff, roughness: 0.05, metalness: 0.2, transparent: true, opacity: 0.45,
  }),
  disc: new THREE.MeshBasicMaterial({
    color: 0x888888, transparent: true, opacity: 0.3, side: THREE.DoubleSide, depthWrite: false,
  }),
};

// A flat plate of `thickness` through four corners given in the vessel
// frame, in order round the outline.
function plate(corners, thickness, material) {
  const p = corners.map(([x, y, z]) => v(x, y, z));
  const h = thickness / 2;
  const positions = [];
  for (const dy of [h, -h]) for (const c of p) positions.push(c.x, c.y + dy, c.z);
  const faces = [0, 1, 2, 0, 2, 3, 4, 6, 5, 4, 7, 6,
    0, 4, 5, 0, 5, 1, 1, 5, 6, 1, 6, 2, 2, 6, 7, 2, 7, 3, 3, 7, 4, 3, 4, 0];
  const geometry = new THREE.BufferGeometry();
  geometry.setAttribute('position', new THREE.Float32BufferAttribute(positions, 3));
  geometry.setIndex(faces);
  geometry.computeVertexNormals();
  return new THREE.Mesh(geometry, material);
}

// A cylinder between two points of the vessel frame.
function strut(from, to, radius, material) {
  const a = v(...from), b = v(...to);
  const geometry = new THREE.CylinderGeometry(radius, radius, a.distanceTo(b), 10);
  const mesh = new THREE.Mesh(geometry, material);
  mesh.position.copy(a).add(b).multiplyScalar(0.5);
  mesh.quaternion.setFromUnitVectors(new THREE.Vector3(0, 1, 0), b.clone().sub(a).normalize());
  return mesh;
}

function wheel(centre, radius, width) {
  const geometry = new THREE.CylinderGeometry(radius, radius, width, 20);
  geometry.rotateZ(Math.PI / 2);
  const mesh = new THREE.Mesh(geometry, materials.tyre);
  mesh.position.copy(v(...centre));
  return mesh;
}

export class AircraftModel {
  constructor(track) {
    this.track = track;
    this.root = new THREE.Group();
    // Everything seen from outside; the cockpit, when built, is the root's
    // other child.
    this.exterior = new THREE.Group();
    this.root.add(this.exterior);
    const parts = track.parts;
    const part = (name, pivot) => {
      const p = new MovingPart(parts[name], pivot);
      this.moving.push([name, p]);
      return p;
    };
    this.moving = [];

    // Fuselage: a body of revolution along z, nose forward.
    const profile = [[0.02, 4.95], [0.22, 4.6], [0.36, 4.0], [0.47, 3.0], [0.55, 1.6],
      [0.56, 0.2], [0.5, -1.2], [0.36, -2.2], [0.2, -2.6]]
      .map(([r, z]) => new THREE.Vector2(r, -z));
    const fuselageGeometry = new THREE.LatheGeometry(profile, 24);
    fuselageGeometry.rotateX(Math.PI / 2);
    const fuselage = new THREE.Mesh(fuselageGeometry, materials.body);
    fuselage.position.y = 0.08;
    fuselage.scale.set(1, 0.9, 1);
    const spine = plate([[-0.05, 0.55, 2.2], [0.05, 0.55, 2.2], [0.05, 0.3, -2.0],
      [-0.05, 0.3, -2.0]], 0.02, materials.trim);
    this.exterior.add(fuselage, spine);

    // Main wing, swept, with a winglet fin at each tip.
    const surfaces = [];
    for (const side of [-1, 1]) {
      surfaces.push(plate([[0.5 * side, 0.02, 0.6], [5.8 * side, 0.12, -1.9],
        [5.8 * side, 0.12, -2.7], [0.5 * side, 0.02, -1.1]], 0.12, materials.body));
      surfaces.push(plate([[5.85 * side, 0.12, -1.85], [5.9 * side, 1.35, -2.35],
        [5.9 * side, 1.35, -2.5], [5.85 * side, 0.12, -2.4]], 0.06, materials.body));
    }
    // Canard, ahead of the cockpit.
    surfaces.push(plate([[-1.9, 0.32, 3.85], [1.9, 0.32, 3.85], [1.9, 0.32, 3.3],
      [-1.9, 0.32, 3.3]], 0.08, materials.trim));
    this.exterior.add(...surfaces);

    this.canopy = part('canopy', [0.39, 0.4, 1.0]).add((() => {
      const bubble = new THREE.Mesh(new THREE.SphereGeometry(1, 24, 12, 0, Math.PI * 2, 0,
        Math.PI / 2), materials.glass);
      bubble.scale.set(0.42, 0.38, 1.05);
      bubble.position.copy(v(0, 0.42, 1.0));
      return bubble;
    })());
    part('elevator', [0, 0.32, 3.28]).add(plate([[-1.9, 0.32, 3.3], [1.9, 0.32, 3.3],
      [1.9, 0.32, 3.0], [-1.9, 0.32, 3.0]], 0.05, materials.body));
    part('leftAileron', [-2.83, 0.08, -1.62]).add(plate([[-3.9, 0.1, -1.97],
      [-1.9, 0.06, -1.35], [-1.9, 0.06, -1.7], [-3.9, 0.1, -2.32]], 0.05, materials.trim));
    part('rightAileron', [2.83, 0.08, -1.62]).add(plate([[3.9, 0.1, -1.97],
      [1.9, 0.06, -1.35], [1.9, 0.06, -1.7], [3.9, 0.1, -2.32]], 0.05, materials.trim));
    for (const [name, side] of [['leftRudder', -1], ['rightRudder', 1]]) {
      part(name, [5.91 * side, 0.68, -2.66]).add(plate([[5.9 * side, 0.2, -2.4],
        [5.9 * side, 1.3, -2.5], [5.9 * side, 1.3, -2.8], [5.9 * side, 0.2, -2.75]], 0.04,
      materials.trim));
    }

    // Pusher propeller: two blades, or the disc the module shows instead
    // when they spin too fast to see.
    const propeller = part('propeller', [0, 0.125, -2.66]);
    this.blades = plate([[-0.85, 0.08, -2.68], [0.85, 0.08, -2.68], [0.85, 0.17, -2.68],
      [-0.85, 0.17, -2.68]], 0.03, materials.dark);
    propeller.add(this.blades);
    const hub = new THREE.Mesh(new THREE.ConeGeometry(0.12, 0.3, 16), materials.trim);
    hub.rotateX(Math.PI / 2);
    hub.position.copy(v(0, 0.125, -2.8));
    propeller.add(hub);
    this.disc = new THREE.Mesh(new THREE.CircleGeometry(0.86, 32), materials.disc);
    this.disc.position.copy(v(0, 0.125, -2.7));
    this.exterior.add(this.disc);

    // Fixed main wheels on their legs; the wheels turn.
    for (const [name, side] of [['leftWheel', -1], ['rightWheel', 1]]) {
      this.exterior.add(strut([0.35 * side, -0.25, -0.39], [1.15 * side, -1.5, -0.39], 0.05,
        materials.dark));
      part(name, [1.247 * side, -1.544, -0.393]).add(wheel([1.247 * side, -1.544, -0.393],
        0.18, 0.12));
    }
    // Nose gear: the leg swings up about its pivot; the wheel steers below.
    const gear = part('noseGear', [0, -0.417, 4.409]);
    gear.add(strut([0, -0.417, 4.409], [0, -1.2, 3.99], 0.045, materials.dark));
    const steer = new MovingPart(parts.noseSteer, [0, -1.202, 3.992]);
    steer.add(wheel([0, -1.37, 3.99], 0.16, 0.1));
    steer.add(strut([0, -1.2, 3.99], [0, -1.37, 3.99], 0.03, materials.dark));
    gear.add(steer.object);
    this.moving.push(['noseSteer', steer]);
    this.exterior.add(...this.moving.filter(([name]) => name !== 'noseSteer')
      .map(([, p]) => p.object));
  }

  // How far each moving part is turned, in degrees in the module's sense,
  // read from the model as drawn.
  turns() {
    return Object.fromEntries(this.moving.filter(([, p]) => p.axis).map(([name, p]) => {
      const q = p.object.quaternion;
      const along = q.x * p.axis.x + q.y * p.axis.y + q.z * p.axis.z;
      return [name, -2 * Math.atan2(along, q.w) * 180 / Math.PI];
    }));
  }

  // The pilot sits in the cockpit, not in this model: from the eye none of
  // it is drawn.
  showExterior(visible) {
    this.exterior.visible = visible;
  }

  // Places the model as the flight was at t. The bank counts positive with
  // the left wing down; three.js's z axis points aft, about which a
  // positive turn lifts the right wing.
  update(t, state) {
    this.root.position.set(state.east, state.up, -state.north);
    this.root.rotation.set(state.pitch * DEG, -state.heading * DEG, state.bank * DEG, 'YXZ');
    // Each part is drawn as it stands at its animation's initial state.
    for (const [name, p] of this.moving) p.turn(this.track.turnOf(name, t));
    // A module that swaps no propeller mesh gets the disc while it has thrust.
    const mesh = this.track.meshAt(PROPELLER_MESH.index, t);
    const blurred = mesh === null ? state.thrustLevel > 0.05 : mesh === PROPELLER_MESH.blurred;
    this.blades.visible = !blurred;
    this.disc.visible = blurred;
  }
}
