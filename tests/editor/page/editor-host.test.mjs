// The real page against the real plug-in, through the editor harness, once per web view: what the
// editor shows when it opens, a knob moved on the page reaching the plug-in and its host, the needle
// following a loud signal, and closing and reopening the editor.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { dialogHidden, dialogShown, launchBrowser } from './support/browser.mjs';
import { startEditorHost } from './support/editorhost.mjs';

const close = (actual, expected, what, tolerance = 1e-6) =>
  assert.ok(Math.abs(actual - expected) <= tolerance, `${what}: ${actual} is not ${expected}`);

// Every control's value as the page shows it, by parameter index.
const shownValues = (page) => page.evaluate(() => {
  const shown = {};
  for (const control of controls) if (control.getParamIdx() >= 0) shown[control.getParamIdx()] = control.getValue();
  return shown;
});

async function pluginValues(host) {
  const values = {};
  for (let i = 0; i < 20; ++i) values[i] = (await host.param(i)).normalized;
  return values;
}

// The page shows the plug-in's value of every parameter (to the six decimals of the scripts).
async function assertShowsEveryValue(host) {
  const shown = await shownValues(host.page);
  const values = await pluginValues(host);
  assert.deepEqual(Object.keys(shown).map(Number).sort((a, b) => a - b), Object.keys(values).map(Number));
  for (const [i, v] of Object.entries(values)) close(shown[i], v, `parameter ${i}`, 5e-7);
}

async function dragUp(page, selector, pixels) {
  const box = await page.locator(selector).boundingBox();
  const x = box.x + box.width / 2;
  const y = Math.round(box.y + box.height / 2);
  await page.mouse.move(x, y);
  await page.mouse.down();
  for (let i = 1; i <= 8; ++i) await page.mouse.move(x, y - Math.round((pixels * i) / 8));
  await page.mouse.up();
}

const needle = (page) => page.evaluate(() => {
  const meter = GetControlByMessageId(3)[0];
  return { value: meter._value, transform: document.querySelector('#vumeter .needleGroup').getAttribute('transform') };
});

for (const flavour of ['WinVst3', 'MacVst3']) {
  describe(`editor of the ${flavour} build`, () => {
    let browser;
    let host;
    before(async () => {
      browser = await launchBrowser();
      host = await startEditorHost(browser, flavour);
      // Values away from the defaults, as a host's automation left them before the editor opens.
      await host.automate(0, 0.4); // threshold -30 dB
      await host.automate(1, 0.5); // ratio
      await host.automate(11, 0.25); // input trim
      await host.automate(19, 0.37); // dry/wet
      await host.open();
    });
    after(async () => {
      const end = await host?.stop();
      await browser?.close();
      assert.deepEqual(end, { code: 0, signal: null }, host?.stderr);
    });

    test('opening shows every value, with nothing refused or requested by the page', async () => {
      await assertShowsEveryValue(host);
      assert.equal(await host.page.evaluate(() => document.getElementById('threshold-val').value), '-30');
      // The page-ready sequence runs twice per opening; the macOS web view drops the first one's scripts
      // because its page is still loading.
      const lists = host.scripts(host.openedAt).filter((s) => s.startsWith('SAMFD(-1, '));
      assert.equal(lists.length, host.platform === 'windows' ? 2 : 1);
      assert.deepEqual(host.pageErrors, []);
      assert.deepEqual(host.requests, ['https://editor.invalid/']);
    });

    test('a knob moved on the page changes the parameter, and the host hears every step as a single edit', async () => {
      const from = host.events.length;
      const postedFrom = host.forwarded.length;
      const before = (await host.param(4)).normalized;
      await dragUp(host.page, '#makeup', 30);
      await host.settled();
      const after = await host.param(4);
      assert.ok(after.normalized > before, `makeup did not move: ${before} -> ${after.normalized}`);
      close(after.normalized, await host.page.evaluate(() => GetControlByParamId(4)[0].getValue()), 'page and plug-in');
      const told = host.edits(from).filter((e) => e.param === 4);
      assert.ok(told.length > 0, 'the host heard nothing');
      close(told.at(-1).value, after.normalized, 'last value the host heard');
      // The page posts the values and nothing else; the host hears of no gesture around them.
      const posted = host.forwarded.slice(postedFrom).map((m) => JSON.parse(m.body));
      assert.ok(posted.length > 0, 'the page posted nothing');
      for (const message of posted) assert.deepEqual(Object.keys(message).sort(), ['msg', 'paramIdx', 'value'], JSON.stringify(message));
      assert.deepEqual([...new Set(posted.map((m) => `${m.msg} ${m.paramIdx}`))], ['SPVFUI 4']);
      assert.deepEqual(host.events.slice(from).filter((e) => e.ev === 'begin' || e.ev === 'end'), []);
      // The page's own change is not echoed back to it.
      assert.ok(!host.scripts(from).some((s) => s.startsWith('SPVFD(4,')), host.scripts(from).join('\n'));
    });

    test('the host\'s automation moves the page\'s control on the next idle tick', async () => {
      await host.automate(19, 0.8); // dry/wet 80 %
      await host.settled();
      close(await host.page.evaluate(() => GetControlByParamId(19)[0].getValue()), 0.37, 'before the tick', 5e-7);
      await host.idle(1);
      await host.settled();
      close(await host.page.evaluate(() => GetControlByParamId(19)[0].getValue()), 0.8, 'after the tick', 5e-7);
      assert.equal(await host.page.evaluate(() => document.getElementById('dry-wet').value), '80');
    });

    test('a loud signal moves the needle after idle ticks; in silence it falls back', async () => {
      const rest = await needle(host.page);
      assert.equal(rest.value, 0);
      const from = host.events.length;
      const rendered = await host.render(20, { amplitude: 1, hz: 1000 });
      assert.ok(rendered.blockMinGain < 1, `no gain reduction: ${rendered.blockMinGain}`);
      await host.idle(3);
      await host.settled();
      const reading = Math.abs(8.685889638065037 * Math.log(rendered.blockMinGain));
      const meterScripts = host.scripts(from).filter((s) => s.startsWith('SCVFD(3, '));
      assert.ok(meterScripts.length > 0, 'no meter script');
      close(Number(meterScripts.at(-1).slice(9, -1)), reading, 'reading sent', 5e-7);
      close((await needle(host.page)).value, reading, 'needle target', 5e-7);
      await host.until(async () => (await needle(host.page)).transform !== rest.transform, 'the needle to leave its rest');
      // Silence: the gain recovers, and the needle follows the smaller reading.
      const quiet = host.events.length;
      await host.render(20);
      await host.idle(1);
      await host.settled();
      const later = host.scripts(quiet).filter((s) => s.startsWith('SCVFD(3, ')).map((s) => Number(s.slice(9, -1)));
      assert.equal(later.length, 1);
      assert.ok(later[0] < reading, `${later[0]} is not below ${reading}`);
      close((await needle(host.page)).value, later[0], 'needle target after silence', 5e-7);
    });

    test('keys outside a text field reach the host window (Windows only), typing a preset name posts nothing', async () => {
      const posts = (from) => host.events.slice(from).filter((e) => e.ev === 'call' && e.name === 'PostMessageA').map((e) => e.args);
      await host.page.evaluate(() => document.activeElement?.blur());
      let from = host.events.length;
      await host.page.keyboard.press('Space');
      await host.settled();
      const space = posts(from);
      from = host.events.length;
      await host.page.keyboard.press('a');
      await host.settled();
      const other = posts(from);
      if (host.platform === 'windows') {
        // The editor's own space key goes to the thread's queue; every key also goes to the host's window.
        assert.equal(space.length, 2, space.join('\n'));
        assert.equal(space[0], '0 256 32 0');
        assert.match(space[1], /^[1-9]\d* 256 32 0$/);
        assert.deepEqual(other, [space[1]]);
      } else {
        assert.deepEqual([...space, ...other], []);
      }

      // Typing a preset name posts nothing, whatever the key.
      await host.page.click('#savePreset');
      await dialogShown(host.page, 'savePresetModal');
      from = host.events.length;
      await host.page.click('#presetName');
      await host.page.keyboard.type('Mix bus ');
      await host.page.keyboard.press('Escape');
      await dialogHidden(host.page, 'savePresetModal');
      await host.settled();
      assert.deepEqual(posts(from), []);
    });

    test('a preset saved from the page is listed, and loading it brings its values back', async () => {
      const saved = (await host.param(0)).normalized;
      await host.page.click('#savePreset');
      await dialogShown(host.page, 'savePresetModal');
      await host.page.fill('#presetName', 'Mix bus');
      await host.page.click('#savePresetModalOk');
      const listed = () => host.page.evaluate(() =>
        [...document.querySelectorAll('#presets option.user-preset')].map((o) => o.value));
      await host.until(async () => (await listed()).includes('Mix bus'), 'the saved preset in the list');

      await host.automate(0, 0.1);
      await dialogHidden(host.page, 'savePresetModal');
      await host.page.click('#loadPreset');
      await dialogShown(host.page, 'loadPresetModal');
      await host.page.selectOption('#presets', 'Mix bus');
      await host.until(async () => Math.abs((await host.param(0)).normalized - saved) < 1e-9, 'the preset to load');
      await host.settled();
      close(await host.page.evaluate(() => GetControlByParamId(0)[0].getValue()), saved, 'threshold on the page', 5e-7);
    });

    test('a message from a frame inside the page does not reach the plug-in', async () => {
      const before = (await host.param(5)).normalized;
      await host.page.evaluate(() => new Promise((resolve) => {
        const frame = document.createElement('iframe');
        frame.srcdoc = `<script>(window.chrome?.webview ?? window.webkit?.messageHandlers.callback)
          .postMessage({ msg: 'SPVFUI', paramIdx: 5, value: 0.25 });<\/script>`;
        frame.onload = () => resolve(frame.remove());
        document.body.appendChild(frame);
      }));
      await host.settled();
      assert.ok(host.forwarded.some((m) => !m.mainFrame && m.body.includes('"paramIdx":5')), 'the frame posted nothing');
      assert.equal((await host.param(5)).normalized, before);
    });

    test('closing and reopening: the new page shows every value and drives the plug-in again', async () => {
      await host.automate(2, 0.6); // attack, changed while the editor is closed
      await host.close();
      await host.open();
      await assertShowsEveryValue(host);
      const from = host.events.length;
      await dragUp(host.page, '#threshold', 20);
      await host.settled();
      const after = await host.param(0);
      close(after.normalized, await host.page.evaluate(() => GetControlByParamId(0)[0].getValue()), 'page and plug-in');
      assert.ok(host.edits(from).some((e) => e.param === 0), 'the host heard nothing');
      assert.deepEqual(host.pageErrors, []);
    });
  });
}
