// The live page's WebSocket to the server that served it: the host's
// messages go to the session, and the session sends through it. The page's
// address may carry the server's token (?token=.., printed by flight-host
// when it listens off loopback); the socket passes it on. A connection
// that drops (the server's idle timeout, a laptop's sleep) is opened again,
// after a pause that doubles from half a second to ten while the server
// stays out of reach; a page that flew takes its seat back if it is free.

export const FIRST_RETRY_MS = 500;
export const LAST_RETRY_MS = 10000;
// The server's close code when every page's place is taken.
const TRY_AGAIN_LATER = 1013;

export function socketUrl(where) {
  const scheme = where.protocol === 'https:' ? 'wss' : 'ws';
  const token = new URLSearchParams(where.search).get('token');
  return `${scheme}://${where.host}/ws${token ? `?token=${encodeURIComponent(token)}` : ''}`;
}

// `open(url)` makes the socket and `later(run, ms)` waits: the browser's own
// unless a test gives others.
export function connect(session, {
  url = socketUrl(location),
  open = (address) => new WebSocket(address),
  later = (run, ms) => setTimeout(run, ms),
} = {}) {
  let delay = FIRST_RETRY_MS;
  // Whether this page flew when its connection dropped, or flies now;
  // another page taking over from it clears that. After a drop the server
  // may still hold the old connection as the pilot's, until it times out.
  let flew = false;
  const start = () => {
    const socket = open(url);
    session.socket = socket;
    let flewHere = false;
    socket.addEventListener('open', () => {
      session.connected = true;
      delay = FIRST_RETRY_MS;
      session.showStatus();
    });
    socket.addEventListener('message', (event) => {
      session.receive(event);
      if (session.role === 'pilot') {
        flew = true;
        flewHere = true;
      } else if (session.role === 'watcher') {
        if (session.hasPilot && flewHere) flew = false;
        if (!session.hasPilot && flew) session.send({ type: 'take_over' });
      }
    });
    socket.addEventListener('close', (event) => {
      session.connected = false;
      session.role = null;
      session.notConnected = event.code === TRY_AGAIN_LATER
        ? 'The flight is full: every place is taken; trying again'
        : 'Not connected to the flight: trying again';
      session.showRole();
      // After End flight the host has gone for good.
      if (session.ended) return;
      later(start, delay);
      delay = Math.min(2 * delay, LAST_RETRY_MS);
    });
  };
  start();
}
