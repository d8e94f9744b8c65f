// What decides when and how finely the 3D view is drawn: whether a frame
// shows anything new, the live path's points, and the resolution chosen
// from how long frames take. Node.js alone: three.js objects need no
// WebGL until drawn.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import * as THREE from 'three';
import { LivePath } from '../src/live_path.js';
import { ViewChanges } from '../src/view_changes.js';
import { FULL, HALF, ViewResolution } from '../src/view_resolution.js';

describe('a frame is drawn when what it shows changes', () => {
  const world = () => {
    const scene = new THREE.Scene();
    const vessel = new THREE.Mesh(new THREE.BoxGeometry(1, 1, 1));
    vessel.position.set(1200, 3, -800);
    scene.add(vessel);
    const path = new THREE.Line(new THREE.BufferGeometry().setAttribute('position',
      new THREE.BufferAttribute(new Float32Array([0, 0, 0, 5, 0, 0, 5, 0, 0]), 3)));
    path.geometry.setDrawRange(0, 2);
    scene.add(path);
    const camera = new THREE.PerspectiveCamera(60, 1.5, 0.1, 1000);
    camera.position.set(1190, 5, -800);
    return { scene, vessel, path, camera };
  };
  const cases = [
    ['nothing', () => {}, false],
    ['the vessel trembling at rest', (w) => { w.vessel.position.x += 1e-6; w.vessel.rotation.y += 1e-7; }, false],
    ['the path growing by a point where it ends', (w) => w.path.geometry.setDrawRange(0, 3), false],
    ['the vessel moved a millimetre', (w) => { w.vessel.position.z += 0.001; }, true],
    ['a part turned a tenth of a degree', (w) => { w.vessel.rotation.x += 0.1 * Math.PI / 180; }, true],
    ['the vessel hidden', (w) => { w.vessel.visible = false; }, true],
    ['the camera turned', (w) => { w.camera.rotation.y += 0.01; }, true],
    ['the lens narrowed', (w) => { w.camera.fov = 50; w.camera.updateProjectionMatrix(); }, true],
    ['the path shown shorter', (w) => w.path.geometry.setDrawRange(0, 1), true],
    ['a point of the path moved', (w) => { w.path.geometry.attributes.position.needsUpdate = true; }, true],
  ];
  for (const [what, change, drawn] of cases) {
    test(`${what}: ${drawn ? 'drawn' : 'not drawn'}`, () => {
      const w = world();
      const changes = new ViewChanges();
      assert.equal(changes.changed(w.scene, w.camera), true, 'the first frame is drawn');
      changes.drawing();
      change(w);
      assert.equal(changes.changed(w.scene, w.camera), drawn);
    });
  }

  test('changes too small to draw do not add up unseen', () => {
    const w = world();
    const changes = new ViewChanges();
    changes.changed(w.scene, w.camera);
    changes.drawing();
    let frames = 0;
    while (!changes.changed(w.scene, w.camera)) {
      w.vessel.position.x += 2e-6;
      frames += 1;
      assert.ok(frames < 1000, 'never drawn');
    }
    assert.ok(frames > 1);
  });

  test('a cleared canvas is drawn again whatever it shows', () => {
    const w = world();
    const changes = new ViewChanges();
    changes.changed(w.scene, w.camera);
    changes.drawing();
    changes.forget();
    assert.equal(changes.changed(w.scene, w.camera), true);
  });
});

test('the live path changes only where a point moves, not as a vessel at rest adds points', () => {
  const path = new LivePath(new THREE.Line());
  const version = () => path.line.geometry.attributes.position.version;
  path.set(0, 10, 2, 20);
  path.set(1, 11, 2, 20);
  const moved = version();
  for (let i = 2; i < 700; ++i) path.set(i, 11, 2 + 1e-5 * (i % 2), 20);
  // One write a minute of points ahead, at most.
  assert.ok(version() - moved <= 2, `${version() - moved} writes at rest`);
  const positions = path.line.geometry.attributes.position.array;
  const [x, y, z] = positions.slice(3 * 699, 3 * 700);
  assert.ok(Math.abs(x - 11) < 1e-3 && Math.abs(y - 2) < 1e-3 && Math.abs(z + 20) < 1e-3);
  const before = version();
  path.set(700, 12, 2, 20);
  assert.ok(version() > before);
  assert.deepEqual([...positions.slice(3 * 700, 3 * 701)], [12, 2, -20]);
  // Flown again from the start (a restart): the first point is written.
  path.set(0, -5, 2, 0);
  assert.deepEqual([...positions.slice(0, 3)], [-5, 2, -0]);
});

describe('frames that run long are drawn at half resolution', () => {
  const run = (resolution, ms, frames) => {
    const changes = [];
    for (let i = 0; i < frames; ++i) if (resolution.frame(ms)) changes.push([i, resolution.scale]);
    return changes;
  };

  test('full resolution while frames keep time, half once they run long, and the page says so', () => {
    const r = new ViewResolution();
    assert.deepEqual(run(r, 30, 200), []);
    assert.equal(r.note, '');
    // Once half of the frames judged run long.
    assert.deepEqual(run(r, 60, 30), [[9, HALF]]);
    assert.match(r.note, /half resolution: frames run long/);
  });

  test('pauses between frames are not frames', () => {
    const r = new ViewResolution();
    assert.deepEqual(run(r, 2000, 100), []);
    assert.deepEqual(run(r, 0, 100), []);
    assert.equal(r.scale, FULL);
  });

  test('at half, full is tried again after a while of quick frames, each later try after twice as long', () => {
    const r = new ViewResolution();
    run(r, 60, 20);
    assert.equal(r.scale, HALF);
    // Frames at half that only just keep time do not try full.
    assert.deepEqual(run(r, 30, 1000), []);
    // Half of the frames judged quick, then 120 such judgements.
    assert.deepEqual(run(r, 16, 1000)[0], [10 + 119, FULL]);
    run(r, 60, 20);
    assert.equal(r.scale, HALF);
    assert.deepEqual(run(r, 16, 1000)[0], [10 + 239, FULL]);
    // Full that keeps time stays.
    assert.deepEqual(run(r, 16, 5000), []);
  });
});
