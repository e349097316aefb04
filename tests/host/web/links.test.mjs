// Browser tests of the page's links and of sharing them: a #t= link opens the record `--from`
// starts at (floored, not rounded); a malformed link says what is wrong and plays nothing (paused
// at the start, or the flashing card still asking); the share control copies a link to the
// moment on screen that opens it again, or shows it where the clipboard is refused; and the page
// carries the tags of link previews, with a preview picture that is part of the site.
//
//   INTRO_WEB_SITE=build-web/site INTRO_NATIVE_BUILD=build node --test tests/host/web/
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { launchBrowser, serveSite, status, waitForStatus } from './support.mjs';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');
const siteDir = path.resolve(process.env.INTRO_WEB_SITE ?? path.join(repo, 'build-web/site'));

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

async function openPage(url, options = {}) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 720 }, ...options });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  await page.goto(url);
  return { context, page, errors };
}

// Links the program reads as `--from TIME` would, and the record each opens (paused).
const kGoodLinks = [
  { hash: '#t=35.71', record: 2499 },  // 2499.7 retraces in: floored, as --from 35.71
  { hash: '#t=0:35.71', record: 2499 },
  { hash: '#t=35.72', record: 2500 },
  { hash: '#t=0:00.015', record: 1 },
  { hash: '#t=1:08.08', record: 4228 },  // in the closing delay: its picture, the final record
  { hash: '#t=1:08.09', record: 4228 },  // the length as printed
  { hash: '#r=4228', record: 4228 },
  { hash: '#r=1234', record: 1234 },
];

test('a link opens the record that --from starts at, paused', async () => {
  for (const { hash, record } of kGoodLinks) {
    const { context, page, errors } = await openPage(`${site.url}?flashing=full${hash}`);
    const s = await waitForStatus(page, (x) => x.paused && x.record === record, `${hash} to open record ${record}`);
    assert.equal(s.linkProblem, '', hash);
    assert.deepEqual(errors, [], hash);
    await context.close();
  }
});

// Malformed links and what the line at the top must say.
const kBadLinks = [
  { hash: '#t=abc', says: /The link's time "#t=abc" is not a moment of the show: write a time like #t=35\.7/ },
  { hash: '#t=-5', says: /"#t=-5" is not a moment of the show/ },
  { hash: '#t=1e309', says: /"#t=1e309" is not a moment of the show/ },
  { hash: '#t=0:75', says: /"#t=0:75" is not a moment of the show/ },
  { hash: '#t=2:00', says: /"#t=2:00" is past the end of the show, which is 1:08\.09 long/ },
  { hash: '#r=', says: /The link's record "#r=" is not a record number: write a whole number from 0 to 4228/ },
  { hash: '#r=99999', says: /"#r=99999" is past the show's final record, 4228/ },
  { hash: '#r=12.5', says: /"#r=12\.5" is not a record number/ },
  { hash: '#t=5%', says: /"#t=5%" has a broken %-escape/ },
  { hash: '#when=5', says: /The link "#when=5" names no moment of the show/ },
];

test('a malformed link says what is wrong and waits paused at the start, even with ?flashing=full', async () => {
  for (const { hash, says } of kBadLinks) {
    const { context, page, errors } = await openPage(`${site.url}?flashing=full${hash}`);
    const s = await waitForStatus(page, (x) => x.phase === 'playing' && x.record === 0, `${hash}: the show at its start`);
    assert.equal(s.paused, true, `${hash}: the show must not play on a broken link`);
    assert.match(s.linkProblem, says, hash);
    assert.match(s.linkProblem, /The show waits at its start: Space or a click plays it\.$/, hash);
    assert.equal(await page.isVisible('#link-problem'), true, hash);
    assert.deepEqual(errors, [], hash);
    // Space plays from the start, and the line goes.
    await page.keyboard.press('Space');
    await waitForStatus(page, (x) => !x.paused && x.record > 0 && x.linkProblem === '', `${hash}: Space to play`);
    await context.close();
  }
});

test('with the flashing card, a malformed link is told above it and its Play starts at the beginning', async () => {
  const { context, page, errors } = await openPage(`${site.url}#t=abc`);
  await page.waitForSelector('#link-problem', { state: 'visible' });
  const s = await status(page);
  assert.equal(s.card, true);
  assert.equal(s.record, -1, 'nothing is shown behind the card');
  assert.match(s.linkProblem, /"#t=abc" is not a moment of the show.*Play starts the show from the beginning\.$/);
  await page.click('#play-full');
  await waitForStatus(page, (x) => !x.paused && x.record > 0 && x.linkProblem === '', 'Play to play from the start');
  assert.deepEqual(errors, []);
  await context.close();
});

// The link the share control makes for each moment, and that link opened again.
test('Share copies a link to the moment on screen that opens that record again', async () => {
  const { context, page, errors } = await openPage(`${site.url}?flashing=full#r=2500`, {});
  await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: site.url });
  for (const record of [2500, 1, 4228]) {
    await page.evaluate((n) => window.introPage.seekTo(n), record);
    await waitForStatus(page, (x) => x.paused && x.record === record, `record ${record}`);
    await page.click('#share');
    const s = await waitForStatus(page, (x) => /copied$/.test(x.message), 'the confirmation');
    const copied = await page.evaluate(() => navigator.clipboard.readText());
    const expected = { 2500: '#t=0:35.72', 1: '#t=0:00.02', 4228: '#t=1:00.40' }[record];
    assert.equal(copied, `${site.url}${expected}`, 'the link, without the flashing choice');
    assert.equal(s.message, `Link to ${expected.slice(3)} copied`);
    assert.equal(await page.isVisible('#share-box'), false);
    // The link opens the same record.
    const other = await context.newPage();
    await other.goto(`${copied.replace('#', '?flashing=full#')}`);
    await waitForStatus(other, (x) => x.paused && x.record === record, `${copied} to open record ${record}`);
    await other.close();
  }
  // While it plays, the link is to the record on screen as the button is pressed.
  await page.evaluate(() => window.introPage.seekTo(100));
  await waitForStatus(page, (x) => x.paused && x.record === 100, 'record 100');
  await page.keyboard.press('Space');
  const playing = await waitForStatus(page, (x) => !x.paused && x.record > 100, 'the show to go on');
  await page.click('#share');
  const after = await waitForStatus(page, (x) => /copied$/.test(x.message), 'the confirmation');
  const link = await page.evaluate(() => navigator.clipboard.readText());
  const other = await context.newPage();
  await other.goto(`${link.replace('#', '?flashing=full#')}`);
  const opened = await waitForStatus(other, (x) => x.paused && x.record >= 0, `${link} to open`);
  assert.ok(opened.record >= playing.record && opened.record <= after.record,
    `${link} opens record ${opened.record}, on screen were ${playing.record} to ${after.record}`);
  assert.deepEqual(errors, []);
  await context.close();
});

test('where the clipboard is refused, the link is shown selected to copy by hand', async () => {
  const context = await browser.newContext({ viewport: { width: 1280, height: 720 } });
  await context.addInitScript(() => {
    navigator.clipboard.writeText = () => Promise.reject(new DOMException('Write permission denied.', 'NotAllowedError'));
  });
  const page = await context.newPage();
  await page.goto(`${site.url}?flashing=full#r=700`);
  await waitForStatus(page, (x) => x.paused && x.record === 700, 'record 700');
  await page.click('#share');
  const s = await waitForStatus(page, (x) => /^Copy the link/.test(x.message), 'the fallback');
  assert.equal(s.message, 'Copy the link to 0:10.00 below (the browser did not let the page copy it)');
  assert.equal(await page.isVisible('#share-box'), true);
  assert.equal(await page.inputValue('#share-link'), `${site.url}#t=0:10.00`);
  const selected = await page.evaluate(() => {
    const f = document.getElementById('share-link');
    return document.activeElement === f && f.selectionStart === 0 && f.selectionEnd === f.value.length;
  });
  assert.equal(selected, true, 'the link is focused and selected');
  // Keys in the box do not reach the show, and Close takes it away.
  await page.keyboard.press('Space');
  assert.equal((await status(page)).paused, true);
  await page.click('#share-close');
  assert.equal(await page.isVisible('#share-box'), false);
  await context.close();
});

test('the page carries link previews: title, description and a preview picture of the site', async () => {
  const { context, page } = await openPage(`${site.url}?flashing=full`);
  const tags = await page.evaluate(() => Object.fromEntries(
    [...document.querySelectorAll('meta[property^="og:"], meta[name^="twitter:"], meta[name="description"]')]
      .map((m) => [m.getAttribute('property') ?? m.getAttribute('name'), m.content])));
  assert.equal(tags['og:title'], 'Intro');
  assert.equal(tags['twitter:title'], 'Intro');
  assert.equal(tags['twitter:card'], 'summary_large_image');
  assert.match(tags['og:description'], /demo show in seven scenes/);
  assert.equal(tags['twitter:description'], tags['og:description']);
  assert.equal(tags.description, tags['og:description']);
  assert.equal(tags['twitter:image'], tags['og:image']);
  assert.ok(!/@/.test(JSON.stringify(tags)), `every placeholder filled in: ${JSON.stringify(tags)}`);
  // The picture is the site's, a PNG of the size the tags say, kept for offline use too.
  const worker = await readFile(path.join(siteDir, 'service-worker.js'), 'utf8');
  assert.match(worker, /name: 'preview\.png', size: \d+, sha256: '[0-9a-f]{64}'/);
  const image = new URL(tags['og:image'], page.url());
  assert.equal(image.pathname.replace(/^.*\//, ''), 'preview.png');
  const served = new URL('preview.png', site.url).href;
  const size = await page.evaluate((src) => new Promise((resolve, reject) => {
    const img = new Image();
    img.onload = () => resolve([img.naturalWidth, img.naturalHeight]);
    img.onerror = () => reject(new Error(`${src} did not load`));
    img.src = src;
  }), served);
  assert.deepEqual(size, [Number(tags['og:image:width']), Number(tags['og:image:height'])]);
  assert.equal(tags['og:image:type'], 'image/png');
  await context.close();
});
