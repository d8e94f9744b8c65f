// A pilot who flies the Zelvar from the live page's keyboard alone, reading
// only what the page shows: a circuit from runway 09 of the home airfield,
// left-handed, back onto the same runway, to a stop.
//
// It flies as a person might with the keys: the trim set for the phase's
// speed, the arrow keys in short presses for the pitch and the bank (the
// Zelvar keeps an attitude a while once set), the throttle keys for the
// speed, the strip's runway for the centreline and the glide path, the
// rudder keys to hold the centreline on the ground, brakes after touchdown.
// Everything it knows comes through a `cockpit`:
//   read()       the page's readings: { t, airspeed, altitude, vs, heading,
//                pitch, bankRight, trim, throttle, onGround, gear,
//                timeAcceleration, runway: { toThreshold, remaining, right } }
//   down(key), up(key)   a key pressed and let go (puppeteer's key names)
// Time goes by the flight's clock (`t`), so it flies the same at any time
// acceleration; key presses last real time, which it scales by the time
// acceleration the page shows.

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const clamp = (x, lo, hi) => Math.min(hi, Math.max(lo, x));
// -180..180: how far to turn right from `from` to `to`.
const turnFrom = (from, to) => ((to - from) % 360 + 540) % 360 - 180;

// The page's key rates, a second of held key.
const THROTTLE_RATE = 0.4;
const TRIM_RATE = 0.25;

const RUNWAY_HEADING = 90;
const CIRCUIT_HEIGHT = 300;   // m above the runway
const TRIM_CLIMB = 0.8;       // rotates by herself at some 75 m/s
const TRIM_APPROACH = 1.0;    // about 65 m/s, gear down
const CLIMB_SPEED = 75;       // m/s
const APPROACH_SPEED = 65;
const GLIDE_SLOPE_DEG = 3;
const AIM_M = 300;            // past the threshold
const FLARE_M = 16;           // height above the runway to round out from
const DOWNWIND_M = 6000;      // flown downwind after the turn onto it
// The banks of the turns onto the downwind leg, at the climb speed, and onto
// final, at the approach speed: as wide as each other (v² / tan(bank)).
const CROSSWIND_BANK = 25;
const BASE_BANK = Math.atan(Math.tan(CROSSWIND_BANK * Math.PI / 180) * (65 / 75) ** 2) * 180 / Math.PI;

export class KeyboardPilot {
  constructor(cockpit, log = () => {}) {
    this.cockpit = cockpit;
    this.log = log;
    this.busy = new Set();    // keys held now
    this.s = null;            // the latest readings
    this.phase = 'line up';
    this.throttleBase = null; // the vertical channel's integral
    this.nextBankPress = -1e9;
    this.nextPitchPress = -1e9;
    this.pitchRate = 0;
    this.bankRate = 0;
    this.headingRate = 0;
    this.rightRate = 0;       // drifting right of the centreline, m/s
    this.lastRudderPress = -1e9;
    this.groundAltitude = null;
    this.wantedTime = 1;
    this.timePressed = 0;
  }

  // ---- keys ----
  // Holds `key` for `ms` real milliseconds, unless it (or its partner on
  // the same control) is held already. Does not wait.
  pulse(key, ms, partner = null) {
    if (ms < 8 || this.busy.has(key) || (partner && this.busy.has(partner))) return false;
    this.busy.add(key);
    (async () => {
      try {
        await this.cockpit.down(key);
        await sleep(ms);
      } finally {
        await this.cockpit.up(key);
        this.busy.delete(key);
      }
    })();
    return true;
  }

  // Resolves once no key is held (a press may be under way when a flight
  // ends or fails).
  async letGo() {
    for (let i = 0; i < 100 && this.busy.size > 0; ++i) await sleep(20);
  }

  async press(key) {
    await this.cockpit.down(key);
    await sleep(40);
    await this.cockpit.up(key);
  }

  // Real milliseconds for `simSeconds` of flight time at the page's rate.
  real(simSeconds) {
    return 1000 * simSeconds / Math.max(1, this.s.timeAcceleration);
  }

  // Real milliseconds to hold a stick or rudder key for `amount` (control
  // × seconds of flight time): held d seconds the control ramps up at
  // `rate` and springs back as fast, rate × d² in all, times the time
  // acceleration.
  holdFor(amount, rate = 1.5) {
    const d = Math.sqrt(Math.abs(amount) / (rate * Math.max(1, this.s.timeAcceleration)));
    return clamp(1000 * d, 15, 600);
  }

  // How long (flight time) a press of `ms` keeps the control off centre.
  pressLasts(ms) {
    return 2 * ms / 1000 * Math.max(1, this.s.timeAcceleration);
  }

  // ---- the controls, towards targets ----
  setThrottle(target) {
    const diff = clamp(target, 0, 1) - this.s.throttle;
    if (Math.abs(diff) < 0.004) return;
    const ms = Math.min(250, 1000 * Math.abs(diff) / THROTTLE_RATE);
    this.pulse(diff > 0 ? 'PageUp' : 'PageDown', ms, diff > 0 ? 'PageDown' : 'PageUp');
  }

  setTrim(target) {
    const diff = clamp(target, -1, 1) - this.s.trim;
    if (Math.abs(diff) < 0.01) return;
    const ms = Math.min(400, 1000 * Math.abs(diff) / TRIM_RATE);
    this.pulse(diff > 0 ? 'Delete' : 'Insert', ms, diff > 0 ? 'Insert' : 'Delete');
  }

  // The bank (degrees, right wing down positive): she keeps a bank once
  // set, so a press of the arrow key, then time for the roll to settle.
  // Some 8° of bank per aileron × second at 65 m/s, more as the square of
  // the airspeed.
  holdBank(target) {
    const s = this.s;
    const ahead = target - s.bankRight - 0.8 * this.bankRate;
    if (Math.abs(ahead) < 0.8 || s.t < this.nextBankPress) return;
    const ms = this.holdFor(ahead / (8 * (Math.max(s.airspeed, 30) / 65) ** 2));
    if (this.pulse(ahead > 0 ? 'ArrowRight' : 'ArrowLeft', ms, ahead > 0 ? 'ArrowLeft' : 'ArrowRight')) {
      this.nextBankPress = s.t + this.pressLasts(ms) + 0.8;
    }
  }

  // A heading, by the bank: up to `maxBank` degrees; `direction` -1 or 1
  // forces the way round while far from it. The turn under way counts as
  // done for the two seconds it takes to roll level.
  holdHeading(heading, maxBank = 25, direction = 0) {
    let turn = turnFrom(this.s.heading + 2 * this.headingRate, heading);
    if (direction !== 0 && Math.abs(turn) > 30 && Math.sign(turn) !== direction) turn += 360 * direction;
    this.holdBank(clamp(1.2 * turn, -maxBank, maxBank));
  }

  // The pitch, by the arrow keys in short presses: a press noses her up or
  // down and she keeps the new attitude for a while. Some 7° of pitch per
  // elevator × second at 65 m/s, more as the square of the airspeed.
  // `keen`: how much more than that a press asks for, and never a push
  // down (the flare's).
  holdPitch(target, keen = 1) {
    const s = this.s;
    const ahead = target - s.pitch - 0.8 * this.pitchRate;
    if (Math.abs(ahead) < 0.3 || s.t < this.nextPitchPress || (keen > 1 && ahead < 0)) return;
    const ms = this.holdFor(keen * ahead / (7 * (Math.max(s.airspeed, 30) / 65) ** 2));
    if (this.pulse(ahead > 0 ? 'ArrowDown' : 'ArrowUp', ms, ahead > 0 ? 'ArrowUp' : 'ArrowDown')) {
      this.nextPitchPress = s.t + this.pressLasts(ms) + 0.5 / keen;
    }
  }

  // A vertical speed, by the pitch that flies that path at the present
  // angle of attack.
  holdVerticalSpeed(vs, keen = 1) {
    const s = this.s;
    const v = Math.max(s.airspeed, 20);
    const path = (x) => Math.asin(clamp(x / v, -1, 1)) * 180 / Math.PI;
    const attack = s.pitch - path(s.vs);
    this.holdPitch(clamp(attack + path(vs), -10, 20), keen);
  }

  holdAltitude(altitude, climb = 10, descent = 6) {
    this.holdVerticalSpeed(clamp(0.08 * (altitude - this.s.altitude), -descent, climb));
  }

  // An airspeed, by the throttle: an integral finds the throttle that holds
  // it, a proportional part answers the error at once.
  holdSpeed(speed) {
    const s = this.s;
    const error = speed - s.airspeed;
    if (this.throttleBase === null) this.throttleBase = s.throttle;
    this.throttleBase = clamp(this.throttleBase + 0.004 * error * this.dt, 0.05, 0.8);
    this.setThrottle(this.throttleBase + 0.03 * error);
  }

  // Time acceleration by steps of the page's T and R keys, between
  // readings (see until).
  timeAcceleration(wanted) {
    this.wantedTime = wanted;
  }

  async stepTime() {
    const now = this.s.timeAcceleration;
    if (Math.abs(now - this.wantedTime) < 1e-6 || Date.now() - this.timePressed < 500) return;
    this.timePressed = Date.now();
    await this.press(now < this.wantedTime ? 't' : 'r');
  }

  async read() {
    const previous = this.s;
    this.s = await this.cockpit.read();
    this.dt = previous ? Math.max(0, this.s.t - previous.t) : 0;
    if (this.dt > 0) {
      const smooth = Math.min(1, this.dt / 0.5);
      this.pitchRate += ((this.s.pitch - previous.pitch) / this.dt - this.pitchRate) * smooth;
      this.bankRate += ((this.s.bankRight - previous.bankRight) / this.dt - this.bankRate) * smooth;
      this.headingRate += (turnFrom(previous.heading, this.s.heading) / this.dt - this.headingRate) * smooth;
      if (this.s.runway && previous.runway) {
        this.rightRate += ((this.s.runway.right - previous.runway.right) / this.dt - this.rightRate) * smooth;
      }
    }
    return this.s;
  }

  begin(phase) {
    this.phase = phase;
    this.log(`${this.s.t.toFixed(1)} s  ${phase}: ${this.describe()}`);
  }

  describe() {
    const s = this.s;
    return `${s.airspeed.toFixed(0)} m/s, ${s.altitude.toFixed(0)} m, vs ${s.vs.toFixed(1)}, heading ${s.heading.toFixed(0)}, `
      + `bank ${s.bankRight.toFixed(0)}, throttle ${s.throttle.toFixed(2)}, trim ${s.trim.toFixed(2)}`
      + (s.runway ? `, runway ${s.runway.toThreshold.toFixed(0)} m to go, ${s.runway.right.toFixed(0)} m right` : '');
  }

  // Flies the circuit: resolves when stopped on the runway; each phase gives
  // up, failing, past a flight time of its own.
  async fly() {
    await this.read();
    this.groundAltitude = this.s.altitude;
    const steps = [
      this.lineUp, this.takeoffRoll, this.climbOut, this.crosswind, this.downwind,
      this.baseTurn, this.final, this.landingRoll,
    ];
    for (const step of steps) {
      await step.call(this);
    }
    this.begin('stopped');
  }

  // Runs `each` on every reading until it returns true, or fails past `limitS`
  // of flight time in this phase.
  async until(limitS, each) {
    const start = this.s.t;
    for (;;) {
      await this.read();
      if (await each.call(this)) return;
      await this.stepTime();
      if (this.s.t - start > limitS) throw new Error(`${this.phase}: not done in ${limitS} s: ${this.describe()}`);
      await sleep(30);
    }
  }

  height() {
    return this.s.altitude - this.groundAltitude;
  }

  // On the ground: the rudder keys in short presses towards a heading that
  // brings her back to the centreline.
  holdCentreline() {
    const s = this.s;
    if (!s.runway) return;
    const wanted = RUNWAY_HEADING - clamp(0.5 * s.runway.right, -3, 3);
    const turn = turnFrom(s.heading, wanted);
    if (Math.abs(turn) < 0.3 || s.t - this.lastRudderPress < 0.6) return;
    const d = clamp(Math.abs(turn) * 0.15, 0.1, 0.5);
    if (this.pulse(turn > 0 ? 'x' : 'z', this.real(d), turn > 0 ? 'z' : 'x')) this.lastRudderPress = s.t;
  }

  async lineUp() {
    this.begin('line up: trim for the climb');
    await this.until(30, function trim() {
      this.setTrim(TRIM_CLIMB);
      return Math.abs(this.s.trim - TRIM_CLIMB) < 0.02;
    });
  }

  async takeoffRoll() {
    this.begin('take-off roll');
    await this.until(60, function roll() {
      this.setThrottle(0.5);
      this.holdCentreline();
      // Trimmed, she rotates by herself at about 75 m/s.
      return !this.s.onGround && this.height() > 10;
    });
  }

  async climbOut() {
    this.begin('climb out: gear up');
    await this.press('g');
    await this.until(120, function climb() {
      this.holdHeading(RUNWAY_HEADING, 10);
      this.holdAltitude(CIRCUIT_HEIGHT + this.groundAltitude, 8);
      this.holdSpeed(CLIMB_SPEED);
      return this.height() > 120;
    });
    this.timeAcceleration(2);
  }

  async crosswind() {
    this.begin('turning left onto the downwind leg');
    await this.until(240, function turn() {
      this.holdHeading(RUNWAY_HEADING + 180, CROSSWIND_BANK, -1);
      this.holdAltitude(CIRCUIT_HEIGHT + this.groundAltitude, 8);
      this.holdSpeed(CLIMB_SPEED);
      return Math.abs(turnFrom(this.s.heading, RUNWAY_HEADING + 180)) < 5;
    });
  }

  async downwind() {
    this.begin('downwind: gear down, trim for the approach');
    await this.press('g');
    this.timeAcceleration(5);
    // Far enough past the runway for the base turn and a final of some
    // kilometres: by the clock and the airspeed, as a pilot times a leg.
    let flown = 0;
    await this.until(400, function fly() {
      const s = this.s;
      this.holdHeading(RUNWAY_HEADING + 180, 10);
      this.holdAltitude(CIRCUIT_HEIGHT + this.groundAltitude);
      this.holdSpeed(APPROACH_SPEED);
      this.setTrim(TRIM_APPROACH);
      flown += s.airspeed * this.dt;
      return flown > DOWNWIND_M && s.gear === 'down';
    });
  }

  async baseTurn() {
    this.begin('turning left onto final');
    this.timeAcceleration(2);
    await this.until(240, function turn() {
      // At the approach speed, the bank that turns her as wide as the turn
      // onto the downwind leg did at the climb speed.
      this.holdHeading(RUNWAY_HEADING, BASE_BANK, -1);
      this.holdAltitude(CIRCUIT_HEIGHT + this.groundAltitude - 60, 8, 4);
      this.holdSpeed(APPROACH_SPEED);
      this.setTrim(TRIM_APPROACH);
      // Once the strip shows the runway ahead, onto its centreline.
      return this.s.runway !== null;
    });
  }

  async final() {
    this.begin('final');
    const slope = Math.tan(GLIDE_SLOPE_DEG * Math.PI / 180);
    await this.until(300, function approach() {
      const s = this.s;
      const runway = s.runway;
      const height = this.height();
      if (runway) {
        // Onto the centreline: a heading towards it, more the further off
        // (where she will be in some seconds), and more keenly close to it.
        const off = runway.right + 6 * this.rightRate;
        const wanted = RUNWAY_HEADING - clamp(0.06 * off, -25, 25) - clamp(0.05 * off, -3, 3);
        this.holdHeading(wanted, height < 15 ? 5 : height < 60 ? 10 : 20);
      } else {
        this.holdHeading(RUNWAY_HEADING, 10);
      }
      this.setTrim(TRIM_APPROACH);
      if (height < 60) this.timeAcceleration(1);
      if (height < FLARE_M) {
        // Round out: the power back to a little, the nose up (never down),
        // the sink falling with the height.
        this.setThrottle(0.15);
        this.holdVerticalSpeed(-Math.max(0.3, 0.2 * height), 2.5);
        return s.onGround;
      }
      this.holdSpeed(APPROACH_SPEED);
      if (runway) {
        const path = (runway.toThreshold + AIM_M) * slope;
        this.holdVerticalSpeed(clamp(-s.airspeed * slope + 0.15 * (path - height), -8, 2));
      } else {
        this.holdAltitude(CIRCUIT_HEIGHT + this.groundAltitude - 60, 8, 4);
      }
      return s.onGround;
    });
  }

  async landingRoll() {
    this.begin('landing roll: power off, then the brakes');
    await this.press('End');
    const touchdown = this.s.t;
    let braking = false;
    await this.until(120, async function roll() {
      const s = this.s;
      this.holdCentreline();
      if (!braking && s.t - touchdown > 2) {
        braking = true;
        await this.cockpit.down('b');
      }
      return s.onGround && s.airspeed < 0.5;
    });
    await this.cockpit.up('b');
  }
}
