// One texture holding every printed face of the cockpit's instruments (the
// dials, the compass card and its glass, the horizon's glass), painted from
// the faces the flat panel draws, so that all of them share one material
// and the panel's static faces draw in one call; and the horizon's ball,
// finer, in a texture of its own.
import * as THREE from 'three';
import { COLOURS, COMPASS, DIALS, FACE_R as R, HORIZON, RIM_R, polar } from './dial_faces.js';

const CELL = 256;  // pixels a face
const SIZE = 1024;
// A face cell spans the face's units -HALF..HALF across: a margin round
// the rim, so that smaller copies of the texture keep the faces apart.
export const HALF = 66;

// Cell of each face: [column, row, columns wide].
const CELLS = {
  airspeed: [0, 0, 1], altimeter: [1, 0, 1], pitch: [2, 0, 1], engine: [3, 0, 1],
  compassFace: [0, 1, 1], compassCard: [1, 1, 1], compassGlass: [2, 1, 1], horizonGlass: [3, 1, 1],
};
const BALL_SIZE = 1024;

function drawTicks(ctx, ticks, labelRadius, fontSize, labelColour = () => COLOURS.label) {
  ctx.strokeStyle = COLOURS.tick;
  ctx.lineCap = 'butt';
  for (const [angle, , major] of ticks) {
    const [x1, y1] = polar(angle, R);
    const [x2, y2] = polar(angle, major ? R - 8 : R - 4);
    ctx.lineWidth = major ? 1.6 : 0.8;
    ctx.beginPath();
    ctx.moveTo(x1, y1);
    ctx.lineTo(x2, y2);
    ctx.stroke();
  }
  ctx.font = `bold ${fontSize}px sans-serif`;
  ctx.textAlign = 'center';
  ctx.textBaseline = 'middle';
  for (const [angle, label] of ticks) {
    if (label === '') continue;
    const [x, y] = polar(angle, labelRadius);
    ctx.fillStyle = labelColour(angle);
    ctx.fillText(label, x, y);
  }
}

function drawFace(ctx, rim = true) {
  ctx.beginPath();
  ctx.arc(0, 0, RIM_R, 0, 2 * Math.PI);
  ctx.fillStyle = COLOURS.face;
  ctx.fill();
  if (rim) {
    ctx.lineWidth = 3;
    ctx.strokeStyle = COLOURS.rim;
    ctx.stroke();
  }
}

function strokePath(ctx, path, width) {
  ctx.lineWidth = width;
  ctx.strokeStyle = COLOURS.symbol;
  ctx.lineJoin = 'round';
  ctx.lineCap = 'round';
  ctx.stroke(new Path2D(path));
}

const painters = {
  compassFace: (ctx) => drawFace(ctx),
  compassCard: (ctx) => drawTicks(ctx, COMPASS.ticks, R - 17, 12,
    (angle) => (angle === 0 ? COLOURS.symbol : COLOURS.label)),
  compassGlass: (ctx) => {
    ctx.fillStyle = COLOURS.symbol;
    ctx.fill(new Path2D(COMPASS.lubber));
    strokePath(ctx, COMPASS.aircraft, 2);
  },
  horizonGlass: (ctx) => strokePath(ctx, HORIZON.aircraft, 3),
};
for (const [name, dial] of Object.entries(DIALS)) {
  painters[name] = (ctx) => {
    drawFace(ctx);
    drawTicks(ctx, dial.ticks, R - 16, 10);
    ctx.font = '7px sans-serif';
    ctx.fillStyle = COLOURS.label;
    ctx.fillText(dial.word, 0, 24);
  };
}

// The ball as a sphere's texture (three.js's sphere: u round from -x through
// +z, the side facing the pilot at u = 0.25; v from the top pole): sky above
// the equator, ground below, the horizon line, and the pitch lines on the
// side that faces the pilot in level flight.
function paintBall(ctx, width, height) {
  ctx.fillStyle = COLOURS.sky;
  ctx.fillRect(0, 0, width, height / 2);
  ctx.fillStyle = COLOURS.ground;
  ctx.fillRect(0, height / 2, width, height / 2);
  const line = height / 256;
  ctx.fillStyle = COLOURS.line;
  ctx.fillRect(0, height / 2 - 1.5 * line, width, 3 * line);
  for (const d of HORIZON.ballLadder) {
    const y = height / 2 - d / 180 * height;
    // As long as the flat panel's, half that every other line.
    const half = (d % 10 === 0 ? 8 : 4) / R / (2 * Math.PI) * width;
    ctx.fillRect(0.25 * width - half, y - line, 2 * half, 2 * line);
  }
}

// The texture, and the texture coordinates of each face's cell.
export function instrumentAtlas(documentRef = document) {
  const canvas = documentRef.createElement('canvas');
  canvas.width = SIZE;
  canvas.height = SIZE / 2;
  const ctx = canvas.getContext('2d');
  const rects = {};
  for (const [name, [column, row, wide]] of Object.entries(CELLS)) {
    const x = column * CELL, y = row * CELL, width = wide * CELL;
    const height = canvas.height;
    rects[name] = { u0: x / SIZE, u1: (x + width) / SIZE, v0: 1 - (y + CELL) / height, v1: 1 - y / height };
    ctx.save();
    ctx.translate(x + CELL / 2, y + CELL / 2);
    ctx.scale(CELL / (2 * HALF), CELL / (2 * HALF));
    painters[name](ctx);
    ctx.restore();
  }
  return { texture: texture(canvas), rects };
}

export function ballTexture(documentRef = document) {
  const canvas = documentRef.createElement('canvas');
  canvas.width = BALL_SIZE;
  canvas.height = BALL_SIZE;
  paintBall(canvas.getContext('2d'), BALL_SIZE, BALL_SIZE);
  return texture(canvas);
}

function texture(canvas) {
  const t = new THREE.CanvasTexture(canvas);
  t.colorSpace = THREE.SRGBColorSpace;
  t.anisotropy = 4;
  return t;
}

// Moves a geometry's texture coordinates (0..1 each way) into a cell.
export function toCell(geometry, rect) {
  const uv = geometry.getAttribute('uv');
  for (let i = 0; i < uv.count; ++i) {
    uv.setXY(i, rect.u0 + uv.getX(i) * (rect.u1 - rect.u0), rect.v0 + uv.getY(i) * (rect.v1 - rect.v0));
  }
  return geometry;
}
