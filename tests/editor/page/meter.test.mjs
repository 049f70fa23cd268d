// The gain-reduction needle meter: its scale, where the needle points for a level, and how it moves
// there frame by frame.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, openPage } from './support/browser.mjs';
import { setUpControls } from './support/params.mjs';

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

const alpha = Math.pow(0.001, 1 / 18);
const linX = (level) => 70 + (level / 20) * 260;
const angleFor = (x) => (Math.asin((x - 200) / 200) * 180) / Math.PI;
const needleAngle = () => f.page.evaluate(() => {
  const t = document.querySelector('#vumeter .needleGroup').getAttribute('transform');
  const m = t.match(/^translate\(200, 220\) scale\(-1,-1\) rotate\(([-\d.e]+)\)$/);
  return m ? Number(m[1]) : t;
});
const frames = (n) => f.page.clock.runFor(n * 16);
const meter = (script) => f.page.evaluate(script);

// Sets the needle on a level and lets it settle.
async function settle(level) {
  await meter(`GetControlByMessageId(3)[0].setValue(${level})`);
  await frames(120);
}

describe('scale', () => {
  test('ticks 0 to 20 in steps of 4, linearly from x 70 to 330, labelled below, none red', async () => {
    const scale = await meter(() => [...document.querySelectorAll('#vumeter .scaleGroup > *')].map((el) =>
      el.tagName === 'line'
        ? ['line', el.getAttribute('x1'), el.getAttribute('y1'), el.getAttribute('y2'), el.getAttribute('stroke'), el.getAttribute('class')]
        : ['text', el.getAttribute('x'), el.getAttribute('y'), el.textContent, el.getAttribute('fill'), el.getAttribute('class')]));
    const expected = [];
    for (const [level, x] of [[0, 70], [4, 122], [8, 174], [12, 226], [16, 278], [20, 330]]) {
      expected.push(['line', String(x), '40', '60', 'black', 'tick'], ['text', String(x), '95', String(level), 'black', 'label']);
    }
    assert.deepEqual(scale, expected);
    const drawing = await meter(() => {
      const svg = document.getElementById('vumeter-svg');
      return [svg.parentElement.id, svg.getAttribute('viewBox'), svg.getAttribute('preserveAspectRatio'), svg.children.length];
    });
    assert.deepEqual(drawing, ['vumeter', '0 0 400 220', 'xMidYMid meet', 3]);
  });

  test('ticks above the red limit are red; without options the meter takes its own scale', async () => {
    const drawn = await meter(() => {
      const holder = document.createElement('div');
      holder.innerHTML = '<div id="m-red"></div><div id="m-plain"></div>';
      document.body.appendChild(holder);
      const red = new iNeedleVUMeter({ id: 'm-red', ticks: '0,4,8,12,16,20', shape: 'lin', redifabove: '12', messageId: '7' });
      const plain = new iNeedleVUMeter({ id: 'm-plain' });
      const colours = (id) => [...document.querySelectorAll(`#${id} .scaleGroup line`)].map((l) => l.getAttribute('stroke'));
      const labels = (id) => [...document.querySelectorAll(`#${id} .scaleGroup text`)].map((t) => t.textContent);
      const xs = (id) => [...document.querySelectorAll(`#${id} .scaleGroup line`)].map((l) => Number(l.getAttribute('x1')));
      const result = { red: colours('m-red'), plainLabels: labels('m-plain'), plainColours: colours('m-plain'), plainXs: xs('m-plain'), shape: plain._shape };
      holder.remove();
      return result;
    });
    assert.deepEqual(drawn.red, ['black', 'black', 'black', 'black', 'red', 'red']);
    assert.deepEqual(drawn.plainLabels, ['-20', '-10', '-7', '-5', '-3', '-2', '-1', '0', '1', '2', '3']);
    assert.deepEqual(drawn.plainColours, ['black', 'black', 'black', 'black', 'black', 'black', 'black', 'black', 'red', 'red', 'red']);
    assert.equal(drawn.shape, 'log');
    const logX = (l) => (Math.exp(Math.log(1.055) * 2.1 * l) * 400) / 1.5;
    drawn.plainXs.forEach((x, i) => assert.ok(Math.abs(x - logX(Number(drawn.plainLabels[i]))) < 1e-9));
  });
});

describe('needle', () => {
  test('points at the level it settles on, clamped to the scale', async () => {
    const cases = [
      [0, angleFor(70)],
      [6, angleFor(linX(6))],
      [10, 0],
      [20, angleFor(330)],
      [35, angleFor(330)],
      [-4, angleFor(70)],
    ];
    for (const [level, angle] of cases) {
      await settle(level);
      const shown = await needleAngle();
      assert.ok(Math.abs(shown - angle) < 1e-6, `level ${level}: ${shown} is not ${angle}`);
    }
    assert.ok(Math.abs(angleFor(70) + 40.54) < 0.01);
  });

  test('follows a jump as a one-pole smoother: all but a thousandth in 18 frames', async () => {
    await settle(0);
    await meter('GetControlByMessageId(3)[0].setValue(10)');
    const seen = [];
    for (let n = 1; n <= 18; ++n) {
      await frames(1);
      seen.push(await needleAngle());
    }
    // After n frames the smoothed level is 10 (1 - alpha^n); the frame clock may run one frame either way.
    const expectedAt = (n) => angleFor(linX(10 * (1 - Math.pow(alpha, n))));
    const offset = [-1, 0, 1].find((d) => Math.abs(seen[5] - expectedAt(6 + d)) < 1e-6);
    assert.notEqual(offset, undefined, `frame 6 shows ${seen[5]}`);
    seen.forEach((angle, i) => assert.ok(Math.abs(angle - expectedAt(i + 1 + offset)) < 1e-6, `frame ${i + 1}`));
    const level18 = 10 * (1 - Math.pow(alpha, 18));
    assert.ok(Math.abs(level18 - 9.99) < 1e-9);
  });

  test('keeps its level through a resize, rests on the last level, and a double-click drops it to 0', async () => {
    await settle(6);
    await f.page.setViewportSize({ width: 1000, height: 750 });
    await frames(60);
    assert.ok(Math.abs((await needleAngle()) - angleFor(linX(6))) < 1e-6, 'after resize');
    await frames(600);
    assert.ok(Math.abs((await needleAngle()) - angleFor(linX(6))) < 1e-6, 'with no further message');
    await f.page.dblclick('#vumeter');
    await frames(120);
    assert.ok(Math.abs((await needleAngle()) - angleFor(70)) < 1e-6, 'after double-click');
    await f.page.setViewportSize({ width: 800, height: 600 });
  });

  test('sends nothing to the plug-in and ignores readings that are not numbers', async () => {
    await settle(8);
    await f.clearSent();
    await meter('GetControlByMessageId(3)[0].setValue(NaN); GetControlByMessageId(3)[0].setValue("x")');
    await frames(60);
    assert.ok(Math.abs((await needleAngle()) - angleFor(linX(8))) < 1e-6);
    assert.deepEqual(await f.sent(), []);
  });
});
