// The pilot's input on the live page: the keyboard (host controls, the
// module's own keys, the page's commands), the mouse stick and the
// buttons of the pilot's bar. Held keys and the gamepad move the controls
// in the frame (live_frame.js); here they are only pressed and let go.
import { hostControlFor, nextTimeStep } from './controls.js';

export function bindPilotInput(session) {
  const { documentRef, ui, controls, sounds, cameraSelect, vesselSelect } = session;

  const cycleCamera = () => {
    const modes = [...cameraSelect.options].map((o) => o.value);
    cameraSelect.value = modes[(modes.indexOf(cameraSelect.value) + 1) % modes.length];
    session.scene?.setMode(cameraSelect.value);
  };
  const setMuted = (muted) => {
    sounds.setMuted(muted);
    ui.mute.textContent = muted ? 'Sound off' : 'Sound on';
    ui.mute.setAttribute('aria-pressed', String(muted));
  };
  // Steps go from the last one asked for until the host shows it, so that
  // quick presses each take a step.
  let asked = null;
  const timeNow = () => (asked && performance.now() - asked.at < 1000 ? asked.value
    : session.state?.requested_time_acceleration ?? session.state?.time_acceleration ?? 1);
  const stepTime = (direction) => {
    if (!session.flying) return;
    const value = nextTimeStep(timeNow(), direction);
    asked = { value, at: performance.now() };
    session.send({ type: 'time_acceleration', value });
  };
  const commands = {
    'time-up': () => stepTime(1),
    'time-down': () => stepTime(-1),
    pause: () => session.flying && session.send({ type: 'pause', paused: !session.state?.paused }),
    camera: cycleCamera,
    'zoom-in': () => session.scene?.mode === 'cockpit' && session.scene.cockpit.zoom(1),
    'zoom-out': () => session.scene?.mode === 'cockpit' && session.scene.cockpit.zoom(-1),
    mute: () => setMuted(!sounds.muted),
    help: () => ui.toggleHelp(),
  };
  const command = (name) => {
    if (commands[name]) commands[name]();
    else if (session.flying) controls.command(name);
  };

  cameraSelect.addEventListener('change', () => session.scene?.setMode(cameraSelect.value));
  vesselSelect.addEventListener('change', () => session.follow(Number(vesselSelect.value)));
  ui.takeOver.addEventListener('click', () => session.send({ type: 'take_over' }));
  ui.pause.addEventListener('click', () => commands.pause());
  ui.end.addEventListener('click', () => session.flying && session.send({ type: 'end' }));
  ui.restart.addEventListener('click', () => session.flying && session.send({ type: 'restart' }));
  ui.mute.addEventListener('click', () => commands.mute());

  // The keyboard: every key the host knows goes to it (the module sees it
  // first); the host controls also move the page's controls. A watcher's
  // flight keys get a word on the page instead.
  const typing = (event) => event.target instanceof HTMLSelectElement
    || event.target instanceof HTMLInputElement;
  documentRef.addEventListener('keydown', (event) => {
    if (typing(event) || event.metaKey || event.altKey) return;
    if (event.code === 'Escape' && !ui.help.hidden) {
      ui.toggleHelp(false);
      return;
    }
    const control = hostControlFor(event.code, event.ctrlKey);
    const scan = session.scanCodes[event.code];
    const moduleKey = scan !== undefined && session.moduleKeys.some((k) => k.code === scan);
    if (!control && !moduleKey && event.ctrlKey) return;  // the browser's
    if (control || moduleKey) event.preventDefault();
    // One key message per press: a held key's repeats are not new presses.
    if (event.repeat) return;
    if (!session.flying && (moduleKey || (control && !control.anyone))) {
      if (session.role === 'watcher') session.notice('You watch: Take over to fly');
      return;
    }
    if (session.flying && scan !== undefined) session.send({ type: 'key', code: scan, down: true });
    if (moduleKey) return;
    if (session.flying) controls.keyDown(event.code, event.timeStamp);
    if (control?.command) command(control.command);
  });
  documentRef.addEventListener('keyup', (event) => {
    controls.keyUp(event.code, event.timeStamp);
    const scan = session.scanCodes[event.code];
    if (session.flying && scan !== undefined && !typing(event)) {
      session.send({ type: 'key', code: scan, down: false });
    }
  });
  window.addEventListener('blur', () => controls.allKeysUp(performance.now()));

  // The mouse stick: drag the knob; let go and it centres.
  const moveStick = (event) => {
    if (!ui.stick.hasPointerCapture(event.pointerId)) return;
    const box = ui.stick.getBoundingClientRect();
    const x = (event.clientX - box.left) / box.width * 2 - 1;
    const y = (event.clientY - box.top) / box.height * 2 - 1;
    // Pulled back (down the screen) noses up.
    controls.stick = [Math.max(-1, Math.min(1, x)), Math.max(-1, Math.min(1, y))];
  };
  ui.stick.addEventListener('pointerdown', (event) => {
    if (!session.flying) return;
    ui.stick.setPointerCapture(event.pointerId);
    moveStick(event);
  });
  ui.stick.addEventListener('pointermove', moveStick);
  const release = () => { controls.stick = null; };
  ui.stick.addEventListener('pointerup', release);
  ui.stick.addEventListener('lostpointercapture', release);

  setMuted(false);
}
