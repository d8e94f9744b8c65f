// What is printed on the Zelvar's instrument faces: each dial's scale, the
// compass card and the symbols. The flat panel draws them as SVG and the
// cockpit paints them onto its instrument texture, so both read alike.
//
// Units are the face's own: the dial's radius is FACE_R, its rim RIM_R,
// y grows downwards. Angles are clockwise from the top, in degrees, as the
// pilot sees the dial. A needle drawn at `rest` is where the needle points
// while its animation is at its first state; the module's turn moves it from
// there (a positive turn about an axis pointing away from the pilot is
// anticlockwise).

export const FACE_R = 50;  // where the ticks start
export const RIM_R = 57;   // the face's edge

const range = (from, to, step) => {
  const values = [];
  for (let v = from; v <= to + 1e-9; v += step) values.push(v);
  return values;
};

// ticks: [clockwise angle, label ('' for none), major]. needles: the
// needles a dial carries, by the part each shows.
export const DIALS = {
  // One turn over 0 to 220 m/s; the needle's state falls as the speed rises.
  airspeed: {
    caption: 'airspeed m/s', word: 'm/s', rest: 0,
    ticks: range(0, 210, 10).map((v) => [360 * v / 220, v % 40 === 0 ? `${v}` : '', v % 20 === 0]),
    needles: { airspeedNeedle: { length: 44, width: 3, colour: '#ffffff' } },
  },
  altimeter: {
    caption: 'altimeter: 100 m, 1000 m a turn', word: 'ALT m', rest: 0,
    ticks: range(0, 9.5, 0.5).map((v) => [36 * v, Number.isInteger(v) ? `${v}` : '', Number.isInteger(v)]),
    needles: {
      altimeterThousands: { length: 28, width: 4.5, colour: '#99aadd' },
      altimeterHundreds: { length: 46, width: 2.5, colour: '#ffffff' },
    },
  },
  // -1 to +1 radian of pitch over 222 degrees; level points to the left.
  pitch: {
    caption: 'pitch (rad)', word: 'PITCH', rest: -201,
    ticks: range(-1, 1, 0.25).map((p) => [-201 + 111 * (p + 1),
      Number.isInteger(p * 2) ? `${p}` : '', Number.isInteger(p * 2)]),
    needles: { pitchNeedle: { length: 42, width: 3, colour: '#ffffff' } },
  },
  // The thruster's level, 0 to 100%, over 200 degrees.
  engine: {
    caption: 'engine · throttle', word: 'ENGINE %', rest: -100,
    ticks: range(0, 100, 12.5).map((v) => [-100 + 2 * v, v % 50 === 0 ? `${v}` : '', v % 25 === 0]),
    needles: { engineNeedle: { length: 40, width: 3, colour: '#ffffff' } },
  },
};

// The compass card turns under a fixed lubber line: a tick every 10
// degrees, longer every 30, the cardinal letters every 90 (north marked).
export const COMPASS = {
  ticks: range(0, 350, 10).map((d) => [d, d % 90 === 0 ? 'NESW'[d / 90] : '', d % 30 === 0]),
  lubber: 'M0,-57 l-5,0 l5,12 l5,-12 z',
  aircraft: 'M0,-18 v36 M-14,-4 h28 M-6,14 h12',
};

// The artificial horizon: its ball's pitch lines (degrees the ball turns),
// and the aircraft symbol fixed over it.
export const HORIZON = {
  ladder: [-20, -10, 10, 20],
  // The cockpit's ball, bigger behind its window, every 5 degrees.
  ballLadder: [-30, -25, -20, -15, -10, -5, 5, 10, 15, 20, 25, 30],
  aircraft: 'M-34,0 h22 l6,6 l6,-6 h22',
};

export const COLOURS = {
  face: '#0b0d10', rim: '#3d444f', tick: '#dddddd', label: '#eeeeee', symbol: '#ffb454',
  sky: '#3f7fd0', ground: '#8a5a2b', line: '#ffffff', hub: '#555555',
};

// Where a tick or label sits: [x, y] at `radius` and clockwise `angle`.
export function polar(angle, radius) {
  const a = (angle - 90) * Math.PI / 180;
  return [radius * Math.cos(a), radius * Math.sin(a)];
}
