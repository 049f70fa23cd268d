// Draws the page's two logos into src/images/ at the sizes the page lays them out for.
// The output is committed; run this only when the drawings change:  node tools/draw-images.mjs
// It draws on a canvas in headless Chromium (Debian's package), with the page's own Oxanium font.
import { createRequire } from 'node:module';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { pageDir } from './ensure-deps.mjs';

const require = createRequire(import.meta.url);
const { chromium } = require('playwright-core');

const fontFile = (weight) =>
  readFileSync(join(pageDir, `node_modules/@fontsource/oxanium/files/oxanium-latin-${weight}-normal.woff2`)).toString('base64');

// Runs in the page: each function draws one logo on a canvas of its size and returns a PNG data URI.
const drawings = {
  'plug-logo.png': [197, 75, () => {
    const c = document.createElement('canvas');
    c.width = 197;
    c.height = 75;
    const g = c.getContext('2d');
    g.textAlign = 'center';
    g.textBaseline = 'alphabetic';
    g.font = '800 50px Oxanium';
    g.lineJoin = 'round';
    g.lineWidth = 7;
    g.strokeStyle = 'rgb(255,205,67)';
    g.strokeText('X8000', 98.5, 48);
    g.fillStyle = 'black';
    g.fillText('X8000', 98.5, 48);
    g.font = '700 15px Oxanium';
    g.fillText('BUS COMPRESSOR', 98.5, 69, 190);
    return c.toDataURL('image/png');
  }],
  'tarvik-logo.png': [526, 135, () => {
    const c = document.createElement('canvas');
    c.width = 526;
    c.height = 135;
    const g = c.getContext('2d');
    // A hexagonal spiral: each side a little shorter than the one before, turning 60 degrees.
    const cx = 67, cy = 67;
    g.beginPath();
    let r = 60;
    for (let i = 0; i <= 20; ++i) {
      const a = (Math.PI / 3) * i - Math.PI / 2;
      const x = cx + r * Math.cos(a), y = cy + r * Math.sin(a);
      if (i === 0) g.moveTo(x, y);
      else g.lineTo(x, y);
      r *= 0.9;
    }
    g.strokeStyle = 'rgb(255,205,67)';
    g.lineWidth = 9;
    g.lineJoin = 'miter';
    g.lineCap = 'square';
    g.stroke();
    g.fillStyle = 'black';
    g.textBaseline = 'alphabetic';
    g.font = '800 84px Oxanium';
    g.save();
    g.translate(150, 88);
    g.transform(1, 0, -0.18, 1, 0, 0); // a forward slant for the stylised name
    g.fillText('TARVIK', 0, 0, 360);
    g.restore();
    g.font = '600 21px Oxanium';
    g.fillText('A U D I O   E N G I N E E R I N G', 152, 122, 365);
    return c.toDataURL('image/png');
  }],
};

const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run'],
});
try {
  const page = await browser.newPage();
  await page.setContent(`<style>
    @font-face { font-family: Oxanium; font-weight: 600; src: url(data:font/woff2;base64,${fontFile(600)}) format("woff2"); }
    @font-face { font-family: Oxanium; font-weight: 700; src: url(data:font/woff2;base64,${fontFile(700)}) format("woff2"); }
    @font-face { font-family: Oxanium; font-weight: 800; src: url(data:font/woff2;base64,${fontFile(800)}) format("woff2"); }
  </style>`);
  await page.evaluate(() => Promise.all([600, 700, 800].map((w) => document.fonts.load(`${w} 20px Oxanium`))));
  for (const [name, [width, height, draw]] of Object.entries(drawings)) {
    const uri = await page.evaluate(draw);
    const png = Buffer.from(uri.slice(uri.indexOf(',') + 1), 'base64');
    if (png.readUInt32BE(16) !== width || png.readUInt32BE(20) !== height) throw new Error(`${name}: wrong size`);
    writeFileSync(join(pageDir, 'src/images', name), png);
    console.log(`wrote src/images/${name} (${width} x ${height}, ${png.length} bytes)`);
  }
} finally {
  await browser.close();
}
