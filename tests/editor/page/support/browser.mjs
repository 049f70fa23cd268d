// Headless Chromium (Debian's package) driven by playwright-core, and a fixture that stands in for the
// plug-in: it loads the embedded page from the generated source, records what the page sends through
// IPlugSendMsg and evaluates the scripts that the plug-in would send.
import { createRequire } from 'node:module';
import { mkdtempSync, readFileSync, rmSync, mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const repoDir = resolve(dirname(fileURLToPath(import.meta.url)), '../../../..');
const require = createRequire(join(repoDir, 'editor/page/package.json'));
const { chromium } = require('playwright-core');

export const buildDir = resolve(process.env.TARVIK_BUILD_DIR || join(repoDir, 'build/default'));
export const artefactDir = join(buildDir, 'test-artefacts/editor-page');

// The page exactly as the plug-in carries it: the character array of the generated source, decoded.
export function embeddedPageBase64() {
  const source = readFileSync(join(buildDir, 'editor/page/EmbeddedPage.cpp'), 'utf8');
  const body = source.slice(source.indexOf('kEmbeddedPageBase64[] = {') + 'kEmbeddedPageBase64[] = {'.length);
  const codes = body.slice(0, body.indexOf('}')).split(',').map((s) => Number(s.trim()));
  if (codes.pop() !== 0) throw new Error('the embedded text is not zero-terminated');
  return Buffer.from(codes).toString('latin1');
}

export function embeddedPageHtml() {
  return Buffer.from(embeddedPageBase64(), 'base64').toString('utf8');
}

export async function launchBrowser() {
  const profile = mkdtempSync(join(tmpdir(), 'tarvik-page-test-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: [
      '--headless',
      '--no-sandbox',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
    ],
    viewport: { width: 800, height: 600 },
  });
  return {
    context,
    async close() {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

// Bootstrap's dialogs finish opening and closing a moment after their classes change: until one has
// opened it ignores a dismissal, and the page's own handlers of its opening (the About dialog shows the
// mode there) have not run. Run in the page before its dialogs are used, this notes each dialog's last
// event; the waits below wait for those events.
export function noteDialogEvents() {
  const states = { 'show.bs.modal': 'opening', 'shown.bs.modal': 'shown', 'hide.bs.modal': 'closing', 'hidden.bs.modal': 'hidden' };
  for (const [event, state] of Object.entries(states)) document.addEventListener(event, (e) => (e.target.__dialogState = state));
}

// The dialog has opened and shows.
export const dialogShown = (page, id) => page.waitForFunction((i) => {
  const el = document.getElementById(i);
  return el.__dialogState === 'shown' && el.classList.contains('show') && getComputedStyle(el).display === 'block';
}, id);

// The dialog is closed (or was never opened) and shows nothing.
export const dialogHidden = (page, id) => page.waitForFunction((i) => {
  const el = document.getElementById(i);
  return (el.__dialogState ?? 'hidden') === 'hidden' && getComputedStyle(el).display === 'none';
}, id);

let cachedHtml = null;

// Opens the embedded page in a fresh tab. Every request the page makes is recorded and refused, and
// so are console errors and uncaught exceptions.
export async function openPage(browser, { width = 800, height = 600, colorScheme = 'light', clock = false, beforeScripts = null } = {}) {
  cachedHtml ??= embeddedPageHtml();
  const page = await browser.context.newPage();
  await page.setViewportSize({ width, height });
  await page.emulateMedia({ colorScheme, reducedMotion: 'reduce' }); // no fades to wait for
  const requests = [];
  const errors = [];
  page.on('request', (r) => requests.push(r.url()));
  await page.route('**/*', (route) => route.abort());
  page.on('console', (m) => {
    if (m.type() === 'error') errors.push(m.text());
  });
  page.on('pageerror', (e) => errors.push(String(e)));
  if (clock) await page.clock.install({ time: 0 });
  await page.addInitScript(() => {
    window.__sent = [];
    window.IPlugSendMsg = (m) => window.__sent.push(JSON.parse(JSON.stringify(m)));
  });
  if (beforeScripts) await page.addInitScript(beforeScripts);
  // The web view defines the sender before any of the page's scripts run.
  await page.goto('about:blank');
  await page.setContent(cachedHtml, { waitUntil: 'load' });
  await page.evaluate(noteDialogEvents); // the new document has none of the blank one's listeners
  // A stopped clock: animation frames and timers run only when a test advances it (runFor).
  if (clock) await page.clock.pauseAt(60_000);
  return {
    page,
    requests,
    errors,
    // What the page sent, oldest first; optionally only one message kind.
    sent: (kind) => page.evaluate((k) => window.__sent.filter((m) => !k || m.msg === k), kind),
    clearSent: () => page.evaluate(() => (window.__sent.length = 0)),
    // Runs a script as the plug-in would hand it to the web view, e.g. "SPVFD(0, 0.500000)".
    plugin: (script) => page.evaluate(script),
    close: () => page.close(),
  };
}

export function artefactPath(name) {
  mkdirSync(artefactDir, { recursive: true });
  return join(artefactDir, name);
}
