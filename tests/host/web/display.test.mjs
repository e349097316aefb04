// The page draws the front-end kit's display: its messages stay while paused and fade while
// playing, the key help comes and goes by the kit's keys (Escape takes it down first), and S saves
// the picture under the kit's name and the display says so.
//
//   INTRO_WEB_SITE=build-web/site node --test tests/host/web/display.test.mjs
import { test } from 'node:test';
import assert from 'node:assert/strict';

import { sharedSiteAndBrowser, status, waitForStatus } from './support.mjs';


const shared = sharedSiteAndBrowser();

async function openPausedAt(record) {
  const context = await shared.browser.newContext({ viewport: { width: 1280, height: 720 }, acceptDownloads: true });
  const page = await context.newPage();
  const errors = [];
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.goto(`${shared.site.url}?flashing=full#r=${record}`);
  await waitForStatus(page, (s) => s.paused && s.record === record && !s.seeking, `the pause at ${record}`);
  return { page, context, errors };
}

test('a message stays while paused and fades out while playing', async () => {
  const { page, context, errors } = await openPausedAt(1268);
  await page.keyboard.press('Space');
  await waitForStatus(page, (s) => !s.paused && /^Playing /.test(s.message), 'the message of playing on');
  await page.keyboard.press('Space');
  const paused = await waitForStatus(page, (s) => s.paused && /^Paused /.test(s.message), 'the message of the pause');
  // Well past the time a message stays while playing, paused it is still there.
  await new Promise((r) => setTimeout(r, 2500));
  assert.equal((await status(page)).message, paused.message);
  assert.equal(await page.$eval('#osd', (e) => getComputedStyle(e).opacity), '1');
  await page.keyboard.press('Space');
  await waitForStatus(page, (s) => !s.paused && s.message === '', 'the message to fade', 10000);
  assert.equal(await page.$eval('#osd', (e) => Number(getComputedStyle(e).opacity)), 0);
  assert.deepEqual(errors, []);
  await context.close();
});

test('H shows the key help and Escape takes it down before it leaves fullscreen', async () => {
  const { page, context, errors } = await openPausedAt(1268);
  await page.keyboard.press('h');
  assert.equal(await page.isVisible('#help'), true);
  await page.keyboard.press('Escape');
  assert.equal(await page.isHidden('#help'), true);
  await page.keyboard.press('Shift+Slash');
  assert.equal(await page.isVisible('#help'), true);
  await page.keyboard.press('F1');
  assert.equal(await page.isHidden('#help'), true);
  assert.deepEqual(errors, []);
  await context.close();
});

test('S saves the picture under the name the kit gives it, and the display says so', async () => {
  const { page, context, errors } = await openPausedAt(956);
  const [download] = await Promise.all([page.waitForEvent('download'), page.keyboard.press('s')]);
  assert.equal(download.suggestedFilename(), 'intro-retrace-00956.png');
  await waitForStatus(page, (s) => s.message === 'Saved intro-retrace-00956.png', 'the display to say so');
  assert.deepEqual(errors, []);
  await context.close();
});
