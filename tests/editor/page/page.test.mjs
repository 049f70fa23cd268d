// The embedded document: self-contained, quiet, in its fonts, laid out by aspect ratio, themed, with
// working dialogs. Screenshots of both panes in both themes go to the build folder's test artefacts.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { artefactPath, dialogHidden, dialogShown, embeddedPageHtml, launchBrowser, openPage } from './support/browser.mjs';
import { hostValue, setUpControls } from './support/params.mjs';

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
});

// The family the engine actually drew a node's text with.
async function renderedFont(page, selector) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('DOM.enable');
  await cdp.send('CSS.enable');
  const { root } = await cdp.send('DOM.getDocument');
  const { nodeId } = await cdp.send('DOM.querySelector', { nodeId: root.nodeId, selector });
  const { fonts } = await cdp.send('CSS.getPlatformFontsForNode', { nodeId });
  await cdp.detach();
  return fonts.map((f) => f.familyName);
}

describe('the embedded document', () => {
  test('refers to nothing outside itself and carries no source maps', () => {
    const html = embeddedPageHtml();
    assert.ok(html.startsWith('<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.0 Transitional//EN" "http://www.w3.org/TR/REC-html40/loose.dtd">'), html.slice(0, 120));
    const outside = [...html.matchAll(/\s(?:src|href)\s*=\s*["']?([^"'\s>]*)/gi)].map((m) => m[1]).filter((r) => !/^(data:|#)/.test(r));
    assert.deepEqual(outside, []);
    const cssUrls = [...html.matchAll(/url\(\s*['"]?([^'")]*)/gi)].map((m) => m[1]).filter((r) => !/^(data:|#)/.test(r));
    assert.deepEqual(cssUrls, []);
    assert.doesNotMatch(html, /sourceMappingURL/);
  });

  let f;
  before(async () => {
    f = await openPage(browser);
  });
  after(() => f.close());

  test('loads with no request, no console error, in quirks mode, with both fonts drawing text', async () => {
    await f.page.evaluate(() => document.fonts.ready);
    assert.deepEqual(f.requests, []);
    assert.deepEqual(f.errors, []);
    assert.equal(await f.page.evaluate(() => document.compatMode), 'BackCompat');
    assert.deepEqual(await renderedFont(f.page, '.VUM h2'), ['Oxanium']);
    assert.deepEqual(await renderedFont(f.page, 'label[for="threshold-val"]'), ['Titillium Web']);
    assert.deepEqual(await renderedFont(f.page, '#loadPreset'), ['Titillium Web']);
    const faces = await f.page.evaluate(() =>
      [...document.fonts].map((face) => ({ family: face.family.replace(/"/g, ''), status: face.status, range: face.unicodeRange })));
    assert.deepEqual(faces.map((x) => [x.family, x.status]).sort(), [['Oxanium', 'loaded'], ['Titillium Web', 'loaded']]);
    for (const face of faces) assert.match(face.range, /U\+2074/);
  });

  test('keeps its blocks in order: three style sheets in the head, four scripts ending the body', async () => {
    const shape = await f.page.evaluate(() => ({
      headStyles: document.head.querySelectorAll('style').length,
      lastStyleHasOwnRules: document.head.querySelectorAll('style')[2].textContent.includes('Titillium Web'),
      bodyTail: [...document.body.children].slice(-4).map((e) => e.tagName),
      beforeScripts: [...document.body.children].slice(0, -4).map((e) => e.id),
      theme: document.documentElement.dataset.bsTheme,
      rootSize: document.documentElement.style.fontSize,
    }));
    assert.deepEqual(shape, {
      headStyles: 3,
      lastStyleHasOwnRules: true,
      bodyTail: ['SCRIPT', 'SCRIPT', 'SCRIPT', 'SCRIPT'],
      beforeScripts: ['t-st', 'aboutModal', 'loadPresetModal', 'savePresetModal'],
      theme: 'light',
      rootSize: '1.8vw',
    });
  });

  test('gives every text from the plug-in or the host a text node of its own', async () => {
    const holders = await f.page.evaluate(() =>
      ['plugVersion', 'plugCopyright', 'plugBuildDate'].map((id) => {
        const el = document.getElementById(id);
        return [el.childNodes.length, el.firstChild.nodeType, el.textContent];
      }));
    assert.deepEqual(holders, [
      [1, 3, '{plugInfo.version}'],
      [1, 3, '{plugInfo.copyright}'],
      [1, 3, '{plugInfo.buildDate}'],
    ]);
    const about = await f.page.evaluate(() =>
      [...document.querySelector('#aboutModal p').childNodes].map((n) => (n.nodeType === 3 ? n.textContent : n.nodeName)));
    assert.deepEqual(about, ['Version ', 'SPAN', 'BR', 'SPAN', 'BR', 'Built on ', 'SPAN']);
    assert.equal(await f.page.evaluate(() => document.getElementById('presets').options.length), 0);
  });
});

describe('layout by aspect ratio', () => {
  const visible = (page) => page.evaluate(() => ({
    compressor: getComputedStyle(document.getElementById('filters-view')).display,
    extras: getComputedStyle(document.getElementById('controls-view')).display,
    pills: getComputedStyle(document.getElementById('ui-tabs')).display,
  }));

  let f;
  before(async () => {
    f = await openPage(browser);
  });
  after(() => f.close());

  for (const [name, width, height] of [['4:3', 800, 600], ['16:10', 960, 600]]) {
    test(`${name} stacks both panes and hides the pills`, async () => {
      await f.page.setViewportSize({ width, height });
      assert.deepEqual(await visible(f.page), { compressor: 'flex', extras: 'flex', pills: 'none' });
    });
  }

  test('the knobs and text scale with the view', async () => {
    for (const [width, height] of [[800, 600], [1600, 1200]]) {
      await f.page.setViewportSize({ width, height });
      const sizes = await f.page.evaluate(() => ({
        knob: document.getElementById('threshold').getBoundingClientRect().height,
        root: parseFloat(getComputedStyle(document.documentElement).fontSize),
      }));
      assert.ok(Math.abs(sizes.knob - 0.142 * height) < 0.5, `knob ${sizes.knob} at ${height}`);
      assert.ok(Math.abs(sizes.root - 0.018 * width) < 0.01, `root ${sizes.root} at ${width}`);
    }
  });

  test('16:9 shows only the active pane, and the pills switch panes', async () => {
    await f.page.setViewportSize({ width: 1067, height: 600 });
    assert.deepEqual(await visible(f.page), { compressor: 'flex', extras: 'none', pills: 'inline-flex' });
    await f.page.getByRole('tab', { name: 'Extras' }).click();
    await f.page.waitForFunction(() => getComputedStyle(document.getElementById('controls-view')).display === 'flex');
    assert.deepEqual(await visible(f.page), { compressor: 'none', extras: 'flex', pills: 'inline-flex' });
    await f.page.getByRole('tab', { name: 'Compressor' }).click();
    await f.page.waitForFunction(() => getComputedStyle(document.getElementById('filters-view')).display === 'flex');
    assert.equal((await visible(f.page)).extras, 'none');
    assert.equal(await f.page.evaluate(() => getComputedStyle(document.querySelector('.in-container')).height), `${0.32 * 600}px`);
  });
});

describe('dialogs', () => {
  test('the plug-in logo, LOAD and SAVE open their dialogs; Ok, Save and every close button dismiss them', async () => {
    const f = await openPage(browser);
    const cases = [
      ['#t-st img.plug-logo', 'aboutModal', '#aboutModalOk'],
      ['#t-st img.plug-logo', 'aboutModal', '#aboutModal .btn-close'],
      ['#loadPreset', 'loadPresetModal', '#loadPresetModal .btn-close'],
      ['#savePreset', 'savePresetModal', '#savePresetModalOk'],
      ['#savePreset', 'savePresetModal', '#savePresetModal .btn-close'],
    ];
    for (const [opener, dialog, closer] of cases) {
      await dialogHidden(f.page, dialog);
      await f.page.click(opener);
      await dialogShown(f.page, dialog);
      await f.page.click(closer);
      await dialogHidden(f.page, dialog);
    }
    assert.deepEqual(f.errors, []);
    await f.close();
  });
});

describe('themes', () => {
  const looks = (page) => page.evaluate(() => {
    const css = (sel, prop) => getComputedStyle(document.querySelector(sel))[prop];
    return {
      body: css('body', 'backgroundColor'),
      pane: css('#filters-view', 'backgroundColor'),
      paneLabel: css('label[for="threshold-val"]', 'color'),
      meterColumn: css('.VUM', 'backgroundColor'),
      meterText: css('.VUM', 'color'),
      tick: css('#vumeter .scaleGroup line', 'stroke'),
      needle: css('#vumeter .needleLine', 'stroke'),
      hub: css('#vumeter circle', 'fill'),
      makerLogo: [css('#t-st img.tarvik-logo', 'filter'), css('#t-st img.tarvik-logo', 'opacity')],
      plugLogo: css('#t-st img.plug-logo', 'filter'),
    };
  });

  test('light and dark: the Compressor pane, meter column and plug-in logo keep their look; the rest follows', async () => {
    const f = await openPage(browser);
    await setUpControls(f);
    const light = await looks(f.page);
    await f.page.evaluate(() => document.documentElement.setAttribute('data-bs-theme', 'dark'));
    const dark = await looks(f.page);
    const kept = ({ pane, paneLabel, meterColumn, meterText, plugLogo }) => ({ pane, paneLabel, meterColumn, meterText, plugLogo });
    const same = { pane: 'rgb(175, 174, 179)', paneLabel: 'rgb(33, 37, 41)', meterColumn: 'rgb(0, 0, 0)', meterText: 'rgb(245, 245, 245)', plugLogo: 'none' };
    assert.deepEqual(kept(light), same);
    assert.deepEqual(kept(dark), same);
    assert.deepEqual([light.tick, light.needle, light.hub, light.makerLogo], ['rgb(0, 0, 0)', 'rgb(0, 0, 0)', 'rgb(0, 0, 0)', ['none', '1']]);
    assert.deepEqual([dark.tick, dark.needle, dark.hub, dark.makerLogo], ['rgb(200, 200, 200)', 'rgb(200, 200, 200)', 'rgb(200, 200, 200)', ['invert(1)', '0.5']]);
    assert.notEqual(light.body, dark.body);
    assert.equal(light.body, 'rgb(255, 255, 255)');
    await f.close();
  });

  test('screenshots of both panes in light and dark', async () => {
    for (const theme of ['light', 'dark']) {
      const f = await openPage(browser, { clock: true });
      await setUpControls(f);
      await f.page.evaluate((t) => document.documentElement.setAttribute('data-bs-theme', t), theme);
      await hostValue(f, 0, 0.7);
      await hostValue(f, 17, 1);
      await f.page.evaluate(() => GetControlByMessageId(3)[0].setValue(7));
      await f.page.clock.runFor(1000); // the needle settles
      await f.page.evaluate(() => document.fonts.ready);
      await f.page.screenshot({ path: artefactPath(`page-${theme}.png`) });
      await f.page.locator('#filters-view').screenshot({ path: artefactPath(`compressor-${theme}.png`) });
      await f.page.locator('#controls-view').screenshot({ path: artefactPath(`extras-${theme}.png`) });
      await f.close();
    }
  });
});
