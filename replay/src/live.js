// The live page: the replay page's view and panel, fed by the flight-host
// flying now, over a WebSocket to the server that served the page. The first
// page to connect flies; the others watch and may take over. Messages:
// flight_host/live/messages.h. Set up here; the session takes the host's
// messages (live_session.js), the pilot's input goes through
// live_input.js, and each frame is drawn by live_frame.js.
import { ENGINE_SOUND, LiveSounds } from './audio.js';
import { HOST_CONTROLS, PilotControls } from './controls.js';
import { CrashNotice } from './crash_notice.js';
import { connect } from './live_connection.js';
import { startFrames } from './live_frame.js';
import { bindPilotInput } from './live_input.js';
import { HeadsUp } from './hud.js';
import { buildLiveLayout } from './live_layout.js';
import { LiveSession } from './live_session.js';
import { CockpitPanel } from './panel.js';

// Whether the page's data asks for live mode: {"live": true, "title": ..}.
export function liveSettings(documentRef) {
  try {
    const data = JSON.parse(documentRef.getElementById('flight-data').textContent);
    return data && data.live === true ? data : null;
  } catch {
    return null;
  }
}

export function startLive(documentRef, settings) {
  const ui = buildLiveLayout(documentRef, HOST_CONTROLS);
  documentRef.getElementById('camera').value = 'cockpit';  // the pilot's seat
  documentRef.title = `${settings.title} - live flight`;
  documentRef.getElementById('title').textContent = settings.title;

  const view = documentRef.getElementById('view');
  const session = new LiveSession({
    documentRef,
    ui,
    view,
    crashNotice: new CrashNotice(documentRef, view, ui.restart),
    facts: documentRef.getElementById('facts'),
    phase: documentRef.getElementById('phase'),
    vesselSelect: documentRef.getElementById('vessel'),
    cameraSelect: documentRef.getElementById('camera'),
    panel: new CockpitPanel(documentRef),
    hud: new HeadsUp(documentRef, documentRef.getElementById('view')),
    controls: new PilotControls(),
    sounds: new LiveSounds(documentRef),
  });
  bindPilotInput(session);
  startFrames(session);
  session.showRole();
  connect(session);

  // For scripts driving the page (the browser tests among them).
  window.live = {
    get role() { return session.role; },
    get hasPilot() { return session.hasPilot; },
    get state() { return session.state; },
    get socket() { return session.socket; },
    get sent() { return session.sent; },
    get errors() { return session.errors; },
    get ended() { return session.ended; },
    get controls() { return { ...session.controls.values }; },
    get vessels() { return session.tracks.map((t) => t.name); },
    get sounds() { return session.sounds.played; },
    get engineSound() { return ENGINE_SOUND; },
    get ready() { return session.scene !== null; },
    get camera() { return session.scene?.mode ?? null; },
    get cockpitFov() { return session.scene?.cockpit.fov ?? null; },
    // How many times the 3D view has been drawn, and at what resolution.
    get draws() { return session.scene?.draws ?? 0; },
    get resolution() { return session.scene?.resolution.scale ?? null; },
    get moduleKeys() { return session.moduleKeys; },
    get scanCodes() { return session.scanCodes; },
    takeOver: () => session.send({ type: 'take_over' }),
    get helpShown() { return !ui.help.hidden; },
  };
  documentRef.body.dataset.ready = 'true';
}
