// Control classes for layouts other than this page's: a vertical fader, a momentary button, radio
// groups, a text field and a segment meter.

// A fader moves its cursor (class "cursor", in the element or in an SVG document it embeds) up the
// groove; one fader height of travel is the whole range.
class iVerticalFader extends iDraggable {
  constructor(options = {}) {
    super(options);
    this._baseGearing = 0.5;
    const el = this._domElement;
    const embedded = el.tagName === 'OBJECT' && el.contentDocument;
    this._cursor = (embedded ? el.contentDocument : el).querySelector('.cursor');

    this._companion = options.inputValueId ? document.getElementById(options.inputValueId) : null;
    const companion = this._companion;
    if (companion) {
      const applyCompanion = () => {
        if (!this._disabled) this.setValue(this.toNormalized(companion.value));
      };
      companion.addEventListener('click', () => companion.select && companion.select());
      companion.addEventListener('blur', applyCompanion);
      companion.addEventListener('keydown', (e) => {
        if (!isEnterKey(e)) return;
        applyCompanion();
        blurFocusedElement();
      });
    }
    window.addEventListener('resize', () => this.updateFader());
    this.setValue(this._value);
  }

  updateFader() {
    if (!this._cursor) return;
    const travel = this._domElement.clientHeight - this._cursor.getBoundingClientRect().height;
    this._cursor.style.transform = `translateY(${-this._value * travel}px)`;
  }

  setValue(v) {
    super.setValue(v);
    this.updateFader();
    if (this._companion) this._showText(this._companion, steppedText(this));
  }
}

// A momentary button: a click sends "pressed" and then "released".
class iButton extends iControl {
  constructor(options = {}) {
    super(options);
    this._domElement.addEventListener('click', () => {
      if (this._disabled) return;
      iControl.prototype.setValue.call(this, 1);
      iControl.prototype.setValue.call(this, 0);
    });
  }
}

// A group of radio buttons (every element with the element's name) bound to one list parameter.
class iRadio extends iControl {
  constructor(options = {}) {
    super(options);
    const el = this._domElement;
    this._radios = el.name ? Array.from(document.getElementsByName(el.name)) : [el];
    for (const radio of this._radios) {
      radio._iControlInstance = this;
      const labels = Array.from(document.querySelectorAll('label')).filter(
        (label) => (radio.id && label.htmlFor === radio.id) || label.contains(radio)
      );
      for (const label of labels) label._iControlInstance = this;
      radio.addEventListener('click', () => {
        if (this._disabled) return;
        blurFocusedElement();
        this.setValue(this.toNormalized(Number(radio.value)));
      });
    }
  }

  setValue(v) {
    super.setValue(v);
    const r = this.fromNormalized(this._value);
    // eslint-disable-next-line eqeqeq -- option values are text, the real value a number
    for (const radio of this._radios) radio.checked = radio.value == r;
  }
}

// A text field holding the real value.
class iText extends iControl {
  constructor(options = {}) {
    super(options);
    this._domElement.addEventListener('input', () => {
      if (this._disabled) return;
      this.setValue(this.toNormalized(Number(this._domElement.value)));
    });
  }

  setValue(v) {
    super.setValue(v);
    this._showText(this._domElement, this.fromNormalized(this._value));
  }
}

// A meter of segments (the element's children, each with a data-value) for a control tag, with a
// falling value and a held peak.
class iSegmentMeter extends iControl {
  constructor(options = {}) {
    super(options);
    const num = (value, fallback) => (value === undefined || value === null || value === '' ? fallback : Number(value));
    this._segments = Array.from(this._domElement.children);
    this._minVal = num(options.minVal, 0);
    this._maxVal = num(options.maxVal, 1);
    this._zeroVal = num(options.zeroVal, this._minVal);
    this._decayTime = num(options.decayTime, 100);
    this._peakHold = options.peakHold === undefined ? true : !!options.peakHold;
    this._nrSegments = num(options.nrSegments, this._segments.length);
    this._value = this._minVal - 1;
    this._peak = this._minVal;
    this._redrawRequested = false;

    if (this._decayTime > 0) {
      setInterval(() => {
        if (this._value > this._minVal) {
          this._value -= 1;
          this._requestRedraw();
        }
      }, this._decayTime);
    }
    setInterval(() => {
      this._peak = this._minVal;
      this._requestRedraw();
    }, 3000);
  }

  setValue(v) {
    if (typeof v !== 'number' || Number.isNaN(v)) return;
    v = Math.floor(v);
    if (this._decayTime === 0) {
      this._value = v;
      this._peak = v;
      this._requestRedraw();
      return;
    }
    if (v > this._value || v > this._peak) {
      if (v > this._value) this._value = v;
      if (v > this._peak) this._peak = v;
      this._requestRedraw();
    }
  }

  _requestRedraw() {
    if (this._redrawRequested) return;
    this._redrawRequested = true;
    window.requestAnimationFrame(() => {
      this._redrawRequested = false;
      this.updateMeter();
    });
  }

  updateMeter() {
    const low = Math.min(this._zeroVal, this._value);
    const high = Math.max(this._zeroVal, this._value);
    for (const segment of this._segments) {
      const level = Number(segment.dataset.value);
      const lit = level >= low && level <= high;
      const peak = this._peakHold && this._peak > this._minVal && level === this._peak;
      segment.classList.toggle('meter-on', lit || peak);
    }
  }
}
