// The cockpit panel: the Zelvar's instruments drawn from the states of their
// animations, as the module set them, turned by the angles its animation
// components give. Nothing here reads the flight state to move a needle;
// the digital readouts beside them show the flight state for comparison.
//
// A rotation about the panel's z axis (the pilot's line of sight) by a
// positive angle turns a needle anticlockwise as the pilot sees it, so a
// needle is drawn turned clockwise by minus the module's angle.

import { COLOURS, COMPASS, DIALS, FACE_R as R, HORIZON, RIM_R, polar } from './dial_faces.js';

const SVG = 'http://www.w3.org/2000/svg';

function svgElement(tag, attributes, parent) {
  const element = document.createElementNS(SVG, tag);
  for (const [key, value] of Object.entries(attributes)) element.setAttribute(key, value);
  if (parent) parent.appendChild(element);
  return element;
}

// A dial: face, ticks with labels at the clockwise angles given.
function dial(container, id, name, ticks) {
  const box = document.createElement('div');
  box.className = 'gauge';
  const svg = svgElement('svg', { viewBox: '-60 -60 120 120', id: `gauge-${id}` }, box);
  svgElement('circle', { r: RIM_R, fill: COLOURS.face, stroke: COLOURS.rim, 'stroke-width': 3 }, svg);
  for (const [angle, label, major] of ticks) {
    const [x1, y1] = polar(angle, R);
    const [x2, y2] = polar(angle, major ? R - 8 : R - 4);
    svgElement('line', { x1, y1, x2, y2, stroke: COLOURS.tick, 'stroke-width': major ? 1.6 : 0.8 }, svg);
    if (label !== '') {
      const [x, y] = polar(angle, R - 16);
      const text = svgElement('text', {
        x, y: y + 3.5, 'text-anchor': 'middle', 'font-size': 10, fill: COLOURS.label,
      }, svg);
      text.textContent = label;
    }
  }
  const caption = document.createElement('div');
  caption.className = 'name';
  caption.textContent = name;
  box.appendChild(caption);
  container.appendChild(box);
  return svg;
}

function needle(svg, id, { length, width, colour }) {
  const group = svgElement('g', { id: `needle-${id}` }, svg);
  svgElement('polygon', {
    points: `${-width},8 0,${-length} ${width},8`, fill: colour, stroke: '#000', 'stroke-width': 0.5,
  }, group);
  svgElement('circle', { r: 4, fill: COLOURS.hub }, svg);
  return group;
}

// Each of these writes to the page only what differs from what it shows:
// a state a frame, most of them unchanged, would otherwise restyle the
// panel every frame.
function setAttribute(element, name, value) {
  if (element.getAttribute(name) !== value) element.setAttribute(name, value);
}

function setText(element, text) {
  if (element.textContent !== text) element.textContent = text;
}

function turnNeedle(element, angleCw, base = 0) {
  if (angleCw === null) {
    setAttribute(element, 'visibility', 'hidden');
    return;
  }
  if (element.hasAttribute('visibility')) element.removeAttribute('visibility');
  setAttribute(element, 'data-angle', angleCw.toFixed(3));
  setAttribute(element, 'transform', `rotate(${(base + angleCw).toFixed(3)})`);
}

// The bank counts positive with the left wing down: said as a side.
export function bankText(bank) {
  const shown = Math.abs(bank).toFixed(1);
  if (Number(shown) === 0) return '0.0°';
  return `${shown}° ${bank > 0 ? 'L' : 'R'}`;
}


export class CockpitPanel {
  constructor(documentRef) {
    this.doc = documentRef;
    const gauges = documentRef.getElementById('gauges');
    this.elements = {};
    const e = this.elements;

    // The faces are the dials printed in the cockpit: each tick sits where
    // the needle points for that value.
    const face = (id, dialName) => dial(gauges, id, DIALS[dialName].caption, DIALS[dialName].ticks);
    const needles = DIALS.altimeter.needles;
    e.airspeed = needle(face('airspeed', 'airspeed'), 'airspeed', DIALS.airspeed.needles.airspeedNeedle);
    const altimeter = face('altimeter', 'altimeter');
    e.altThousands = needle(altimeter, 'alt-thousands', needles.altimeterThousands);
    e.altHundreds = needle(altimeter, 'alt-hundreds', needles.altimeterHundreds);

    const horizonBox = document.createElement('div');
    horizonBox.className = 'gauge';
    const horizon = svgElement('svg', { viewBox: '-60 -60 120 120', id: 'gauge-horizon' }, horizonBox);
    const clip = svgElement('clipPath', { id: 'horizon-clip' }, svgElement('defs', {}, horizon));
    svgElement('circle', { r: 54 }, clip);
    const clipped = svgElement('g', { 'clip-path': 'url(#horizon-clip)' }, horizon);
    e.horizonRoll = svgElement('g', { id: 'needle-horizon-roll' }, clipped);
    e.horizonPitch = svgElement('g', { id: 'needle-horizon-pitch' }, e.horizonRoll);
    svgElement('rect', { x: -200, y: -400, width: 400, height: 400, fill: COLOURS.sky }, e.horizonPitch);
    svgElement('rect', { x: -200, y: 0, width: 400, height: 400, fill: COLOURS.ground }, e.horizonPitch);
    svgElement('line', { x1: -200, y1: 0, x2: 200, y2: 0, stroke: COLOURS.line, 'stroke-width': 1.5 }, e.horizonPitch);
    for (const d of HORIZON.ladder) {
      const y = -R * Math.sin(d * Math.PI / 180);
      svgElement('line', { x1: -8, y1: y, x2: 8, y2: y, stroke: COLOURS.line, 'stroke-width': 0.8 }, e.horizonPitch);
    }
    svgElement('circle', { r: 56, fill: 'none', stroke: COLOURS.rim, 'stroke-width': 4 }, horizon);
    svgElement('path', { d: HORIZON.aircraft, fill: 'none', stroke: COLOURS.symbol, 'stroke-width': 3 }, horizon);
    const horizonName = document.createElement('div');
    horizonName.className = 'name';
    horizonName.textContent = 'artificial horizon';
    horizonBox.appendChild(horizonName);
    gauges.appendChild(horizonBox);

    // The compass card turns; the lubber line at the top reads it.
    const compass = dial(gauges, 'compass', 'compass', []);
    e.compassName = compass.parentElement.querySelector('.name');
    e.compass = svgElement('g', { id: 'needle-compass' }, compass);
    for (const [d, letter, major] of COMPASS.ticks) {
      const [x1, y1] = polar(d, R);
      const [x2, y2] = polar(d, major ? R - 8 : R - 4);
      svgElement('line', { x1, y1, x2, y2, stroke: COLOURS.tick, 'stroke-width': 1 }, e.compass);
      if (letter !== '') {
        const [x, y] = polar(d, R - 17);
        const text = svgElement('text', {
          x, y: y + 4, 'text-anchor': 'middle', 'font-size': 12, fill: d === 0 ? COLOURS.symbol : COLOURS.label,
        }, e.compass);
        text.textContent = letter;
      }
    }
    svgElement('path', { d: COMPASS.lubber, fill: COLOURS.symbol }, compass);
    svgElement('path', { d: COMPASS.aircraft, stroke: COLOURS.symbol, 'stroke-width': 2 }, compass);

    // Pitch gauge: the needle rises with the nose.
    this.pitchBase = DIALS.pitch.rest;
    e.pitch = needle(face('pitch', 'pitch'), 'pitch', DIALS.pitch.needles.pitchNeedle);

    // Engine gauge, and the throttle lever moved with it.
    this.engineBase = DIALS.engine.rest;
    const engine = face('engine', 'engine');
    e.engine = needle(engine, 'engine', DIALS.engine.needles.engineNeedle);
    svgElement('rect', { x: 18, y: 18, width: 30, height: 30, rx: 3, fill: '#222', stroke: '#444' }, engine);
    e.throttle = svgElement('g', { id: 'needle-throttle', transform: 'translate(33,42)' }, engine);
    this.throttleLever = svgElement('g', {}, e.throttle);
    svgElement('line', { x1: 0, y1: 0, x2: 0, y2: -20, stroke: '#ccc', 'stroke-width': 3 }, this.throttleLever);
    svgElement('circle', { cy: -20, r: 3.5, fill: '#d33' }, this.throttleLever);

    // In the cockpit view the cockpit's own instruments show; the flat
    // panel beside it is there on asking.
    const flat = documentRef.getElementById('flat-panel');
    const toggle = documentRef.getElementById('flat-panel-toggle');
    toggle?.addEventListener('click', () => {
      toggle.textContent = flat.classList.toggle('shown') ? 'hide' : 'show';
    });

    e.gearLamp = documentRef.getElementById('gear-lamp');
    e.gearState = documentRef.getElementById('gear-state');
    e.canopyLamp = documentRef.getElementById('canopy-lamp');
    e.canopyState = documentRef.getElementById('canopy-state');
    e.cues = documentRef.getElementById('cues');
    this.track = null;
  }

  // `focusName`: the host's focus vessel when it is not `track`, else null.
  // The module's compass reads oapiGetFocusHeading, the focus vessel's
  // heading, whichever vessel the panel belongs to.
  show(track, focusName = null) {
    this.track = track;
    const name = this.elements.compassName;
    name.textContent = focusName === null ? 'compass' : `compass · ${focusName}'s heading`;
    name.title = focusName === null ? ''
      : `The compass shows the heading of the focus vessel, ${focusName}, not ${track.name}'s`;
    name.dataset.focus = focusName ?? '';
    const list = this.elements.cues;
    list.replaceChildren();
    this.cues = track.marks.filter((m) => m.kind === 'sound').map((m) => {
      const item = this.doc.createElement('li');
      item.textContent = `${m.t.toFixed(1).padStart(7)} s  ${m.label}`;
      item.dataset.t = m.t;
      list.appendChild(item);
      return [m.t, item];
    });
    if (this.cues.length === 0) list.innerHTML = '<li>none</li>';
  }

  update(t, state) {
    const track = this.track;
    const e = this.elements;
    // Screen angle: clockwise, minus the module's angle.
    const screen = (part) => {
      const a = track.angleOf(part, t);
      return a === null ? null : -a;
    };
    // The horizon is modelled level at its animations' initial states.
    const fromRest = (part) => track.turnOf(part, t);

    turnNeedle(e.airspeed, screen('airspeedNeedle'));
    turnNeedle(e.altHundreds, screen('altimeterHundreds'));
    turnNeedle(e.altThousands, screen('altimeterThousands'));
    turnNeedle(e.compass, screen('compassCard'));
    turnNeedle(e.pitch, screen('pitchNeedle'), this.pitchBase);
    turnNeedle(e.engine, screen('engineNeedle'), this.engineBase);
    const lever = track.angleOf('throttleLever', t);
    setAttribute(e.throttle, 'data-angle', lever === null ? '' : lever.toFixed(3));
    setAttribute(this.throttleLever, 'transform', `rotate(${lever ?? 0})`);

    const roll = fromRest('horizonRoll');
    const pitch = fromRest('horizonPitch');
    if (roll !== null) turnNeedle(e.horizonRoll, -roll);
    if (pitch !== null) {
      // The ball turns about the pilot's x axis: its face moves up by
      // R sin(angle).
      const shift = -R * Math.sin(pitch * Math.PI / 180);
      setAttribute(e.horizonPitch, 'data-angle', pitch.toFixed(3));
      setAttribute(e.horizonPitch, 'transform', `translate(0 ${shift.toFixed(3)})`);
    }

    this.showPosition(e.gearLamp, e.gearState, track.progressOf('noseGear', t), 'down', 'up');
    this.showPosition(e.canopyLamp, e.canopyState, track.progressOf('canopy', t), 'closed', 'open');

    for (const [at, item] of this.cues) {
      item.classList.toggle('future', at > t);
      item.classList.toggle('recent', at <= t && t - at < 3);
    }
    this.readouts(state);
  }

  // A two-position part: lit at its first state, flashing red in travel.
  showPosition(lamp, label, progress, first, last) {
    if (progress === null) {
      setText(label, '-');
      return;
    }
    const travel = Math.min(1, Math.max(0, progress));
    let text = `${Math.round(travel * 100)}%`;
    if (travel <= 0) text = first;
    if (travel >= 1) text = last;
    setText(label, text);
    setAttribute(label, 'data-position', travel.toFixed(4));
    lamp.classList.toggle('on', travel <= 0);
    lamp.classList.toggle('moving', travel > 0 && travel < 1);
  }

  readouts(s) {
    this.readoutElements ??= new Map();
    const set = (id, text) => {
      if (!this.readoutElements.has(id)) this.readoutElements.set(id, this.doc.getElementById(id));
      setText(this.readoutElements.get(id), text);
    };
    set('value-airspeed', `${s.airspeed.toFixed(1)} m/s`);
    set('value-altitude', `${s.altitude.toFixed(1)} m`);
    set('value-vspeed', `${s.verticalSpeed.toFixed(1)} m/s`);
    set('value-heading', `${(((s.heading % 360) + 360) % 360).toFixed(0)}°`);
    set('value-pitch', `${s.pitch.toFixed(1)}°`);
    set('value-bank', bankText(s.bank));
    set('value-throttle', `${(s.thrustLevel * 100).toFixed(0)}%`);
    set('value-fuel', `${s.fuel.toFixed(0)} kg`);
    set('value-ceiling', `${(s.thrustMax / 1000).toFixed(0)} kN`);
    set('value-ground', s.groundContact ? 'yes' : 'no');
  }
}
