// Browser tests of the page playing from the record store: while the bar is dragged the picture
// follows the pointer (each point of the drag shows exactly its record before the button is let
// go), and hovering over the bar shows a small picture of the moment under the pointer with its
// time and scene, read from the store; R switches to reduced flashing at once from the store; the
// keys of speed, playing backwards and the loop reach the player.
//
//   INTRO_WEB_SITE=build-web/site INTRO_NATIVE_BUILD=build node --test tests/host/web/store.test.mjs
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import {
  assertSamePicture, canvasPixels, launchBrowser, nativeRecords, serveSite, status, waitForStatus,
} from './support.mjs';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');
const siteDir = path.resolve(process.env.INTRO_WEB_SITE ?? path.join(repo, 'build-web/site'));
const nativeDir = path.resolve(process.env.INTRO_NATIVE_BUILD ?? path.join(repo, 'build'));
// The points of the drag, and of the hover: a text picture, orbiting blocks, the dot grid, zoom.
const kDragRecords = [1000, 1800, 2500, 1400];
const kHoverRecords = [300, 1268, 2600, 3900];

let browser;
let site;
let records;

before(async () => {
  records = await nativeRecords(nativeDir, siteDir, [...kDragRecords, ...kHoverRecords]);
  site = await serveSite({ dir: siteDir });
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await site?.stop();
});

// A page paused at `record` with the whole store in it, and where on the bar each record lies.
async function openPausedWithTheStore(record) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 720 } });
  const page = await context.newPage();
  const errors = [];
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.goto(`${site.url}?flashing=full#r=${record}`);
  await waitForStatus(page, (s) => s.paused && s.record === record, `the pause at ${record}`);
  await waitForStatus(page, (s) => s.store.complete, 'the whole store', 30000);
  const timeline = await page.evaluate(() => window.introPage.timeline());
  const box = await page.locator('#track').boundingBox();
  // The bar is the show's clock, closing delay included: the middle of record k's 1/70 s.
  const xOf = (k) => box.x + (((k + 0.5) * 1000) / 70 / timeline.lengthMs) * box.width;
  const y = box.y + box.height / 2;
  return { page, context, errors, timeline, xOf, y };
}

// The preview's canvas as RGBA bytes.
async function previewPixels(page) {
  const bytes = await page.evaluate(() => {
    const c = document.querySelector('#preview canvas');
    return Array.from(c.getContext('2d').getImageData(0, 0, c.width, c.height).data);
  });
  return Buffer.from(bytes);
}

// The name of the step that holds `record` as the timeline has it, or "Pause" between scenes.
function stepNameOf(timeline, record) {
  const scene = timeline.scenes.find((s) => record >= s.first && record < s.first + s.length);
  return scene ? scene.name : 'Pause';
}

test('while the bar is dragged the picture follows the pointer, exactly the record under it', async () => {
  const { page, context, errors, xOf, y } = await openPausedWithTheStore(100);
  await page.mouse.move(xOf(100), y);
  await page.mouse.down();
  for (const k of kDragRecords) {
    await page.mouse.move(xOf(k), y, { steps: 4 });
    // Still held: the picture is that of the record under the pointer now.
    const s = await waitForStatus(page, (x) => x.record === k && !x.seeking, `the drag to show ${k}`);
    assert.equal(s.paused, true, 'the drag resumed the show');
    assertSamePicture(await canvasPixels(page), records.get(k), k);
  }
  await page.mouse.up();
  assert.equal((await status(page)).record, kDragRecords.at(-1));
  assert.deepEqual(errors, []);
  await context.close();
});

test('hovering over the bar shows the picture of the moment under the pointer, its time and scene', async () => {
  const { page, context, errors, timeline, xOf, y } = await openPausedWithTheStore(0);
  assert.equal((await status(page)).preview.shown, false, 'a preview before any hover');
  for (const k of kHoverRecords) {
    await page.mouse.move(xOf(k), y, { steps: 3 });
    const s = await waitForStatus(page, (x) => x.preview.shown && x.preview.record === k, `the preview of ${k}`);
    assert.equal(s.preview.picture, true, `the preview of ${k} has no picture`);
    assertSamePicture(await previewPixels(page), records.get(k), k);
    const cs = Math.round((k * 100) / 70);
    const time = `${Math.floor(cs / 6000)}:${String(Math.floor(cs / 100) % 60).padStart(2, '0')}.${String(cs % 100).padStart(2, '0')}`;
    assert.equal(s.preview.label, `${time} ${stepNameOf(timeline, k)}`);
    assert.equal(await page.textContent('#preview .label'), s.preview.label);
    // Hovering moves nothing: the show stays paused where it was.
    assert.equal(s.record, 0);
    assert.equal(s.paused, true);
  }
  // Over the closing delay's stretch, the picture is the final record's and the label the moment
  // under the pointer, on the show's one clock.
  const barBox = await page.locator('#track').boundingBox();
  await page.mouse.move(barBox.x + (65000 / timeline.lengthMs) * barBox.width, y, { steps: 3 });
  const closing = await waitForStatus(page, (x) => x.preview.shown && x.preview.record === 4228, 'the preview of the closing delay');
  assert.match(closing.preview.label, /^1:0[45]\.\d\d Closing delay$/);
  const [, m, sec] = /^(\d):(\d\d\.\d\d)/.exec(closing.preview.label);
  assert.ok(Math.abs(Number(m) * 60 + Number(sec) - 65) < 0.1, closing.preview.label);
  await page.mouse.move(xOf(kHoverRecords.at(-1)), y, { steps: 3 });
  await waitForStatus(page, (x) => x.preview.shown && x.preview.record === kHoverRecords.at(-1), 'the preview back');
  // The preview lies over the bar, near the pointer, inside the page.
  const box = await page.locator('#preview').boundingBox();
  assert.ok(box.y + box.height <= y, 'the preview is not above the bar');
  assert.ok(Math.abs(box.x + box.width / 2 - xOf(kHoverRecords.at(-1))) <= box.width, 'the preview is far from the pointer');
  await page.mouse.move(xOf(0), y - 200);
  await waitForStatus(page, (x) => !x.preview.shown, 'the preview to go when the pointer leaves the bar');
  assert.deepEqual(errors, []);
  await context.close();
});

test('R switches to reduced flashing from the store as soon as it is asked for once the count is in', async () => {
  const { page, context, errors } = await openPausedWithTheStore(0);
  await waitForStatus(page, (s) => s.store.planMs !== null, 'the worker\'s count of the flashes', 30000);
  await page.keyboard.press('r');
  // No "Preparing" phase: the plan is made within the key's own turn.
  const s = await status(page);
  assert.equal(s.flashing, 'reduced');
  assert.equal(s.preparing, false);
  assert.deepEqual(errors, []);
  await context.close();
});

test('the keys of speed, playing backwards and the loop reach the player, Shift+ names included', async () => {
  const { page, context, errors } = await openPausedWithTheStore(700);
  const speedAfter = async (key, eighths) => {
    await page.keyboard.press(key);
    return (await waitForStatus(page, (s) => s.speedEighths === eighths, `${key} to make the speed ${eighths}/8`)).speedEighths;
  };
  // "]" and Shift+. one step faster each; "[" and Shift+, slower; Backspace back to normal.
  assert.equal(await speedAfter(']', 10), 10);
  assert.equal(await speedAfter('Shift+Period', 12), 12);
  assert.equal(await speedAfter('[', 10), 10);
  assert.equal(await speedAfter('Shift+Comma', 8), 8);
  assert.equal(await speedAfter('[', 6), 6);
  assert.equal(await speedAfter('Backspace', 8), 8);
  // Playing, Shift+Left held plays backwards; letting go of it plays on forwards.
  await page.keyboard.press('Space');
  await waitForStatus(page, (s) => !s.paused, 'the show to play');
  await page.keyboard.down('Shift');
  await page.keyboard.down('ArrowLeft');
  const back = await waitForStatus(page, (s) => s.backwards, 'playing backwards');
  const from = back.record;
  await waitForStatus(page, (s) => s.record < from - 10, 'the records to go backwards');
  await page.keyboard.up('ArrowLeft');
  await page.keyboard.up('Shift');
  const forwards = await waitForStatus(page, (s) => !s.backwards, 'playing forwards again');
  await waitForStatus(page, (s) => s.record > forwards.record + 10, 'the records to go forwards');
  // A sets the loop's start; the display says so (L is 10 s on, as on YouTube).
  await page.keyboard.press('a');
  await waitForStatus(page, (s) => /^Loop from /.test(s.message), 'the loop message');
  await page.keyboard.press('Shift+A');
  await waitForStatus(page, (s) => /^Loop \d:\d\d\.\d\d - /.test(s.message), 'the loop of the scene');
  assert.deepEqual(errors, []);
  await context.close();
});
