// Browser tests of the page's controls (web/controls.js, the flashing card of web/flashing.js): the
// buttons under the bar and their names, the keyboard's focus shown on the hidden bar, the card as
// a modal dialog, the choice of flashing kept for the next visit, the bar's layout on phones and
// narrow pages, its text readable over a light picture, and a tap where the hidden bar sits.
// Debian's chromium driven by playwright-core against the built site served on 127.0.0.1.
//
//   INTRO_WEB_SITE=build-web/site INTRO_NATIVE_BUILD=build node --test tests/host/web/
import { test } from 'node:test';
import assert from 'node:assert/strict';

import { sharedSiteAndBrowser, status, waitForStatus } from './support.mjs';
import { contrast, decodePng, luminance } from './png.mjs';

// Making the plan of reduced flashing takes a few seconds in a busy browser: the waits are long.
const kWaitMs = 30000;
// A tap is told from a double tap after 300 ms; a tap that paused would have done so by then.
const kAfterTapMs = 700;
const kPhones = {
  portrait: { viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true, deviceScaleFactor: 3 },
  landscape: { viewport: { width: 844, height: 390 }, hasTouch: true, isMobile: true, deviceScaleFactor: 3 },
  narrow: { viewport: { width: 320, height: 568 }, hasTouch: true, isMobile: true, deviceScaleFactor: 2 },
};

const shared = sharedSiteAndBrowser();

// A page in a context of its own (a fresh browser profile unless `context` is given), with every
// console message, page error and request collected.
async function openPage(query = '?flashing=full', options = {}, context = null) {
  const ownContext = context ?? await shared.browser.newContext({ viewport: { width: 1280, height: 720 }, ...options });
  const page = await ownContext.newPage();
  const messages = [];
  const requests = [];
  page.on('console', (m) => messages.push({ type: m.type(), text: m.text() }));
  page.on('pageerror', (e) => messages.push({ type: 'pageerror', text: String(e) }));
  page.on('request', (r) => requests.push(r.url()));
  await page.goto(shared.site.url + query);
  return { page, context: ownContext, messages, requests };
}

const errorsIn = (messages) => messages.filter((m) => m.type === 'error' || m.type === 'pageerror');
const pause = (ms) => new Promise((r) => setTimeout(r, ms));
const running = (page) => waitForStatus(page, (s) => s.phase === 'playing' && s.record >= 1 && !s.preparing, 'the show to run', kWaitMs);
const barOpacity = (page) => page.evaluate(() => getComputedStyle(document.getElementById('bar')).opacity);
async function waitForBarOpacity(page, want, what) {
  await page.waitForFunction((w) => getComputedStyle(document.getElementById('bar')).opacity === w, want, { timeout: 10000 })
    .catch(async () => assert.fail(`${what}: the bar's opacity is ${await barOpacity(page)}, not ${want}`));
}
// The bar hides two seconds after the pointer last moved, while the show plays.
const waitForHiddenBar = (page) => waitForBarOpacity(page, '0', 'the bar to hide while playing');

test('the buttons under the bar play, pause, replay at the end, switch flashing; each has a name and a drawn icon', async () => {
  const { page, context, messages, requests } = await openPage();
  await running(page);
  // Each control found by its role and name; fullscreen at the bottom right of the bar.
  for (const name of ['Pause', 'Reduced flashing', 'Share', 'Fullscreen']) {
    assert.equal(await page.getByRole('button', { name, exact: true }).count(), 1, name);
  }
  const fullscreen = await page.locator('#bar #fullscreen').boundingBox();
  assert.ok(fullscreen.x + fullscreen.width >= 1280 - 40 && fullscreen.y + fullscreen.height >= 720 - 40,
    `the fullscreen button is at ${JSON.stringify(fullscreen)}`);
  // The icons are shapes of the page's own (no icon font or picture fetched for them).
  const masks = await page.$$eval('button.icon', (buttons) => buttons.map((b) => {
    const style = getComputedStyle(b, '::before');
    return [b.id, style.maskImage || style.webkitMaskImage];
  }));
  assert.deepEqual(masks.map(([id]) => id).sort(), ['flashing-switch', 'fullscreen', 'play-pause', 'replay']);
  for (const [id, mask] of masks) assert.match(mask, /^url\("data:image\/svg\+xml,/, id);
  assert.deepEqual(requests.filter((u) => !u.startsWith(shared.site.url) && !u.startsWith('data:')), []);

  // Pause and play by the button: one click, one change, and the click on the bar does not reach
  // the picture (which would pause or resume once more).
  await page.click('#play-pause');
  await waitForStatus(page, (s) => s.paused, 'the button to pause');
  assert.equal(await page.getByRole('button', { name: 'Play', exact: true }).count(), 1);
  await page.click('#play-pause');
  await waitForStatus(page, (s) => !s.paused, 'the button to play');
  await pause(kAfterTapMs);
  assert.equal((await status(page)).paused, false, 'the click on the button also paused');
  // A button pressed by the pointer gives the focus back: Space is the key map's pause again.
  assert.equal(await page.evaluate(() => document.activeElement === document.body), true);
  await page.keyboard.press('Space');
  await waitForStatus(page, (s) => s.paused, 'Space to pause after the button');

  // Reduced flashing on and off, said by aria-pressed.
  await page.click('#flashing-switch');
  await waitForStatus(page, (s) => s.flashing === 'reduced' && !s.preparing, 'the button to reduce the flashing', kWaitMs);
  assert.equal(await page.getAttribute('#flashing-switch', 'aria-pressed'), 'true');
  await page.click('#flashing-switch');
  await waitForStatus(page, (s) => s.flashing === 'full', 'the button to give the flashing as made');
  assert.equal(await page.getAttribute('#flashing-switch', 'aria-pressed'), 'false');

  // At the end: the bar's button says Replay, and a large Replay shows over the final picture.
  assert.equal(await page.isHidden('#replay'), true, 'Replay shows before the end');
  await page.evaluate(() => window.introPage.seekTo(4228));
  await waitForStatus(page, (s) => s.record === 4228 && s.phase === 'closing', 'the final picture');
  await page.click('#play-pause');
  await waitForStatus(page, (s) => s.phase === 'ended', 'the end', kWaitMs);
  assert.equal(await page.getByRole('button', { name: 'Replay', exact: true }).count(), 2);
  await page.click('#replay');
  await waitForStatus(page, (s) => s.phase === 'playing' && !s.paused && s.record < 700, 'Replay to play again');
  await pause(kAfterTapMs);
  assert.equal((await status(page)).paused, false, 'the click on Replay also paused');
  assert.equal(await page.isHidden('#replay'), true);
  assert.equal(await page.getByRole('button', { name: 'Pause', exact: true }).count(), 1);
  assert.deepEqual(errorsIn(messages), []);
  await context.close();
});

test('Tab while playing shows the bar, each control with a visible focus; Enter and Space press the focused button once', async () => {
  const { page, context, messages } = await openPage();
  await running(page);
  await waitForHiddenBar(page);
  const order = [];
  for (let i = 0; i < 5; i += 1) {
    await page.keyboard.press('Tab');
    const focused = await page.evaluate(() => {
      const e = document.activeElement;
      const style = getComputedStyle(e);
      const r = e.getBoundingClientRect();
      return { id: e.id, inBar: document.getElementById('bar').contains(e), outline: style.outlineStyle,
        outlineWidth: parseFloat(style.outlineWidth), inside: r.left >= 0 && r.right <= innerWidth && r.top >= 0 && r.bottom <= innerHeight };
    });
    order.push(focused.id);
    assert.equal(focused.inBar, true, `Tab ${i + 1} went to ${focused.id}`);
    await waitForBarOpacity(page, '1', `the focus on ${focused.id}`);
    assert.notEqual(focused.outline, 'none', focused.id);
    assert.ok(focused.outlineWidth >= 2, `${focused.id}: an outline of ${focused.outlineWidth} px`);
    assert.equal(focused.inside, true, `${focused.id} is not inside the page`);
  }
  assert.deepEqual(order, ['track', 'play-pause', 'flashing-switch', 'share', 'fullscreen']);
  assert.equal((await status(page)).paused, false, 'Tab paused the show');
  // Without the focus the bar hides again.
  await page.evaluate(() => document.activeElement.blur());
  await waitForHiddenBar(page);

  // Enter and Space on the focused play button: one change each (the key map does not also act).
  for (let i = 0; i < 6 && await page.evaluate(() => document.activeElement.id) !== 'play-pause'; i += 1) {
    await page.keyboard.press('Tab');
  }
  assert.equal(await page.evaluate(() => document.activeElement.id), 'play-pause');
  await page.keyboard.press('Enter');
  await waitForStatus(page, (s) => s.paused, 'Enter on the button to pause');
  await page.keyboard.press('Space');
  await waitForStatus(page, (s) => !s.paused, 'Space on the button to play');
  await pause(kAfterTapMs);
  assert.equal((await status(page)).paused, false);
  // Space on the focused fullscreen button goes fullscreen and does not pause.
  await page.focus('#fullscreen');
  await page.keyboard.press('Space');
  const s = await waitForStatus(page, (x) => x.fullscreen, 'Space on the fullscreen button');
  assert.equal(s.paused, false, 'Space on the fullscreen button paused');
  await page.getByRole('button', { name: 'Exit fullscreen', exact: true }).waitFor({ timeout: 10000 });
  assert.deepEqual(errorsIn(messages), []);
  await context.close();
});

test('the flashing card is a modal dialog: named, the focus kept inside, Escape the safe answer', async () => {
  const { page, context, messages } = await openPage('');
  await page.waitForSelector('#flashing-card', { state: 'visible' });
  const dialog = page.getByRole('dialog', { name: 'This show contains full-screen flashing' });
  assert.equal(await dialog.count(), 1);
  assert.equal(await dialog.getAttribute('aria-modal'), 'true');
  // The rest of the stage is out of reach.
  assert.deepEqual(await page.evaluate(() => ['bar', 'screen', 'share-box'].filter((id) => !document.getElementById(id).inert)), []);
  // Tab and Shift+Tab go round the two buttons.
  const focused = () => page.evaluate(() => document.activeElement.id);
  assert.equal(await focused(), 'play-full');
  const walk = [];
  for (const key of ['Tab', 'Tab', 'Tab', 'Shift+Tab', 'Shift+Tab']) {
    await page.keyboard.press(key);
    walk.push(await focused());
  }
  assert.deepEqual(walk, ['play-reduced', 'play-full', 'play-reduced', 'play-full', 'play-reduced']);
  // A click on the card's text drops the focus; Tab brings it back to the first button.
  await page.click('#flashing-text');
  await page.keyboard.press('Tab');
  assert.equal(await focused(), 'play-full');
  // Escape plays with reduced flashing, as its button does.
  await page.keyboard.press('Escape');
  await page.waitForSelector('#flashing-card', { state: 'hidden' });
  const s = await running(page);
  assert.equal(s.flashing, 'reduced');
  assert.equal(s.paused, false, 'Escape reached the player');
  assert.deepEqual(await page.evaluate(() => ['bar', 'screen', 'share-box'].filter((id) => document.getElementById(id).inert)), []);
  assert.deepEqual(errorsIn(messages), []);
  await context.close();
});

test('the choice of flashing is kept: a reload and the next visit play without asking; the button changes it', async () => {
  const first = await openPage('');
  const { context } = first;
  await first.page.waitForSelector('#flashing-card', { state: 'visible' });
  await first.page.click('#play-reduced');
  await running(first.page);
  // A reload, then a visit in another tab: no card, reduced flashing.
  await first.page.reload();
  let s = await running(first.page);
  assert.equal(s.flashing, 'reduced', 'after a reload');
  assert.equal(await first.page.isHidden('#flashing-card'), true);
  const second = await openPage('', {}, context);
  s = await running(second.page);
  assert.equal(s.flashing, 'reduced', 'on the next visit');
  assert.equal(s.card, false);
  // The button switches, and the switch is what the next visit plays.
  await second.page.click('#flashing-switch');
  await waitForStatus(second.page, (x) => x.flashing === 'full', 'the button to give the flashing as made');
  await second.page.reload();
  s = await running(second.page);
  assert.equal(s.flashing, 'full', 'after the switch and a reload');
  // A link's ?flashing= plays its way without changing what is kept.
  await second.page.goto(`${shared.site.url}?flashing=reduced`);
  assert.equal((await running(second.page)).flashing, 'reduced');
  await second.page.goto(shared.site.url);
  assert.equal((await running(second.page)).flashing, 'full', '?flashing= was kept');
  assert.deepEqual(errorsIn([...first.messages, ...second.messages]), []);
  await context.close();

  // Where the browser keeps nothing, the card asks again, and the console says why.
  const refused = await shared.browser.newContext({ viewport: { width: 1280, height: 720 } });
  await refused.addInitScript(() => {
    Storage.prototype.setItem = () => { throw new DOMException('The quota has been exceeded.', 'QuotaExceededError'); };
  });
  const third = await openPage('', {}, refused);
  await third.page.click('#play-full');
  await running(third.page);
  await third.page.reload();
  await third.page.waitForSelector('#flashing-card', { state: 'visible' });
  assert.ok(third.messages.some((m) => m.type === 'info' && /keeps no choice of flashing/.test(m.text)), JSON.stringify(third.messages));
  assert.deepEqual(errorsIn(third.messages), []);
  await refused.close();
});

// Where the bar's pieces are: each visible scene label, the buttons and the time, the status line.
function barLayout(page) {
  return page.evaluate(() => {
    const box = (e) => {
      const r = e.getBoundingClientRect();
      return { left: r.left, right: r.right, top: r.top, bottom: r.bottom };
    };
    const labels = [...document.querySelectorAll('.mark span, #closing span')]
      .filter((s) => !s.hidden && s.getBoundingClientRect().width > 0)
      .map((s) => ({ text: s.textContent, ...box(s), cut: s.scrollWidth > s.clientWidth }));
    const row = ['play-pause', 'time', 'flashing-switch', 'share', 'fullscreen']
      .map((id) => ({ text: id, ...(document.getElementById(id) ? box(document.getElementById(id)) : { missing: true }) }));
    return { width: innerWidth, height: innerHeight, labels, row, status: box(document.getElementById('status')),
      track: box(document.getElementById('track')) };
  });
}
const overlap = (a, b) => a.left < b.right - 0.5 && b.left < a.right - 0.5 && a.top < b.bottom - 0.5 && b.top < a.bottom - 0.5;

test('the bar fits phones and a 320 px page: labels never meet, the buttons never cover each other', async () => {
  const cases = [
    { name: '1280x720', options: {}, allLabels: true },
    { name: 'phone, portrait', options: kPhones.portrait },
    { name: 'phone, landscape', options: kPhones.landscape },
    { name: '320 px wide', options: kPhones.narrow },
  ];
  for (const c of cases) {
    const { page, context, messages } = await openPage('?flashing=full#r=1000', c.options);
    await waitForStatus(page, (s) => s.paused && s.record === 1000, 'the page paused at 1000');
    const layout = await barLayout(page);
    const where = `${c.name}: ${JSON.stringify(layout)}`;
    assert.ok(layout.labels.length >= (c.allLabels ? 8 : 3), where);
    if (c.allLabels) assert.deepEqual(layout.labels.filter((l) => l.cut), [], where);
    const pieces = [...layout.labels, ...layout.row.filter((b) => !b.missing)];
    for (const [i, a] of pieces.entries()) {
      assert.ok(a.left >= 0 && a.right <= layout.width && a.top >= 0 && a.bottom <= layout.height, `${a.text} is not inside the page. ${where}`);
      for (const b of pieces.slice(i + 1)) {
        assert.equal(overlap(a, b), false, `${a.text} meets ${b.text}. ${where}`);
      }
    }
    assert.deepEqual(layout.row.filter((b) => b.missing).map((b) => b.text), [], c.name);
    // The status line stands above the bar and its labels, inside the page.
    const barTop = Math.min(layout.track.top, ...layout.labels.map((l) => l.top));
    assert.ok(layout.status.bottom <= barTop && layout.status.left >= 0 && layout.status.right <= layout.width, where);
    assert.deepEqual(errorsIn(messages), [], c.name);
    await context.close();
  }
});

test('the status line and the scene labels are readable over the light grey of the reduced title card', async () => {
  const { page, context, messages } = await openPage('?flashing=reduced#r=300', kPhones.landscape);
  await waitForStatus(page, (s) => s.paused && s.record === 300 && s.flashing === 'reduced' && !s.preparing, 'the page paused at 300', kWaitMs);
  // The text is light: the contrast, as WCAG 2 counts it, between the lightest pixel of the
  // element as shown (its text) and its median pixel (what the text stands on: a box, or the
  // picture through it). A dark outline or shadow alone does not count.
  const contrastOf = async (locator) => {
    const { width, height, rgba } = decodePng(await locator.screenshot());
    const levels = [];
    for (let p = 0; p < width * height; p += 1) levels.push(luminance(rgba[4 * p], rgba[4 * p + 1], rgba[4 * p + 2]));
    levels.sort((a, b) => a - b);
    return contrast(levels[levels.length - 1], levels[Math.floor(levels.length / 2)]);
  };
  const checked = [page.locator('#status')];
  for (const label of await page.locator('.mark span').all()) {
    if (await label.isVisible()) checked.push(label);
  }
  assert.ok(checked.length >= 4, `${checked.length - 1} labels shown`);
  for (const locator of checked) {
    const ratio = await contrastOf(locator);
    assert.ok(ratio >= 4.5, `"${await locator.textContent()}": contrast ${ratio.toFixed(2)}`);
  }
  assert.deepEqual(errorsIn(messages), []);
  await context.close();
});

test('on a phone a tap where the hidden bar sits seeks there or shows the bar, and the flash button works by touch', async () => {
  const { page, context, messages } = await openPage('?flashing=full', kPhones.landscape);
  await running(page);
  await waitForHiddenBar(page);
  // A tap on the hidden track seeks to the record under the finger; the show goes on playing.
  const timeline = await page.evaluate(() => window.introPage.timeline());
  const track = await page.locator('#track').boundingBox();
  const target = 2500;
  // Whether the bar has been shown since `watchWake` (the bar hides again two seconds later, which
  // a busy machine may reach before the test looks).
  const watchWake = () => page.evaluate(() => {
    window.woke = false;
    new MutationObserver((_, observer) => {
      if (document.body.classList.contains('idle')) return;
      window.woke = true;
      observer.disconnect();
    }).observe(document.body, { attributes: true, attributeFilter: ['class'] });
  });
  const waitForWake = (what) => page.waitForFunction(() => window.woke, null, { timeout: 10000 })
    .catch(() => assert.fail(`${what} did not show the bar`));
  await watchWake();
  await page.touchscreen.tap(track.x + ((target + 0.5) / timeline.records) * track.width, track.y + track.height / 2);
  await waitForStatus(page, (s) => s.record >= target && s.record < target + 700, `the tap to seek to ${target}`);
  await waitForWake('the tap on the track');
  await pause(kAfterTapMs);
  assert.equal((await status(page)).paused, false, 'the tap on the bar paused');
  // A tap where the hidden play button sits only shows the bar; the next one pauses (had the
  // first paused, the second would resume).
  await waitForHiddenBar(page);
  const button = await page.locator('#play-pause').boundingBox();
  await watchWake();
  await page.touchscreen.tap(button.x + button.width / 2, button.y + button.height / 2);
  await waitForWake('the tap on the hidden button');
  await page.touchscreen.tap(button.x + button.width / 2, button.y + button.height / 2);
  await waitForStatus(page, (s) => s.paused, 'a tap on the shown button to pause');
  await pause(kAfterTapMs);
  assert.equal((await status(page)).paused, true, 'the tap on the hidden button also acted');
  // Reduced flashing by touch.
  await page.tap('#flashing-switch');
  await waitForStatus(page, (s) => s.flashing === 'reduced' && !s.preparing, 'a tap to reduce the flashing', kWaitMs);
  assert.equal((await status(page)).paused, true, 'the tap on the flash button resumed');
  assert.deepEqual(errorsIn(messages), []);
  await context.close();
});
