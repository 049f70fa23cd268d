// The parameter controls in a real browser: every gesture gives the value the control's rules say,
// and reaches the plug-in through the bridge's sender; values from the plug-in move the controls
// without being sent back.
import { after, before, beforeEach, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, openPage } from './support/browser.mjs';
import { hostValue, normalised, params, setUpControls } from './support/params.mjs';

const close = (actual, expected, what, tolerance = 1e-9) =>
  assert.ok(Math.abs(actual - expected) < tolerance, `${what}: ${actual} is not ${expected}`);

let browser;
let f;
before(async () => {
  browser = await launchBrowser();
  f = await openPage(browser, { clock: true });
  await setUpControls(f);
});
after(async () => {
  await f?.close();
  await browser?.close();
});

const frame = () => f.page.clock.runFor(17);
const state = (id) => f.page.evaluate((i) => {
  const c = document.getElementById(i)._iControlInstance;
  return { value: c.getValue(), height: c._height, captured: c.isCaptured() };
}, id);
const companion = (id) => f.page.evaluate((i) => document.getElementById(i).value, id);
const knobAngle = (id) => f.page.evaluate((i) => document.querySelector(`#${i} .rotator`).style.transform, id);
const lastSent = async (paramIdx) => (await f.sent('SPVFUI')).filter((m) => m.paramIdx === paramIdx).at(-1);

async function centre(selector) {
  const box = await f.page.locator(selector).boundingBox();
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

// Presses on the element, moves up by `up` pixels in whole-pixel steps and releases.
async function drag(selector, up, { steps = 10, shift = false } = {}) {
  const start = await centre(selector);
  const y0 = Math.round(start.y);
  await f.page.mouse.move(start.x, y0);
  if (shift) await f.page.keyboard.down('Shift');
  await f.page.mouse.down();
  for (let i = 1; i <= steps; ++i) await f.page.mouse.move(start.x, y0 - Math.round((up * i) / steps));
  await frame();
  await f.page.mouse.up();
  await frame();
  if (shift) await f.page.keyboard.up('Shift');
}

beforeEach(async () => {
  for (const p of params) await hostValue(f, p.id, normalised(p.id, p.default));
  await f.clearSent();
});

describe('knob with a number companion (threshold, -50..0 dB, step 0.1)', () => {
  test('a drag of its own height moves a quarter of the range, with Shift a sixteenth', async () => {
    for (const [shift, gearing] of [[false, 2], [true, 8]]) {
      await hostValue(f, 0, 0.5);
      await f.clearSent();
      const { height } = await state('threshold');
      await drag('#threshold', 40, { shift });
      const expected = 0.5 + (40 / height) * (0.5 / gearing);
      close((await state('threshold')).value, expected, `shift ${shift}`);
      close((await lastSent(0)).value, expected, `sent with shift ${shift}`);
      assert.equal(await companion('threshold-val'), String(Math.round((-50 + 50 * expected) * 10) / 10));
      close(parseFloat((await knobAngle('threshold')).slice(7)), -135 + 270 * expected, 'angle', 1e-3);
    }
  });

  test('holding Shift (repeated key-downs) is no finer than a short press', async () => {
    await hostValue(f, 0, 0.5);
    const { height } = await state('threshold');
    for (let i = 0; i < 5; ++i) await f.page.keyboard.down('Shift');
    await drag('#threshold', 40);
    await f.page.keyboard.up('Shift');
    close((await state('threshold')).value, 0.5 + (40 / height) * (0.5 / 8), 'held shift');
    await hostValue(f, 0, 0.5);
    await drag('#threshold', 40);
    close((await state('threshold')).value, 0.5 + (40 / height) * (0.5 / 2), 'after shift released');
  });

  test('a drag sends at most one message per animation frame, with the latest value', async () => {
    await hostValue(f, 0, 0.5);
    await f.clearSent();
    const start = await centre('#threshold');
    await f.page.mouse.move(start.x, Math.round(start.y));
    await f.page.mouse.down();
    for (let i = 1; i <= 8; ++i) await f.page.mouse.move(start.x, Math.round(start.y) - 3 * i);
    assert.deepEqual(await f.sent('SPVFUI'), [], 'nothing before the frame');
    await frame();
    const { value } = await state('threshold');
    assert.deepEqual(await f.sent('SPVFUI'), [{ msg: 'SPVFUI', paramIdx: 0, value }]);
    await frame();
    assert.equal((await f.sent('SPVFUI')).length, 1, 'an idle frame sends nothing');
    await f.page.mouse.up();
  });

  test('moves smaller than a quarter step neither move the knob nor send anything', async () => {
    await hostValue(f, 0, 0.5);
    await f.clearSent();
    await f.page.evaluate(() => (document.getElementById('threshold')._iControlInstance._baseGearing = 400));
    try {
      await drag('#threshold', 5, { steps: 5 }); // 1 px per move: 0.5/400/85 of the range, under 0.0005
      assert.equal((await state('threshold')).value, 0.5);
      assert.deepEqual(await f.sent('SPVFUI'), []);
    } finally {
      await f.page.evaluate(() => (document.getElementById('threshold')._iControlInstance._baseGearing = 2));
    }
  });

  test('wheel steps of 0.025 of the range per 100 units, four times finer with Shift', async () => {
    await hostValue(f, 0, 0.5);
    await f.page.mouse.move(...Object.values(await centre('#threshold')));
    await f.page.mouse.wheel(0, 100);
    close((await lastSent(0)).value, 0.475, 'down');
    await f.page.mouse.wheel(0, -200);
    close((await lastSent(0)).value, 0.525, 'up');
    await f.page.keyboard.down('Shift');
    await f.page.mouse.wheel(0, 100);
    await f.page.keyboard.up('Shift');
    close((await lastSent(0)).value, 0.51875, 'fine');
  });

  test('typing a value applies it on Enter and on blur; empty is 0 and out of range is clamped', async () => {
    const cases = [
      ['-20', 'Enter', 0.6, '-20'],
      ['-7.5', 'Tab', 0.85, '-7.5'],
      ['-80', 'Enter', 0, '-50'],
      ['', 'Enter', 1, '0'],
    ];
    for (const [text, key, expected, shown] of cases) {
      await hostValue(f, 0, 0.3);
      await f.clearSent();
      await f.page.fill('#threshold-val', text);
      await f.page.press('#threshold-val', key);
      close((await lastSent(0)).value, expected, `typed "${text}"`);
      assert.equal(await companion('threshold-val'), shown);
      assert.notEqual(await f.page.evaluate(() => document.activeElement.id), 'threshold-val');
    }
  });

  test('a resize while a value is being typed keeps the typed text, and Enter applies it', async () => {
    // A page of its own: the resize changes the sizes the other tests measure.
    const g = await openPage(browser, { clock: true });
    try {
      await setUpControls(g);
      await hostValue(g, 0, 0.3);
      await g.clearSent();
      await g.page.fill('#threshold-val', '-20');
      // Told once the knob has its new size, after the knob's own observer has redrawn it.
      await g.page.evaluate(() => {
        const knob = document.getElementById('threshold');
        const before = knob.getBoundingClientRect().height;
        window.__resized = new Promise((resolve) => new ResizeObserver((entries, observer) => {
          if (knob.getBoundingClientRect().height !== before) resolve(observer.disconnect());
        }).observe(knob));
      });
      await g.page.setViewportSize({ width: 1000, height: 750 });
      await g.page.evaluate(() => window.__resized);
      assert.equal(await g.page.inputValue('#threshold-val'), '-20');
      assert.deepEqual(await g.sent('SPVFUI'), []);
      await g.page.press('#threshold-val', 'Enter');
      const sent = await g.sent('SPVFUI');
      assert.deepEqual(sent.map((m) => m.paramIdx), [0]);
      close(sent[0].value, 0.6, 'typed "-20"');
    } finally {
      await g.close();
    }
  });

  test('an empty makeup field sets 0 dB', async () => {
    await hostValue(f, 4, 0.5);
    await f.clearSent();
    await f.page.fill('#makeup-val', '');
    await f.page.press('#makeup-val', 'Enter');
    assert.deepEqual(await lastSent(4), { msg: 'SPVFUI', paramIdx: 4, value: 0 });
    assert.equal(await companion('makeup-val'), '0');
  });
});

describe('knob with a select companion (ratio: 2, 4, 10)', () => {
  test('a drag of its own height moves half the range and every move counts', async () => {
    const { height } = await state('ratio');
    await drag('#ratio', 40);
    const expected = (40 / height) * 0.5;
    close((await state('ratio')).value, expected, 'ratio after drag');
    assert.equal(await companion('ratio-val'), String(Math.round(2 * expected)));

    await hostValue(f, 1, 0);
    await f.clearSent();
    await drag('#ratio', 1, { steps: 1 }); // one pixel is still a change
    close((await state('ratio')).value, (1 / height) * 0.5, 'one pixel');
    assert.equal((await f.sent('SPVFUI')).length, 1);
  });

  test('choosing in the select sets the knob; the wheel steps 0.05 of the range', async () => {
    await f.page.selectOption('#ratio-val', { value: '2' });
    assert.deepEqual(await lastSent(1), { msg: 'SPVFUI', paramIdx: 1, value: 1 });
    assert.equal(await knobAngle('ratio'), 'rotate(135deg)');
    await f.page.mouse.move(...Object.values(await centre('#ratio')));
    await f.page.mouse.wheel(0, 100);
    close((await lastSent(1)).value, 0.95, 'wheel');
    assert.equal(await companion('ratio-val'), '2');
  });

  test('a drag released over a select stays captured until a press on another draggable', async () => {
    const start = await centre('#attack');
    await f.page.mouse.move(start.x, start.y);
    await f.page.mouse.down();
    await f.page.mouse.move(start.x, start.y - 10);
    const over = await centre('#release-val');
    await f.page.mouse.move(over.x, over.y);
    await f.page.evaluate(() => document.getElementById('release-val').dispatchEvent(new MouseEvent('mouseup', { bubbles: true })));
    assert.equal((await state('attack')).captured, true);
    await f.page.mouse.up();
    const other = await centre('#threshold');
    await f.page.evaluate(() => document.getElementById('threshold').dispatchEvent(new MouseEvent('mousedown', { bubbles: true, buttons: 1 })));
    assert.equal((await state('attack')).captured, false);
    assert.equal((await state('threshold')).captured, true);
    await f.page.mouse.move(other.x, other.y);
    await f.page.mouse.up();
    assert.equal((await state('threshold')).captured, false);
  });
});

describe('draggable input (input trim, -30..15 dB, step 0.1)', () => {
  test('a drag of its own height moves an eighth of the range and ends snapped to the step shown', async () => {
    const start = normalised(11, 0);
    const { height } = await state('in-trim');
    await drag('#in-trim', 20);
    const dragged = start + (20 / height) * 0.125;
    const snapped = Math.round((-30 + 45 * dragged) * 10) / 10;
    assert.equal(await companion('in-trim'), String(snapped));
    close((await lastSent(11)).value, normalised(11, snapped), 'the plug-in hears the snapped value');
    close((await state('in-trim')).value, normalised(11, snapped), 'the control holds it');
  });

  test('Shift makes the drag four times finer; the wheel steps 0.0125 of the range', async () => {
    const start = normalised(11, 0);
    const { height } = await state('in-trim');
    await drag('#in-trim', 20, { shift: true });
    const snapped = Math.round((-30 + 45 * (start + (20 / height) * (0.5 / 16))) * 10) / 10;
    assert.equal(await companion('in-trim'), String(snapped));
    await hostValue(f, 11, 0.5);
    await f.page.mouse.move(...Object.values(await centre('#in-trim')));
    await f.page.mouse.wheel(0, -100);
    close((await lastSent(11)).value, 0.5125, 'wheel');
  });

  test('typing applies the text on Enter; the field then loses the focus', async () => {
    for (const [text, expected, shown] of [['7.5', 37.5 / 45, '7.5'], ['99', 1, '15'], ['', 30 / 45, '0']]) {
      await hostValue(f, 11, 0);
      await f.clearSent();
      await f.page.click('#in-trim');
      await f.page.fill('#in-trim', text);
      await f.page.press('#in-trim', 'Enter');
      close((await lastSent(11)).value, expected, `typed "${text}"`);
      assert.equal(await companion('in-trim'), shown);
      assert.notEqual(await f.page.evaluate(() => document.activeElement.id), 'in-trim');
    }
  });
});

describe('every control', () => {
  // id, parameter, a normalised value to start from, how the host value shows
  const cases = [
    ['threshold', 0, 0.3, async () => [await knobAngle('threshold'), await companion('threshold-val')], ['rotate(-54deg)', '-35']],
    ['ratio', 1, 0.5, async () => [await knobAngle('ratio'), await companion('ratio-val')], ['rotate(0deg)', '1']],
    ['dry-wet', 19, 0.25, () => companion('dry-wet'), '25'],
    ['link-io', 13, 1, () => f.page.evaluate(() => document.getElementById('link-io').checked), true],
    ['in', 5, 0, () => f.page.evaluate(() => document.getElementById('in').checked), false],
    ['oversample', 18, 2 / 3, () => companion('oversample'), '2'],
  ];

  test('a value from the plug-in moves the control and is not sent back', async () => {
    for (const [id, paramIdx, value, shows, expected] of cases) {
      await hostValue(f, paramIdx, value);
      assert.deepEqual(await shows(), expected, id);
      close((await state(id)).value, value, id);
    }
    await f.page.clock.runFor(100);
    assert.deepEqual(await f.sent(), []);
  });

  test('a double-click returns it to the default and tells the plug-in', async () => {
    for (const [id, paramIdx, value] of cases) {
      await hostValue(f, paramIdx, value);
      await f.clearSent();
      if (id === 'in') {
        // The toggle's checkbox is hidden behind its label, which passes on clicks only.
        await f.page.evaluate(() => document.getElementById('in').dispatchEvent(new MouseEvent('dblclick', { bubbles: true })));
      } else {
        await f.page.dblclick(`#${id}`);
      }
      const p = params[paramIdx];
      const expected = normalised(paramIdx, p.default);
      close((await state(id)).value, expected, id);
      close((await lastSent(paramIdx)).value, expected, `${id} sent`);
    }
  });

  test('a disabled control ignores drags, the wheel, clicks and typing, and is drawn faded', async () => {
    const ids = ['threshold', 'in-trim', 'link-io', 'oversample'];
    await f.page.evaluate((list) => list.forEach((i) => document.getElementById(i)._iControlInstance.setDisabled(true)), ids);
    try {
      const before = await Promise.all(ids.map(async (id) => (await state(id)).value));
      await drag('#threshold', 30);
      await drag('#in-trim', 20);
      await f.page.mouse.move(...Object.values(await centre('#threshold')));
      await f.page.mouse.wheel(0, 100);
      await f.page.fill('#threshold-val', '-40');
      await f.page.press('#threshold-val', 'Enter');
      await f.page.click('#link-io');
      await f.page.selectOption('#oversample', { value: '3' });
      const afterwards = await Promise.all(ids.map(async (id) => (await state(id)).value));
      assert.deepEqual(afterwards, before);
      assert.deepEqual(await f.sent('SPVFUI'), []);
      assert.equal(await f.page.evaluate(() => getComputedStyle(document.getElementById('threshold')).opacity), '0.3');
    } finally {
      await f.page.evaluate((list) => list.forEach((i) => document.getElementById(i)._iControlInstance.setDisabled(false)), ids);
    }
  });
});

describe('switch and select', () => {
  test('a click toggles a switch; the "IN" toggle through its label', async () => {
    await f.page.click('#link-io');
    await f.page.click('label[for="in"]');
    await f.page.click('#link-io');
    assert.deepEqual(await f.sent('SPVFUI'), [
      { msg: 'SPVFUI', paramIdx: 13, value: 1 },
      { msg: 'SPVFUI', paramIdx: 5, value: 0 },
      { msg: 'SPVFUI', paramIdx: 13, value: 0 },
    ]);
    assert.deepEqual(await f.page.evaluate(() => [document.getElementById('link-io').checked, document.getElementById('in').checked]), [false, false]);
  });

  test('choosing an option sends its list index, normalised, and fires no extra change', async () => {
    await f.page.evaluate(() => {
      window.__changes = 0;
      document.getElementById('trimtarget').addEventListener('change', () => ++window.__changes);
    });
    await f.page.selectOption('#trimtarget', { value: '3' });
    await f.page.selectOption('#oversample', { value: '1' });
    assert.deepEqual(await f.sent('SPVFUI'), [
      { msg: 'SPVFUI', paramIdx: 16, value: 1 },
      { msg: 'SPVFUI', paramIdx: 18, value: 1 / 3 },
    ]);
    assert.equal(await f.page.evaluate(() => window.__changes), 1, 'only the user\'s own change event');
  });
});
