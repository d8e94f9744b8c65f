// The live server's CPU use: live-demo-server publishing states at --rate to
// no page, then to one page in headless Chromium, each for SECONDS.
//   DEMO=build/tests/live-demo-server FLIGHT=build/tests/live/flight.json \
//     node replay/bench/live_cpu.mjs
import { readFileSync } from 'node:fs';
import puppeteer from 'puppeteer-core';
import { DEMO_SERVER_ADDRESS, startServer } from '../test/server_process.mjs';

const seconds = Number(process.env.SECONDS || 20);
const rate = process.env.RATE || '60';
const server = startServer(process.env.DEMO, ['--flight', process.env.FLIGHT, '--rate', rate,
  '--seconds', String(3 * seconds + 30)], DEMO_SERVER_ADDRESS);
const { child } = server;
const url = await server.url;
const ticks = () => {
  const fields = readFileSync(`/proc/${child.pid}/stat`, 'utf8').split(') ')[1].split(' ');
  return Number(fields[11]) + Number(fields[12]);  // utime + stime, in 1/100 s
};
const measure = async (what) => {
  const before = ticks();
  const start = performance.now();
  await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
  const cpu = (ticks() - before) / 100 / ((performance.now() - start) / 1000);
  console.log(`${what}: ${(cpu * 100).toFixed(1)}% of a core`);
};
await measure(`${rate} states/s, no page`);
const browser = await puppeteer.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  headless: true, args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader'] });
const page = await browser.newPage();
await page.goto(url);
await page.waitForFunction(() => window.live?.ready, { timeout: 30000 });
await measure(`${rate} states/s, one page`);
const received = await page.evaluate(() => new Promise((resolve) => {
  let n = 0;
  window.live.socket.addEventListener('message', () => { n += 1; });
  setTimeout(() => resolve(n), 5000);
}));
console.log(`the page received ${(received / 5).toFixed(0)} messages/s`);
await browser.close();
child.kill();
