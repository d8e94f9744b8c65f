// A part of a model that moves as an animation component of the module
// says: turned about the component's reference point and axis, or shifted
// along its vector.
//
// The vessel frame is left-handed (x right, y up, z forward); three.js is
// right-handed. Mirroring z maps one onto the other: a point (x, y, z)
// becomes (x, y, -z), and a rotation by a about an axis becomes a rotation
// by -a about the mirrored axis.
import * as THREE from 'three';

export const DEG = Math.PI / 180;

// A vessel-frame point as three.js has it.
export const v = (x, y, z) => new THREE.Vector3(x, y, -z);

// Children are placed in the vessel frame (through `add`); the part's
// object sits at the component's reference point (`fallbackPivot` when the
// module has no such component, which then never moves). `offset` is where
// the component's mesh is attached in the vessel frame.
export class MovingPart {
  constructor(component, fallbackPivot = [0, 0, 0], offset = [0, 0, 0]) {
    this.component = component;
    this.object = new THREE.Group();
    const [x, y, z] = component && component.kind === 'rotation' ? component.reference : fallbackPivot;
    this.pivot = v(x + offset[0], y + offset[1], z + offset[2]);
    this.object.position.copy(this.pivot);
    this.content = new THREE.Group();
    this.content.position.copy(this.pivot).negate();
    this.object.add(this.content);
    if (component && component.kind === 'rotation') {
      const [ax, ay, az] = component.vector;
      this.axis = new THREE.Vector3(ax, ay, -az).normalize();
      if (!(this.axis.lengthSq() > 0)) this.axis = null;
    }
    if (component && component.kind === 'translation') this.shift = v(...component.vector);
  }

  add(...objects) { this.content.add(...objects); return this; }

  // The turn or shift at `progress` of the component's range (0 at its
  // first state, 1 at its last), in three.js terms.
  rotationAt(progress) {
    const q = new THREE.Quaternion();
    if (this.axis && Number.isFinite(progress)) {
      q.setFromAxisAngle(this.axis, -progress * this.component.angle_deg * DEG);
    }
    return q;
  }

  shiftAt(progress) {
    return this.shift && Number.isFinite(progress)
      ? this.shift.clone().multiplyScalar(progress) : new THREE.Vector3();
  }

  // `angle` in degrees, as the module turns the component.
  turn(angle) {
    if (!this.axis || angle === null) return;
    this.object.quaternion.setFromAxisAngle(this.axis, -angle * DEG);
  }

  // Moves the part to `progress` of its component's range.
  moveTo(progress) {
    if (progress === null) return;
    this.object.quaternion.copy(this.rotationAt(progress));
    this.object.position.copy(this.pivot).add(this.shiftAt(progress));
  }
}
