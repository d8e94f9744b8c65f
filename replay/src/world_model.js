// The world on the ground, drawn from the world data the host flew in:
// each runway (surface, threshold bar and stripes, its number, centreline)
// and each parking spot. Takes plain data:
//   { runways: [{ airfield, name, threshold_east_m, threshold_north_m,
//                 heading_deg, length_m, width_m }],
//     parking: [{ airfield, name, east_m, north_m, heading_deg }] }
// A missing world, or missing lists, draw nothing.
//
// The host's world frame is X east, Y up, Z north; three.js here is east,
// up, south (z = -north). Each runway or spot is a group at its reference
// point turned by -heading about y, so that its local -z runs along its
// heading and +x to its right.
import * as THREE from 'three';
import { mergeGeometries } from 'three/examples/jsm/utils/BufferGeometryUtils.js';

const DEG = Math.PI / 180;

// Nothing goes below the ground, so the ground's layers are drawn in order,
// bottom first, without depth: no flicker between surfaces centimetres
// apart seen from kilometres away.
export function groundLayer(object, order) {
  object.traverse((o) => {
    o.renderOrder = order;
    if (o.material) o.material.depthWrite = false;
  });
  return object;
}

const materials = {
  asphalt: new THREE.MeshLambertMaterial({ color: 0x3a3d42 }),
  paint: new THREE.MeshBasicMaterial({ color: 0xf0f0f0 }),
  apron: new THREE.MeshBasicMaterial({ color: 0xf2c230 }),
};

// A flat rectangle on the ground: `across` wide (local x), `along` long
// (local -z), its near edge centred `from` metres along, `right` metres
// right of the centreline.
function patch(across, along, from, right, material) {
  const mesh = new THREE.Mesh(new THREE.PlaneGeometry(across, along), material);
  mesh.rotation.x = -Math.PI / 2;
  mesh.position.set(right, 0, -(from + along / 2));
  return mesh;
}

// The runway's number painted on it, read by a pilot landing on it.
function numberPatch(text, width, from) {
  const canvas = document.createElement('canvas');
  canvas.width = 256;
  canvas.height = 192;
  const g = canvas.getContext('2d');
  g.fillStyle = '#f0f0f0';
  g.font = 'bold 170px "DejaVu Sans", sans-serif';
  g.textAlign = 'center';
  g.textBaseline = 'middle';
  g.fillText(text, 128, 100, 244);
  const texture = new THREE.CanvasTexture(canvas);
  texture.anisotropy = 8;
  const material = new THREE.MeshBasicMaterial({ map: texture, transparent: true });
  const across = Math.min(width * 0.6, 24);
  return patch(across, across * 0.75, from, 0, material);
}

// Rectangles of one material as one mesh: one draw for all of them.
function mergedPatches(patches) {
  const geometries = patches.map((mesh) => {
    mesh.updateMatrix();
    return mesh.geometry.applyMatrix4(mesh.matrix);
  });
  return new THREE.Mesh(mergeGeometries(geometries), patches[0].material);
}

function placed(group, east, north, headingDeg) {
  group.position.set(east, 0, -north);
  group.rotation.y = -headingDeg * DEG;
  return group;
}

function runwayObject(r) {
  const { width_m: width, length_m: length } = r;
  const group = new THREE.Group();
  group.name = `${r.airfield} ${r.name}`;
  group.userData = { kind: 'runway', airfield: r.airfield, name: r.name };
  group.add(groundLayer(patch(width, length, 0, 0, materials.asphalt), -1));

  const marks = new THREE.Group();
  const paint = [];
  // Threshold bar, then stripes either side of the centreline.
  paint.push(patch(width, 1.8, 0, 0, materials.paint));
  const stripes = Math.max(2, 2 * Math.round(width / 8));
  const pitch = (width * 0.85) / stripes;
  for (let i = 0; i < stripes; ++i) {
    const right = -width * 0.425 + pitch * (i + 0.5);
    if (Math.abs(right) < pitch * 0.6) continue;  // the centreline's lane
    paint.push(patch(pitch * 0.55, Math.min(30, length / 8), 6, right, materials.paint));
  }
  const numberFrom = 6 + Math.min(30, length / 8) + 6;
  marks.add(numberPatch(r.name, width, numberFrom));
  // Centreline: 30 m dashes, 20 m gaps, from the number to the far end.
  const dashWidth = Math.max(0.3, width * 0.03);
  for (let d = numberFrom + width * 0.5 + 10; d + 30 <= length - 10; d += 50) {
    paint.push(patch(dashWidth, 30, d, 0, materials.paint));
  }
  marks.add(mergedPatches(paint));
  group.add(groundLayer(marks, 0));
  return placed(group, r.threshold_east_m, r.threshold_north_m, r.heading_deg);
}

// A parking spot: a box a little wider than the vessel, a lead-in line
// along its heading and a stop bar at the nose.
function parkingObject(p) {
  const group = new THREE.Group();
  group.name = `${p.airfield} ${p.name}`;
  group.userData = { kind: 'parking', airfield: p.airfield, name: p.name };
  const half = 7, line = 0.3;
  const lines = [];
  for (const side of [-1, 1]) {
    lines.push(patch(line, 2 * half, -half, side * half, materials.apron));
    lines.push(patch(2 * half, line, side * half - line / 2, 0, materials.apron));
  }
  lines.push(patch(line, 2 * half, -3 * half, 0, materials.apron));
  group.add(mergedPatches(lines));
  return placed(groundLayer(group, 0), p.east_m, p.north_m, p.heading_deg);
}

export class WorldModel {
  constructor(world) {
    this.root = new THREE.Group();
    this.runways = (world?.runways ?? []).map(runwayObject);
    this.parking = (world?.parking ?? []).map(parkingObject);
    if (this.runways.length + this.parking.length > 0) {
      this.root.add(...this.runways, ...this.parking);
    }
  }
}
