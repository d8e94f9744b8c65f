// The 3D view: the ground with a grid and the world's runways and parking
// spots, each vessel's flight path, a model of each vessel, and a chase,
// orbit or cockpit camera on the vessel followed.
import * as THREE from 'three';
import { OrbitControls } from 'three/examples/jsm/controls/OrbitControls.js';
import { AircraftModel } from './aircraft_model.js';
import { CockpitCamera } from './cockpit_camera.js';
import { CockpitModel } from './cockpit_model.js';
import { ViewChanges } from './view_changes.js';
import { createRenderer } from './view_renderer.js';
import { ViewResolution } from './view_resolution.js';
import { groundLayer, WorldModel } from './world_model.js';

export const CAMERA_MODES = ['chase', 'orbit', 'cockpit'];
const OUTSIDE_FOV_DEG = 55;

export class FlightScene {
  // `world` is the world data (runways, parking); without one the ground
  // is bare.
  constructor(container, tracks, world) {
    this.container = container;
    this.tracks = tracks;
    this.renderer = createRenderer();
    this.renderer.localClippingEnabled = true;  // the cockpit's horizon ball
    container.appendChild(this.renderer.domElement);
    // A frame that shows what the last one drawn showed is not drawn again;
    // frames that run long are drawn at a lower resolution, and the view
    // says so.
    this.changes = new ViewChanges();
    this.resolution = new ViewResolution();
    this.draws = 0;
    this.lastDraw = null;  // when the last frame was drawn, if the one before it drew
    this.note = document.createElement('div');
    this.note.className = 'view-note';
    container.appendChild(this.note);

    this.scene = new THREE.Scene();
    this.scene.background = new THREE.Color(0x9cc4e8);
    this.scene.fog = new THREE.Fog(0x9cc4e8, 4000, 40000);
    this.scene.add(new THREE.HemisphereLight(0xdfefff, 0x55633a, 1.6));
    const sun = new THREE.DirectionalLight(0xffffff, 2.2);
    sun.position.set(-300, 800, 400);
    this.scene.add(sun);

    this.addGround(world);
    this.models = tracks.map((track) => {
      const model = new AircraftModel(track);
      this.scene.add(model.root);
      return model;
    });
    this.paths = tracks.map((track) => this.addPath(track));
    // Built when first sat in.
    this.cockpits = tracks.map(() => null);

    this.camera = new THREE.PerspectiveCamera(OUTSIDE_FOV_DEG, 1, 0.3, 120000);
    this.orbit = new OrbitControls(this.camera, this.renderer.domElement);
    this.orbit.enableDamping = false;
    this.orbit.minDistance = 6;
    this.orbit.maxDistance = 30000;
    this.orbit.maxPolarAngle = Math.PI / 2 - 0.02;  // stays above the ground
    this.cockpit = new CockpitCamera(this.renderer.domElement, () => this.redraw());
    this.mode = 'chase';
    this.followed = 0;
    this.lastTarget = null;
    this.lastTime = null;
    // Resizing clears the canvas: draw it again at once.
    new ResizeObserver(() => { this.resize(); this.redraw(); }).observe(container);
    this.resize();
  }

  addGround(world) {
    // Matte: Lambert's shading is what a fully rough surface shows, at a
    // fraction of the cost over the many pixels the ground fills.
    const ground = new THREE.Mesh(new THREE.PlaneGeometry(200000, 200000),
      new THREE.MeshLambertMaterial({ color: 0x6f8a4e }));
    ground.rotation.x = -Math.PI / 2;
    this.scene.add(groundLayer(ground, -3));
    this.scene.add(groundLayer(new THREE.GridHelper(40000, 400, 0x4f6637, 0x5a7340), -2));
    this.world = new WorldModel(world);
    this.scene.add(this.world.root);
  }

  // The whole path faintly, and the part flown so far brightly.
  addPath(track) {
    const s = track.samples;
    const points = new Float32Array(track.times.length * 3);
    for (let i = 0; i < track.times.length; ++i) {
      points[3 * i] = s.east_m[i];
      points[3 * i + 1] = Math.max(s.up_m[i], 0.3);
      points[3 * i + 2] = -s.north_m[i];
    }
    const geometry = new THREE.BufferGeometry();
    geometry.setAttribute('position', new THREE.BufferAttribute(points, 3));
    const whole = new THREE.Line(geometry, new THREE.LineBasicMaterial({
      color: 0xffffff, transparent: true, opacity: 0.35,
    }));
    const flown = new THREE.Line(geometry.clone(), new THREE.LineBasicMaterial({
      color: 0xffb454,
    }));
    this.scene.add(whole, flown);
    this.pathLines = [...(this.pathLines ?? []), [whole, flown]];
    return flown;
  }

  resize() {
    const { clientWidth: w, clientHeight: h } = this.container;
    if (w === 0 || h === 0) return;
    // Sizing the canvas clears it.
    this.changes.forget();
    this.renderer.setPixelRatio(Math.min(window.devicePixelRatio, 2) * this.resolution.scale);
    this.renderer.setSize(w, h, false);
    this.camera.aspect = w / h;
    this.camera.updateProjectionMatrix();
  }

  setMode(mode) {
    this.mode = CAMERA_MODES.includes(mode) ? mode : 'chase';
    this.lastTarget = null;
    this.cockpit.enabled = this.mode === 'cockpit';
    this.orbit.enabled = this.mode === 'orbit';
    this.container.dataset.camera = this.mode;
    // From the eye the pilot sees the cockpit, not the outside model.
    this.models.forEach((model, i) => {
      const inside = this.mode === 'cockpit' && i === this.followed;
      model.showExterior(!inside);
      // Its path runs through the cockpit from the centre of mass.
      for (const line of this.pathLines[i]) line.visible = !inside;
      if (inside) this.cockpitOf(i).root.visible = true;
      else if (this.cockpits[i]) this.cockpits[i].root.visible = false;
    });
    this.camera.near = this.mode === 'cockpit' ? 0.05 : 0.3;
    this.camera.fov = this.mode === 'cockpit' ? this.cockpit.fov : OUTSIDE_FOV_DEG;
    this.camera.updateProjectionMatrix();
  }

  cockpitOf(index) {
    if (!this.cockpits[index]) {
      this.cockpits[index] = new CockpitModel(this.tracks[index]);
      this.models[index].root.add(this.cockpits[index].root);
    }
    return this.cockpits[index];
  }

  // The followed vessel's cockpit parts as drawn: see CockpitModel.readBack.
  cockpitParts() {
    return this.cockpitOf(this.followed).readBack(this.models[this.followed].root, this.lastTime ?? 0);
  }

  follow(index) {
    this.followed = index;
    this.lastTarget = null;
    this.cockpit.setData(this.tracks[index].camera);
    this.setMode(this.mode);
  }

  // Draws the last time drawn again (after a resize, or a turn of the view).
  redraw() {
    if (typeof this.lastTime === 'number') this.render(this.lastTime);
  }

  render(t) {
    this.lastTime = t;
    this.tracks.forEach((track, i) => {
      const state = track.stateAt(t);
      this.models[i].update(t, state);
      const [index] = track.locate(t);
      this.paths[i].geometry.setDrawRange(0, index + 1);
    });
    const model = this.models[this.followed].root;
    const target = model.position.clone();
    if (this.mode === 'chase') {
      // Behind and above, along the heading, so that banks and climbs show.
      const heading = -model.rotation.y;
      const back = new THREE.Vector3(-Math.sin(heading), 0, Math.cos(heading));
      this.camera.position.copy(target).addScaledVector(back, 26);
      this.camera.position.y += 7;
      this.camera.position.y = Math.max(this.camera.position.y, 1.5);
      this.camera.lookAt(target.x, target.y + 1, target.z);
      this.orbit.target.copy(target);
    } else if (this.mode === 'cockpit') {
      this.cockpits[this.followed]?.update(t);
      this.cockpit.place(this.camera, model);
      this.orbit.target.copy(target);
    } else {
      // The orbit camera keeps its place relative to the vessel as it flies.
      if (this.lastTarget === null) {
        this.orbit.target.copy(target);
        this.camera.position.copy(target).add(new THREE.Vector3(16, 6, 16));
      } else {
        const moved = target.clone().sub(this.lastTarget);
        this.camera.position.add(moved);
        this.orbit.target.add(moved);
      }
      this.orbit.update();
    }
    this.lastTarget = target;
    this.orbit.enabled = this.mode === 'orbit';
    this.draw();
  }

  // Draws the frame if it shows anything new, and judges how long frames
  // drawn one after another take.
  draw() {
    if (!this.changes.changed(this.scene, this.camera)) {
      this.lastDraw = null;
      return;
    }
    const now = performance.now();
    if (this.lastDraw !== null && this.resolution.frame(now - this.lastDraw)) {
      this.note.textContent = this.resolution.note;
      this.resize();
    }
    this.changes.drawing();
    this.renderer.render(this.scene, this.camera);
    this.draws += 1;
    this.lastDraw = now;
  }

  // Where vessel `index`'s model puts the vessel-frame point `p` (x right,
  // y up, z forward): in the world (east, up, north) and on the canvas, in
  // CSS pixels from its top left.
  pointOf(index, [x, y, z]) {
    const root = this.models[index].root;
    root.updateMatrixWorld();
    const world = new THREE.Vector3(x, y, -z).applyMatrix4(root.matrixWorld);
    const ndc = world.clone().project(this.camera);
    const { clientWidth: w, clientHeight: h } = this.container;
    return {
      east: world.x, up: world.y, north: -world.z,
      screen: { x: (ndc.x + 1) / 2 * w, y: (1 - ndc.y) / 2 * h, ahead: ndc.z < 1 },
    };
  }

  // The camera's place and axes in the world (east, up, north).
  cameraPose() {
    const e = this.camera.matrixWorld.elements;
    const column = (i) => [e[4 * i], e[4 * i + 1], -e[4 * i + 2]];
    return {
      position: column(3), right: column(0), up: column(1), forward: column(2).map((c) => -c),
    };
  }
}
