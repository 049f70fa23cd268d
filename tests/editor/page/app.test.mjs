// The application script: the About dialog's texts, the preset dialogs and their messages, the UI
// mode and the resize corner.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { dialogHidden, dialogShown, launchBrowser, openPage } from './support/browser.mjs';
import { paramListScript, samfd } from './support/params.mjs';

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
});

const info = (fields) => samfd(-2, JSON.stringify({ version: '1.0.1', copyright: 'Copyright 2026 Tarvik', buildDate: 'Dec 14 2026', trackname: 'Bus', dark: 1, factoryPresets: ['Empty'], ...fields }));
const theme = (f) => f.page.evaluate(() => document.documentElement.dataset.bsTheme);
const shown = (f, id) => dialogShown(f.page, id);
const hidden = (f, id) => dialogHidden(f.page, id);

// A page as the plug-in brings it up: the list, then the information and the preset names.
async function openedPage(options = {}, { presets = [], fields = {} } = {}) {
  const f = await openPage(browser, options);
  await f.plugin(paramListScript());
  await f.plugin(info(fields));
  await f.plugin(samfd(200, JSON.stringify(presets)));
  await f.clearSent();
  return f;
}

describe('About dialog', () => {
  let f;
  before(async () => {
    f = await openedPage({}, { fields: { version: '<b>2</b>', copyright: '© Tarvik & "Co" <script>x()</script>', buildDate: 'Déc 14' } });
  });
  after(() => f.close());

  test('shows the texts it is given as text, once; later information leaves them', async () => {
    await f.plugin(info({ version: '9.9.9' }));
    const about = await f.page.evaluate(() => ({
      text: document.querySelector('#aboutModal p').textContent,
      elements: document.querySelectorAll('#aboutModal p *').length,
    }));
    assert.deepEqual(about, { text: 'Version <b>2</b>© Tarvik & "Co" <script>x()</script>Built on Déc 14', elements: 5 });
    assert.deepEqual(f.errors, []);
  });

  test('track names go in as text, an empty one as "Track with no name"', async () => {
    await f.page.evaluate(() => {
      for (let i = 0; i < 2; ++i) {
        const el = document.createElement('span');
        el.className = 'track-name';
        document.body.appendChild(el);
      }
    });
    for (const [name, shown] of [['<i>Vox</i>', '<i>Vox</i>'], ['', 'Track with no name']]) {
      await f.plugin(info({ trackname: name }));
      assert.deepEqual(await f.page.evaluate(() => [...document.querySelectorAll('.track-name')].map((e) => [e.textContent, e.children.length])), [[shown, 0], [shown, 0]]);
    }
  });
});

describe('UI mode', () => {
  let f;
  before(async () => {
    f = await openedPage({ colorScheme: 'light' }, { fields: { dark: 2 } });
  });
  after(() => f.close());

  test('1 and 2 choose the theme, 0 follows the system scheme at once, others leave it', async () => {
    assert.equal(await theme(f), 'dark');
    await f.plugin(info({ dark: 1 }));
    assert.equal(await theme(f), 'light');
    await f.page.emulateMedia({ colorScheme: 'dark' });
    assert.equal(await theme(f), 'light', 'mode 1 ignores the system');
    await f.plugin(info({ dark: '0' }));
    assert.equal(await theme(f), 'dark');
    await f.page.emulateMedia({ colorScheme: 'light' });
    await f.page.waitForFunction(() => document.documentElement.dataset.bsTheme === 'light');
    for (const odd of [7, '', null, 'x']) {
      await f.plugin(info({ dark: odd }));
      assert.equal(await theme(f), 'light', `mode ${JSON.stringify(odd)}`);
    }
  });

  test('the About dialog shows the mode; each change applies it and sends one preferences message', async () => {
    await f.plugin(info({ dark: 1 }));
    await f.clearSent();
    for (let i = 0; i < 3; ++i) {
      await f.page.click('#t-st img.plug-logo');
      await shown(f, 'aboutModal');
      assert.equal(await f.page.inputValue('#dark'), '1');
      await f.page.click('#aboutModalOk');
      await hidden(f, 'aboutModal');
    }
    await f.page.click('#t-st img.plug-logo');
    await shown(f, 'aboutModal');
    await f.page.selectOption('#dark', { value: '2' });
    assert.equal(await theme(f), 'dark');
    assert.deepEqual(await f.sent(), [{ msg: 'SAMFUI', msgTag: 999, ctrlTag: -1, data: Buffer.from('{"dark":"2"}').toString('base64') }]);
    await f.page.click('#aboutModalOk');
    await hidden(f, 'aboutModal');
  });

  test('an unknown mode selects no option in the About dialog', async () => {
    await f.plugin(info({ dark: 5 }));
    await f.page.click('#t-st img.plug-logo');
    await shown(f, 'aboutModal');
    assert.equal(await f.page.evaluate(() => document.getElementById('dark').selectedIndex), -1);
    await f.page.click('#aboutModalOk');
    await hidden(f, 'aboutModal');
  });
});

describe('presets', () => {
  const decoded = (m) => ({ tag: m.msgTag, text: Buffer.from(m.data, 'base64').toString('utf8') });

  let f;
  before(async () => {
    f = await openedPage();
  });
  after(() => f.close());

  test('the list shows factory and user presets as text; a choice sends one message and closes the dialog', async () => {
    const names = ['Drums', 'Café €', '🎛 <b>Bus</b>'];
    for (let i = 0; i < 2; ++i) await f.plugin(samfd(200, JSON.stringify(names)));
    const options = await f.page.evaluate(() => [...document.getElementById('presets').options].map((o) => [o.textContent, o.value, o.className, o.disabled]));
    assert.deepEqual(options, [
      ['Factory Presets', 'Factory Presets', '', true],
      ['Empty', 'Empty', 'factory-preset', false],
      ['User Presets', 'User Presets', '', true],
      ['Drums', 'Drums', 'user-preset', false],
      ['Café €', 'Café €', 'user-preset', false],
      ['🎛 <b>Bus</b>', '🎛 <b>Bus</b>', 'user-preset', false],
    ]);
    await f.page.click('#loadPreset');
    await shown(f, 'loadPresetModal');
    await f.page.selectOption('#presets', { value: 'Café €' });
    await hidden(f, 'loadPresetModal');
    await f.page.click('#loadPreset');
    await shown(f, 'loadPresetModal');
    await f.page.selectOption('#presets', { value: 'Empty' });
    await hidden(f, 'loadPresetModal');
    assert.deepEqual((await f.sent()).map(decoded), [{ tag: 101, text: 'Café €' }, { tag: 100, text: 'Empty' }]);
  });

  test('Save sends the name exactly as typed, the empty name included', async () => {
    await f.clearSent();
    for (const name of ['Mix bus 🎚 é', '']) {
      await f.page.click('#savePreset');
      await shown(f, 'savePresetModal');
      await f.page.fill('#presetName', name);
      await f.page.click('#savePresetModalOk');
      await hidden(f, 'savePresetModal');
    }
    assert.deepEqual((await f.sent()).map(decoded), [{ tag: 102, text: 'Mix bus 🎚 é' }, { tag: 102, text: '' }]);
  });
});

describe('size', () => {
  let f;
  before(async () => {
    f = await openPage(browser);
  });
  after(() => f.close());

  test('on a small screen the page asks for 800 by 600 once, at set-up', async () => {
    await f.plugin(paramListScript());
    await f.plugin(paramListScript());
    const sizes = (await f.sent('SAMFUI')).map((m) => [m.msgTag, Buffer.from(m.data, 'base64').toString()]);
    assert.deepEqual(sizes, [[-99, '{"x":800,"y":600}']]);
  });

  test('dragging the corner asks for sizes of the set-up aspect ratio within half and twice its width', async () => {
    await f.clearSent();
    const corner = await f.page.locator('#resize-corner').boundingBox();
    await f.page.mouse.move(corner.x + 40, corner.y + 40);
    await f.page.mouse.down();
    for (const x of [700, 100, 399, 2000]) await f.page.mouse.move(x, 500);
    await f.page.mouse.up();
    await f.page.mouse.move(600, 300);
    const sizes = (await f.sent('SAMFUI')).map((m) => JSON.parse(Buffer.from(m.data, 'base64').toString()));
    assert.deepEqual(sizes, [{ x: 700, y: 525 }, { x: 400, y: 300 }, { x: 400, y: 300 }, { x: 1600, y: 1200 }]);
  });
});
