// Each animation frame of the live page: held keys and the gamepad move the
// pilot's controls (sent when they change), then the controls, the panel,
// the heads-up strip, the 3D view and the engine's sound show the latest
// state.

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

  const frame = () => {
    // Held keys count by their events' time stamps, on the same clock.
    const now = performance.now();
    if (session.flying && !session.adopting) {
      controls.tick(now, navigator.getGamepads ? [...navigator.getGamepads()] : [],
        flightOf(session.tracks[0]?.latest));
      const message = controls.message();
      if (message) session.send(message);
    }
    const shown = shownControls();
    ui.showControls(shown);
    const track = session.tracks[session.followed];
    if (session.scene && track && track.times.length > 0) {
      const t = track.end;
      const state = track.stateAt(t);
      panel.update(t, state);
      hud.update(state, session.followed === 0 ? shown.elevator_trim
        : track.latest?.elevator_trim ?? 0);
      const label = track.phaseLabel(t);
      if (phase.textContent !== label) phase.textContent = label;
      session.scene.render(t);
      sounds.setThrust(session.state?.paused ? 0 : state.thrustLevel);
    }
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
}
