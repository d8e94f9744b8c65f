// The pilot's eye: where the module put the cockpit camera, looking its
// default way, turned with the mouse (drag) within the module's limits. It
// rides in the vessel's frame, so it banks and pitches with the vessel.
// Its field of view narrows to lean in and read a gauge (mouse wheel, or
// zoom() from the page's keys) and widens to look round.
//
// Takes plain data, the module's own figures in its vessel frame (x right,
// y up, z forward, left-handed):
//   { offset_m: [x, y, z], direction: [x, y, z],
//     left_rad, right_rad, up_rad, down_rad }
// The limits count from the default direction.
import * as THREE from 'three';

const RAD_PER_PIXEL = 0.004;
// Vertical field of view, degrees: as wide as a desktop simulator's cockpit
// view by default, from a gauge filling the view to a wide look round.
export const FOV = { initial: 60, min: 12, max: 90 };
const ZOOM_STEP = 1.15;  // one wheel notch or key press

export const DEFAULT_COCKPIT = {
  offset_m: [0, 0, 0], direction: [0, 0, 1], left_rad: 0, right_rad: 0, up_rad: 0, down_rad: 0,
};

export class CockpitCamera {
  // `element` receives the drags; `onChange` is called when the view turns.
  constructor(element, onChange = () => {}) {
    this.onChange = onChange;
    this.enabled = false;
    this.yaw = 0;    // rad right of the default direction
    this.pitch = 0;  // rad above it
    this.fov = FOV.initial;
    this.setData(DEFAULT_COCKPIT);
    let last = null;
    element.addEventListener('pointerdown', (event) => {
      if (!this.enabled || event.button !== 0) return;
      last = [event.clientX, event.clientY];
      element.setPointerCapture?.(event.pointerId);
    });
    element.addEventListener('pointermove', (event) => {
      if (!this.enabled || last === null) return;
      const [x, y] = last;
      last = [event.clientX, event.clientY];
      // Dragging right looks right, dragging up looks up.
      this.look(this.yaw + (event.clientX - x) * RAD_PER_PIXEL,
        this.pitch - (event.clientY - y) * RAD_PER_PIXEL);
    });
    const stop = () => { last = null; };
    element.addEventListener('pointerup', stop);
    element.addEventListener('pointercancel', stop);
    element.addEventListener('wheel', (event) => {
      if (!this.enabled) return;
      event.preventDefault();
      // Rolled away from the pilot (negative) leans in.
      this.zoom(event.deltaY < 0 ? 1 : -1);
    }, { passive: false });
  }

  // Narrows the view by `steps` (negative widens it), within its limits.
  zoom(steps) {
    const fov = this.fov / ZOOM_STEP ** steps;
    this.fov = Math.min(FOV.max, Math.max(FOV.min, fov));
    this.onChange();
  }

  // The camera of another vessel (or the same one): looks its default way.
  setData(data) {
    const d = { ...DEFAULT_COCKPIT, ...(data || {}) };
    const finite = (x) => (Number.isFinite(x) ? x : 0);
    // Mirroring z maps the vessel frame onto three.js.
    this.eye = new THREE.Vector3(d.offset_m[0], d.offset_m[1], -d.offset_m[2]);
    const [x, y, z] = d.direction;
    const length = Math.hypot(x, y, z) || 1;
    this.baseYaw = Math.atan2(x, z);  // right of forward
    this.basePitch = Math.asin(Math.max(-1, Math.min(1, y / length)));
    this.limits = {
      left: Math.abs(finite(d.left_rad)), right: Math.abs(finite(d.right_rad)),
      up: Math.abs(finite(d.up_rad)), down: Math.abs(finite(d.down_rad)),
    };
    this.look(0, 0);
  }

  // Turns the view to `yaw` right and `pitch` up of the default direction,
  // held within the limits.
  look(yaw, pitch) {
    const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));
    this.yaw = clamp(yaw, -this.limits.left, this.limits.right);
    this.pitch = clamp(pitch, -this.limits.down, this.limits.up);
    this.onChange();
  }

  // Places `camera` at the eye of `vessel` (an Object3D whose local frame
  // is the vessel frame mirrored in z, as the aircraft models have it).
  place(camera, vessel) {
    vessel.updateMatrixWorld();
    camera.position.copy(this.eye).applyMatrix4(vessel.matrixWorld);
    // three.js cameras look along their -z: a turn right is negative
    // about y, a turn up positive about x.
    const local = new THREE.Quaternion().setFromEuler(new THREE.Euler(
      this.basePitch + this.pitch, -(this.baseYaw + this.yaw), 0, 'YXZ'));
    camera.quaternion.copy(vessel.getWorldQuaternion(new THREE.Quaternion()).multiply(local));
    camera.updateMatrixWorld();
    if (camera.fov !== this.fov) {
      camera.fov = this.fov;
      camera.updateProjectionMatrix();
    }
  }
}
