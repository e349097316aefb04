// Browser tests of the web page: Debian's chromium driven by playwright-core, against the built
// site (build-web/site) served on 127.0.0.1 by the test itself. The pictures on the canvas are
// compared with records of the native build's capture (`intro --capture -`) expanded to RGB.
//
//   INTRO_WEB_SITE=build-web/site INTRO_NATIVE_BUILD=build node --test tests/host/web/
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import {
  assertSamePicture, canvasPixels, launchBrowser, nativeRecords, serveSite, status,
  waitForStatus as waitForRecord,
} from './support.mjs';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');
const siteDir = path.resolve(process.env.INTRO_WEB_SITE ?? path.join(repo, 'build-web/site'));
const nativeDir = path.resolve(process.env.INTRO_NATIVE_BUILD ?? path.join(repo, 'build'));
// Records the stepping test stops at: a two-colour text picture and a many-coloured one.
const kStepTargets = [1000, 2500];
// The record a #t=35.7 link opens.
const kLinkRecord = 2499;

let browser;
let site;
let records;

before(async () => {
  records = await nativeRecords(nativeDir, siteDir, [...Array(70).keys(), ...kStepTargets, kLinkRecord]);
  site = await serveSite({ dir: siteDir });
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await site?.stop();
});

// A page with every console message and page error collected. The link chooses the show as made,
// as a kiosk's does, so that it starts without the notice card (flashing.test.mjs tests the card).
const kiosk = (url) => `${url}?flashing=full`;
async function openPage(options = {}, url = kiosk(site.url)) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 720 }, ...options });
  const page = await context.newPage();
  const messages = [];
  page.on('console', (m) => messages.push({ type: m.type(), text: m.text() }));
  page.on('pageerror', (e) => messages.push({ type: 'pageerror', text: String(e) }));
  const t0 = Date.now();
  await page.goto(url);
  return { page, context, messages, t0 };
}

const errorsIn = (messages) => messages.filter((m) => m.type === 'error' || m.type === 'pageerror');

// How soon the first picture comes (the goal: within a second) is measured by bench/web/store.mjs
// (first light), not here: a busy machine may take longer.
test('the page starts and shows the title card, without console errors', async () => {
  const { page, context, messages } = await openPage();
  await page.waitForFunction(() => {
    const s = window.introPage.status();
    if (s.phase !== 'playing' || s.record < 0) return false;
    const c = document.getElementById('screen');
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    for (let i = 0; i < d.length; i += 4) if (d[i] | d[i + 1] | d[i + 2]) return true;
    return false;
  }, null, { timeout: 15000, polling: 'raf' });
  assert.equal(await page.isHidden('#status'), true, 'the status line shows over the running show');
  await page.keyboard.press('Space');
  const s = await waitForRecord(page, (x) => x.paused, 'the pause');
  const titleCard = (await page.evaluate(() => window.introPage.timeline())).scenes[0];
  assert.ok(s.record < titleCard.first + titleCard.length, `paused at record ${s.record}, past the title card`);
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
    await page.goto(kiosk(site.url));
    await waitForRecord(page, (s) => s.record >= 10, 'the show to run');
    const { retraces, elapsedMs } = await page.evaluate(async () => {
      const r0 = window.introPage.status().record;
      const t0 = performance.now();
      await new Promise((r) => setTimeout(r, 5000));
      return { retraces: window.introPage.status().record - r0, elapsedMs: performance.now() - t0 };
    });
    const label = frameHz ? `with frames at ${frameHz} Hz` : 'with the browser\'s frames';
    assert.ok(Math.abs(elapsedMs - 5000) < 50, `${label}: the 5 s wait took ${elapsedMs} ms`);
    // Within 5% of 70 a second over the time measured: a busy machine delays single ticks, while
    // a pace that followed the frames would be twice or half as fast.
    const due = elapsedMs * 70 / 1000;
    assert.ok(Math.abs(retraces - due) <= due * 0.05, `${label}: ${retraces} retraces in ${elapsedMs.toFixed(1)} ms`);
    assert.deepEqual(errorsIn(messages), []);
    await context.close();
  }
});

test('paused, the full stop steps one retrace and the canvas shows exactly that record', async () => {
  const { page, context, messages } = await openPage();
  await waitForRecord(page, (s) => s.record >= 5, 'the show to run');
  await page.keyboard.press('Space');
  let s = await waitForRecord(page, (x) => x.paused, 'the pause');
  const pausedAt = s.record;
  await new Promise((r) => setTimeout(r, 300));
  assert.equal((await status(page)).record, pausedAt, 'the show went on while paused');
  for (let i = 1; i <= 3; i += 1) {
    await page.keyboard.press('.');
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
    await page.goto(kiosk(site.url));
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
  const partial = await serveSite({ dir: siteDir }, new Set(['off.sin']));
  try {
    const { page, context, messages } = await openPage({}, kiosk(partial.url));
    await waitForRecord(page, (s) => s.record >= 20, 'the show to run without off.sin');
    const warnings = messages.filter((m) => m.type === 'warning');
    assert.equal(warnings.length, 1, JSON.stringify(warnings));
    assert.match(warnings[0].text, /^intro: warning: data file "off\.sin" was not found at http:\/\/127\.0\.0\.1:\d+\/off\.sin \(HTTP 404\); the show goes on without it$/);
    // The browser's own report of the failed request is the only error.
    const errors = errorsIn(messages).filter((m) => !/Failed to load resource.*404/.test(m.text));
    assert.deepEqual(errors, []);
    await context.close();
  } finally {
    await partial.stop();
  }
});

test('at the end of the show the page says so, and Space plays it again from the start', async () => {
  const { page, context, messages } = await openPage();
  await waitForRecord(page, (s) => s.record >= 1, 'the show to run');
  await page.keyboard.press('Space');
  const s = await waitForRecord(page, (x) => x.paused, 'the pause');
  // Through the remaining retraces to the final picture (record 4228), paused in the closing
  // delay, which plays out once the show goes on.
  await page.evaluate((n) => window.introPage.step(n), 4228 - s.record);
  await waitForRecord(page, (x) => x.record === 4228 && x.phase === 'closing' && x.paused, 'the final picture');
  await page.keyboard.press('Space');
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

// Opens the page paused at `record` through a #r= link.
async function openPausedAt(record, options = {}) {
  const opened = await openPage(options, `${kiosk(site.url)}#r=${record}`);
  await waitForRecord(opened.page, (x) => x.paused && x.record === record && x.phase !== 'loading', `the page paused at ${record}`);
  return opened;
}

test('a #t= link opens that moment paused, and the picture is that record', async () => {
  const { page, context, messages } = await openPage({}, `${kiosk(site.url)}#t=35.7`);
  const s = await waitForRecord(page, (x) => x.paused && x.record === kLinkRecord, 'the moment of the link');
  assertSamePicture(await canvasPixels(page), records.get(kLinkRecord), s.record);
  // Paused, the bar shows where the show is.
  assert.equal(await page.getAttribute('#track', 'aria-valuenow'), String(kLinkRecord));
  assert.match(await page.textContent('#time'), /^0:35\.70 \/ 1:08\.09$/);
  assert.deepEqual(errorsIn(messages), []);
  await context.close();
});

test('the bar marks the seven scenes, and a click or a drag seeks to the retrace under the pointer', async () => {
  const { page, context, messages } = await openPausedAt(100);
  const timeline = await page.evaluate(() => window.introPage.timeline());
  const marks = await page.$$eval('.mark', (m) => m.map((e) => ({ first: Number(e.dataset.first), name: e.textContent })));
  assert.deepEqual(marks, timeline.scenes.map((sc) => ({ first: sc.first, name: sc.name })));
  assert.equal(marks.length, 7);
  assert.deepEqual(marks.map((m) => m.name), ['Title card', 'Wave scroller', 'Orbiting blocks', 'Palette cycling', 'Rotating dot grid', 'Point-light logo', 'Zoom']);
  const box = await page.locator('#track').boundingBox();
  // The bar is the show's clock: the middle of a record's 1/70 s.
  const xOf = (record) => box.x + (((record + 0.5) * 1000) / 70 / timeline.lengthMs) * box.width;
  const y = box.y + box.height / 2;
  // A click.
  await page.mouse.click(xOf(kStepTargets[1]), y);
  let s = await waitForRecord(page, (x) => x.record === kStepTargets[1] && !x.seeking, 'the click to land');
  assert.equal(s.paused, true);
  assertSamePicture(await canvasPixels(page), records.get(kStepTargets[1]), kStepTargets[1]);
  // A drag from the start to 1000.
  await page.mouse.move(xOf(10), y);
  await page.mouse.down();
  for (const r of [400, 700, 900]) await page.mouse.move(xOf(r), y);
  await page.mouse.move(xOf(kStepTargets[0]), y);
  await page.mouse.up();
  s = await waitForRecord(page, (x) => x.record === kStepTargets[0] && !x.seeking, 'the drag to land');
  assertSamePicture(await canvasPixels(page), records.get(kStepTargets[0]), kStepTargets[0]);
  // The bar does not pause or resume the show.
  assert.equal(s.paused, true);
  assert.deepEqual(errorsIn(messages), []);
  await context.close();
});

test('each key of the key map moves the player where it says', async () => {
  // From record 1000, paused (in the wave scroller; the orbiting blocks start at 1252). The arrows
  // seek 5 s paused too, J/L 10 s; the digits are tenths of the whole 1:08.09 (5: 0:34.04, record
  // 2383; 9: 1:01.28, in the closing delay); a minute on from 0:14.29 is past the end.
  const cases = [
    ['ArrowRight', 1350], ['ArrowLeft', 650], ['l', 1700], ['j', 300], ['.', 1001], [',', 999],
    ['ArrowUp', 4228, 'ended'], ['ArrowDown', 0], ['PageDown', 1252], ['PageUp', 532],
    ['Home', 0], ['End', 4228, 'closing'], ['5', 2383], ['0', 0], ['9', 4228, 'closing', '1:01.28'],
  ];
  const { page, context, messages } = await openPausedAt(1000);
  for (const [key, want, phase = 'playing', time] of cases) {
    await page.evaluate(() => window.introPage.seekTo(1000));
    await waitForRecord(page, (x) => x.record === 1000 && !x.seeking && x.phase === 'playing', 'back at 1000');
    await page.keyboard.press(key);
    const s = await waitForRecord(page, (x) => x.record === want && !x.seeking && x.phase === phase, `${key} to land at ${want} (${phase})`);
    assert.equal(s.paused, true, `${key} resumed the show`);
    if (time) assert.equal(s.time, time, key);
  }
  // Space and K pause and resume; a message says so.
  for (const key of ['Space', 'k']) {
    await page.keyboard.press(key);
    const s = await waitForRecord(page, (x) => !x.paused, `${key} to resume`);
    assert.match(s.message, /^Playing \d:\d\d\.\d\d \/ 1:08\.09 - .+ - retrace \d+$/);
    await page.keyboard.press(key);
    await waitForRecord(page, (x) => x.paused, `${key} to pause`);
  }
  // H (and ?) show the keys.
  assert.equal(await page.isHidden('#help'), true);
  await page.keyboard.press('h');
  assert.equal(await page.isVisible('#help'), true);
  assert.match(await page.textContent('#help'), /PageDown\s*next scene/);
  await page.keyboard.press('Shift+Slash');
  assert.equal(await page.isHidden('#help'), true);
  assert.deepEqual(errorsIn(messages), []);
  await context.close();
});

test('on a touch screen a tap pauses and resumes, a double tap goes fullscreen', async () => {
  const { page, context, messages } = await openPage({ viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true, deviceScaleFactor: 3 });
  await waitForRecord(page, (x) => x.record >= 5, 'the show to run');
  await page.tap('#screen');
  await waitForRecord(page, (x) => x.paused, 'a tap to pause');
  await page.tap('#screen');
  await waitForRecord(page, (x) => !x.paused, 'a tap to resume');
  await page.tap('#screen');
  await page.tap('#screen');
  await waitForRecord(page, (x) => x.fullscreen, 'a double tap to go fullscreen');
  await new Promise((r) => setTimeout(r, 500));
  assert.equal((await status(page)).paused, false, 'the double tap paused the show');
  // The bar works with a finger.
  await page.tap('#screen');
  await waitForRecord(page, (x) => x.paused, 'a tap to pause');
  const box = await page.locator('#track').boundingBox();
  const lengthMs = (await page.evaluate(() => window.introPage.timeline())).lengthMs;
  await page.touchscreen.tap(box.x + (((kStepTargets[0] + 0.5) * 1000) / 70 / lengthMs) * box.width, box.y + box.height / 2);
  await waitForRecord(page, (x) => x.record === kStepTargets[0] && !x.seeking, 'a tap on the bar to land');
  assert.deepEqual(errorsIn(messages), []);
  await context.close();
});

test('opened from disk, the page says why it cannot run and how to serve it', async () => {
  const { page, context } = await openPage({}, `file://${siteDir}/index.html`);
  await page.waitForSelector('#notice');
  const text = await page.textContent('#notice');
  assert.match(text, /cannot run from a file/);
  assert.ok(text.includes(`python3 -m http.server 8000 --directory '${siteDir}'`), text);
  assert.equal(await page.isHidden('#status'), true, 'the page still says it is loading');
  assert.equal(await page.isHidden('#flashing-card'), true, 'the flashing card asks how to play what cannot run');
  await context.close();
});

test('the final picture is held for the closing delay, pausably, then the end', async () => {
  const { page, context, messages } = await openPausedAt(4228);
  // Paused, the delay does not run out.
  await new Promise((r) => setTimeout(r, 1000));
  assert.equal((await status(page)).phase, 'closing');
  const resumedAt = await page.evaluate(() => performance.now());
  await page.keyboard.press('Space');
  const s = await waitForRecord(page, (x) => x.phase === 'ended', 'the end', 20000);
  const heldMs = s.phaseSinceMs - resumedAt;
  // 7.69 s on the page's clock from the resume (how much longer depends on the machine).
  assert.ok(heldMs >= 7689, `the closing delay was ${heldMs.toFixed(1)} ms`);
  assert.match(await page.textContent('#status'), /end/);
  assert.deepEqual(errorsIn(messages), []);
  await context.close();
});

test('the clock runs on through the closing delay to 1:08.09, on a stretch of the bar of its own', async () => {
  const { page, context, messages } = await openPage({}, `${kiosk(site.url)}#t=1:05`);
  let s = await waitForRecord(page, (x) => x.paused && x.record === 4228 && x.phase === 'closing', 'the link into the closing delay');
  assert.equal(s.time, '1:05.00');
  assert.equal(await page.textContent('#time'), '1:05.00 / 1:08.09');
  // The knob stands in the closing stretch, at 65 of its 68.09 s.
  const where = await page.evaluate(() => {
    const track = document.getElementById('track').getBoundingClientRect();
    const closing = document.getElementById('closing').getBoundingClientRect();
    const knob = document.getElementById('knob').getBoundingClientRect();
    return { track, closing, knobX: knob.x + knob.width / 2, label: document.getElementById('closing').textContent };
  });
  assert.equal(where.label, 'Closing');
  assert.ok(Math.abs(where.closing.x - (where.track.x + (60400 / 68089.557) * where.track.width)) < 2.5, JSON.stringify(where));
  assert.ok(Math.abs(where.knobX - (where.track.x + (65000 / 68089.557) * where.track.width)) < 1.5, JSON.stringify(where));
  // Playing, the time goes on from 1:05 and the end says the whole length.
  await page.keyboard.press('Space');
  s = await waitForRecord(page, (x) => !x.paused && x.clockMs > 66000 && x.phase === 'closing', 'the time to run on in the delay');
  assert.match(await page.textContent('#time'), /^1:0[5-8]\.\d\d \/ 1:08\.09$/);
  s = await waitForRecord(page, (x) => x.phase === 'ended', 'the end', 10000);
  assert.equal(s.time, '1:08.09');
  assert.equal(await page.textContent('#time'), '1:08.09 / 1:08.09');
  assert.match(s.message, /^The end 1:08\.09 \/ 1:08\.09/);
  // A click on the closing stretch lands in the delay, at the moment under the pointer.
  const box = await page.locator('#track').boundingBox();
  await page.mouse.click(box.x + (63000 / 68089.557) * box.width, box.y + box.height / 2);
  s = await waitForRecord(page, (x) => x.phase === 'closing' && x.record === 4228 && !x.seeking, 'the click in the closing stretch');
  assert.ok(Math.abs(s.clockMs - 63000) < 200, `landed at ${s.clockMs} ms`);
  assert.deepEqual(errorsIn(messages), []);
  await context.close();
});
