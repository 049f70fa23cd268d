// The gain-reduction needle meter: an SVG scale with a needle that follows the level it was sent,
// smoothed so that it covers all but a thousandth of a jump in 18 frames (0.3 s at 60 frames/s).

const kSvgNamespace = 'http://www.w3.org/2000/svg';

function svgElement(name, attributes) {
  const el = document.createElementNS(kSvgNamespace, name);
  for (const [key, value] of Object.entries(attributes)) el.setAttribute(key, String(value));
  return el;
}

class iNeedleVUMeter extends iControl {
  constructor(options = {}) {
    super(options);
    this._ticks = options.ticks
      ? String(options.ticks).split(',').map((t) => parseInt(t, 10))
      : [-20, -10, -7, -5, -3, -2, -1, 0, 1, 2, 3];
    this._shape = String(options.shape || '').toLowerCase() === 'lin' ? 'lin' : 'log';
    this._redIfAbove = parseInt(options.redifabove, 10) || 0;
    this._minVal = this._ticks[0];
    this._maxVal = this._ticks[this._ticks.length - 1];
    this._env = 0;
    this._alpha = Math.pow(0.001, 1 / (0.3 * 60));

    const el = this._domElement;
    const svg = svgElement('svg', {
      id: el.id + '-svg',
      viewBox: '0 0 400 220',
      preserveAspectRatio: 'xMidYMid meet',
      fill: 'none',
    });
    this._scaleGroup = svgElement('g', { class: 'scaleGroup', transform: 'translate(0, 0)' });
    this._needleGroup = svgElement('g', { class: 'needleGroup', transform: 'translate(200, 220) scale(-1,-1)' });
    this._needleGroup.appendChild(
      svgElement('line', { class: 'needleLine', x1: 0, y1: 0, x2: 0, y2: 200, stroke: 'black', 'stroke-width': 4 })
    );
    svg.append(this._scaleGroup, this._needleGroup, svgElement('circle', { cx: 200, cy: 220, r: 30, fill: 'black' }));
    el.replaceChildren(svg);

    this.drawScale();
    this.setValue(0);
    this.setNeedle();
  }

  // Horizontal position of a level on the 400-unit drawing.
  position(level) {
    if (this._shape === 'lin') {
      const first = this._ticks[0];
      const last = this._ticks[this._ticks.length - 1];
      return 70 + ((level - first) / (last - first)) * 260;
    }
    return (Math.exp(Math.log(1.055) * 2.1 * level) * 400) / 1.5;
  }

  drawScale() {
    for (const level of this._ticks) {
      const x = this.position(level);
      const alert = level > this._redIfAbove;
      this._scaleGroup.appendChild(
        svgElement('line', {
          x1: x, y1: 40, x2: x, y2: 60,
          stroke: alert ? 'red' : 'black',
          'stroke-width': 4,
          class: alert ? 'tick-alert' : 'tick',
        })
      );
      const label = svgElement('text', {
        x, y: 95,
        'font-family': 'Arial',
        'font-size': 22,
        'text-anchor': 'middle',
        fill: alert ? 'red' : 'black',
        class: alert ? 'label-alert' : 'label',
      });
      label.textContent = String(level);
      this._scaleGroup.appendChild(label);
    }
  }

  // The level the needle moves toward. A meter tells the plug-in nothing.
  setValue(level) {
    if (typeof level !== 'number' || !Number.isFinite(level)) return;
    this._value = level;
  }

  setNeedle() {
    this._env = this._alpha * (this._env - this._value) + this._value;
    const shown = Math.min(this._maxVal, Math.max(this._minVal, this._env));
    const angle = (Math.asin((this.position(shown) - 200) / 200) * 180) / Math.PI;
    this._needleGroup.setAttribute('transform', `translate(200, 220) scale(-1,-1) rotate(${angle})`);
    window.requestAnimationFrame(() => this.setNeedle());
  }
}
