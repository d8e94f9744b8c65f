// The moment shown, in the page's address: `#t=SECONDS` opens the replay
// there, and a paused replay writes where it is, so that the address can be
// kept or passed on.

// The time in `hash` ("#t=12.5"), or null if it names none.
export function timeFromHash(hash) {
  const value = new URLSearchParams(String(hash).replace(/^#/, '')).get('t');
  if (value === null || value.trim() === '') return null;
  const t = Number(value);
  return Number.isFinite(t) ? t : null;
}

export function hashForTime(t) {
  return `#t=${t.toFixed(1)}`;
}
