// The parameter controls of the page: knobs, draggable number inputs, switches and selects.

function isEnterKey(e) {
  return e.keyCode === 13 || e.key === 'Enter';
}

// The text a companion or input shows for the control's value: the real value on the parameter's step.
function steppedText(control) {
  return Math.round(control.fromNormalized(control._value) * control._step) / control._step;
}

// A knob turns its rotator from -135 degrees (minimum) to +135 degrees (maximum). Its companion, a
// number input or a select, shows the value and applies what the user enters there.
class iRotatingKnob extends iDraggable {
  constructor(options = {}) {
    super(options);
    this._baseGearing = 2;
    const el = this._domElement;
    const embedded = el.tagName === 'OBJECT' && el.contentDocument;
    this._rotator = (embedded ? el.contentDocument : el).querySelector('.rotator');
    if (this._rotator) this._rotator.style.transformOrigin = '50% 50%';

    this._companion = options.inputValueId ? document.getElementById(options.inputValueId) : null;
    const companion = this._companion;
    if (companion) {
      const applyCompanion = () => {
        if (!this._disabled) this.setValue(this.toNormalized(companion.value));
      };
      if (companion.tagName === 'SELECT') {
        // Few values: every drag step counts, at half the range per knob height.
        this._baseGearing = 1;
        this._dragThresholdFactor = 0;
        companion.addEventListener('change', applyCompanion);
      } else {
        companion.addEventListener('click', () => companion.select());
      }
      companion.addEventListener('blur', applyCompanion);
      companion.addEventListener('keydown', (e) => {
        if (!isEnterKey(e)) return;
        applyCompanion();
        blurFocusedElement();
      });
    }
    this.setValue(this._value);
  }

  updateKnob() {
    if (!this._rotator) return;
    const angle = Math.min(135, Math.max(-135, -135 + 270 * this._value));
    this._rotator.style.transform = `rotate(${angle}deg)`;
  }

  setValue(v) {
    super.setValue(v);
    this.updateKnob();
    if (this._companion) this._showText(this._companion, steppedText(this));
  }
}

// A number input that is also dragged: one input height of travel is an eighth of the range.
class iDraggableInput extends iDraggable {
  constructor(options = {}) {
    super(options);
    const el = this._domElement;
    this._touchStart = null;
    this._touchMoved = false;

    document.addEventListener('touchmove', (e) => {
      if (!this._captured || !this._touchStart) return;
      const t = e.changedTouches && e.changedTouches[0];
      if (t && (Math.abs(t.clientX - this._touchStart.x) > 5 || Math.abs(t.clientY - this._touchStart.y) > 5)) {
        this._touchMoved = true;
      }
      this._move(e);
    });
    el.addEventListener('click', (e) => {
      if (e.detail !== 0) el.select();
    });
    const applyText = () => {
      if (this._disabled) return;
      this.setValue(this.toNormalized(el.value === '' ? 0 : Number(el.value)));
    };
    el.addEventListener('blur', applyText);
    el.addEventListener('keydown', (e) => {
      if (!isEnterKey(e)) return;
      applyText();
      blurFocusedElement();
    });
    this.setValue(this._value);
  }

  // A short tap without travel brings up the keyboard; anything else is a drag.
  _onTouchStart(e) {
    const t = e.changedTouches && e.changedTouches[0];
    this._touchStart = { time: Date.now(), x: t ? t.clientX : -1, y: t ? t.clientY : -1 };
    this._touchMoved = false;
    e.preventDefault();
    this._press(e);
  }

  _onTouchEnd(e) {
    const el = this._domElement;
    if (this._touchStart && !this._touchMoved && Date.now() - this._touchStart.time < 200) {
      el.focus();
      setTimeout(() => el.select(), 10);
    }
    if (this._captured) this._release(e);
  }

  setValue(v) {
    const el = this._domElement;
    if (typeof v === 'number') {
      const min = el.getAttribute('min');
      const max = el.getAttribute('max');
      if (min !== null && this.fromNormalized(v) < Number(min)) v = this.toNormalized(Number(min));
      if (max !== null && this.fromNormalized(v) > Number(max)) v = this.toNormalized(Number(max));
    }
    super.setValue(v);
    this._showText(el, steppedText(this));
  }
}

// An on/off control: a checkbox (checked when on) or any element (class "on" when on).
class iSwitch extends iControl {
  constructor(options = {}) {
    super(options);
    this._domElement.addEventListener('click', (e) => {
      if (this._disabled) return;
      e.stopPropagation();
      this.setValue(this._value === 0 ? 1 : 0);
      this.updateSwitch();
      blurFocusedElement();
    });
    this.updateSwitch();
  }

  updateSwitch() {
    const el = this._domElement;
    const on = this._value === 1;
    if (el.tagName === 'INPUT' && el.type === 'checkbox') {
      el.checked = on;
      return;
    }
    el.classList.toggle('on', on);
    const point = el.closest('.eq-control-point');
    if (point) {
      if (el.classList.contains('eq-mute-button')) point.classList.toggle('is-muted', on);
      if (el.classList.contains('eq-solo-button')) point.classList.toggle('is-solo', on);
    }
  }

  setValue(v) {
    super.setValue(v);
    this.updateSwitch();
  }
}

// A select whose option values are the parameter's list indices.
class iSelect extends iControl {
  constructor(options = {}) {
    super(options);
    this._domElement.addEventListener('change', () => {
      if (this._disabled) return;
      this._suppressDomChange = true;
      this.setValue(this.toNormalized(Number(this._domElement.value)));
      this._suppressDomChange = false;
      blurFocusedElement();
    });
  }

  setValue(v) {
    if (typeof v !== 'number' || Number.isNaN(v)) return;
    const r = this.fromNormalized(v);
    this._suppressDomChange = true;
    this._domElement.value = String(Math.round(r));
    super.setValue(v);
    this._suppressDomChange = false;
  }
}
