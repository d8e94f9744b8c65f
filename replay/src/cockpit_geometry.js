// Small pieces the cockpit is built of, placed in the vessel frame (x right,
// y up, z forward; moving_part.js) and coloured per vertex, so that pieces
// of one material merge into one geometry and draw in one call.
import * as THREE from 'three';
import { mergeGeometries } from 'three/examples/jsm/utils/BufferGeometryUtils.js';
import { v } from './moving_part.js';

// Gives a geometry one colour and the attributes every lit piece has
// (position, normal, color), unindexed, so that any two merge.
export function coloured(geometry, colour) {
  const g = geometry.index ? geometry.toNonIndexed() : geometry;
  g.deleteAttribute('uv');
  if (!g.getAttribute('normal')) g.computeVertexNormals();
  const c = new THREE.Color(colour);
  const colours = new Float32Array(g.getAttribute('position').count * 3);
  for (let i = 0; i < colours.length; i += 3) colours.set([c.r, c.g, c.b], i);
  g.setAttribute('color', new THREE.BufferAttribute(colours, 3));
  return g;
}

// Textured pieces keep their coordinates and need no colour.
export function textured(geometry) {
  const g = geometry.index ? geometry.toNonIndexed() : geometry;
  g.deleteAttribute('normal');
  return g;
}

export function merged(geometries) {
  return geometries.length > 0 ? mergeGeometries(geometries) : new THREE.BufferGeometry();
}

// A flat quad through four vessel-frame corners, in order round it.
export function quad(corners, colour) {
  const [a, b, c, d] = corners.map((p) => v(...p));
  const g = new THREE.BufferGeometry();
  g.setAttribute('position', new THREE.Float32BufferAttribute(
    [a, b, c, a, c, d].flatMap((p) => [p.x, p.y, p.z]), 3));
  g.computeVertexNormals();
  return coloured(g, colour);
}

// A box between two opposite vessel-frame corners.
export function box([x0, y0, z0], [x1, y1, z1], colour) {
  const g = new THREE.BoxGeometry(Math.abs(x1 - x0), Math.abs(y1 - y0), Math.abs(z1 - z0));
  g.translate(...v((x0 + x1) / 2, (y0 + y1) / 2, (z0 + z1) / 2).toArray());
  return coloured(g, colour);
}

// A round bar between two vessel-frame points.
export function bar(from, to, radius, colour, segments = 8) {
  const a = v(...from), b = v(...to);
  const g = new THREE.CylinderGeometry(radius, radius, a.distanceTo(b), segments);
  g.applyQuaternion(new THREE.Quaternion().setFromUnitVectors(
    new THREE.Vector3(0, 1, 0), b.clone().sub(a).normalize()));
  g.translate(...a.clone().add(b).multiplyScalar(0.5).toArray());
  return coloured(g, colour);
}

export function ball(centre, radius, colour, segments = 10) {
  const g = new THREE.SphereGeometry(radius, segments, Math.ceil(segments / 2));
  g.translate(...v(...centre).toArray());
  return coloured(g, colour);
}

// Rodrigues' turn of a vessel-frame vector about a unit axis, in degrees:
// the vessel frame turns by the same formula in its components.
export function turned([x, y, z], [ax, ay, az], degrees) {
  const a = degrees * Math.PI / 180, c = Math.cos(a), s = Math.sin(a);
  const dot = ax * x + ay * y + az * z;
  return [
    x * c + (ay * z - az * y) * s + ax * dot * (1 - c),
    y * c + (az * x - ax * z) * s + ay * dot * (1 - c),
    z * c + (ax * y - ay * x) * s + az * dot * (1 - c),
  ];
}

export const add = (a, b, k = 1) => a.map((x, i) => x + k * b[i]);
