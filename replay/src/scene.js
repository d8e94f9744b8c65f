// The 3D view: ground with the runway and a grid, each vessel's flight path,
// a model of each vessel, and a chase or orbit camera on the vessel followed.
import * as THREE from 'three';
import { OrbitControls } from 'three/examples/jsm/controls/OrbitControls.js';
import { AircraftModel } from './aircraft_model.js';

const DEG = Math.PI / 180;
const RUNWAY = { length: 2400, width: 30, behind: 150 };  // metres

export class FlightScene {
  constructor(container, tracks) {
    this.container = container;
    this.tracks = tracks;
    this.renderer = new THREE.WebGLRenderer({ antialias: true, preserveDrawingBuffer: true });
    this.renderer.setPixelRatio(Math.min(window.devicePixelRatio, 2));
    container.appendChild(this.renderer.domElement);

    this.scene = new THREE.Scene();
    this.scene.background = new THREE.Color(0x9cc4e8);
    this.scene.fog = new THREE.Fog(0x9cc4e8, 4000, 40000);
    this.scene.add(new THREE.HemisphereLight(0xdfefff, 0x55633a, 1.6));
    const sun = new THREE.DirectionalLight(0xffffff, 2.2);
    sun.position.set(-300, 800, 400);
    this.scene.add(sun);

    this.addGround();
    this.models = tracks.map((track) => {
      const model = new AircraftModel(track);
      this.scene.add(model.root);
      return model;
    });
    this.paths = tracks.map((track) => this.addPath(track));

    this.camera = new THREE.PerspectiveCamera(55, 1, 0.3, 120000);
    this.orbit = new OrbitControls(this.camera, this.renderer.domElement);
    this.orbit.enableDamping = false;
    this.orbit.minDistance = 6;
    this.orbit.maxDistance = 30000;
    this.orbit.maxPolarAngle = Math.PI / 2 - 0.02;  // stays above the ground
    this.mode = 'chase';
    this.followed = 0;
    this.lastTarget = null;
    new ResizeObserver(() => this.resize()).observe(container);
    this.resize();
  }

  // Nothing goes below the ground, so its layers are simply drawn in order,
  // bottom first, without depth: no flicker between surfaces centimetres
  // apart seen from kilometres away.
  addGround() {
    const layer = (object, order) => {
      object.renderOrder = order;
      object.traverse((o) => { if (o.material) o.material.depthWrite = false; });
      return object;
    };
    const ground = new THREE.Mesh(new THREE.PlaneGeometry(200000, 200000),
      new THREE.MeshStandardMaterial({ color: 0x6f8a4e, roughness: 1 }));
    ground.rotation.x = -Math.PI / 2;
    this.scene.add(layer(ground, -3));
    this.scene.add(layer(new THREE.GridHelper(40000, 400, 0x4f6637, 0x5a7340), -2));

    // The runway lies where the first vessel started, along its heading.
    const first = this.tracks[0].stateAt(this.tracks[0].start);
    const runway = new THREE.Group();
    const surface = new THREE.Mesh(new THREE.PlaneGeometry(RUNWAY.width, RUNWAY.length),
      new THREE.MeshStandardMaterial({ color: 0x3a3d42, roughness: 0.95 }));
    surface.rotation.x = -Math.PI / 2;
    surface.position.set(0, 0, -(RUNWAY.length / 2 - RUNWAY.behind));
    runway.add(layer(surface, -1));
    const paint = new THREE.MeshBasicMaterial({ color: 0xf0f0f0 });
    for (let d = 0; d < RUNWAY.length - 60; d += 60) {
      const dash = new THREE.Mesh(new THREE.PlaneGeometry(0.9, 30), paint);
      dash.rotation.x = -Math.PI / 2;
      dash.position.set(0, 0, RUNWAY.behind - 40 - d);
      runway.add(layer(dash, 0));
    }
    runway.position.set(first.east, 0, -first.north);
    runway.rotation.y = -first.heading * DEG;
    this.scene.add(runway);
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
    return flown;
  }

  resize() {
    const { clientWidth: w, clientHeight: h } = this.container;
    if (w === 0 || h === 0) return;
    this.renderer.setSize(w, h, false);
    this.camera.aspect = w / h;
    this.camera.updateProjectionMatrix();
  }

  setMode(mode) {
    this.mode = mode;
    this.lastTarget = null;
  }

  follow(index) {
    this.followed = index;
    this.lastTarget = null;
  }

  render(t) {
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
    this.renderer.render(this.scene, this.camera);
  }
}
