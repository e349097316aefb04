// Every text of the page's display fits a page 320 pixels wide: the notice about flashing, the
// pause message, the key help and the statistics (I) each stay inside the page and inside their
// own boxes (nothing runs past a box's edge, nothing is clipped), on a dark box; and I shows and
// hides the statistics of how the pictures meet the display.
//
//   INTRO_WEB_SITE=build-web/site node --test tests/host/web/fits.test.mjs
import { test } from 'node:test';
import assert from 'node:assert/strict';

import { sharedSiteAndBrowser, waitForStatus } from './support.mjs';


const shared = sharedSiteAndBrowser();

async function openPausedAt(record, viewport) {
  const context = await shared.browser.newContext({ viewport });
  const page = await context.newPage();
  const errors = [];
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.goto(`${shared.site.url}?flashing=full#r=${record}`);
  await waitForStatus(page, (s) => s.paused && s.record === record && !s.seeking, `the pause at ${record}`);
  return { page, context, errors };
}

// What runs past the edges of `selector`'s element, of its text's own elements, or of the page:
// a list of faults, empty when it all fits.
function overflows(page, selector) {
  return page.$eval(selector, (box) => {
    const faults = [];
    const vw = document.documentElement.clientWidth;
    const vh = document.documentElement.clientHeight;
    const r = box.getBoundingClientRect();
    if (r.left < 0 || r.top < 0 || r.right > vw + 0.5 || r.bottom > vh + 0.5) {
      faults.push(`${box.id} at ${r.left},${r.top}-${r.right},${r.bottom} in ${vw}x${vh}`);
    }
    for (const e of [box, ...box.querySelectorAll('*')]) {
      if (e.scrollWidth > e.clientWidth + 1 && e.clientWidth > 0) {
        faults.push(`${e.id || e.tagName} is ${e.scrollWidth} wide in ${e.clientWidth}: ${e.textContent.slice(0, 40)}`);
      }
    }
    // A box that clips vertically must let its text be scrolled to (the help on a very small page).
    const style = getComputedStyle(box);
    if (box.scrollHeight > box.clientHeight + 1 && !/auto|scroll/.test(style.overflowY)) {
      faults.push(`${box.id} clips ${box.scrollHeight - box.clientHeight} px of its text`);
    }
    // Nothing else is drawn over it: its corners and middle are its own (looked for with the
    // pointer's hit test, which a box the pointer passes through would not answer).
    box.style.pointerEvents = 'auto';
    for (const [x, y] of [[r.left + 3, r.top + 3], [r.right - 3, r.bottom - 3], [(r.left + r.right) / 2, (r.top + r.bottom) / 2]]) {
      const at = document.elementFromPoint(x, y);
      if (at !== null && !box.contains(at)) faults.push(`${box.id} is under ${at.id || at.tagName} at ${Math.round(x)},${Math.round(y)}`);
    }
    box.style.pointerEvents = '';
    // Nor does it run into the status line or the bar, which the pointer passes through.
    for (const other of document.querySelectorAll('#status, #bar, #osd, #stats')) {
      if (box.id === 'help' || other === box || other.contains(box) || box.contains(other)) continue;
      if (other.getClientRects().length === 0 || getComputedStyle(other).opacity === '0') continue;
      const o = other.getBoundingClientRect();
      if (r.left < o.right && o.left < r.right && r.top < o.bottom && o.top < r.bottom) {
        faults.push(`${box.id} runs into ${other.id} (${Math.round(o.top)}-${Math.round(o.bottom)})`);
      }
    }
    const bg = style.backgroundColor;
    if (!/^rgba?\(0, 0, 0/.test(bg)) faults.push(`${box.id} has no dark box behind its text: ${bg}`);
    return faults;
  });
}

// At 320x568 (a small phone) the help is whole in its short form, as in a small window; at
// 320x240 it scrolls.
for (const [viewport, helpWhole] of [[{ width: 320, height: 568 }, true], [{ width: 320, height: 240 }, false]]) {
  const size = `${viewport.width}x${viewport.height}`;

  test(`at ${size} the notice, the pause message, the help and the statistics fit`, async () => {
    const { page, context, errors } = await openPausedAt(0, viewport);
    const notice = await page.textContent('#osd');
    assert.match(notice, /flashes the whole screen/);
    assert.deepEqual(await overflows(page, '#osd'), [], 'the notice');
    // The notice is written whole on more than one line, not cut to one.
    assert.ok(await page.$eval('#osd', (e) => e.getClientRects().length === 1 && e.clientHeight > 30));

    await page.keyboard.press('Space');
    await page.keyboard.press('Space');
    await waitForStatus(page, (s) => s.paused && /^Paused /.test(s.message), 'the message of the pause');
    assert.deepEqual(await overflows(page, '#osd'), [], 'the pause message');

    await page.keyboard.press('i');
    await page.waitForSelector('#stats', { state: 'visible' });
    assert.deepEqual(await overflows(page, '#stats'), [], 'the statistics');
    // Under the message, clear of it.
    const [m, s] = await page.$$eval('#osd, #stats', (es) => es.map((e) => e.getBoundingClientRect().toJSON()));
    assert.ok(s.top >= m.bottom, `the statistics at ${s.top}, the message down to ${m.bottom}`);
    assert.equal(Math.round(s.left), Math.round(m.left));

    await page.keyboard.press('i');
    await page.keyboard.press('h');
    await page.waitForSelector('#help', { state: 'visible' });
    assert.deepEqual(await overflows(page, '#help'), [], 'the help');
    if (helpWhole) {
      const [height, shown] = await page.$eval('#help', (e) => [e.scrollHeight, e.clientHeight]);
      assert.ok(height <= shown, `the help is ${height} px high in ${shown}`);
      assert.match(await page.innerText('#help'), /^S\s+save PNG$/m);
    }
    assert.deepEqual(errors, []);
    await context.close();
  });
}

test('I shows the statistics of the presentation and hides them again', async () => {
  const { page, context, errors } = await openPausedAt(1268, { width: 1280, height: 720 });
  assert.equal(await page.isHidden('#stats'), true);
  await page.keyboard.press('Space');
  await waitForStatus(page, (s) => !s.paused && s.record > 1300, 'playing on');
  await page.keyboard.press('i');
  await page.waitForSelector('#stats', { state: 'visible' });
  // The counts go up while it plays.
  const counts = async () => {
    const text = await page.textContent('#stats');
    return Number(/Presented: (\d+)/.exec(text)?.[1]);
  };
  const first = await counts();
  await page.waitForFunction((n) => Number(/Presented: (\d+)/.exec(document.getElementById('stats').textContent)?.[1]) > n + 10, first);
  const text = await page.textContent('#stats');
  for (const line of [/^Statistics \(I\)$/m, /^Display: \d+ Hz \(measured\)$/m, /^Path: requestAnimationFrame/m,
    /^Presented: \d+$/m, /^Dropped: \d+ {2}Shown twice: \d+$/m, /^Deadline error p99: \d+\.\d\d ms$/m, /^Speed: 1x$/m]) {
    assert.match(text, line);
  }
  await page.keyboard.press(']');
  await page.waitForFunction(() => /Speed: 1.25x|Speed: 1.5x|Speed: 2x/.test(document.getElementById('stats').textContent));
  await page.keyboard.press('i');
  assert.equal(await page.isHidden('#stats'), true);
  assert.deepEqual(errors, []);
  await context.close();
});
