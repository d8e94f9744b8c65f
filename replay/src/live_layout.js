// What the live page adds to the replay page's layout: the pilot's bar in
// place of the time line (role, take over, pause, end, restart, time
// acceleration, sound), the controls the pilot holds (the stick doubles as
// the mouse stick), the key card and the status line.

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
  table.key-card { width: 100%; border-collapse: collapse; font-size: 12px; }
  table.key-card td { padding: 1px 4px; }
  table.key-card td:first-child { color: var(--accent); white-space: nowrap; }
  table.key-card tr.module td:first-child { color: var(--good); }
  #live-ended { position: fixed; inset: 25% 25% auto; padding: 16px; background: var(--panel);
    border: 1px solid var(--accent); border-radius: 6px; }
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
    aileron: bar('live-aileron', 'aileron', true),
    rudder: bar('live-rudder', 'rudder', true),
    throttle: bar('live-throttle', 'throttle', false),
    brakes: bar('live-brakes', 'brakes', false),
  };
  grid.appendChild(bars);
  section.appendChild(grid);
  aside.prepend(section);

  ui.stick = stick;
  ui.showControls = (v) => {
    knob.setAttribute('cx', (v.aileron * 50).toFixed(1));
    knob.setAttribute('cy', (v.elevator * 50).toFixed(1));
    for (const [name, row] of Object.entries(rows)) {
      const value = v[name];
      row.box.dataset.value = value.toFixed(4);
      if (row.shown.className === 'knob') {
        row.shown.style.left = `${(value + 1) * 50}%`;
        row.value.textContent = value.toFixed(2);
      } else {
        row.shown.style.width = `${value * 100}%`;
        row.value.textContent = `${Math.round(value * 100)}%`;
      }
    }
  };

  // The key card, from the tables the page flies by.
  aside.appendChild(element(documentRef, 'h2', {}, 'Keys'));
  const card = element(documentRef, 'table', { class: 'key-card', id: 'key-card' });
  for (const c of hostControls) {
    const row = element(documentRef, 'tr');
    row.append(element(documentRef, 'td', {}, c.label), element(documentRef, 'td', {}, c.what));
    card.appendChild(row);
  }
  aside.appendChild(card);
  // The module's own keys head the card; they come with the flight.
  ui.showModuleKeys = (keys) => {
    for (const row of card.querySelectorAll('tr.module')) row.remove();
    const rows = keys.map((k) => {
      const row = element(documentRef, 'tr', { class: 'module' });
      row.append(element(documentRef, 'td', {}, k.label), element(documentRef, 'td', {}, `${k.what} (the aircraft)`));
      return row;
    });
    card.prepend(...rows);
  };

  ui.ended = element(documentRef, 'div', { id: 'live-ended' });
  ui.ended.hidden = true;
  ui.ended.appendChild(element(documentRef, 'h2', {}, 'The flight has ended'));
  ui.outputs = element(documentRef, 'ul', { id: 'live-outputs' });
  ui.ended.appendChild(ui.outputs);
  documentRef.body.appendChild(ui.ended);
  return ui;
}
