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
  // The letters YouTube writes, read by the program's own parser.
  { hash: '#t=35.7s', record: 2499 },
  { hash: '#t=0m35.71s', record: 2499 },
  { hash: '#t=20s', record: 1400 },
  // In the closing delay, its time on the show's one clock.
  { hash: '#t=1m2s', record: 4228, time: '1:02.00' },
  { hash: '#t=1:03.4', record: 4228, time: '1:03.40' },
];

test('a link opens the record that --from starts at, paused', async () => {
  for (const { hash, record, time } of kGoodLinks) {
    const { context, page, errors } = await openPage(`${site.url}?flashing=full${hash}`);
    const s = await waitForStatus(page, (x) => x.paused && x.record === record && (!time || x.time === time),
      `${hash} to open record ${record}${time ? ` at ${time}` : ''}`);
    assert.equal(s.linkProblem, '', hash);
    assert.deepEqual(errors, [], hash);
    await context.close();
  }
});

// Malformed links and what the line at the top must say.
const kBadLinks = [
  { hash: '#t=abc', says: /The link's time "#t=abc" is not a moment of the show: write a time like #t=35\.7, #t=0:35\.71 or #t=1m2s/ },
  { hash: '#t=1m2', says: /"#t=1m2" is not a moment of the show/ },
  { hash: '#t=2m', says: /"#t=2m" is past the end of the show, which is 1:08\.09 long/ },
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

// The fragment of the address, without the '#'.
const fragmentOf = (page) => page.evaluate(() => location.hash.replace(/^#/, ''));

test('a fragment changed while the page is open is followed at once, paused there', async () => {
  const { context, page, errors } = await openPage(`${site.url}?flashing=full#r=100`);
  await waitForStatus(page, (x) => x.paused && x.record === 100, 'record 100');
  // Playing, then the address edited: the show goes there and waits.
  await page.keyboard.press('Space');
  await waitForStatus(page, (x) => !x.paused && x.record > 100, 'the show to play');
  await page.evaluate(() => { location.hash = '#r=3100'; });
  await waitForStatus(page, (x) => x.paused && x.record === 3100 && !x.seeking, '#r=3100 to be followed');
  // A link on the page, in the time forms.
  for (const [href, record, time] of [['#t=1m2s', 4228, '1:02.00'], ['#t=35.7s', 2499, '0:35.70'], ['#t=0:10', 700, '0:10.00']]) {
    await page.evaluate((h) => {
      const a = document.createElement('a');
      a.href = h;
      a.textContent = h;
      document.body.appendChild(a);
      a.click();
      a.remove();
    }, href);
    const s = await waitForStatus(page, (x) => x.paused && x.record === record && x.time === time && !x.seeking, `${href} to be followed`);
    assert.equal(s.linkProblem, '', href);
  }
  // A malformed one is told, and the show stays where it is.
  await page.evaluate(() => { location.hash = '#t=abc'; });
  const bad = await waitForStatus(page, (x) => x.linkProblem !== '', 'the line about #t=abc');
  assert.match(bad.linkProblem, /"#t=abc" is not a moment of the show.*The show stays where it is\.$/);
  assert.equal(bad.record, 700);
  assert.equal(await page.isVisible('#link-problem'), true);
  // Back in the browser's history: the moment before, again.
  await page.goBack();
  await waitForStatus(page, (x) => x.paused && x.record === 700 && x.linkProblem === '', 'back to #t=0:10');
  assert.deepEqual(errors, []);
  await context.close();
});

test('the address names the moment on screen and nothing else: paused a link to it, playing none', async () => {
  const { context, page, errors } = await openPage(`${site.url}?flashing=full#r=1000`);
  await waitForStatus(page, (x) => x.paused && x.record === 1000, 'record 1000');
  assert.equal(await fragmentOf(page), 't=0:14.29');
  // Stepping, the address follows.
  await page.keyboard.press('.');
  await waitForStatus(page, (x) => x.record === 1001, 'a step');
  await page.waitForFunction(() => location.hash === '#t=0:14.30');
  // Playing, the old moment is taken out of the address (the flashing choice stays).
  await page.keyboard.press('Space');
  await waitForStatus(page, (x) => !x.paused && x.record > 1001, 'the show to play');
  await page.waitForFunction(() => location.hash === '');
  assert.equal(new URL(page.url()).search, '?flashing=full');
  // A reload while playing starts the show from the beginning, as a video page does.
  await page.reload();
  const fresh = await waitForStatus(page, (x) => x.phase === 'playing' && x.record >= 0 && !x.paused, 'the reloaded page to play');
  assert.ok(fresh.record < 700, `the reload started at record ${fresh.record}`);
  // Paused in the closing delay, the address is its time on the show's clock, and a reload opens
  // that moment again, paused.
  await page.evaluate(() => window.introPage.seekToClock(64000));
  await page.keyboard.press('k');
  const held = await waitForStatus(page, (x) => x.paused && x.phase === 'closing', 'paused in the closing delay');
  await page.waitForFunction((t) => location.hash === `#t=${t}`, held.time);
  await page.reload();
  await waitForStatus(page, (x) => x.paused && x.phase === 'closing' && x.time === held.time, `the reload to open ${held.time}`);
  // At the end, no moment is named.
  await page.keyboard.press('Space');
  await waitForStatus(page, (x) => x.phase === 'ended', 'the end', 15000);
  await page.waitForFunction(() => location.hash === '');
  assert.deepEqual(errors, []);
  await context.close();
});
