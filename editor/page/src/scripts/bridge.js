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

// The page's side of the plug-in protocol.
var parameters = [];
var controls = [];

// Sends a parameter change (normalised value) to the plug-in.
function SPVFUI(paramIdx, value) {
  if (typeof IPlugSendMsg === 'function') IPlugSendMsg({ msg: 'SPVFUI', paramIdx: paramIdx, value: value });
}

function GetControlByParamId(id) {
  // eslint-disable-next-line eqeqeq -- markup gives indices as text
  return controls.filter((c) => c !== -1 && c.getParamIdx() == id);
}

function GetControlByMessageId(id) {
  // eslint-disable-next-line eqeqeq
  return controls.filter((c) => c !== -1 && c.getMessageIdx() == id);
}

function AddControl(control) {
  const id = control.getDomElement().id;
  if (!controls.some((c) => c !== -1 && c.getDomElement().id === id)) controls.push(control);
}
