// The cockpit round the instruments, of our own design: the panel (with a
// window for each instrument set deep behind it and a slot for a lever
// pivoted behind it), the glare shield over it, the consoles, the fuselage's
// sides with their sills, the floor and the firewall; and the canopy, its
// frame and glass. Sized from the layout the module's data gives
// (cockpit_model.js): the eye, the panel's plane and what is on it.
import * as THREE from 'three';
import { bar, box, coloured, quad } from './cockpit_geometry.js';
import { v } from './moving_part.js';

export const SHELL_COLOURS = {
  panel: 0x59606a, shield: 0x16181b, wall: 0x4b525b, sill: 0x2a2e33, floor: 0x2a2d31,
  console: 0x33383e, well: 0x101214, frame: 0x2c3036, case: 0x050607,
};

// The panel's outline in its plane (vessel x right, y up), with the slot
// cut up from its lower edge.
function panelShape(l) {
  const { halfWidth: w, wall, top, bottom, sill, slot } = l;
  const shape = new THREE.Shape();
  shape.moveTo(-wall, bottom);
  if (slot) {
    shape.lineTo(slot.left, bottom);
    shape.lineTo(slot.left, slot.top);
    shape.lineTo(slot.right, slot.top);
    shape.lineTo(slot.right, bottom);
  }
  shape.lineTo(wall, bottom);
  shape.lineTo(wall, sill);
  shape.lineTo(w - 0.05, top);
  shape.lineTo(-(w - 0.05), top);
  shape.lineTo(-wall, sill);
  shape.closePath();
  for (const window of l.windows) {
    const hole = new THREE.Path();
    hole.absarc(window.x, window.y, window.radius, 0, 2 * Math.PI, true);
    shape.holes.push(hole);
  }
  return shape;
}

// The static structure: geometries of the lit material, to be merged.
export function shellGeometries(l) {
  const parts = [];
  const panel = new THREE.ShapeGeometry(panelShape(l), 24);
  panel.translate(0, 0, -l.panelZ);  // faces the pilot: +z in three.js
  parts.push(coloured(panel, SHELL_COLOURS.panel));

  // The glare shield: a lip over the panel's top edge.
  const w = l.halfWidth - 0.05;
  parts.push(box([-w, l.top - 0.004, l.panelZ - 0.025], [w, l.top + 0.003, l.panelZ + 0.06],
    SHELL_COLOURS.shield));

  // The sides, their sills, the floor and the firewall under the panel.
  const back = l.eye[2] - 0.6, front = l.panelZ + 0.5;
  for (const side of [-1, 1]) {
    const x = side * l.wall;
    parts.push(quad([[x, l.floor, back], [x, l.floor, front], [x, l.sill, front], [x, l.sill, back]],
      SHELL_COLOURS.wall));
    parts.push(box([x - side * 0.035, l.sill - 0.012, back], [x + side * 0.01, l.sill, front],
      SHELL_COLOURS.sill));
    // A console along each side; the stick stands at the end of one.
    parts.push(box([side * l.consoleInner, l.floor, l.panelZ - 0.4], [x, l.consoleTop, l.panelZ + 0.02],
      SHELL_COLOURS.console));
  }
  parts.push(quad([[-l.wall, l.floor, back], [l.wall, l.floor, back], [l.wall, l.floor, front],
    [-l.wall, l.floor, front]], SHELL_COLOURS.floor));
  parts.push(quad([[-l.wall, l.floor, front], [l.wall, l.floor, front], [l.wall, l.bottom, front],
    [-l.wall, l.bottom, front]], SHELL_COLOURS.well));

  // The slot's well: a box behind the panel, open towards the pilot, a
  // little wider than the slot so that its walls close it behind the edges.
  if (l.slot) {
    const { top, floor, depth } = l.slot;
    const left = l.slot.left - 0.001, right = l.slot.right + 0.001;
    const z0 = l.panelZ - 0.0005, z1 = l.panelZ + depth;
    parts.push(quad([[left, floor, z1], [right, floor, z1], [right, top, z1], [left, top, z1]], SHELL_COLOURS.well));
    for (const x of [left, right]) {
      parts.push(quad([[x, floor, z0], [x, floor, z1], [x, top, z1], [x, top, z0]], SHELL_COLOURS.well));
    }
    parts.push(quad([[left, top, z0], [right, top, z0], [right, top, z1], [left, top, z1]], SHELL_COLOURS.well));
    parts.push(quad([[left, floor, z0], [right, floor, z0], [right, floor, z1], [left, floor, z1]], SHELL_COLOURS.console));
  }

  // Behind each window, a tube to the instrument set deep in it.
  for (const window of l.windows) {
    const tube = new THREE.CylinderGeometry(window.radius, window.radius, window.depth, 24, 1, true);
    tube.rotateX(Math.PI / 2);
    tube.translate(...v(window.x, window.y, l.panelZ + window.depth / 2).toArray());
    parts.push(coloured(tube, SHELL_COLOURS.case));
  }
  return parts;
}

// The canopy, closed: a bubble over the sills, its frame round the rim and
// a bow behind the pilot's head. Returns the frame's geometries (the lit
// material) and the glass's.
export function canopyGeometries(l) {
  const { wall, sill, eye } = l;
  const { height, length } = l.canopy;
  const glass = new THREE.SphereGeometry(1, 40, 12, 0, 2 * Math.PI, 0, Math.PI / 2);
  glass.scale(wall, height, length);
  glass.translate(...v(0, sill, eye[2]).toArray());

  const frame = [];
  // The rim on the sills, as straight bars round the bubble's foot.
  const rim = 32;
  const foot = (k) => {
    const a = 2 * Math.PI * k / rim;
    return [wall * Math.cos(a), sill + 0.004, eye[2] + length * Math.sin(a)];
  };
  for (let k = 0; k < rim; ++k) frame.push(bar(foot(k), foot(k + 1), 0.008, SHELL_COLOURS.frame, 6));
  // The bow: the bubble's section a little behind the eye.
  const z = eye[2] - 0.22;
  const scale = Math.sqrt(Math.max(0, 1 - ((z - eye[2]) / length) ** 2));
  const bow = 12;
  const arch = (k) => {
    const a = Math.PI * k / bow;
    return [wall * scale * Math.cos(a) * 0.99, sill + height * scale * Math.sin(a) * 0.99, z];
  };
  for (let k = 0; k < bow; ++k) frame.push(bar(arch(k), arch(k + 1), 0.012, SHELL_COLOURS.frame, 6));
  return { frame, glass };
}
