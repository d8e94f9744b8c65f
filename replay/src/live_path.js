// A vessel's flight path in the live page: the scene's line, its points kept
// in a buffer that doubles when full, so the path grows with the flight.
import * as THREE from 'three';

const AHEAD = 600;
const SAME_M = 0.001;  // a point this close to where one is drawn is there

export class LivePath {
  constructor(line) {
    this.line = line;
    this.line.frustumCulled = false;
    this.newest = -1;
    this.allocate(4096);
  }

  allocate(capacity) {
    const old = this.positions;
    this.positions = new Float32Array(capacity * 3);
    if (old) this.positions.set(old);
    const geometry = new THREE.BufferGeometry();
    const attribute = new THREE.BufferAttribute(this.positions, 3);
    attribute.setUsage(THREE.DynamicDrawUsage);
    geometry.setAttribute('position', attribute);
    this.line.geometry.dispose();
    this.line.geometry = geometry;
  }

  // A point set where it already is (within a millimetre: a vessel at rest
  // still trembles by less) leaves the line as it was. The newest
  // point is written ahead of it too, a minute of points, so that a path
  // that grows by points where it already ends (a vessel at rest) changes
  // nothing, and the view need not be drawn again for it.
  set(index, east, up, north) {
    if ((index + 2) * 3 > this.positions.length) this.allocate(this.positions.length / 3 * 2);
    const p = this.positions, i = index * 3;
    const point = [east, Math.max(up, 0.3), -north];
    const newest = this.newest;
    this.newest = index;
    const at = (k) => Math.abs(p[k] - point[0]) < SAME_M && Math.abs(p[k + 1] - point[1]) < SAME_M
      && Math.abs(p[k + 2] - point[2]) < SAME_M;
    const ahead = index >= newest && !at(i + 3);
    if (at(i) && !ahead) return;
    p.set(point, i);
    if (ahead) {
      const end = Math.min(p.length, i + 3 * (AHEAD + 1));
      for (let k = i + 3; k < end; k += 3) p.set(point, k);
    }
    this.line.geometry.attributes.position.needsUpdate = true;
  }
}
