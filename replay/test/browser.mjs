// What the page tests share: the system's Chromium, headless, launched the
// way this machine renders WebGL and without its network chatter, and a
// bounded wait for a condition.
import assert from 'node:assert/strict';
import puppeteer from 'puppeteer-core';

// `autoplay`: sounds may start without a click, as the live page's tests
// need to hear them.
export function launchBrowser(profile, { autoplay = false } = {}) {
  return puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    userDataDir: profile,
    args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
      '--no-first-run', '--disable-quic',
      ...(autoplay ? ['--autoplay-policy=no-user-gesture-required'] : [])],
  });
}

// Waits, a bounded time, until `check` holds; fails with `what` if never.
export async function until(what, check, timeoutMs = 20000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) assert.fail(`never: ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}
