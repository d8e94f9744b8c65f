// Starts `flight-host --live` on a free port for the measuring scripts:
// resolves to { child, url } once it prints its page's address. SIGTERM ends
// it as End flight does (its outputs go to OUT, /tmp/live-bench by default).
import { spawn } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { createInterface } from 'node:readline';

export async function startLiveHost(args = []) {
  const host = process.env.FLIGHT_HOST || 'build/flight-host';
  const child = spawn(host, ['--live', '--port', '0', '--no-plot', '--no-replay',
    '--out', process.env.OUT || '/tmp/live-bench', ...args], { stdio: ['ignore', 'pipe', 'inherit'] });
  const lines = createInterface({ input: child.stdout });
  const url = await new Promise((resolve, reject) => {
    child.once('exit', (code) => reject(new Error(`flight-host exited with ${code}`)));
    lines.on('line', (line) => {
      const found = line.match(/open (\S+) in a browser/);
      if (found) resolve(found[1]);
    });
  });
  return { child, url };
}

// The process's CPU time so far, in seconds (utime + stime).
export function cpuSeconds(pid) {
  const fields = readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
  return (Number(fields[11]) + Number(fields[12])) / 100;
}

export const CHROMIUM_ARGS = ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
  '--disable-background-networking', '--disable-component-update', '--no-first-run'];

// The median, 99th percentile and max of `times`, as text.
export function spread(times) {
  const sorted = [...times].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  return `median ${at(0.5).toFixed(1)} ms, p99 ${at(0.99).toFixed(1)} ms, max ${sorted[sorted.length - 1].toFixed(1)} ms (${sorted.length})`;
}
