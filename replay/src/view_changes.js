// What a frame of the 3D view shows, as numbers: whether each object is
// drawn, where (its world matrix), which geometry, how much of it and at
// which version of its data; and the camera's place and lens. A frame
// whose numbers match those of the frame last drawn shows the same picture
// and need not be drawn. A vessel at rest still gets new states many times
// a second, its place unchanged or trembling by far less than a pixel:
// changes under a hundredth of a millimetre (in a turn, a hundredth of a
// milliradian), or finer than the graphics card holds a place far from the
// origin, are let pass, measured against the frame last drawn so that they
// cannot add up unseen.
const LEAST = 1e-5;
const RELATIVE = 1e-7;
const same = (x, y) => x === y || Math.abs(x - y) <= Math.max(LEAST, RELATIVE * Math.abs(x));

export class ViewChanges {
  constructor() {
    this.drawn = null;
    this.now = [];
  }

  // Whether `scene` seen by `camera` differs from the frame last drawn.
  // Updates the world matrices.
  changed(scene, camera) {
    scene.updateMatrixWorld();
    if (camera.parent === null) camera.updateMatrixWorld();
    const now = this.now;
    now.length = 0;
    const visit = (o) => {
      now.push(o.visible ? 1 : 0);
      if (!o.visible) return;
      for (const e of o.matrixWorld.elements) now.push(e);
      const g = o.geometry;
      if (g && o.isLine) {
        // A line that grows by a point where it already ends draws the
        // same: where it ends stands for how much of it is drawn.
        const position = g.attributes.position;
        const end = Math.min(g.drawRange.start + g.drawRange.count, position.count) - 1;
        now.push(g.id, g.drawRange.start, end >= 0 ? 1 : 0);
        if (end >= 0) now.push(position.getX(end), position.getY(end), position.getZ(end));
        else now.push(0, 0, 0);
        for (const name in g.attributes) now.push(g.attributes[name].version);
      } else if (g) {
        now.push(g.id, g.drawRange.start, g.drawRange.count);
        for (const name in g.attributes) now.push(g.attributes[name].version);
      }
      for (const child of o.children) visit(child);
    };
    visit(scene);
    for (const e of camera.matrixWorld.elements) now.push(e);
    for (const e of camera.projectionMatrix.elements) now.push(e);
    const last = this.drawn;
    return last === null || last.length !== now.length || !now.every((x, i) => same(x, last[i]));
  }

  // The frame last asked about is being drawn.
  drawing() {
    this.drawn = [...this.now];
  }

  // The next frame is drawn whatever it shows (the canvas was cleared).
  forget() {
    this.drawn = null;
  }
}
