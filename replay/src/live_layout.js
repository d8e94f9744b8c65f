// What the live page adds to the replay page's layout: the pilot's bar in
// place of the time line (role, take over, pause, end, restart, time
// acceleration, sound), the controls the pilot holds (the stick doubles as
// the mouse stick) and the trim, the key card under them (in view at
// 1280×800 without scrolling), the help of every key, the status line and
// the dialog of the ended flight's files.
import { keyName } from './controls.js';

const STYLE = `
  footer.live { display: flex; align-items: center; gap: 12px; }
  footer.live > :not(.live-item) { display: none; }
  footer.live #live-mute { margin-left: auto; }
  footer.live button:disabled { opacity: 0.4; border-color: var(--edge); cursor: default; }
  .live-role { font-weight: 600; padding: 2px 8px; border-radius: 4px; background: #333; }
  .live-role[data-role="pilot"] { background: #1f5e2b; }
  .live-role[data-role="watcher"] { background: #5a4a1a; }
  #live-time-asked { color: var(--warn); margin-left: 6px; }
  #live-status { position: absolute; right: 10px; top: 8px; padding: 3px 8px; border-radius: 4px;
    font-size: 13px; text-shadow: 0 1px 2px #000; pointer-events: none; }
  #live-status:empty { display: none; }
  #live-status.warn { background: #5a4a1acc; }
  #live-status.error { background: #5a1f1acc; }
  #live-status.ended { background: #1f3d5acc; }
  .live-controls { display: grid; grid-template-columns: 120px 1fr; gap: 10px; align-items: center; }
  #live-stick { width: 120px; height: 120px; touch-action: none; cursor: crosshair; }
  .live-bars { display: grid; grid-template-columns: auto 1fr auto; gap: 4px 8px; align-items: center;
    font-variant-numeric: tabular-nums; }
  .live-bar { position: relative; height: 10px; background: #0b0d10; border: 1px solid var(--edge);
    border-radius: 3px; }
  .live-bar .fill { position: absolute; top: 0; bottom: 0; left: 0; background: var(--accent); }
  .live-bar .knob { position: absolute; top: -3px; bottom: -3px; width: 3px; margin-left: -1px;
    background: var(--accent); }
  .live-bar .centre { position: absolute; top: 0; bottom: 0; left: 50%; width: 1px; background: var(--edge); }
  .key-card { column-count: 2; column-gap: 10px; font-size: 12px; line-height: 1.3; }
  .key-card .key-row { break-inside: avoid; display: flex; gap: 6px; }
  .key-card .key { color: var(--accent); white-space: nowrap; min-width: 58px; }
  .key-card .module .key { color: var(--good); }
  #hud { position: absolute; left: 50%; top: 8px; transform: translateX(-50%); display: flex;
    flex-wrap: wrap; justify-content: center; gap: 4px 14px; max-width: calc(100% - 260px);
    padding: 3px 10px; border-radius: 4px; background: #0b0d10a0; font: 600 13px/1.4 ui-monospace,
    "DejaVu Sans Mono", monospace; font-variant-numeric: tabular-nums; color: #9cf59c;
    text-shadow: 0 1px 2px #000; pointer-events: none; white-space: nowrap; }
  #hud-runway { color: var(--accent); }
  .live-overlay { position: fixed; padding: 16px; background: var(--panel);
    border: 1px solid var(--accent); border-radius: 6px; z-index: 10; }
  .live-overlay .close { position: absolute; right: 10px; top: 10px; }
  #live-ended { inset: 25% 25% auto; }
  #live-outputs a { color: var(--accent); word-break: break-all; }
  #live-help { inset: 6% 12% auto; max-height: 88%; overflow-y: auto; }
  #live-help table { border-collapse: collapse; width: 100%; }
  #live-help td { padding: 2px 8px; vertical-align: top; }
  #live-help td:first-child { color: var(--accent); white-space: nowrap; }
  #live-help td:last-child { color: var(--dim); }
  #live-help tr.module td:first-child { color: var(--good); }
  #live-help p { color: var(--dim); margin: 8px 0 0; }
`;

const SVG = 'http://www.w3.org/2000/svg';
function svg(tag, attributes, parent) {
  const element = document.createElementNS(SVG, tag);
  for (const [k, v] of Object.entries(attributes)) element.setAttribute(k, v);
  parent.appendChild(element);
  return element;
}

function element(documentRef, tag, attributes = {}, text = '') {
  const e = documentRef.createElement(tag);
  for (const [k, v] of Object.entries(attributes)) e.setAttribute(k, v);
  if (text) e.textContent = text;
  return e;
}

// A path on the host's machine as a file:// address: each part
// percent-encoded, so that '#', '?' and spaces stay part of the path.
export function fileUrl(path) {
  const parts = path.replace(/\\/g, '/').split('/').map(encodeURIComponent);
  const joined = parts.join('/').replace(/^([A-Za-z])%3A/, '$1:');
  return `file://${joined.startsWith('/') ? '' : '/'}${joined}`;
}

export function buildLiveLayout(documentRef, hostControls) {
  // No icon: the server has none to serve.
  const icon = documentRef.createElement('link');
  icon.rel = 'icon';
  icon.href = 'data:,';
  documentRef.head.appendChild(icon);
  const style = documentRef.createElement('style');
  style.textContent = STYLE;
  documentRef.head.appendChild(style);

  // The pilot's bar.
  const footer = documentRef.querySelector('footer');
  footer.classList.add('live');
  const item = (tag, attributes, text) => {
    const e = element(documentRef, tag, { class: 'live-item', ...attributes }, text);
    footer.appendChild(e);
    return e;
  };
  const ui = {};
  ui.role = item('span', { id: 'live-role', class: 'live-item live-role' }, 'connecting');
  ui.takeOver = item('button', { id: 'live-take-over', title: 'fly from this page' }, 'Take over');
  ui.pause = item('button', { id: 'live-pause', title: 'P' }, 'Pause');
  ui.end = item('button', { id: 'live-end', title: 'end the flight and write its outputs' }, 'End flight');
  ui.restart = item('button', { id: 'live-restart', title: 'fly the scenario again from its start' }, 'Restart');
  const time = item('span', { title: 'R slower, T faster' });
  ui.time = element(documentRef, 'span', { id: 'live-time' }, 'time ×1');
  ui.timeAsked = element(documentRef, 'span', { id: 'live-time-asked' });
  time.append(ui.time, ui.timeAsked);
  ui.mute = item('button', { id: 'live-mute', title: 'M' }, 'Sound on');
  ui.clock = item('span', { id: 'live-clock' }, '-');

  const view = documentRef.getElementById('view');
  const hint = view.querySelector('.hint');
  if (hint) hint.textContent = 'drag the stick on the right with the mouse, or fly with the keys of the key card or a gamepad · orbit camera: drag to turn, wheel to zoom · cockpit: drag to look round, wheel or [ ] to zoom';
  ui.status = element(documentRef, 'div', { id: 'live-status' });
  view.appendChild(ui.status);

  // The controls the pilot holds.
  const aside = documentRef.querySelector('aside');
  const section = element(documentRef, 'section', { id: 'live-controls' });
  section.appendChild(element(documentRef, 'h2', {}, "Pilot's controls"));
  const grid = element(documentRef, 'div', { class: 'live-controls' });
  const stick = document.createElementNS(SVG, 'svg');
  stick.setAttribute('id', 'live-stick');
  stick.setAttribute('viewBox', '-60 -60 120 120');
  svg('rect', { x: -58, y: -58, width: 116, height: 116, rx: 8, fill: '#0b0d10', stroke: '#343b45' }, stick);
  svg('path', { d: 'M-50,0 H50 M0,-50 V50', stroke: '#343b45' }, stick);
  const knob = svg('circle', { id: 'live-stick-knob', r: 8, fill: '#ffb454', stroke: '#000' }, stick);
  grid.appendChild(stick);
  const bars = element(documentRef, 'div', { class: 'live-bars' });
  const bar = (id, name, centred) => {
    bars.appendChild(element(documentRef, 'span', {}, name));
    const box = element(documentRef, 'div', { class: 'live-bar', id });
    if (centred) box.appendChild(element(documentRef, 'div', { class: 'centre' }));
    const shown = element(documentRef, 'div', { class: centred ? 'knob' : 'fill' });
    box.appendChild(shown);
    bars.appendChild(box);
    const value = element(documentRef, 'span', { id: `${id}-value` }, '-');
    bars.appendChild(value);
    return { box, shown, value };
  };
  const rows = {
    elevator: bar('live-elevator', 'elevator', true),
    elevator_trim: bar('live-trim', 'trim', true),
    aileron: bar('live-aileron', 'aileron', true),
    rudder: bar('live-rudder', 'rudder', true),
    throttle: bar('live-throttle', 'throttle', false),
    brakes: bar('live-brakes', 'brakes', false),
  };
  grid.appendChild(bars);
  section.appendChild(grid);
  aside.prepend(section);

  ui.stick = stick;
  // Redrawn only where a value changed: the bars are shown many times a
  // second.
  ui.showControls = (v) => {
    const cx = ((v.aileron ?? 0) * 50).toFixed(1), cy = ((v.elevator ?? 0) * 50).toFixed(1);
    if (knob.getAttribute('cx') !== cx) knob.setAttribute('cx', cx);
    if (knob.getAttribute('cy') !== cy) knob.setAttribute('cy', cy);
    for (const [name, row] of Object.entries(rows)) {
      const value = v[name] ?? 0;
      const data = value.toFixed(4);
      if (row.box.dataset.value === data) continue;
      row.box.dataset.value = data;
      if (row.shown.className === 'knob') {
        row.shown.style.left = `${(value + 1) * 50}%`;
        row.value.textContent = value.toFixed(2);
      } else {
        row.shown.style.width = `${value * 100}%`;
        row.value.textContent = `${Math.round(value * 100)}%`;
      }
    }
  };

  // The key card, from the tables the page flies by, right under the
  // controls: the module's own keys first (they come with the flight).
  const cardSection = element(documentRef, 'section', { id: 'live-keys' });
  cardSection.appendChild(element(documentRef, 'h2', {}, 'Keys · ? for help'));
  const card = element(documentRef, 'div', { class: 'key-card', id: 'key-card' });
  const keyRow = (key, what, module) => {
    const row = element(documentRef, 'div', { class: module ? 'key-row module' : 'key-row' });
    row.append(element(documentRef, 'span', { class: 'key' }, key), element(documentRef, 'span', {}, what));
    return row;
  };
  for (const c of hostControls) card.appendChild(keyRow(c.label, c.what, false));
  cardSection.appendChild(card);
  section.after(cardSection);

  // The help: every key, its notes, the mouse and the gamepad. ? or Escape
  // closes it.
  ui.help = element(documentRef, 'div', { id: 'live-help', class: 'live-overlay', role: 'dialog' });
  ui.help.hidden = true;
  const helpClose = element(documentRef, 'button', { class: 'close', title: '? or Escape' }, 'Close');
  helpClose.addEventListener('click', () => { ui.help.hidden = true; });
  ui.help.append(helpClose, element(documentRef, 'h2', {}, 'Flying the aircraft from this page'));
  const helpTable = element(documentRef, 'table');
  const helpRow = (keys, what, note, module) => {
    const row = element(documentRef, 'tr', module ? { class: 'module' } : {});
    row.append(element(documentRef, 'td', {}, keys), element(documentRef, 'td', {}, what),
      element(documentRef, 'td', {}, note));
    return row;
  };
  for (const c of hostControls) {
    const keys = [...c.keys.map(keyName), ...(c.ctrlKeys ?? []).map((k) => `Ctrl ${keyName(k)}`)];
    helpTable.appendChild(helpRow(keys.join(', '), c.what, c.note ?? (c.spring ? 'centres when let go' : '')));
  }
  ui.help.appendChild(helpTable);
  for (const text of [
    'The mouse: drag the stick under Pilot\'s controls; it centres when let go. Orbit camera: drag to turn, '
      + 'wheel to zoom. Cockpit: drag to look round.',
    'A gamepad: left stick pitch and roll, right stick rudder, triggers throttle, A brakes, d-pad up and down '
      + 'trim nose down and up.',
    'Trimmed for level flight (about 0.5 nose up at 80 m/s) she flies on with the keys let go.',
  ]) ui.help.appendChild(element(documentRef, 'p', {}, text));
  documentRef.body.appendChild(ui.help);
  ui.toggleHelp = (shown = ui.help.hidden) => { ui.help.hidden = !shown; };

  ui.showModuleKeys = (keys) => {
    for (const row of card.querySelectorAll('.module')) row.remove();
    for (const row of helpTable.querySelectorAll('tr.module')) row.remove();
    card.prepend(...keys.map((k) => keyRow(k.label, `${k.what} (the aircraft)`, true)));
    helpTable.prepend(...keys.map((k) => helpRow(k.label, k.what, 'the aircraft\'s own key', true)));
  };

  // The ended flight's files: paths on the host's machine, as file:// links.
  ui.ended = element(documentRef, 'div', { id: 'live-ended', class: 'live-overlay', role: 'dialog' });
  ui.ended.hidden = true;
  const endedClose = element(documentRef, 'button', { class: 'close', id: 'live-ended-close' }, 'Close');
  endedClose.addEventListener('click', () => { ui.ended.hidden = true; });
  ui.ended.append(endedClose, element(documentRef, 'h2', {}, 'The flight has ended'));
  ui.outputs = element(documentRef, 'ul', { id: 'live-outputs' });
  ui.ended.appendChild(ui.outputs);
  documentRef.body.appendChild(ui.ended);
  ui.showOutputs = (paths) => {
    ui.outputs.replaceChildren(...paths.map((path) => {
      const item = element(documentRef, 'li');
      item.appendChild(element(documentRef, 'a', { href: fileUrl(path) }, path));
      return item;
    }));
    ui.ended.hidden = false;
  };
  return ui;
}
