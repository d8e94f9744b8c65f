// Each animation frame of the live page: held keys and the gamepad move the
// pilot's controls (sent when they change), then the controls, the panel,
// the 3D view and the engine's sound show the latest state.
export function startFrames(session) {
  const { ui, controls, panel, sounds, phase } = session;

  // The page is written to only where what it shows changes.
  let shownControls = '';
  const showControls = () => {
    const echoed = session.tracks[0]?.latest ?? {};
    const v = session.role === 'pilot' ? controls.values : {
      elevator: echoed.elevator ?? 0, aileron: echoed.aileron ?? 0, rudder: echoed.rudder ?? 0,
      throttle: echoed.throttle ?? echoed.thrust_level ?? 0, brakes: echoed.brakes ?? 0,
    };
    const key = JSON.stringify(v);
    if (key === shownControls) return;
    shownControls = key;
    ui.showControls(v);
  };

  let last = performance.now();
  const frame = (now) => {
    const dt = Math.min(0.1, (now - last) / 1000);
    last = now;
    if (session.flying && !session.adopting) {
      controls.tick(dt, navigator.getGamepads ? [...navigator.getGamepads()] : []);
      const message = controls.message();
      if (message) session.send(message);
    }
    showControls();
    const track = session.tracks[session.followed];
    if (session.scene && track && track.times.length > 0) {
      const t = track.end;
      const state = track.stateAt(t);
      panel.update(t, state);
      const said = `${track.name}: ${track.phaseAt(t) || '-'}`;
      if (phase.textContent !== said) phase.textContent = said;
      session.scene.render(t);
      sounds.setThrust(session.state?.paused ? 0 : state.thrustLevel);
    }
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
}
