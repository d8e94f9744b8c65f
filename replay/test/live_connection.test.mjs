// The live page's connection against hostile pages and a host that comes
// and goes: the page's socket and its reconnection (Node.js alone, with a
// stand-in socket), then in the system's Chromium, served by
// live-demo-server: a foreign page's frame stays empty, a full flight says
// so, a page flies on after its server went away and came back, and off
// loopback only the page opened with the token flies.
//
// LIVE_DEMO_SERVER  the live-demo-server binary (required)
// CHROMIUM          the browser, /usr/bin/chromium by default
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { launchBrowser, until } from './browser.mjs';
import { DEMO_SERVER_ADDRESS, startServer } from './server_process.mjs';
import { FIRST_RETRY_MS, LAST_RETRY_MS, connect, socketUrl } from '../src/live_connection.js';
import { LiveSession } from '../src/live_session.js';

const demoServer = process.env.LIVE_DEMO_SERVER;
assert.ok(demoServer, 'set LIVE_DEMO_SERVER');

// ---- the connection, with a stand-in socket ----

class StandInSocket extends EventTarget {
  constructor(url) {
    super();
    this.url = url;
    this.readyState = 0;
    this.sent = [];
  }
  send(text) { this.sent.push(JSON.parse(text)); }
  opened() { this.readyState = 1; this.dispatchEvent(new Event('open')); }
  says(message) {
    this.dispatchEvent(Object.assign(new Event('message'), { data: JSON.stringify(message) }));
  }
  closed(code = 1006) {
    this.readyState = 3;
    this.dispatchEvent(Object.assign(new Event('close'), { code }));
  }
}

// A session that only keeps what the connection tells it.
function standInSession() {
  const session = new LiveSession({ ui: {} });
  session.showStatus = () => {};
  session.showRole = () => {};
  session.receive = (event) => {
    const m = JSON.parse(event.data);
    if (m.type === 'role') Object.assign(session, { role: m.role, hasPilot: m.pilot });
    if (m.type === 'ended') session.ended = m;
  };
  return session;
}

function connected(session) {
  const sockets = [];
  const waits = [];
  globalThis.WebSocket ??= { OPEN: 1 };
  connect(session, {
    url: 'ws://192.0.2.7:8420/ws?token=t',
    open: (url) => sockets[sockets.push(new StandInSocket(url)) - 1],
    later: (run, ms) => waits.push({ run, ms }),
  });
  return { sockets, waits };
}

test('the socket is the page\'s own server, with the token its address carries', () => {
  assert.equal(socketUrl(new URL('http://127.0.0.1:8420/')), 'ws://127.0.0.1:8420/ws');
  assert.equal(socketUrl(new URL('http://192.0.2.7:8420/?token=a1b2')), 'ws://192.0.2.7:8420/ws?token=a1b2');
  assert.equal(socketUrl(new URL('https://[::1]:9/?x=1&token=a%26b')), 'wss://[::1]:9/ws?token=a%26b');
});

test('a dropped connection is opened again, waiting longer each time it fails', () => {
  const session = standInSession();
  const { sockets, waits } = connected(session);
  sockets[0].opened();
  sockets[0].says({ type: 'role', role: 'pilot', pilot: true });
  // The server's idle timeout, then a server out of reach.
  sockets[0].closed();
  assert.equal(session.connected, false);
  assert.equal(session.notConnected, 'Not connected to the flight: trying again');
  for (let i = 0; i < 8; ++i) {
    waits[waits.length - 1].run();
    sockets[sockets.length - 1].closed();
  }
  assert.deepEqual(waits.map((w) => w.ms), [500, 1000, 2000, 4000, 8000, 10000, 10000, 10000, 10000]);
  assert.equal(waits[0].ms, FIRST_RETRY_MS);
  assert.equal(waits[waits.length - 1].ms, LAST_RETRY_MS);
  // Back: the wait starts afresh; the seat was free, and the server gave it.
  waits[waits.length - 1].run();
  const back = sockets[sockets.length - 1];
  assert.equal(back.url, 'ws://192.0.2.7:8420/ws?token=t');
  back.opened();
  back.says({ type: 'role', role: 'pilot', pilot: true });
  assert.equal(session.connected, true);
  back.closed();
  assert.equal(waits[waits.length - 1].ms, FIRST_RETRY_MS);
});

test('back after a drop, a page that flew takes its seat if free, and only then', () => {
  const cases = [
    // The server still held the old connection as the pilot, then let it go.
    ['flew, the seat free', 'pilot', [{ role: 'watcher', pilot: true }, { role: 'watcher', pilot: false }], true],
    ['flew, another took over', 'pilot', [{ role: 'watcher', pilot: true }], false],
    ['watched', 'watcher', [{ role: 'watcher', pilot: false }], false],
  ];
  for (const [what, before, after, takes] of cases) {
    const session = standInSession();
    const { sockets, waits } = connected(session);
    sockets[0].opened();
    sockets[0].says({ type: 'role', role: before, pilot: true });
    sockets[0].closed();
    waits[0].run();
    sockets[1].opened();
    for (const role of after) sockets[1].says({ type: 'role', ...role });
    assert.equal(sockets[1].sent.some((m) => m.type === 'take_over'), takes, what);
  }
  // Taken over while connected, it does not take the seat back later.
  const session = standInSession();
  const { sockets } = connected(session);
  sockets[0].opened();
  sockets[0].says({ type: 'role', role: 'pilot', pilot: true });
  sockets[0].says({ type: 'role', role: 'watcher', pilot: true });
  sockets[0].says({ type: 'role', role: 'watcher', pilot: false });
  assert.deepEqual(sockets[0].sent, []);
});

test('a full flight says so and tries again; an ended one is not reopened', () => {
  const session = standInSession();
  const { sockets, waits } = connected(session);
  sockets[0].opened();
  sockets[0].closed(1013);
  assert.match(session.notConnected, /^The flight is full/);
  assert.equal(waits.length, 1);
  waits[0].run();
  sockets[1].opened();
  sockets[1].says({ type: 'ended', outputs: [] });
  sockets[1].closed();
  assert.equal(waits.length, 1, 'no reconnection after End flight');
});

test('"the module caps it" only when the module did, not the timeline', () => {
  const ui = { time: { dataset: {} }, timeAsked: {} };
  const session = new LiveSession({ ui });
  const cases = [
    ['the module capped the ×100 asked', { time_acceleration: 10, requested_time_acceleration: 100, time_acceleration_set_by: 'module' },
      'asked ×100: the module caps it'],
    ['the timeline set ×2 since', { time_acceleration: 2, requested_time_acceleration: 100, time_acceleration_set_by: 'timeline' }, ''],
    ['flown as asked', { time_acceleration: 4, requested_time_acceleration: 4, time_acceleration_set_by: 'pilot' }, ''],
  ];
  for (const [what, state, said] of cases) {
    session.showTime(state);
    assert.equal(ui.timeAsked.textContent, said, what);
  }
});

// ---- in the browser ----

// The demo server: its address; `args` besides the defaults.
async function startDemo(args = []) {
  const server = startServer(demoServer, ['--seconds', '120', ...args], DEMO_SERVER_ADDRESS);
  const url = await server.url;
  return { child: server.child, url, stop: async () => { server.child.kill('SIGKILL'); await server.exited; } };
}

let browser;
const profile = mkdtempSync(join(tmpdir(), 'live-connection-chromium-'));
before(async () => { browser = await launchBrowser(profile); });
after(async () => {
  await browser?.close();
  rmSync(profile, { recursive: true, force: true });
});

async function openPage(url) {
  const page = await browser.newPage();
  const problems = [];
  page.on('pageerror', (error) => problems.push(`script error: ${error.message}`));
  await page.goto(url, { waitUntil: 'load' });
  await page.waitForSelector('body[data-ready="true"]', { timeout: 30000 });
  return { page, problems };
}

const role = (page) => page.evaluate(() => window.live.role);
const status = (page) => page.$eval('#live-status', (e) => e.textContent);

describe('a page of another site', () => {
  let server, foreign;
  before(async () => {
    server = await startDemo();
    // Another site: another port is another origin.
    foreign = createServer((request, response) => {
      response.setHeader('Content-Type', 'text/html');
      response.end(`<!DOCTYPE html><iframe id="live" src="${server.url}" width="800" height="600"></iframe>`);
    });
    await new Promise((resolve) => foreign.listen(0, '127.0.0.1', resolve));
  });
  after(async () => {
    await server?.stop();
    foreign?.close();
  });

  test('frames the live page in vain: the frame stays empty and takes no seat', async () => {
    const page = await browser.newPage();
    await page.goto(`http://127.0.0.1:${foreign.address().port}/`, { waitUntil: 'load' });
    const frame = await until('the frame has loaded what it may', () => {
      const child = page.frames().find((f) => f !== page.mainFrame());
      return child && child.url() !== 'about:blank' ? child : null;
    });
    await new Promise((resolve) => setTimeout(resolve, 1000));
    assert.equal(frame.url(), 'chrome-error://chromewebdata/');
    assert.equal(await frame.evaluate(() => typeof window.live), 'undefined');
    // The seat it would have taken, with no one flying, is still free.
    const own = await openPage(server.url);
    await until('the page has its role', async () => (await role(own.page)) !== null);
    assert.equal(await role(own.page), 'pilot');
    assert.deepEqual(own.problems, []);
    await page.close();
    await own.page.close();
  });
});

describe('a full flight', () => {
  let server;
  before(async () => { server = await startDemo(['--max-pages', '1']); });
  after(async () => { await server?.stop(); });

  test('tells the page beyond its places, which gets in once one is free', async () => {
    const first = await openPage(server.url);
    await until('the first page flies', async () => (await role(first.page)) === 'pilot');
    const second = await openPage(server.url);
    await until('the second page says the flight is full',
      async () => /^The flight is full/.test(await status(second.page)));
    assert.equal(await role(second.page), null);
    await first.page.close();
    await until('the second page gets in and flies', async () => (await role(second.page)) === 'pilot', 30000);
    await second.page.close();
  });
});

describe('a page whose server goes away', () => {
  let server;
  before(async () => { server = await startDemo(); });
  after(async () => { await server?.stop(); });

  test('says so, and flies again when the server is back', async () => {
    const { page, problems } = await openPage(server.url);
    await until('flying', async () => (await role(page)) === 'pilot');
    await server.stop();
    await until('the page says it is not connected',
      async () => (await status(page)) === 'Not connected to the flight: trying again');
    // Back on the same port, after the page has tried in vain a while.
    await new Promise((resolve) => setTimeout(resolve, 1500));
    const port = new URL(server.url).port;
    server = await startDemo(['--port', port]);
    await until('the page flies again', async () => (await role(page)) === 'pilot', 30000);
    const t = await page.evaluate(() => window.live.state.t);
    await page.keyboard.press('Home');
    await until('states come and the pilot\'s input reaches the host',
      () => page.evaluate((t0) => window.live.state.t > t0 && window.live.state.vessels[0].sample.throttle === 1, t));
    assert.equal(await status(page), '');
    assert.deepEqual(problems, []);
    await page.close();
  });
});

describe('a flight served off loopback', () => {
  let server;
  before(async () => { server = await startDemo(['--listen', '0.0.0.0']); });
  after(async () => { await server?.stop(); });

  test('takes the page opened with its token, and no other', async () => {
    const { url } = server;
    assert.match(url, /\/\?token=[0-9a-f]{32}$/);
    const invited = await openPage(url);
    await until('the invited page flies', async () => (await role(invited.page)) === 'pilot');
    const uninvited = await openPage(url.replace(/\?token=.*/, ''));
    await new Promise((resolve) => setTimeout(resolve, 1500));
    assert.equal(await role(uninvited.page), null);
    assert.equal(await status(uninvited.page), 'Not connected to the flight: trying again');
    await invited.page.close();
    await uninvited.page.close();
  });
});
