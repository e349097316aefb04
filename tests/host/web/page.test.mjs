// Browser tests of the web page: Debian's chromium driven by playwright-core, against the built
// site (build-web/site) served on 127.0.0.1 by the test itself. The pictures on the canvas are
// compared with records of the native build's capture (`intro --capture -`) expanded to RGB.
//
//   INTRO_WEB_SITE=build-web/site INTRO_NATIVE_BUILD=build node --test tests/host/web/
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');
// playwright-core is the web page's own dependency, in web/node_modules.
const { chromium } = createRequire(path.join(repo, 'web/package.json'))('playwright-core');
const siteDir = path.resolve(process.env.INTRO_WEB_SITE ?? path.join(repo, 'build-web/site'));
const nativeDir = path.resolve(process.env.INTRO_NATIVE_BUILD ?? path.join(repo, 'build'));
const kRecordBytes = 64000 + 768;
const kPictureBytes = 64000;
// Records the stepping test stops at: a two-colour text picture and a many-coloured one.
const kStepTargets = [1000, 2500];

const expand6 = (v) => ((v & 63) << 2) | ((v & 63) >> 4);

// The native record as the page should show it: RGBA, alpha 255.
function expandRecord(record) {
  const rgba = Buffer.alloc(kPictureBytes * 4);
  for (let p = 0; p < kPictureBytes; p += 1) {
    const c = record[p];
    rgba[4 * p] = expand6(record[kPictureBytes + 3 * c]);
    rgba[4 * p + 1] = expand6(record[kPictureBytes + 3 * c + 1]);
    rgba[4 * p + 2] = expand6(record[kPictureBytes + 3 * c + 2]);
    rgba[4 * p + 3] = 255;
  }
  return rgba;
}

// Reads the native capture as far as the last wanted record and keeps those records.
function nativeRecords(wanted) {
  const last = Math.max(...wanted);
  const intro = path.join(nativeDir, 'intro');
  if (!existsSync(intro)) throw new Error(`${intro} is missing: build the native program first`);
  return new Promise((resolve, reject) => {
    const child = spawn(intro, ['--capture', '-', '--data', siteDir], { stdio: ['ignore', 'pipe', 'ignore'] });
    const kept = new Map();
    let pending = Buffer.alloc(0);
    let index = 0;
    let done = false;
    child.stdout.on('data', (chunk) => {
      if (done) return;
      pending = Buffer.concat([pending, chunk]);
      while (pending.length >= kRecordBytes && !done) {
        if (wanted.includes(index)) kept.set(index, Buffer.from(pending.subarray(0, kRecordBytes)));
        pending = pending.subarray(kRecordBytes);
        if (index === last) {
          done = true;
          child.kill();
          resolve(kept);
        }
        index += 1;
      }
    });
    child.on('error', reject);
    child.on('exit', () => {
      if (!done) reject(new Error(`the native capture ended after ${index} records`));
    });
  });
}

const kTypes = {
  '.html': 'text/html', '.js': 'text/javascript', '.mjs': 'text/javascript',
  '.css': 'text/css', '.wasm': 'application/wasm',
};

// Serves the site; names in `hidden` answer 404, as if the file had been taken away.
function serve(hidden = new Set()) {
  const server = createServer(async (req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname).replace(/^\/+/, '') || 'index.html';
    const file = path.join(siteDir, name);
    if (hidden.has(name) || !file.startsWith(siteDir + path.sep)) {
      res.writeHead(404).end();
      return;
    }
    try {
      const body = await readFile(file);
      res.writeHead(200, { 'Content-Type': kTypes[path.extname(name)] ?? 'application/octet-stream' });
      res.end(body);
    } catch {
      res.writeHead(404).end();
    }
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => resolve({ server, url: `http://127.0.0.1:${server.address().port}/` }));
  });
}

let browser;
let site;
let records;

before(async () => {
  records = await nativeRecords([...Array(70).keys(), ...kStepTargets]);
  site = await serve();
  browser = await chromium.launch({
    executablePath: process.env.INTRO_CHROMIUM ?? '/usr/bin/chromium',
    headless: true,
    args: ['--disable-gpu', '--disable-background-networking', '--disable-component-update',
      '--disable-sync', '--no-first-run'],
  });
});

after(async () => {
  await browser?.close();
  site?.server.close();
});

// A page with every console message and page error collected.
async function openPage(options = {}, url = site.url) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 720 }, ...options });
  const page = await context.newPage();
  const messages = [];
  page.on('console', (m) => messages.push({ type: m.type(), text: m.text() }));
  page.on('pageerror', (e) => messages.push({ type: 'pageerror', text: String(e) }));
  const t0 = Date.now();
  await page.goto(url);
  return { page, context, messages, t0 };
}

const status = (page) => page.evaluate(() => window.introPage.status());

// The canvas after the next two animation frames, as RGBA bytes.
async function canvasPixels(page) {
  const bytes = await page.evaluate(async () => {
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    const c = document.getElementById('screen');
    return Array.from(c.getContext('2d').getImageData(0, 0, c.width, c.height).data);
  });
  return Buffer.from(bytes);
}

function assertSamePicture(actual, record, index) {
  const expected = expandRecord(record);
  assert.equal(actual.length, expected.length);
  const first = actual.findIndex((v, i) => v !== expected[i]);
  assert.equal(first, -1, first < 0 ? '' :
    `record ${index}: pixel (${(first >> 2) % 320}, ${Math.floor((first >> 2) / 320)}) channel ${first & 3} ` +
    `is ${actual[first]} on the canvas, ${expected[first]} in the native record`);
}

const errorsIn = (messages) => messages.filter((m) => m.type === 'error' || m.type === 'pageerror');

async function waitForRecord(page, predicate, what, timeoutMs = 10000) {
  const start = Date.now();
  for (;;) {
    const s = await status(page);
    if (predicate(s)) return s;
    if (Date.now() - start > timeoutMs) throw new Error(`timed out waiting for ${what}: ${JSON.stringify(s)}`);
    await new Promise((r) => setTimeout(r, 5));
  }
}

test('the page starts and shows the title card within a second, without console errors', async () => {
  const { page, context, messages, t0 } = await openPage();
  await page.waitForFunction(() => {
    const s = window.introPage.status();
    if (s.phase !== 'playing' || s.record < 0) return false;
    const c = document.getElementById('screen');
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    for (let i = 0; i < d.length; i += 4) if (d[i] | d[i + 1] | d[i + 2]) return true;
    return false;
  }, null, { timeout: 1000, polling: 'raf' });
  const elapsedMs = Date.now() - t0;
  assert.equal(await page.isHidden('#status'), true, 'the status line shows over the running show');
  await page.keyboard.press('Space');
  const s = await waitForRecord(page, (x) => x.paused, 'the pause');
  assert.ok(elapsedMs <= 1000, `the first picture took ${elapsedMs} ms`);
  assert.ok(s.record < 70, `paused at record ${s.record}, past the first second`);
  assertSamePicture(await canvasPixels(page), records.get(s.record), s.record);
  // Paused, the line says so; before that it was hidden over the show.
  assert.match(await page.textContent('#status'), /Paused/);
  assert.deepEqual(errorsIn(messages), []);
  await context.close();
});

test('the show clock runs at 70 retraces a second of wall clock, whatever the frame rate', async () => {
  // The browser's own animation frames, then frames replaced by 144 Hz and 30 Hz timers: the
  // show's pace must not follow them.
  for (const frameHz of [0, 144, 30]) {
    const context = await browser.newContext({ viewport: { width: 1280, height: 720 } });
    if (frameHz) {
      await context.addInitScript((hz) => {
        window.requestAnimationFrame = (f) => setTimeout(() => f(performance.now()), 1000 / hz);
      }, frameHz);
    }
    const page = await context.newPage();
    const messages = [];
    page.on('console', (m) => messages.push({ type: m.type(), text: m.text() }));
    await page.goto(site.url);
    await waitForRecord(page, (s) => s.record >= 10, 'the show to run');
    const { retraces, elapsedMs } = await page.evaluate(async () => {
      const r0 = window.introPage.status().record;
      const t0 = performance.now();
      await new Promise((r) => setTimeout(r, 5000));
      return { retraces: window.introPage.status().record - r0, elapsedMs: performance.now() - t0 };
    });
    const label = frameHz ? `with frames at ${frameHz} Hz` : 'with the browser\'s frames';
    assert.ok(Math.abs(elapsedMs - 5000) < 50, `${label}: the 5 s wait took ${elapsedMs} ms`);
    assert.ok(Math.abs(retraces - 350) <= 3.5, `${label}: ${retraces} retraces in ${elapsedMs.toFixed(1)} ms`);
    assert.deepEqual(errorsIn(messages), []);
    await context.close();
  }
});

test('paused, the right arrow steps one retrace and the canvas shows exactly that record', async () => {
  const { page, context, messages } = await openPage();
  await waitForRecord(page, (s) => s.record >= 5, 'the show to run');
  await page.keyboard.press('Space');
  let s = await waitForRecord(page, (x) => x.paused, 'the pause');
  const pausedAt = s.record;
  await new Promise((r) => setTimeout(r, 300));
  assert.equal((await status(page)).record, pausedAt, 'the show went on while paused');
  for (let i = 1; i <= 3; i += 1) {
    await page.keyboard.press('ArrowRight');
    s = await waitForRecord(page, (x) => x.record === pausedAt + i, `step ${i}`);
  }
  for (const target of kStepTargets) {
    assert.ok(s.record < target, `paused too late (record ${s.record})`);
    await page.evaluate((n) => window.introPage.step(n), target - s.record);
    s = await waitForRecord(page, (x) => x.record === target, `record ${target}`);
    await new Promise((r) => setTimeout(r, 100));
    assert.equal((await status(page)).record, target, 'stepping went past its target');
    assertSamePicture(await canvasPixels(page), records.get(target), target);
  }
  await page.keyboard.press('Space');
  await waitForRecord(page, (x) => !x.paused && x.record > kStepTargets.at(-1) + 5, 'the show to go on');
  assert.deepEqual(errorsIn(messages), []);
  await context.close();
});

test('a hidden tab pauses the show, which resumes where it was', async () => {
  const { page, context, messages } = await openPage();
  await waitForRecord(page, (s) => s.record >= 5, 'the show to run');
  const setHidden = (hidden) => page.evaluate((h) => {
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
  await setHidden(true);
  const hiddenAt = (await status(page)).record;
  await new Promise((r) => setTimeout(r, 700));
  assert.ok((await status(page)).record <= hiddenAt + 1, 'the show went on while hidden');
  await setHidden(false);
  const before = (await status(page)).record;
  await new Promise((r) => setTimeout(r, 300));
  const resumed = (await status(page)).record;
  // 300 ms is 21 retraces: the show goes on from where it stopped, without making up the 700 ms.
  assert.ok(resumed > before + 10 && resumed < before + 30, `from ${before} to ${resumed} in 300 ms`);
  assert.deepEqual(errorsIn(messages), []);
  await context.close();
});

test('fullscreen toggles by key, button and double-click, and falls back without the API', async () => {
  for (const withApi of [true, false]) {
    const context = await browser.newContext({ viewport: { width: 1280, height: 720 } });
    if (!withApi) {
      await context.addInitScript(() => {
        delete Element.prototype.requestFullscreen;
        delete Element.prototype.webkitRequestFullscreen;
        Object.defineProperty(Document.prototype, 'fullscreenEnabled', { get: () => false });
      });
    }
    const page = await context.newPage();
    const messages = [];
    page.on('console', (m) => messages.push({ type: m.type(), text: m.text() }));
    page.on('pageerror', (e) => messages.push({ type: 'pageerror', text: String(e) }));
    await page.goto(site.url);
    await waitForRecord(page, (s) => s.record >= 1, 'the show to run');
    const toggles = [
      ['the F key', () => page.keyboard.press('f')],
      ['the button', () => page.click('#fullscreen', { force: true })],
      ['a double-click', () => page.dblclick('#screen')],
    ];
    for (const [how, toggle] of toggles) {
      for (const want of [true, false]) {
        await toggle();
        const s = await waitForRecord(page, (x) => x.fullscreen === want, `${how} to turn fullscreen ${want ? 'on' : 'off'}`, 3000);
        assert.equal(s.apiFullscreen, withApi && want, `${how}: the Fullscreen API ${withApi ? 'was' : 'was not'} to be used`);
        // The controls hide in fullscreen and come back after it.
        await page.waitForFunction((w) => document.body.classList.contains('full') === w, want, { timeout: 3000 });
      }
    }
    assert.deepEqual(errorsIn(messages), []);
    await context.close();
  }
});

test('the picture is 4:3 on whole device pixels, centred, as large as fits', async () => {
  const cases = [
    { width: 1280, height: 720, deviceScaleFactor: 1, w: 960, h: 720 },
    { width: 1000, height: 700, deviceScaleFactor: 2, w: 1864, h: 1398 },
    { width: 801, height: 1000, deviceScaleFactor: 1.5, w: 1200, h: 900 },
    { width: 333, height: 250, deviceScaleFactor: 1, w: 332, h: 249 },
  ];
  for (const c of cases) {
    const { page, context } = await openPage({ viewport: { width: c.width, height: c.height }, deviceScaleFactor: c.deviceScaleFactor });
    const box = await page.evaluate(() => {
      const r = document.getElementById('screen').getBoundingClientRect();
      const dpr = window.devicePixelRatio;
      return { x: r.x * dpr, y: r.y * dpr, w: r.width * dpr, h: r.height * dpr,
        rendering: getComputedStyle(document.getElementById('screen')).imageRendering };
    });
    const label = `${c.width}x${c.height}@${c.deviceScaleFactor}`;
    assert.equal(Math.round(box.w), c.w, label);
    assert.equal(Math.round(box.h), c.h, label);
    for (const v of [box.x, box.y, box.w, box.h]) assert.ok(Math.abs(v - Math.round(v)) < 1e-6, `${label}: ${v} is not whole`);
    assert.ok(Math.abs(box.x - Math.floor((Math.floor(c.width * c.deviceScaleFactor) - c.w) / 2)) < 1e-6, label);
    assert.ok(Math.abs(box.y - Math.floor((Math.floor(c.height * c.deviceScaleFactor) - c.h) / 2)) < 1e-6, label);
    assert.equal(box.rendering, 'pixelated');
    await context.close();
  }
});

test('a missing data file gives one warning in the console and the show goes on', async () => {
  const partial = await serve(new Set(['off.sin']));
  try {
    const { page, context, messages } = await openPage({}, partial.url);
    await waitForRecord(page, (s) => s.record >= 20, 'the show to run without off.sin');
    const warnings = messages.filter((m) => m.type === 'warning');
    assert.equal(warnings.length, 1, JSON.stringify(warnings));
    assert.match(warnings[0].text, /^intro: warning: data file "off\.sin" was not found at http:\/\/127\.0\.0\.1:\d+\/off\.sin \(HTTP 404\); the show goes on without it$/);
    // The browser's own report of the failed request is the only error.
    const errors = errorsIn(messages).filter((m) => !/Failed to load resource.*404/.test(m.text));
    assert.deepEqual(errors, []);
    await context.close();
  } finally {
    partial.server.close();
  }
});

test('at the end of the show the page says so, and Space plays it again from the start', async () => {
  const { page, context, messages } = await openPage();
  await waitForRecord(page, (s) => s.record >= 1, 'the show to run');
  await page.keyboard.press('Space');
  const s = await waitForRecord(page, (x) => x.paused, 'the pause');
  // Through the remaining retraces to the final picture (record 4228) and the closing delay.
  await page.evaluate((n) => window.introPage.step(n), 4228 - s.record);
  await waitForRecord(page, (x) => x.phase === 'ended', 'the end', 30000);
  assert.equal((await status(page)).record, 4228);
  assert.match(await page.textContent('#status'), /end/);
  await page.keyboard.press('Space');
  const again = await waitForRecord(page, (x) => x.phase === 'playing' && x.record >= 0 && x.record < 70, 'the show to start again');
  assert.equal(again.paused, false);
  assert.equal(await page.isHidden('#status'), true);
  assert.deepEqual(errorsIn(messages), []);
  await context.close();
});
