// The flight replay page: reads the flight the host embedded in the page,
// and plays it back in the 3D view and on the cockpit panel. The same page
// flies live when its data says so (live.js).
import { hashForTime, timeFromHash } from './address.js';
import { readFlightData } from './flight_data.js';
import { liveSettings, startLive } from './live.js';
import { CockpitPanel } from './panel.js';
import { Playback } from './playback.js';
import { CAMERA_MODES, FlightScene } from './scene.js';

function start() {
  const flight = readFlightData(document);
  const tracks = flight.vessels;
  document.title = `${flight.title} - flight replay`;
  document.getElementById('title').textContent = flight.title;

  const view = document.getElementById('view');
  const scene = new FlightScene(view, tracks, flight.world);
  const panel = new CockpitPanel(document);
  const phase = document.getElementById('phase');
  const facts = document.getElementById('facts');
  let followed = 0;

  const draw = (t) => {
    const track = tracks[followed];
    panel.update(t, track.stateAt(t));
    phase.textContent = track.phaseLabel(t);
    scene.render(t);
  };
  const playback = new Playback(document, draw);

  const follow = (index) => {
    followed = index;
    const track = tracks[index];
    facts.textContent = `${track.moduleName}, version ${track.moduleVersion} · ${track.end.toFixed(0)} s flown`;
    facts.title = track.module;
    scene.follow(index);
    panel.show(track, index === flight.focus ? null : tracks[flight.focus].name);
    playback.load(track);
  };

  const vesselSelect = document.getElementById('vessel');
  tracks.forEach((track, i) => vesselSelect.add(new Option(track.name, String(i))));
  vesselSelect.addEventListener('change', () => follow(Number(vesselSelect.value)));
  const cameraSelect = document.getElementById('camera');
  const setCamera = (mode) => {
    cameraSelect.value = mode;
    scene.setMode(mode);
    draw(playback.time);
  };
  cameraSelect.addEventListener('change', () => setCamera(cameraSelect.value));
  document.addEventListener('keydown', (event) => {
    if (event.target instanceof HTMLSelectElement || event.ctrlKey || event.metaKey) return;
    if (event.key === 'c' || event.key === 'C') {
      setCamera(CAMERA_MODES[(CAMERA_MODES.indexOf(scene.mode) + 1) % CAMERA_MODES.length]);
    }
    // The pilot's view leans in (+) and out (-), as desktop simulators zoom.
    const zoom = { '=': 1, '+': 1, '-': -1 }[event.key];
    if (zoom && scene.mode === 'cockpit') {
      event.preventDefault();
      scene.cockpit.zoom(zoom);
    }
  });
  follow(0);
  const opening = timeFromHash(location.hash);
  if (opening !== null) playback.seek(opening);
  window.addEventListener('hashchange', () => {
    const t = timeFromHash(location.hash);
    if (t !== null && Math.abs(t - playback.time) >= 0.05) playback.seek(t);
  });

  let last = performance.now();
  let addressTime = opening;
  const frame = (now) => {
    playback.tick(Math.min(0.25, (now - last) / 1000));
    last = now;
    // Playing renders through seek; the orbit camera may move while paused.
    if (!playback.playing && scene.mode === 'orbit') scene.render(playback.time);
    // Paused, the address says where the replay is.
    if (!playback.playing && addressTime !== playback.time) {
      addressTime = playback.time;
      history.replaceState(null, '', hashForTime(playback.time));
    }
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);

  // For scripts driving the page (the browser tests among them).
  window.replay = {
    seek: (t) => playback.seek(t),
    play: () => playback.play(),
    pause: () => playback.pause(),
    follow: (i) => { vesselSelect.value = String(i); follow(i); },
    get time() { return playback.time; },
    get duration() { return playback.end; },
    get playing() { return playback.playing; },
    get speed() { return playback.speed; },
    vessels: tracks.map((t) => t.name),
    setCamera,
    look: (yaw, pitch) => scene.cockpit.look(yaw, pitch),
    get cockpit() {
      const c = scene.cockpit;
      return { yaw: c.yaw, pitch: c.pitch, limits: { ...c.limits }, fov: c.fov };
    },
    cockpitParts: () => scene.cockpitParts(),
    exteriorTurns: () => scene.models[followed].turns(),
    get cameraFov() { return scene.camera.fov; },
    cameraPose: () => scene.cameraPose(),
    pointOf: (vessel, point) => scene.pointOf(vessel, point),
    world: {
      runways: scene.world.runways.map((r) => r.name),
      parking: scene.world.parking.map((p) => p.name),
    },
  };
  document.body.dataset.ready = 'true';
}

const live = liveSettings(document);
try {
  if (live) startLive(document, live); else start();
} catch (error) {
  const box = document.getElementById('error');
  box.style.display = 'block';
  box.textContent = `This ${live ? 'live flight' : 'replay'} cannot be shown: ${error.message}`;
  throw error;
}
