// How finely the 3D view is drawn. Software rendering fills pixels slowly:
// when frames run long the view is drawn at half resolution (and the page
// says so), and tried at full again after a good while of quick frames at
// half, waiting twice as long before each later try.
export const FULL = 1;
export const HALF = 0.5;
const JUDGED = 20;              // frames judged together, by their median
const LONG_MS = 1000 / 28;      // frames slower than this run long
const QUICK_MS = 20;            // frames this quick leave room for full
const FIRST_TRY = 120;          // quick frames at half before trying full
const LONGEST_GAP_MS = 500;     // a longer gap is a pause, not a frame

export class ViewResolution {
  constructor() {
    this.scale = FULL;
    this.intervals = [];
    this.quick = 0;
    this.tryAfter = FIRST_TRY;
  }

  // Takes the time between two frames drawn one after the other, ms.
  // Returns true when the scale changes.
  frame(ms) {
    if (!(ms > 0) || ms > LONGEST_GAP_MS) return false;
    this.intervals.push(ms);
    if (this.intervals.length > JUDGED) this.intervals.shift();
    if (this.intervals.length < JUDGED) return false;
    const median = [...this.intervals].sort((a, b) => a - b)[JUDGED >> 1];
    if (this.scale === FULL) {
      if (median > LONG_MS) return this.set(HALF);
      return false;
    }
    this.quick = median < QUICK_MS ? this.quick + 1 : 0;
    if (this.quick < this.tryAfter) return false;
    this.tryAfter *= 2;
    return this.set(FULL);
  }

  set(scale) {
    this.scale = scale;
    this.intervals = [];
    this.quick = 0;
    return true;
  }

  // What the page says of it: nothing at full resolution.
  get note() {
    return this.scale < FULL ? '3D view at half resolution: frames run long' : '';
  }
}
