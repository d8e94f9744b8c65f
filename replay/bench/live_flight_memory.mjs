// flight-host --live's memory while pages flood it with refused messages
// and never read the replies: first a quiet flight (one pilot reading its
// states), then 32 connections each sending, as fast as the server takes
// them, 4 KB messages of an unknown type, for SECONDS each, the host's
// resident memory sampled every half second.
//   FLIGHT_HOST=build/flight-host SECONDS=20 node replay/bench/live_flight_memory.mjs
import { frame, memoryMb, rawPage, startLiveHost } from './live_host.mjs';

const seconds = Number(process.env.SECONDS || 20);
const pages = Number(process.env.PAGES || 32);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function measure(what, setUp) {
  const { child, url } = await startLiveHost();
  const stop = await setUp(url);
  let highest = 0;
  for (let i = 0; i < seconds * 2; ++i) {
    await sleep(500);
    highest = Math.max(highest, memoryMb(child.pid).rss);
  }
  const { rss, peak } = memoryMb(child.pid);
  console.log(`${what}: resident ${rss.toFixed(1)} MB at the end, highest sampled ${highest.toFixed(1)} MB, peak ${peak.toFixed(1)} MB`);
  stop();
  child.kill('SIGTERM');
  await new Promise((resolve) => child.once('exit', resolve));
  return peak;
}

const quiet = await measure('a quiet flight, one pilot reading', async (url) => {
  const pilot = await rawPage(url);
  pilot.on('data', () => {});
  return () => pilot.destroy();
});

const flooded = await measure(`${pages} pages flooding refused messages, reading nothing`, async (url) => {
  const refused = frame(JSON.stringify({ type: 'x'.repeat(4000) }));
  const sockets = [];
  let running = true;
  for (let i = 0; i < pages; ++i) {
    const socket = await rawPage(url);
    socket.pause();  // reads nothing
    sockets.push(socket);
    const flood = () => {
      while (running && socket.write(refused)) { /* until the connection is full */ }
      if (running) socket.once('drain', flood);
    };
    socket.on('error', () => { running = running && sockets.some((s) => !s.destroyed); });
    flood();
  }
  return () => {
    running = false;
    const closed = sockets.filter((s) => s.destroyed || s.readableEnded).length;
    console.log(`  (${closed} of ${pages} connections closed by the host)`);
    for (const s of sockets) s.destroy();
  };
});

console.log(`flooded minus quiet, at the peak: ${(flooded - quiet).toFixed(1)} MB`);
