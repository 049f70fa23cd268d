// The parameter list as the plug-in describes its 20 parameters to the page.
const gain = (id, name, min, max, def, step) => ({ id, name, type: 'float', min, max, default: def, step, rate: 'control', displayType: 0, label: 'dB' });
const list = (id, name, count) => ({ id, name, type: 'enum', min: 0, max: count - 1, default: 0, step: 1, rate: 'control', displayType: 0, label: '' });
const toggle = (id, name, def) => ({ id, name, type: 'bool', min: 0, max: 1, default: def, step: 1, rate: 'control', displayType: 0, label: '' });

export const params = [
  gain(0, 'threshold', -50, 0, 0, 0.1),
  list(1, 'ratio', 3),
  list(2, 'attack', 6),
  list(3, 'release', 5),
  gain(4, 'makeup', 0, 40, 0, 0.1),
  toggle(5, 'comp. in', 1),
  toggle(6, 'analog', 1),
  toggle(7, 'hiss', 1),
  gain(8, 'target GR', -20, 0, -5, 0.5),
  toggle(9, 'auto GR', 0),
  toggle(10, 'auto Att/Rel', 0),
  gain(11, 'input trim', -30, 15, 0, 0.1),
  gain(12, 'output trim', -30, 15, 0, 0.1),
  toggle(13, 'link I/O', 0),
  toggle(14, 'makeup gain', 0),
  toggle(15, 'auto gain', 0),
  list(16, 'auto gain target', 4),
  toggle(17, 'Bypass', 0),
  list(18, 'oversampling', 4),
  { id: 19, name: 'Dry/Wet', type: 'float', min: 0, max: 100, default: 100, step: 1, rate: 'control', displayType: 0, label: '%' },
];

export const byId = (id) => params[id];

// Normalised value of a real value.
export const normalised = (id, real) => (real - params[id].min) / (params[id].max - params[id].min);

// The controls built from the markup as the bridge builds them, each given its parameter's
// description and then its default value from the plug-in (without anything sent back).
export async function setUpControls(fixture) {
  await fixture.page.evaluate((list) => {
    const attr = (el, name) => el.getAttribute(name);
    for (const el of document.querySelectorAll('[data-messageid]')) {
      if (el.dataset.controltype === 'vumeter') {
        AddControl(new iNeedleVUMeter({ id: el.id, ticks: attr(el, 'data-ticks'), shape: attr(el, 'data-shape'), redifabove: attr(el, 'data-redifabove'), messageId: attr(el, 'data-messageid') }));
      }
    }
    for (const el of document.querySelectorAll('[data-paramid]')) {
      const paramData = { id: attr(el, 'data-paramid'), min: null, max: null, default: null, step: null, displayType: null, label: null };
      const kinds = { knob: () => new iRotatingKnob({ id: el.id, inputValueId: el.id + '-val', paramData }),
        switch: () => new iSwitch({ id: el.id, paramData }),
        'draggable-input': () => new iDraggableInput({ id: el.id, paramData }),
        select: () => new iSelect({ id: el.id, paramData }) };
      AddControl(kinds[el.dataset.controltype]());
    }
    for (const p of list) {
      for (const c of GetControlByParamId(p.id)) {
        c.setParamData(p);
        c.setInformHostOfParamChange(false);
        c.setValue((p.default - p.min) / (p.max - p.min));
        c.getDomElement().dispatchEvent(new Event('change'));
        c.setInformHostOfParamChange(true);
      }
    }
  }, params);
}

// A value from the plug-in, applied as the bridge applies one: nothing is sent back.
export function hostValue(fixture, id, value) {
  return fixture.page.evaluate(([i, v]) => {
    for (const c of GetControlByParamId(i)) {
      if (c.isCaptured()) continue;
      c.setInformHostOfParamChange(false);
      c.setValue(v);
      c.getDomElement().dispatchEvent(new Event('change'));
      c.setInformHostOfParamChange(true);
    }
  }, [id, value]);
}
