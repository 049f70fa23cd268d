// Dragging: knobs, draggable inputs and faders change their value by vertical (or horizontal)
// travel relative to their own size. Shift makes every draggable four times finer.

// The global drag registry: the draggable pressed last, and the release of the draggable inputs
// (and equaliser points) that a press or release elsewhere on the page ends.
window._activeDraggableId = null;

function releaseDraggable(control) {
  control.setCaptured(false);
  control.getDomElement().classList.remove('captured-control');
  control.getDomElement().blur();
}

function registeredDraggables() {
  return Array.from(document.querySelectorAll('.draggable-input, .eq-control-point'))
    .map((el) => el._iControlInstance)
    .filter((c) => c);
}

window._resetAllDraggableStates = function () {
  window._activeDraggableId = null;
  for (const c of registeredDraggables()) if (c.isCaptured()) releaseDraggable(c);
};

window._setActiveDraggable = function (id) {
  window._resetAllDraggableStates();
  window._activeDraggableId = id;
};

window._resetDraggableControl = function (id) {
  for (const c of registeredDraggables()) if (c._uniqueId === id) releaseDraggable(c);
  if (window._activeDraggableId === id) window._activeDraggableId = null;
};

document.addEventListener('mousedown', () => {
  if (window._activeDraggableId !== null) window._resetAllDraggableStates();
});

document.addEventListener('mouseup', (e) => {
  if (window._activeDraggableId === null) return;
  const inside = e.target && e.target.closest && e.target.closest('.draggable-input, .eq-control-point');
  if (!inside || !inside._iControlInstance) window._resetAllDraggableStates();
});

// One Shift state for the page: a held key repeats its keydown, which must not make drags finer still.
let shiftHeld = false;
window.addEventListener('keydown', (e) => {
  if (e.key === 'Shift') shiftHeld = true;
});
window.addEventListener('keyup', (e) => {
  if (e.key === 'Shift') shiftHeld = false;
});
window.addEventListener('blur', () => {
  shiftHeld = false;
});

function pointerPosition(e) {
  if (e.changedTouches && e.changedTouches.length) {
    return { x: e.changedTouches[0].clientX, y: e.changedTouches[0].clientY, mouse: false };
  }
  if (e.buttons === 1) return { x: e.clientX, y: e.clientY, mouse: true };
  return { x: -1, y: -1, mouse: false };
}

class iDraggable extends iControl {
  constructor(options = {}) {
    super(options);
    this._horizontal = !!options.horizontal;
    this._baseGearing = this._horizontal ? 2 : 4;
    this._startX = -1;
    this._startY = -1;

    new MutationObserver(() => this._readLayout()).observe(this._domElement, {
      attributes: true,
      childList: true,
      subtree: true,
    });

    const el = this._domElement;
    el.addEventListener('mouseenter', () => {
      if (!this._captured && !this._disabled) el.style.cursor = this._horizontal ? 'ew-resize' : 'ns-resize';
    });
    el.addEventListener('mouseleave', () => {
      if (!this._captured && !this._disabled) el.style.cursor = 'initial';
    });
    el.addEventListener('wheel', (e) => this._onWheel(e), { passive: false });
    el.addEventListener('mousedown', (e) => this._press(e));
    el.addEventListener('touchstart', (e) => this._onTouchStart(e), { passive: false });
    el.addEventListener('touchend', (e) => this._onTouchEnd(e));
    document.addEventListener('mousemove', (e) => this._move(e));
    document.addEventListener('mouseup', (e) => this._release(e));

    window._resetDraggableControl(this._uniqueId);
  }

  // A larger gearing means finer steps.
  _gearing() {
    return shiftHeld ? 4 * this._baseGearing : this._baseGearing;
  }

  _onWheel(e) {
    if (this._disabled) return;
    e.preventDefault();
    const sign = this._horizontal ? 1 : -1;
    this.setValue(this._value + (sign * (e.deltaY / 100) * 0.05) / this._gearing());
  }

  _onTouchStart(e) {
    this._press(e);
  }

  _onTouchEnd(e) {
    this._release(e);
  }

  _press(e) {
    if (this._disabled) return;
    window._setActiveDraggable(this._uniqueId);
    if (typeof controls !== 'undefined') {
      for (const c of controls) {
        if (c && c !== this && c.isCaptured()) {
          c.setCaptured(false);
          c.getDomElement().classList.remove('captured-control');
        }
      }
    }
    // The layout may have changed while nothing mutated the element (a pane shown, a resize).
    this._readLayout();
    const p = pointerPosition(e);
    this._startX = p.x;
    this._startY = p.y;
    this.setCaptured(true);
    this._domElement.classList.add('captured-control');
  }

  _move(e) {
    if (!this._captured || this._disabled) return;
    const p = pointerPosition(e);
    if (p.mouse) e.preventDefault();
    const size = this._horizontal ? this._width : this._height;
    const start = this._horizontal ? this._startX : this._startY;
    const current = this._horizontal ? p.x : p.y;
    // No travel is measured from or to an unknown position.
    const delta = current === -1 || start === -1 ? 0 : ((start - current) / size) * (0.5 / this._gearing());
    this.setValue(this._value + delta);
    this._startX = p.x;
    this._startY = p.y;
  }

  _release(e) {
    if (this._disabled) return;
    // Choosing from a select's list ends in a release over the list: the drag goes on.
    const t = e.target;
    if (t && t.closest && (t.tagName === 'SELECT' || t.tagName === 'OPTION' || t.closest('select'))) return;
    if (!this._captured) return;
    this.setCaptured(false);
    this._domElement.classList.remove('captured-control');
    // The last drag value goes out now, before the value that the blur applies.
    if (this._pendingValue !== null) {
      const pending = this._pendingValue;
      this._pendingValue = null;
      this._flushChange(pending);
    }
    blurFocusedElement();
    this._domElement.blur();
  }
}
