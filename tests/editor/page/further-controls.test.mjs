// The library's classes that this page does not use, each on a small fixture of its own markup.
import { after, before, beforeEach, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, openPage } from './support/browser.mjs';

let browser;
let f;
before(async () => {
  browser = await launchBrowser();
  f = await openPage(browser, { clock: true });
});
after(async () => {
  await f?.close();
  await browser?.close();
});

const fixture = `
  <div id="fader" class="fader" style="height:200px;width:40px"><div class="groove"></div><div class="cursor"></div></div>
  <input id="fader-val" type="number">
  <button id="button" type="button">press</button>
  <label><input type="radio" id="r0" name="mode" value="0">A</label>
  <input type="radio" id="r1" name="mode" value="1"><label for="r1" id="r1-label">B</label>
  <input type="radio" id="r2" name="mode" value="2">
  <input id="text" type="text">
  <div id="segments" class="segment-meter"><p data-value="3"></p><p data-value="2"></p><p data-value="1"></p><p data-value="0"></p></div>`;

beforeEach(async () => {
  await f.page.evaluate((html) => {
    document.getElementById('extra-fixture')?.remove();
    const holder = document.createElement('div');
    holder.id = 'extra-fixture';
    holder.style.cssText = 'position:fixed;left:0;top:0;z-index:2000;background:white';
    holder.innerHTML = html;
    document.body.appendChild(holder);
    controls.length = 0;
  }, fixture);
  await f.clearSent();
});

const paramData = (id, min, max, def, step) => ({ id, min, max, default: def, step, displayType: 0, label: '' });

describe('vertical fader', () => {
  test('a drag of its own height covers the whole range; the cursor and companion follow', async () => {
    await f.page.evaluate((pd) => {
      const c = new iVerticalFader({ id: 'fader', inputValueId: 'fader-val', paramData: pd });
      AddControl(c);
    }, paramData(7, 0, 10, 0, 0.5));
    const box = await f.page.locator('#fader').boundingBox();
    const x = box.x + box.width / 2;
    const y = Math.round(box.y + box.height - 10);
    await f.page.mouse.move(x, y);
    await f.page.mouse.down();
    for (let i = 1; i <= 5; ++i) await f.page.mouse.move(x, y - 10 * i);
    await f.page.clock.runFor(17);
    await f.page.mouse.up();
    await f.page.clock.runFor(17);
    const expected = 50 / 200; // gearing 0.5: travel / height * 0.5 / 0.5
    const got = await f.page.evaluate(() => {
      const c = document.getElementById('fader')._iControlInstance;
      return { value: c.getValue(), cursor: document.querySelector('#fader .cursor').style.transform, text: document.getElementById('fader-val').value };
    });
    assert.ok(Math.abs(got.value - expected) < 1e-9, `value ${got.value}`);
    assert.equal(got.text, '2.5');
    const travel = 200 - 0.12 * 200;
    assert.equal(got.cursor, `translateY(${-expected * travel}px)`);
    const sent = await f.sent('SPVFUI');
    assert.deepEqual(sent.at(-1), { msg: 'SPVFUI', paramIdx: 7, value: got.value });
  });
});

describe('button, radio group and text', () => {
  test('a button click sends a press and a release', async () => {
    await f.page.evaluate((pd) => AddControl(new iButton({ id: 'button', paramData: pd })), paramData(3, 0, 1, 0, 1));
    await f.page.click('#button');
    assert.deepEqual(await f.sent(), [
      { msg: 'SPVFUI', paramIdx: 3, value: 1 },
      { msg: 'SPVFUI', paramIdx: 3, value: 0 },
    ]);
  });

  test('a radio group sends the chosen value and checks exactly the radio of the value it holds', async () => {
    await f.page.evaluate((pd) => AddControl(new iRadio({ id: 'r0', paramData: pd })), paramData(16, 0, 2, 0, 1));
    await f.page.click('#r2');
    await f.page.click('#r1-label');
    const checked = () => f.page.evaluate(() => ['r0', 'r1', 'r2'].filter((id) => document.getElementById(id).checked));
    assert.deepEqual(await f.sent(), [
      { msg: 'SPVFUI', paramIdx: 16, value: 1 },
      { msg: 'SPVFUI', paramIdx: 16, value: 0.5 },
    ]);
    assert.deepEqual(await checked(), ['r1']);
    await f.page.evaluate(() => {
      const c = document.getElementById('r0')._iControlInstance;
      c.setInformHostOfParamChange(false);
      c.setValue(0);
      c.setInformHostOfParamChange(true);
    });
    assert.deepEqual(await checked(), ['r0']);
    assert.equal((await f.sent()).length, 2);
    assert.equal(await f.page.evaluate(() => document.getElementById('r1-label')._iControlInstance === document.getElementById('r0')._iControlInstance), true);
  });

  test('a text field applies what is typed and shows the real value', async () => {
    await f.page.evaluate((pd) => AddControl(new iText({ id: 'text', paramData: pd })), paramData(19, 0, 100, 100, 1));
    await f.page.fill('#text', '40');
    assert.deepEqual((await f.sent()).at(-1), { msg: 'SPVFUI', paramIdx: 19, value: 0.4 });
    assert.equal(await f.page.evaluate(() => document.getElementById('text').value), '40');
  });

  test('a first redraw between the focus and the typing neither sends the default nor eats the typed text', async () => {
    // The order a browser may take with a fresh field: the user focuses it and selects its text, the
    // control's first size report redraws it, then the keys arrive. An observer of the same element made
    // after the control's is told after it, in the same round: its report marks that the redraw is done.
    await f.page.evaluate((pd) => {
      AddControl(new iText({ id: 'text', paramData: pd }));
      const field = document.getElementById('text');
      field.select();
      field.focus();
      return new Promise((resolve) => new ResizeObserver((entries, observer) => resolve(observer.disconnect())).observe(field));
    }, paramData(19, 0, 100, 100, 1));
    await f.page.keyboard.insertText('40');
    assert.deepEqual(await f.sent(), [{ msg: 'SPVFUI', paramIdx: 19, value: 0.4 }]);
    assert.equal(await f.page.evaluate(() => document.getElementById('text').value), '40');
  });
});

describe('segment meter', () => {
  const lit = () => f.page.evaluate(() =>
    [...document.querySelectorAll('#segments p')].filter((p) => p.classList.contains('meter-on')).map((p) => p.dataset.value));

  test('lights the segments up to the value, falls one step per decay time and holds the peak for 3 s', async () => {
    await f.page.evaluate(() => AddControl(new iSegmentMeter({ id: 'segments', minVal: 0, maxVal: 3, decayTime: 100, messageId: 9 })));
    await f.page.evaluate(() => GetControlByMessageId(9)[0].setValue(3.7));
    await f.page.clock.runFor(20);
    assert.deepEqual(await lit(), ['3', '2', '1', '0']);
    await f.page.clock.runFor(100);
    assert.deepEqual(await lit(), ['3', '2', '1', '0'], 'the value falls to 2, the peak stays lit');
    await f.page.clock.runFor(100);
    assert.deepEqual(await lit(), ['3', '1', '0']);
    await f.page.clock.runFor(2900);
    assert.deepEqual(await lit(), ['0'], 'the peak is gone and the value rests at the bottom');
    assert.deepEqual(await f.sent(), []);
  });

  test('with no decay time it shows each reading as it is', async () => {
    await f.page.evaluate(() => AddControl(new iSegmentMeter({ id: 'segments', minVal: 0, maxVal: 3, decayTime: 0, messageId: 9 })));
    for (const [reading, expected] of [[2, ['2', '1', '0']], [1, ['1', '0']], [3, ['3', '2', '1', '0']]]) {
      await f.page.evaluate((r) => GetControlByMessageId(9)[0].setValue(r), reading);
      await f.page.clock.runFor(20);
      assert.deepEqual(await lit(), expected, `reading ${reading}`);
    }
  });
});
