// The live page's word that a vessel crashed: over the 3D view, with the
// host's figures and a Restart button, until the flight starts again.

const STYLE = 'position: absolute; left: 50%; top: 30%; transform: translateX(-50%);'
  + ' max-width: 70%; padding: 12px 16px; border-radius: 6px; text-align: center;'
  + ' background: #5a1f1aee; border: 1px solid var(--warn); box-shadow: 0 2px 8px #000;';

export class CrashNotice {
  // `restart` is the page's own Restart button: the notice's presses it.
  constructor(documentRef, view, restart) {
    this.box = documentRef.createElement('div');
    this.box.id = 'live-crash';
    this.box.setAttribute('role', 'alert');
    this.box.style.cssText = STYLE;
    this.box.hidden = true;
    this.text = documentRef.createElement('p');
    this.text.style.margin = '0 0 10px';
    this.button = documentRef.createElement('button');
    this.button.id = 'live-crash-restart';
    this.button.textContent = 'Restart';
    this.button.addEventListener('click', () => restart.click());
    // Only a pilot may restart: the notice's button goes as the page's does.
    const follow = () => { this.button.disabled = restart.disabled; };
    new MutationObserver(follow).observe(restart, { attributes: true, attributeFilter: ['disabled'] });
    follow();
    this.box.append(this.text, this.button);
    view.appendChild(this.box);
  }

  // `name` crashed: `figures` as the host's crash mark gives them.
  show(name, figures) {
    this.text.textContent = `${name} crashed: ${figures}`;
    this.box.hidden = false;
  }

  hide() { this.box.hidden = true; }
}
