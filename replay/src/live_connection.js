// The live page's WebSocket to the server that served it: the host's
// messages go to the session, and the session sends through it.
export function connect(session) {
  const scheme = location.protocol === 'https:' ? 'wss' : 'ws';
  const socket = new WebSocket(`${scheme}://${location.host}/ws`);
  session.socket = socket;
  socket.addEventListener('open', () => { session.connected = true; session.showStatus(); });
  socket.addEventListener('message', (event) => session.receive(event));
  socket.addEventListener('close', () => {
    session.connected = false;
    session.role = null;
    session.showRole();
  });
}
