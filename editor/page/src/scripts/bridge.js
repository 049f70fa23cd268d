// A stand-in for engines without ResizeObserver: it compares the observed elements' sizes after
// every window resize and a few times a second, and reports the ones that changed.
if (typeof window.ResizeObserver === 'undefined') {
  window.ResizeObserver = class {
    constructor(callback) {
      this._callback = callback;
      this._targets = new Map();
      this._check = () => {
        const changed = [];
        for (const [target, size] of this._targets) {
          const rect = target.getBoundingClientRect();
          if (rect.width !== size.width || rect.height !== size.height) {
            this._targets.set(target, { width: rect.width, height: rect.height });
            changed.push({ target, contentRect: rect });
          }
        }
        if (changed.length) this._callback(changed, this);
      };
      window.addEventListener('resize', this._check);
      this._timer = setInterval(this._check, 250);
    }
    observe(target) {
      this._targets.set(target, { width: -1, height: -1 });
    }
    unobserve(target) {
      this._targets.delete(target);
    }
    disconnect() {
      this._targets.clear();
      clearInterval(this._timer);
      window.removeEventListener('resize', this._check);
    }
  };
}

// The page's side of the plug-in protocol: the functions the plug-in's scripts call, the senders of
// the page's messages, and the control objects built from the markup when the parameter list arrives.
// Until then, values and events from the plug-in wait in queues.
const DEBUG = false;
function debugLog(...args) {
  if (DEBUG || window.__DEBUG) console.log(...args);
}

var parameters = [];
var controls = [];
var paramQueue = [];
var eventQueue = [];
var setupReady = false;

// Text <-> base64 of its UTF-8 bytes: the form in which the plug-in sends and reads texts.
function EncodeUtf8Base64(text) {
  const bytes = new TextEncoder().encode(String(text));
  let binary = '';
  for (const b of bytes) binary += String.fromCharCode(b);
  return btoa(binary);
}

function DecodeUtf8Base64(base64) {
  const binary = atob(base64);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
  return new TextDecoder().decode(bytes);
}

function sendToPlugin(message) {
  if (typeof IPlugSendMsg === 'function') IPlugSendMsg(message);
}

// --- called by the plug-in ---

function SPVFD(paramIdx, value) {
  if (setupReady) OnParamChange(paramIdx, value);
  else paramQueue.push([paramIdx, value]);
}

function SCVFD(ctrlTag, value) {
  const event = new CustomEvent('ControlChange', { detail: { tag: ctrlTag, value: value } });
  if (setupReady) window.dispatchEvent(event);
  else eventQueue.push(event);
}

function decodeJson(base64) {
  try {
    return JSON.parse(DecodeUtf8Base64(base64));
  } catch (e) {
    return null;
  }
}

function applyParameterDescription(description) {
  parameters.push(description);
  for (const control of GetControlByParamId(description.id)) control.setParamData(description);
}

function SAMFD(msgTag, dataSize, msg) {
  const data = decodeJson(msg);
  if (data && typeof data === 'object' && data.id === 'params') {
    SetupControls();
    for (const description of Array.isArray(data.params) ? data.params : []) applyParameterDescription(description);
    setupReady = true;
    while (paramQueue.length) {
      const [paramIdx, value] = paramQueue.shift();
      OnParamChange(paramIdx, value);
    }
    while (eventQueue.length) window.dispatchEvent(eventQueue.shift());
  }
  const event = new CustomEvent('ArbitraryMessage', { detail: { tag: msgTag, value: msg } });
  if (setupReady) window.dispatchEvent(event);
  else eventQueue.push(event);
}

function SCMFD(ctrlTag, msgTag, msgSize, msg) {
  if (msgTag !== -1) return;
  SetupControls();
  const description = decodeJson(msg);
  if (description && typeof description === 'object') applyParameterDescription(description);
}

function SMMFD(statusByte, dataByte1, dataByte2) {
  debugLog('SMMFD', statusByte, dataByte1, dataByte2);
}

function SSMFD(offset, size, msg) {
  debugLog('SSMFD', offset, size, msg);
}

// --- sent to the plug-in ---

function SPVFUI(paramIdx, value) {
  sendToPlugin({ msg: 'SPVFUI', paramIdx: paramIdx, value: value });
}

// Texts travel as the base64 of their UTF-8 bytes, so every character arrives intact.
function SAMFUI(msgTag, ctrlTag = -1, data = 0) {
  sendToPlugin({ msg: 'SAMFUI', msgTag: msgTag, ctrlTag: ctrlTag, data: EncodeUtf8Base64(data) });
}

function SMMFUI(statusByte, dataByte1, dataByte2) {
  sendToPlugin({ msg: 'SMMFUI', statusByte: statusByte, dataByte1: dataByte1, dataByte2: dataByte2 });
}

function SSMFUI(data = 0) {
  sendToPlugin({ msg: 'SSMFUI', data: data });
}

// Nothing on the page calls it: a drag reaches the host as single edits.
function EPCFUI(paramIdx) {
  sendToPlugin({ msg: 'EPCFUI', paramIdx: paramIdx });
}

function CTXMFUI(paramIdx, x, y, dpr, ctrlTag = -1) {
  sendToPlugin({ msg: 'CTXMFUI', paramIdx: paramIdx, x: x, y: y, dpr: dpr, ctrlTag: ctrlTag });
}

// --- lookups ---

function GetControlByParamId(id) {
  // eslint-disable-next-line eqeqeq -- markup gives indices as text
  return controls.filter((c) => c !== -1 && c.getParamIdx() == id);
}

function GetControlByMessageId(id) {
  // eslint-disable-next-line eqeqeq
  return controls.filter((c) => c !== -1 && c.getMessageIdx() == id);
}

function GetControlById(id) {
  return controls.find((c) => c !== -1 && c.getDomElement().id === id) || null;
}

function GetParameterInfo(paramIdx) {
  // eslint-disable-next-line eqeqeq
  return parameters.find((p) => p.id == paramIdx) || null;
}

function AddControl(control) {
  if (!GetControlById(control.getDomElement().id)) controls.push(control);
}

// A value from the plug-in: moves the controls of the parameter, except one the user is dragging,
// without sending it back.
function OnParamChange(paramIdx, value) {
  for (const control of controls) {
    // eslint-disable-next-line eqeqeq
    if (control === -1 || control.getParamIdx() != paramIdx || control.isCaptured()) continue;
    control.setInformHostOfParamChange(false);
    control.setValue(value);
    control.getDomElement().dispatchEvent(new Event('change'));
    control.setInformHostOfParamChange(true);
  }
}

function attributeOrNull(el, name) {
  return el.hasAttribute(name) ? el.getAttribute(name) : null;
}

function SetupControls() {
  if (controls.length) return;
  for (const el of document.querySelectorAll('[data-messageid]')) {
    const messageId = el.getAttribute('data-messageid');
    switch (el.getAttribute('data-controltype')) {
      case 'segment-meter':
        AddControl(new iSegmentMeter({
          id: el.id,
          minVal: attributeOrNull(el, 'data-minval'),
          maxVal: attributeOrNull(el, 'data-maxval'),
          zeroVal: attributeOrNull(el, 'data-zeroval'),
          messageId: messageId,
        }));
        break;
      case 'vumeter':
        AddControl(new iNeedleVUMeter({
          id: el.id,
          ticks: attributeOrNull(el, 'data-ticks'),
          shape: attributeOrNull(el, 'data-shape'),
          redifabove: attributeOrNull(el, 'data-redifabove'),
          messageId: messageId,
        }));
        break;
    }
  }
  for (const el of document.querySelectorAll('[data-paramid]')) {
    const paramData = {
      id: attributeOrNull(el, 'data-paramid'),
      min: attributeOrNull(el, 'data-min'),
      max: attributeOrNull(el, 'data-max'),
      default: attributeOrNull(el, 'data-default'),
      step: attributeOrNull(el, 'data-step'),
      displayType: attributeOrNull(el, 'data-displaytype'),
      label: attributeOrNull(el, 'data-label'),
    };
    const options = { id: el.id, paramData: paramData };
    const knobOptions = { id: el.id, inputValueId: el.id + '-val', paramData: paramData };
    switch (el.getAttribute('data-controltype')) {
      case 'knob':
        AddControl(new iRotatingKnob(knobOptions));
        break;
      case 'vertical-fader':
        AddControl(new iVerticalFader(knobOptions));
        break;
      case 'switch':
        AddControl(new iSwitch(options));
        break;
      case 'radio':
        AddControl(new iRadio(options));
        break;
      case 'draggable-input':
        AddControl(new iDraggableInput(options, paramData.id));
        break;
      case 'select':
        AddControl(new iSelect(options, paramData.id));
        break;
    }
  }
  window.dispatchEvent(new CustomEvent('ControlSetup'));
}

// A right click on a control asks the host for its parameter menu.
document.addEventListener('contextmenu', (e) => {
  let paramIdx = -1;
  for (let el = e.target; el && el !== document; el = el.parentNode) {
    if (el.nodeType !== 1) continue;
    if (el.getAttribute('data-vst3-contextmenu') === '0') return;
    const control = el._iControlInstance;
    if (control) {
      if (typeof control.getParamIdx === 'function') paramIdx = control.getParamIdx();
      break;
    }
    if (el.hasAttribute('data-paramid')) {
      paramIdx = parseInt(el.getAttribute('data-paramid'), 10);
      break;
    }
  }
  if (!(paramIdx >= 0)) return;
  e.preventDefault();
  const rect = document.documentElement.getBoundingClientRect();
  CTXMFUI(paramIdx, e.clientX - rect.left, e.clientY - rect.top, window.devicePixelRatio || 1);
});

// The page is ready once its document is parsed.
if (document.readyState === 'loading') {
  document.addEventListener('DOMContentLoaded', () => sendToPlugin({ msg: 'JSREADY' }));
} else {
  sendToPlugin({ msg: 'JSREADY' });
}
