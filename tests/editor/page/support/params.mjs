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

// The controls built by the bridge from the parameter list, then every default value from the
// plug-in, as when the editor opens.
export async function setUpControls(fixture) {
  await fixture.plugin(paramListScript());
  for (const p of params) await hostValue(fixture, p.id, normalised(p.id, p.default));
}

// A value from the plug-in, as an "SPVFD" script (with the value's full precision, so that tests
// can compare exactly).
export function hostValue(fixture, id, value) {
  return fixture.plugin(`SPVFD(${id}, ${value})`);
}

// A tagged document as the plug-in sends it: "SAMFD(%i, %lu, \"%s\")" with the UTF-8 bytes in base64
// and the encoded size of its buffer.
export function samfd(tag, text) {
  const bytes = Buffer.from(text, 'utf8');
  return `SAMFD(${tag}, ${Math.floor((bytes.length + 2) / 3) * 4 + 1}, "${bytes.toString('base64')}")`;
}

export const paramListScript = () => samfd(-1, JSON.stringify({ id: 'params', params }));
