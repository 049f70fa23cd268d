// Drives the editor harness (tools/editorhost) and plays the web view in headless Chromium: the page the
// plug-in hands over is loaded in a tab with the plug-in's injected scripts installed before any page
// script runs, what the page posts reaches the plug-in as the platform would deliver it, and every
// script the plug-in evaluates runs in the page in order. One tab per opening of the editor: closing it
// destroys the web view, as the framework does.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { buildDir, noteDialogEvents } from './browser.mjs';

// The address the page is served from; the page itself requests nothing.
const pageUrl = 'https://editor.invalid/';

export function harnessPath(flavour) {
  return join(buildDir, 'tools/editorhost', `tarvik-editorhost-${flavour}`);
}

// What the web view's platform does in the page before any other script: the page's way out
// (WebView2's window.chrome.webview or WebKit's message handler "callback", each taking the posted value
// as JSON) and the load event.
function platformScript(platform) {
  const post = `(m) => window.__platform('message', JSON.stringify(m), m?.msg === 'JSREADY')`;
  const way = platform === 'macos'
    ? `window.webkit = { messageHandlers: { callback: { postMessage: ${post} } } };`
    : `window.chrome = window.chrome || {};
       window.chrome.webview = { postMessage: ${post} };`;
  return `${way}
    window.addEventListener('load', () => window.__platform('loaded'));`;
}

// Starts the harness of a flavour ("WinVst3", "MacVst3") with its own user data folder.
export async function startEditorHost(browser, flavour) {
  const dataHome = mkdtempSync(join(tmpdir(), 'tarvik-editorhost-'));
  const child = spawn(harnessPath(flavour), [], {
    env: { ...process.env, TARVIK_USER_DATA_HOME: dataHome },
    stdio: ['pipe', 'pipe', 'pipe'],
  });
  let stderr = '';
  child.stderr.on('data', (d) => (stderr += d));
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));

  const events = []; // every event of the harness, in order
  const forwarded = []; // every message the page posted: body (JSON text), url and mainFrame of its frame
  const pageErrors = [];
  const requests = [];
  const pending = []; // resolvers of the commands sent, oldest first
  let chain = Promise.resolve(); // the page's work, in the order the harness asked for it
  let hello;
  const helloSeen = new Promise((resolve) => (hello = resolve));

  let platform = null;
  let page = null; // the tab of the open editor
  let pageHtml = null; // the last page handed over, loaded when the command that handed it over ends
  let pageRequested = false; // the open editor's tab has been sent to its page
  let pageReadyRuns = 0;

  const queue = (work) => {
    chain = chain.then(work).catch((e) => pageErrors.push(`driver: ${e.message}`));
    return chain;
  };

  function send(command) {
    return new Promise((resolve, reject) => {
      if (child.exitCode !== null) return reject(new Error(`the harness has ended: ${stderr}`));
      pending.push({ resolve, reject });
      child.stdin.write(JSON.stringify(command) + '\n');
    });
  }

  async function newTab() {
    const tab = await browser.context.newPage();
    await tab.emulateMedia({ reducedMotion: 'reduce' });
    tab.on('request', (r) => requests.push(r.url()));
    tab.on('pageerror', (e) => pageErrors.push(String(e)));
    tab.on('console', (m) => {
      if (m.type() === 'error') pageErrors.push(m.text());
    });
    await tab.route('**/*', (route) =>
      route.request().url() === pageUrl && pageHtml !== null
        ? route.fulfill({ status: 200, contentType: 'text/html; charset=utf-8', body: pageHtml })
        : route.abort());
    // The page's messages go to the harness in the order the page posted them, the load event among them.
    await tab.exposeBinding('__platform', ({ frame }, kind, body, isReadyReport) => {
      if (tab !== page) return; // a closed editor's page hears nothing more
      if (kind === 'loaded') {
        if (platform === 'windows') pageReadyRuns++;
        return send({ cmd: 'navigated', ok: true });
      }
      if (isReadyReport) pageReadyRuns++;
      const mainFrame = frame === tab.mainFrame();
      forwarded.push({ body, url: frame.url(), mainFrame });
      return send({
        cmd: 'message',
        body,
        ...(mainFrame && frame.url() === pageUrl ? {} : { source: frame.url() }),
        ...(mainFrame ? {} : { mainFrame: false }),
      });
    });
    await tab.addInitScript({ content: platformScript(platform) });
    await tab.addInitScript(noteDialogEvents);
    return tab;
  }

  function onEvent(ev) {
    events.push(ev);
    switch (ev.ev) {
      case 'hello':
        platform = ev.platform;
        hello(ev);
        break;
      case 'inject':
        queue(async () => {
          if (!page) return;
          // Run as a classic script of the page's global scope (an init script alone would be wrapped in a
          // function); document-end scripts once the document has been parsed, before the page's handlers.
          const run = `(0, eval)(${JSON.stringify(ev.script)})`;
          const content = ev.at === 'end' ? `document.addEventListener('DOMContentLoaded', () => ${run});` : run;
          await page.addInitScript({ content });
        });
        break;
      case 'load':
        pageHtml = ev.html; // a later hand-over before the run loop turns supersedes this one
        break;
      case 'eval':
        queue(async () => {
          if (!page) return;
          try {
            await page.evaluate(ev.script);
          } catch (e) {
            pageErrors.push(`script ${ev.script.slice(0, 40)}: ${e.message.split('\n')[0]}`);
          }
        });
        break;
      case 'reply': {
        const waiter = pending.shift();
        // Control returns to the run loop: a page handed over during the command starts loading now.
        queue(async () => {
          if (pageHtml !== null && page && !pageRequested) {
            pageRequested = true;
            await page.goto(pageUrl, { waitUntil: 'commit' });
          }
        });
        queue(() => (ev.error ? waiter?.reject(new Error(`${ev.cmd}: ${ev.error}`)) : waiter?.resolve(ev)));
        break;
      }
      default:
        break;
    }
  }

  createInterface({ input: child.stdout }).on('line', (line) => onEvent(JSON.parse(line)));
  child.on('exit', () => {
    for (const w of pending.splice(0)) w.reject(new Error(`the harness has ended: ${stderr}`));
  });
  await helloSeen;

  const harness = {
    flavour,
    get platform() { return platform; },
    get page() { return page; },
    events,
    forwarded,
    pageErrors,
    requests,
    get stderr() { return stderr; },
    send,
    // The index of the events at which the editor last opened.
    openedAt: 0,
    // The host's side of parameter edits since index `from` of the events.
    edits: (from = 0) => events.slice(from).filter((e) => e.ev === 'edit'),
    scripts: (from = 0) => events.slice(from).filter((e) => e.ev === 'eval').map((e) => e.script),
    // Opens the editor in a new tab and waits until the page-ready sequence has run twice, as it does for
    // every opening, and the page has run every script it was sent.
    async open() {
      pageHtml = null;
      pageRequested = false;
      pageReadyRuns = 0;
      page = await newTab();
      harness.openedAt = events.length;
      await send({ cmd: 'open' });
      await harness.until(() => pageReadyRuns >= 2, 'the page-ready sequence twice');
      await harness.settled();
    },
    async close() {
      const tab = page;
      await send({ cmd: 'close' });
      page = null;
      await chain;
      await tab?.close();
    },
    // Waits until the page has run everything it was sent so far, and the harness has answered.
    async settled() {
      let before;
      do {
        before = events.length;
        await page?.evaluate(() => 0); // what the page posted before this has reached the driver
        await chain;
        await send({ cmd: 'param', index: 0 });
        await chain;
      } while (events.length !== before + 1);
    },
    // The time limit only turns a hang into a message: on a loaded two-core machine one opening of the
    // editor has taken over ten seconds.
    async until(predicate, what, timeoutMs = 120_000) {
      const start = Date.now();
      while (!(await predicate())) {
        if (Date.now() - start > timeoutMs) throw new Error(`timed out waiting for ${what}; stderr: ${stderr.slice(-2000)}`);
        await new Promise((r) => setTimeout(r, 10));
      }
    },
    param: (index) => send({ cmd: 'param', index }),
    automate: (index, value) => send({ cmd: 'automate', index, value }),
    render: (blocks, { frames = 512, amplitude = 0, hz = 1000 } = {}) => send({ cmd: 'render', blocks, frames, amplitude, hz }),
    idle: (ticks = 1) => send({ cmd: 'idle', ticks }),
    async stop() {
      if (page) await harness.close().catch(() => {});
      if (child.exitCode === null) {
        await send({ cmd: 'quit' }).catch(() => {});
        child.stdin.end();
      }
      const end = await exited;
      rmSync(dataHome, { recursive: true, force: true });
      return end;
    },
  };
  return harness;
}
