// Browser tests of the page's flashing notice and reduced flashing: the card before anything plays,
// prefers-reduced-motion preselecting reduced flashing, the link parameter choosing without the
// card, and R (the key map's) switching while the show plays, with the on-screen display saying
// which mode is on. Debian's chromium driven by playwright-core against the built site served on
// 127.0.0.1 by the test itself.
//
//   INTRO_WEB_SITE=build-web/site INTRO_NATIVE_BUILD=build node --test tests/host/web/
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchBrowser, serveSite, status, waitForStatus } from './support.mjs';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');
const siteDir = path.resolve(process.env.INTRO_WEB_SITE ?? path.join(repo, 'build-web/site'));

// The title card's strobe, where the show as made is black or white and reduced flashing shows a
// steady grey of half the light (188), the name in dark blue (0, 0, 170) on it.
const kStrobeRecord = 300;
const kSteadyGrey = [188, 188, 188];
// Making the plan of reduced flashing takes a few seconds in a busy browser: the waits are long.
const kWaitMs = 30000;

let browser;
let site;

before(async () => {
  site = await serveSite({ dir: siteDir });
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await site?.stop();
});

async function openPage(query = '', options = {}) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 720 }, ...options });
  const page = await context.newPage();
  const messages = [];
  page.on('console', (m) => messages.push({ type: m.type(), text: m.text() }));
  page.on('pageerror', (e) => messages.push({ type: 'pageerror', text: String(e) }));
  await page.goto(site.url + query);
  return { page, context, messages };
}

const errorsIn = (messages) => messages.filter((m) => m.type === 'error' || m.type === 'pageerror');

// The canvas pixel at (x, y) after the next two animation frames, as [r, g, b].
async function pixel(page, x, y) {
  return page.evaluate(async ([px, py]) => {
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    const d = document.getElementById('screen').getContext('2d').getImageData(px, py, 1, 1).data;
    return [d[0], d[1], d[2]];
  }, [x, y]);
}

// Where the name has ink on the canvas: the first pixel of the title's dark blue.
async function nameInk(page) {
  return page.evaluate(() => {
    const d = document.getElementById('screen').getContext('2d').getImageData(0, 0, 320, 200).data;
    for (let i = 0; i < d.length; i += 4) {
      if (d[i] === 0 && d[i + 1] === 0 && d[i + 2] === 170) return [(i / 4) % 320, Math.floor(i / 4 / 320)];
    }
    return null;
  });
}

// Pauses at the strobe's record and returns the status there.
async function pauseInTheStrobe(page) {
  await waitForStatus(page, (s) => s.phase === 'playing' && s.record >= 1 && !s.preparing, 'the show to run', kWaitMs);
  await page.evaluate(() => window.introPage.pause());
  const s = await waitForStatus(page, (x) => x.paused, 'the pause');
  assert.ok(s.record < kStrobeRecord, `paused too late (record ${s.record})`);
  await page.evaluate((n) => window.introPage.step(n), kStrobeRecord - s.record);
  return waitForStatus(page, (x) => x.record === kStrobeRecord, `record ${kStrobeRecord}`);
}

test('before anything plays, a card says that the show flashes and offers both ways to play', async () => {
  const { page, context, messages } = await openPage();
  await page.waitForSelector('#flashing-card', { state: 'visible' });
  assert.match(await page.textContent('#flashing-card'), /flashes the whole screen/);
  assert.equal((await page.textContent('#play-full')).trim(), 'Play');
  assert.equal((await page.textContent('#play-reduced')).trim(), 'Play with reduced flashing');
  // Without a preference the show as made is preselected, and the card holds everything back:
  // no picture, no bar, no loading line under it.
  assert.equal(await page.evaluate(() => document.activeElement.id), 'play-full');
  await new Promise((r) => setTimeout(r, 1500));
  const waiting = await status(page);
  assert.equal(waiting.card, true);
  assert.equal(waiting.record, -1, 'a picture was shown behind the card');
  assert.equal(await page.isHidden('#bar'), true, 'the bar shows under the card');
  assert.equal(await page.isHidden('#status'), true, 'the status line shows under the card');
  // The card's buttons take the keys: Space plays the preselected way (it does not reach the
  // player as a pause).
  await page.keyboard.press('Space');
  await page.waitForSelector('#flashing-card', { state: 'hidden' });
  assert.equal((await waitForStatus(page, (x) => x.record >= 0, 'the show to start')).paused, false);
  // The display says that the show flashes and names the key.
  assert.match((await status(page)).message, /flashes the whole screen \(R: reduced flashing\)/);
  const s = await pauseInTheStrobe(page);
  assert.equal(s.flashing, 'full');
  assert.equal(s.paused, true);
  const background = await pixel(page, 5, 5);
  assert.ok(background.every((v) => v === 0) || background.every((v) => v === 255), `${background}`);
  assert.deepEqual(errorsIn(messages), []);
  await context.close();
});

test('a click on the card plays the show, and does not pause it as a click on the picture would', async () => {
  const { page, context, messages } = await openPage();
  await page.waitForSelector('#flashing-card', { state: 'visible' });
  await page.click('#play-reduced');
  await waitForStatus(page, (x) => x.record >= 0 && !x.preparing, 'the show to start', kWaitMs);
  // A tap is told from a double tap after 300 ms: a click that paused would have done so by now.
  await new Promise((r) => setTimeout(r, 700));
  const s = await status(page);
  assert.equal(s.paused, false, 'the click on the card paused the show');
  assert.equal(s.fullscreen, false);
  assert.equal(s.flashing, 'reduced');
  assert.match(s.message, /^Reduced flashing is on \(R: the flashing as made\)$/);
  assert.deepEqual(errorsIn(messages), []);
  await context.close();
});

test('prefers-reduced-motion preselects reduced flashing: the strobe is a steady grey', async () => {
  const { page, context, messages } = await openPage('', { reducedMotion: 'reduce' });
  await page.waitForSelector('#flashing-card', { state: 'visible' });
  assert.equal(await page.evaluate(() => document.activeElement.id), 'play-reduced');
  assert.equal(await page.evaluate(() => window.introFlashing.preselected()), 'reduced');
  await page.keyboard.press('Enter');
  const s = await pauseInTheStrobe(page);
  assert.equal(s.flashing, 'reduced');
  assert.deepEqual(await pixel(page, 5, 5), kSteadyGrey);
  assert.deepEqual(await pixel(page, 315, 195), kSteadyGrey);
  assert.notEqual(await nameInk(page), null, 'the name is not on the grey');
  assert.deepEqual(errorsIn(messages), []);
  await context.close();
});

test('the link parameter chooses without the card, before the preference', async () => {
  const cases = [
    { query: '?flashing=reduced', options: {}, flashing: 'reduced' },
    { query: '?flashing=full', options: { reducedMotion: 'reduce' }, flashing: 'full' },
    // With a link to a moment as well: it opens paused there, in the mode asked for; the display
    // says that the show flashes only while the title card is still to come.
    { query: '?flashing=reduced#r=300', options: {}, flashing: 'reduced', paused: 300, notice: /^Reduced flashing is on/ },
    { query: '?flashing=full#r=1000', options: {}, flashing: 'full', paused: 1000, notice: /^$/ },
  ];
  for (const c of cases) {
    const { page, context, messages } = await openPage(c.query, c.options);
    const s = c.paused === undefined
      ? await waitForStatus(page, (x) => x.phase === 'playing' && x.record >= 5 && !x.preparing, 'the show to run', kWaitMs)
      : await waitForStatus(page, (x) => x.paused && x.record === c.paused && !x.preparing, `the show paused at ${c.paused}`, kWaitMs);
    assert.equal(s.flashing, c.flashing, c.query);
    assert.equal(s.card, false, c.query);
    assert.equal(await page.isHidden('#flashing-card'), true, c.query);
    if (c.paused === 300) assert.deepEqual(await pixel(page, 5, 5), kSteadyGrey, c.query);
    if (c.notice) assert.match(s.message, c.notice, c.query);
    assert.deepEqual(errorsIn(messages), [], c.query);
    await context.close();
  }
  // A value that is neither asks with the card, and says why in the console.
  const { page, context, messages } = await openPage('?flashing=some');
  await page.waitForSelector('#flashing-card', { state: 'visible' });
  assert.ok(messages.some((m) => m.type === 'warning' && /flashing=some/.test(m.text)), JSON.stringify(messages));
  await context.close();
});

test('R switches reduced flashing while the show plays, and the display says which mode is on', async () => {
  const { page, context, messages } = await openPage('?flashing=full');
  await pauseInTheStrobe(page);
  const asMade = await pixel(page, 5, 5);
  assert.notDeepEqual(asMade, kSteadyGrey);
  await page.keyboard.press('r');
  await waitForStatus(page, (x) => x.flashing === 'reduced' && !x.preparing, 'reduced flashing', kWaitMs);
  assert.deepEqual(await pixel(page, 5, 5), kSteadyGrey, 'the paused picture was not drawn again');
  assert.equal(await page.isVisible('#osd'), true);
  assert.equal((await status(page)).message, 'Reduced flashing on');
  await page.keyboard.press('r');
  await waitForStatus(page, (x) => x.flashing === 'full', 'the flashing as made');
  assert.deepEqual(await pixel(page, 5, 5), asMade);
  assert.equal((await status(page)).message, 'Flashing as made');
  // Still paused where it was.
  const s = await status(page);
  assert.equal(s.paused, true);
  assert.equal(s.record, kStrobeRecord);
  // The help lists R with the other keys of the key map.
  await page.keyboard.press('h');
  assert.match(await page.textContent('#help'), /R\s*reduced flashing on \/ off/);
  assert.deepEqual(errorsIn(messages), []);
  await context.close();
});

test('R as the show starts, before the worker has counted every flash: every picture shown reduced is the plan\'s', async () => {
  const { page, context, messages } = await openPage('?flashing=full');
  await waitForStatus(page, (x) => x.phase === 'playing' && x.record >= 0, 'the show to play', kWaitMs);
  // Each picture handed to the page: its record, the background's colour and the mode then.
  await page.evaluate(() => {
    window.picturesInTest = [];
    const host = window.Module.introPage;
    const present = host.present.bind(host);
    host.present = (rgba, record) => {
      present(rgba, record);
      const i = (5 * 320 + 5) * 4;
      window.picturesInTest.push([record, rgba[i], rgba[i + 1], rgba[i + 2], window.introPage.status().flashing]);
    };
  });
  await page.keyboard.press('r');
  await waitForStatus(page, (x) => x.flashing === 'reduced' && x.record >= 60, 'the fade-in to play reduced', kWaitMs);
  await page.keyboard.press('Space');
  const shown = (await page.evaluate(() => window.picturesInTest)).filter((p) => p[4] === 'reduced');
  assert.ok(shown.length > 0);
  // Then, the count whole, each of those records again, paused: the same picture.
  await waitForStatus(page, (x) => x.store.planMs !== null, 'the worker\'s count of the flashes', kWaitMs);
  const again = await page.evaluate(async (records) => {
    const out = [];
    for (const k of records) {
      window.picturesInTest = [];
      window.introPage.seekTo(k);
      while (!window.picturesInTest.some((p) => p[0] === k)) await new Promise((r) => setTimeout(r, 5));
      out.push(window.picturesInTest.find((p) => p[0] === k));
    }
    return out;
  }, shown.map((p) => p[0]));
  for (let i = 0; i < shown.length; i += 1) {
    assert.deepEqual(shown[i].slice(0, 4), again[i].slice(0, 4), `record ${shown[i][0]} as shown, then with the whole plan`);
  }
  // The fade-in alternates: reduced, its background is not black at every other record.
  assert.ok(shown.some(([record, r]) => record >= 20 && r > 0), JSON.stringify(shown.slice(0, 8)));
  assert.deepEqual(errorsIn(messages), []);
  await context.close();
});
