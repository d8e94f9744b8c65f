// A vessel's flight path in the live page: the scene's line, its points kept
// in a buffer that doubles when full, so the path grows with the flight.
import * as THREE from 'three';

export class LivePath {
  constructor(line) {
    this.line = line;
    this.line.frustumCulled = false;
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

  set(index, east, up, north) {
    if ((index + 1) * 3 > this.positions.length) this.allocate(this.positions.length / 3 * 2);
    this.positions.set([east, Math.max(up, 0.3), -north], index * 3);
    this.line.geometry.attributes.position.needsUpdate = true;
  }
}
