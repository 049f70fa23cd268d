// icontrols: the page's control library. Classes that turn elements of the page into controls bound
// to a plug-in parameter (value normalised to 0..1) or to a display message (a control tag).
// Relies on the bridge's globals SPVFUI, GetControlByParamId and controls.

if (!Element.prototype.matches) {
  Element.prototype.matches =
    Element.prototype.msMatchesSelector ||
    Element.prototype.webkitMatchesSelector ||
    function (selector) {
      const all = (this.document || this.ownerDocument).querySelectorAll(selector);
      for (let i = 0; i < all.length; ++i) if (all[i] === this) return true;
      return false;
    };
}

if (!Element.prototype.closest) {
  Element.prototype.closest = function (selector) {
    for (let el = this; el && el.nodeType === 1; el = el.parentElement) {
      if (el.matches(selector)) return el;
    }
    return null;
  };
}

const kDisplayLinear = 0;
const kDisplayLog = 1;
const kDisplayExp = 2;
const kDisplaySquared = 3;
const kDisplaySquareRoot = 4;
const kDisplayCubed = 5;
const kDisplayCubeRoot = 6;

function blurFocusedElement() {
  if (document.activeElement && document.activeElement.blur) document.activeElement.blur();
}

class iControl {
  constructor(options = {}) {
    const { id, paramData, value, messageId } = options;
    this._domElement = document.getElementById(id);
    this._domElement._iControlInstance = this;
    this._readLayout();
    this._captured = false;
    this._informHostOfParamChange = true;
    this._paramIdx = -1;
    this._uniqueId = 'control_' + Date.now() + '_' + Math.random().toString(36).slice(2, 11);
    this._minVal = 0;
    this._maxVal = 1;
    this._defaultVal = 0;
    this._value = 0;
    this._step = 10;
    this._stepRaw = 0;
    this._displayType = kDisplayLinear;
    this._label = '';
    this._paramData = undefined;
    this._changeCallback = () => {};
    this._suppressDomChange = false;
    this._redrawing = false;
    this._rafPending = false;
    this._pendingValue = null;
    this._deferWhileCaptured = true;
    this._dragThresholdFactor = 0.25;
    this._receiveMessage = -1;
    this._disabled = false;

    if (paramData) {
      // The index travels to the plug-in, which reads it as an integer: markup gives it as text.
      this._paramIdx = paramData.id === null || paramData.id === undefined ? -1 : parseInt(paramData.id, 10);
      this._minVal = Number(paramData.min);
      this._maxVal = Number(paramData.max);
      this._defaultVal = Number(paramData.default);
      const step = Number(paramData.step);
      this._step = Number.isFinite(step) && step > 0 ? 1 / step : 1;
      this._displayType = Number(paramData.displayType) || kDisplayLinear;
      this._label = paramData.label || '';
      // The control starts where a double-click returns it. The default is a real value: kept as it
      // is, a later redraw would clamp it and send that to the plug-in as if the user had set it.
      const start = this.toNormalized(this._defaultVal);
      this._value = Number.isFinite(start) ? Math.min(1, Math.max(0, start)) : 0;
    }
    if (value) this._value = value;
    if (messageId) this._receiveMessage = messageId;

    this._domElement.addEventListener('dblclick', (e) => {
      e.stopPropagation();
      this.setValue(this.toNormalized(this._defaultVal));
    });
    this._observeSize();
  }

  _readLayout() {
    const style = window.getComputedStyle(this._domElement);
    this._height = parseFloat(style.height);
    this._width = parseFloat(style.width);
    this._left = parseFloat(style.left);
    this._top = parseFloat(style.top);
  }

  // Subclasses draw in setValue: a size change redraws by applying the stored value again, which
  // changes nothing and sends nothing. Hidden controls wait until they are shown.
  _observeSize() {
    const redrawIfVisible = () => {
      if (this._domElement.offsetParent === null) return;
      this._redrawing = true;
      this.setValue(this._value);
      this._redrawing = false;
    };
    if (typeof ResizeObserver !== 'undefined') {
      new ResizeObserver(redrawIfVisible).observe(this._domElement);
    } else {
      window.addEventListener('resize', redrawIfVisible);
      document.addEventListener('transitionend', redrawIfVisible);
      document.addEventListener('animationend', redrawIfVisible);
    }
  }

  fromNormalized(v) {
    const min = this._minVal, max = this._maxVal;
    switch (Number(this._displayType)) {
      case kDisplayLinear:
        return min + (max - min) * v;
      case kDisplayLog: {
        const a = Math.log(Math.max(min, 0.000001));
        const m = Math.log(max / Math.max(min, 0.000001));
        return Math.exp(a + v * m);
      }
      case kDisplaySquared:
        return min + Math.pow(v, 0.5) * (max - min);
      case kDisplaySquareRoot:
        return min + Math.pow(v, 2) * (max - min);
      case kDisplayCubed:
        return min + Math.pow(v, 0.3) * (max - min);
      case kDisplayCubeRoot:
        return min + Math.pow(v, 3) * (max - min);
      default:
        return NaN;
    }
  }

  toNormalized(r) {
    const min = this._minVal, max = this._maxVal;
    const linear = (r - min) / (max - min);
    switch (Number(this._displayType)) {
      case kDisplayLinear:
        return linear;
      case kDisplayLog: {
        const a = Math.log(Math.max(min, 0.000001));
        const m = Math.log(max / Math.max(min, 0.000001));
        return (Math.log(r) - a) / m;
      }
      case kDisplaySquared:
        return Math.pow(linear, 2);
      case kDisplaySquareRoot:
        return Math.pow(linear, 0.5);
      case kDisplayCubed:
        return Math.pow(linear, 1 / 0.3);
      case kDisplayCubeRoot:
        return Math.pow(linear, 1 / 3);
      default:
        return NaN;
    }
  }

  // Shows a value in a text field. A redraw comes whenever the layout changes, between any two of the
  // user's keys: it leaves the field the user is typing in alone, or the text typed so far (and its
  // selection) would give way to the value it is about to replace.
  _showText(field, text) {
    if (this._redrawing && field === document.activeElement) return;
    field.value = text;
  }

  // The smallest change a drag may make: a quarter of one parameter step (by default).
  _dragThreshold() {
    let s = 0;
    if (Number.isFinite(this._step) && this._step > 0) s = 1 / this._step;
    else if (Number.isFinite(this._stepRaw) && this._stepRaw > 0) s = this._stepRaw;
    if (!(s > 0)) return 0;
    const r = this.fromNormalized(this._value);
    const rNext = Math.min(this._maxVal, Math.max(this._minVal, r + s));
    return Math.abs(this.toNormalized(rNext) - this._value) * this._dragThresholdFactor;
  }

  // The change rule. A drag sends at most once per animation frame; everything else at once.
  setValue(v) {
    if (typeof v !== 'number' || Number.isNaN(v)) return;
    v = Math.min(1, Math.max(0, v));
    const t = this._captured ? this._dragThreshold() : 0;
    // A drag change below the threshold neither moves the control nor tells anyone.
    if (!(Math.abs(v - this._value) < t) && v !== this._value) {
      this._value = v;
      this._pendingValue = v;
    }
    if (this._captured && this._deferWhileCaptured) {
      if (!this._rafPending) {
        this._rafPending = true;
        window.requestAnimationFrame(() => {
          this._rafPending = false;
          if (this._pendingValue !== null) {
            const pending = this._pendingValue;
            this._pendingValue = null;
            this._flushChange(pending);
          }
        });
      }
      return;
    }
    if (this._pendingValue !== null) {
      const pending = this._pendingValue;
      this._pendingValue = null;
      this._flushChange(pending);
    }
  }

  _flushChange(valueForPeers) {
    if (this._informHostOfParamChange) SPVFUI(this._paramIdx, this._value);
    this._changeCallback(this.fromNormalized(this._value));
    if (!this._suppressDomChange) this._domElement.dispatchEvent(new Event('change'));
    if (this._informHostOfParamChange) {
      for (const peer of GetControlByParamId(this._paramIdx)) {
        if (peer === this) continue;
        const { _suppressDomChange, _informHostOfParamChange } = peer;
        peer._suppressDomChange = true;
        peer._informHostOfParamChange = false;
        peer.setValue(valueForPeers);
        peer._suppressDomChange = _suppressDomChange;
        peer._informHostOfParamChange = _informHostOfParamChange;
      }
    }
  }

  setParamData(paramData) {
    this._paramData = paramData;
    this._minVal = paramData.min;
    this._maxVal = paramData.max;
    this._defaultVal = paramData.default;
    this._displayType = paramData.displayType;
    this._label = paramData.label;
    const step = paramData.step;
    const valid = typeof step === 'number' && Number.isFinite(step) && step > 0;
    this._stepRaw = valid ? step : 0;
    this._step = valid ? 1 / step : 1;
  }

  getValue() {
    return this._value;
  }

  getParamIdx() {
    return this._paramIdx;
  }

  getMessageIdx() {
    return this._receiveMessage;
  }

  setMessageIdx(tag) {
    this._receiveMessage = tag;
  }

  getDomElement() {
    return this._domElement;
  }

  setCaptured(captured) {
    this._captured = captured;
  }

  isCaptured() {
    return this._captured;
  }

  setInformHostOfParamChange(inform) {
    this._informHostOfParamChange = inform;
  }

  setChangeCallback(callback) {
    this._changeCallback = callback;
  }

  setDisabled(disabled) {
    this._disabled = disabled;
    this._domElement.classList.toggle('disabled', !!disabled);
  }

  isDisabled() {
    return this._disabled;
  }
}
