// The live page's two beats. The controls beat, on a timer of its own so
// that a slow 3D frame never holds it up: held keys and the gamepad move the
// pilot's controls (sent when they change), and the controls' bars and the
// heads-up strip show them and the latest state. The animation frame: the
// panel, the 3D view and the engine's sound.

// The controls beat, and how often the bars and the strip are redrawn.
const CONTROLS_MS = 20;
const READOUTS_MS = 50;

// What the pilot's controls need of the flight: the rudder is softer on the
// ground.
function flightOf(sample) {
  return { onGround: sample?.ground_contact === 1, airspeed: sample?.airspeed_mps ?? 0 };
}

export function startFrames(session) {
  const { ui, controls, panel, hud, sounds, phase } = session;

  // The pilot's own controls, or, watching, what the host flies with.
  const shownControls = () => {
    if (session.role === 'pilot') return controls.values;
    const echoed = session.tracks[0]?.latest ?? {};
    return {
      elevator: echoed.elevator ?? 0, aileron: echoed.aileron ?? 0, rudder: echoed.rudder ?? 0,
      throttle: echoed.throttle ?? echoed.thrust_level ?? 0, brakes: echoed.brakes ?? 0,
      elevator_trim: echoed.elevator_trim ?? 0,
    };
  };

  let shownAt = -Infinity;
  const beat = () => {
    // Held keys count by their events' time stamps, on the same clock.
    const now = performance.now();
    if (session.flying && !session.adopting) {
      controls.tick(now, navigator.getGamepads ? [...navigator.getGamepads()] : [],
        flightOf(session.tracks[0]?.latest));
      const message = controls.message();
      if (message) session.send(message);
    }
    if (now - shownAt < READOUTS_MS) return;
    shownAt = now;
    const shown = shownControls();
    ui.showControls(shown);
    const track = session.tracks[session.followed];
    if (track && track.times.length > 0) {
      hud.update(track.stateAt(track.end), session.followed === 0 ? shown.elevator_trim
        : track.latest?.elevator_trim ?? 0);
    }
  };
  setInterval(beat, CONTROLS_MS);

  const frame = () => {
    const track = session.tracks[session.followed];
    if (session.scene && track && track.times.length > 0) {
      const t = track.end;
      const state = track.stateAt(t);
      panel.update(t, state);
      const label = track.phaseLabel(t);
      if (phase.textContent !== label) phase.textContent = label;
      session.scene.render(t);
      sounds.setThrust(session.state?.paused ? 0 : state.thrustLevel);
    }
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
}
