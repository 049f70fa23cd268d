// The bridge in a real browser, driven the way the plug-in drives it: a parameter list builds the
// controls, values and events that came earlier wait for it, the user's changes go out as messages.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, openPage } from './support/browser.mjs';
import { normalised, paramListScript, params, samfd } from './support/params.mjs';

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
});

// Every value as the plug-in sends it when the editor opens: "SPVFD(%i, %f)".
const valueScripts = (values) => values.map((v, i) => `SPVFD(${i}, ${v.toFixed(6)})`);
const defaults = params.map((p) => normalised(p.id, p.default));

// Records the order of the bridge's window events.
const recordEvents = (f) => f.page.evaluate(() => {
  window.__events = [];
  for (const name of ['ControlSetup', 'ControlChange', 'ArbitraryMessage']) {
    window.addEventListener(name, (e) => window.__events.push([name, e.detail ? e.detail.tag : null]));
  }
});

describe('parameter list and values', () => {
  test('the list builds one control per bound element and the values set them, without echo', async () => {
    const f = await openPage(browser);
    assert.deepEqual(await f.sent(), [{ msg: 'JSREADY' }]);
    await f.clearSent();
    await recordEvents(f);
    await f.plugin(paramListScript());
    const values = defaults.map((v, i) => (i === 0 ? 0.7 : i === 19 ? 0.25 : v));
    for (const script of valueScripts(values)) await f.plugin(script);
    const built = await f.page.evaluate(() => ({
      count: controls.length,
      kinds: controls.map((c) => [c.getDomElement().id, c.constructor.name]),
      params: Array.from({ length: 20 }, (_, i) => GetControlByParamId(i).length),
      threshold: [document.getElementById('threshold-val').value, document.querySelector('#threshold .rotator').style.transform],
      dryWet: document.getElementById('dry-wet').value,
      analog: document.getElementById('analog').checked,
      in: document.getElementById('in').checked,
      info: GetParameterInfo(8).name,
    }));
    assert.equal(built.count, 21);
    assert.deepEqual(built.kinds.slice(0, 2), [['vumeter', 'iNeedleVUMeter'], ['threshold', 'iRotatingKnob']]);
    assert.deepEqual(Object.fromEntries(built.kinds), {
      vumeter: 'iNeedleVUMeter', threshold: 'iRotatingKnob', attack: 'iRotatingKnob', ratio: 'iRotatingKnob', release: 'iRotatingKnob',
      makeup: 'iRotatingKnob', in: 'iSwitch', 'in-trim': 'iDraggableInput', 'out-trim': 'iDraggableInput', 'link-io': 'iSwitch',
      trimtarget: 'iSelect', autotrim: 'iSwitch', 'gr-target': 'iDraggableInput', 'auto-thr': 'iSwitch', 'auto-attrel': 'iSwitch',
      'dry-wet': 'iDraggableInput', oversample: 'iSelect', bypass: 'iSwitch', analog: 'iSwitch', hiss: 'iSwitch', automakeup: 'iSwitch',
    });
    assert.deepEqual(built.params, Array(20).fill(1));
    assert.deepEqual(built.threshold, ['-15', `rotate(${-135 + 270 * 0.7}deg)`]);
    assert.equal(built.dryWet, '25');
    assert.equal(built.analog, true);
    assert.equal(built.in, true);
    assert.equal(built.info, 'target GR');
    assert.deepEqual(await f.sent('SPVFUI'), []);
    assert.deepEqual(await f.page.evaluate(() => window.__events), [['ControlSetup', null], ['ArbitraryMessage', -1]]);
    await f.close();
  });

  test('values and events sent before the list wait for it and follow it in arrival order', async () => {
    const f = await openPage(browser);
    await recordEvents(f);
    await f.plugin('SPVFD(0, 0.200000)');
    await f.plugin('SCVFD(3, 6.000000)');
    await f.plugin('SPVFD(0, 0.400000)');
    await f.plugin(samfd(-2, JSON.stringify({ version: '1.0.1', dark: 1 })));
    await f.plugin('SPVFD(18, 1.000000)');
    assert.equal(await f.page.evaluate(() => controls.length), 0);
    // Until then the elements are plain HTML: nothing the user does reaches the plug-in.
    await f.clearSent();
    await f.page.click('#bypass');
    await f.page.fill('#threshold-val', '-20');
    await f.page.press('#threshold-val', 'Enter');
    assert.deepEqual(await f.sent(), []);
    assert.deepEqual(await f.page.evaluate(() => window.__events), []);
    await f.plugin(paramListScript());
    const after = await f.page.evaluate(() => ({
      threshold: GetControlByParamId(0)[0].getValue(),
      oversample: document.getElementById('oversample').value,
      meter: GetControlByMessageId(3)[0].getValue(),
      events: window.__events,
    }));
    assert.equal(after.threshold, 0.4);
    assert.equal(after.oversample, '3');
    assert.equal(after.meter, 6);
    assert.deepEqual(after.events, [['ControlSetup', null], ['ControlChange', 3], ['ArbitraryMessage', -2], ['ArbitraryMessage', -1]]);
    await f.close();
  });

  test('a second list configures the same controls again and builds nothing twice', async () => {
    const f = await openPage(browser);
    await recordEvents(f);
    await f.plugin(paramListScript());
    await f.plugin(paramListScript());
    assert.deepEqual(await f.page.evaluate(() => [controls.length, parameters.length, window.__events.filter((e) => e[0] === 'ControlSetup').length]), [21, 40, 1]);
    await f.close();
  });

  test('a payload that is not a parameter list builds nothing and still reaches the page as it came', async () => {
    const f = await openPage(browser);
    await recordEvents(f);
    await f.plugin('SAMFD(-1, 9, "not base64!")');
    await f.plugin(samfd(-1, '{"id":"other"}'));
    assert.equal(await f.page.evaluate(() => controls.length), 0);
    await f.plugin(paramListScript());
    assert.deepEqual(await f.page.evaluate(() => window.__events.map((e) => e[0])), ['ControlSetup', 'ArbitraryMessage', 'ArbitraryMessage', 'ArbitraryMessage']);
    await f.close();
  });
});

describe('while the user drags', () => {
  test('a host value for the dragged control is ignored; the drag reaches the host as value messages alone', async () => {
    const f = await openPage(browser, { clock: true });
    await f.plugin(paramListScript());
    await f.plugin('SPVFD(0, 0.500000)');
    await f.clearSent();
    const box = await f.page.locator('#threshold').boundingBox();
    const x = box.x + box.width / 2;
    const y = Math.round(box.y + box.height / 2);
    await f.page.mouse.move(x, y);
    await f.page.mouse.down();
    await f.page.mouse.move(x, y - 20);
    await f.plugin('SPVFD(0, 0.100000)');
    await f.page.mouse.move(x, y - 30);
    await f.page.mouse.up();
    const value = await f.page.evaluate(() => GetControlByParamId(0)[0].getValue());
    const height = await f.page.evaluate(() => GetControlByParamId(0)[0]._height);
    assert.ok(Math.abs(value - (0.5 + (30 / height) * 0.25)) < 1e-9);
    assert.deepEqual(await f.sent(), [{ msg: 'SPVFUI', paramIdx: 0, value }]);
    await f.plugin('SPVFD(0, 0.100000)');
    assert.equal(await f.page.evaluate(() => GetControlByParamId(0)[0].getValue()), 0.1, 'applied once released');
    await f.close();
  });
});

describe('messages the page sends', () => {
  let f;
  before(async () => {
    f = await openPage(browser);
    await f.plugin(paramListScript());
  });
  after(() => f.close());

  test('tagged messages carry their text as base64 of its UTF-8 bytes', async () => {
    await f.clearSent();
    await f.page.evaluate(() => {
      SAMFUI(102, -1, '');
      SAMFUI(100);
      SAMFUI(101, -1, 'Drums');
      SAMFUI(102, -1, 'Café € 🎛');
    });
    const sent = await f.sent();
    assert.deepEqual(sent.map((m) => [m.msg, m.msgTag, m.ctrlTag]), [['SAMFUI', 102, -1], ['SAMFUI', 100, -1], ['SAMFUI', 101, -1], ['SAMFUI', 102, -1]]);
    assert.deepEqual(sent.map((m) => m.data), ['', 'MA==', 'RHJ1bXM=', Buffer.from('Café € 🎛', 'utf8').toString('base64')]);
  });

  test('each control kind sends its parameter index as a number with the value the gesture gives', async () => {
    await f.clearSent();
    await f.page.click('#bypass');
    await f.page.selectOption('#trimtarget', { value: '2' });
    await f.page.fill('#gr-target', '-10');
    await f.page.press('#gr-target', 'Enter');
    await f.page.selectOption('#release-val', { value: '4' });
    assert.deepEqual(await f.sent(), [
      { msg: 'SPVFUI', paramIdx: 17, value: 1 },
      { msg: 'SPVFUI', paramIdx: 16, value: 2 / 3 },
      { msg: 'SPVFUI', paramIdx: 8, value: 0.5 },
      { msg: 'SPVFUI', paramIdx: 3, value: 1 },
    ]);
  });

  test('the page has no sender of a gesture\'s begin, and nothing calls the sender of its end', async () => {
    const senders = await f.page.evaluate(() => ({ begin: typeof BPCFUI, end: typeof EPCFUI }));
    assert.deepEqual(senders, { begin: 'undefined', end: 'function' });
    await f.clearSent();
    await f.page.evaluate(() => EPCFUI(4));
    assert.deepEqual(await f.sent(), [{ msg: 'EPCFUI', paramIdx: 4 }]);
  });

  test('a right click on a control asks for its menu at document coordinates; elsewhere nothing', async () => {
    await f.clearSent();
    const box = await f.page.locator('#makeup').boundingBox();
    const x = Math.round(box.x + box.width / 2);
    const y = Math.round(box.y + box.height / 2);
    await f.page.mouse.click(x, y, { button: 'right' });
    await f.page.click('#t-st h2', { button: 'right' });
    await f.page.evaluate(() => document.getElementById('makeup').setAttribute('data-vst3-contextmenu', '0'));
    await f.page.mouse.click(x, y, { button: 'right' });
    await f.page.evaluate(() => document.getElementById('makeup').removeAttribute('data-vst3-contextmenu'));
    assert.deepEqual(await f.sent(), [{ msg: 'CTXMFUI', paramIdx: 4, x, y, dpr: 1, ctrlTag: -1 }]);
  });
});

describe('engines without ResizeObserver', () => {
  test('the stand-in reports size changes, so the controls still redraw', async () => {
    const f = await openPage(browser, { clock: true, beforeScripts: () => delete window.ResizeObserver });
    await f.plugin(paramListScript());
    const reports = await f.page.evaluate(() => {
      window.__reports = [];
      const observer = new ResizeObserver((entries) => window.__reports.push(...entries.map((e) => e.target.id)));
      observer.observe(document.getElementById('threshold'));
      observer.observe(document.getElementById('ratio'));
      return window.ResizeObserver.toString().includes('_targets');
    });
    assert.equal(reports, true, 'the stand-in is installed');
    await f.page.clock.runFor(300);
    await f.page.setViewportSize({ width: 1000, height: 750 });
    await f.page.clock.runFor(300);
    const seen = await f.page.evaluate(() => window.__reports);
    assert.deepEqual(seen.slice(0, 2), ['threshold', 'ratio'], 'first sizes');
    assert.deepEqual(seen.slice(2).sort(), ['ratio', 'threshold'], 'after the resize');
    await f.close();
  });
});
