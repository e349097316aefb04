// The page's contract with the show's module is names: the key map's actions, the commands and
// the timeline come from intro_describe, and the page restates no number or order of the show's.
// An action inserted into the key table, or the actions reordered, changes nothing the page
// relies on; a name the page uses that the module lacks is an error at the start.
//
//   INTRO_WEB_SITE=build-web/site node --test tests/host/web/names.test.mjs
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { launchBrowser, serveSite, waitForStatus } from './support.mjs';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');
const siteDir = path.resolve(process.env.INTRO_WEB_SITE ?? path.join(repo, 'build-web/site'));
// Every script of the page (the service worker holds no show constant either).
const kScripts = ['page.js', 'driver.js', 'preview.js', 'links.js', 'flashing.js', 'store.js', 'worker.js',
  'site-cache.js', 'controls.js'];

let browser;
let site;
let page;
let context;
const messages = [];

before(async () => {
  site = await serveSite({ dir: siteDir });
  browser = await launchBrowser();
  context = await browser.newContext({ viewport: { width: 1280, height: 720 } });
  page = await context.newPage();
  page.on('console', (m) => messages.push({ type: m.type(), text: m.text() }));
  page.on('pageerror', (e) => messages.push({ type: 'pageerror', text: String(e) }));
  await page.goto(`${site.url}?flashing=full`);
  await waitForStatus(page, (s) => s.phase === 'playing' && s.record >= 1, 'the show to run');
});

after(async () => {
  await context?.close();
  await browser?.close();
  await site?.stop();
});

test('every command and action the page uses is one the module names, and the key map names actions', async () => {
  const names = await page.evaluate(() => window.introPage.names());
  const { description } = names;
  assert.deepEqual(names.missing, []);
  assert.ok(names.commands.length > 0 && names.actions.length > 0, JSON.stringify(names));
  for (const n of names.commands) assert.ok(description.commands.includes(n), `no command "${n}"`);
  for (const n of names.actions) assert.ok(description.actions.includes(n), `no action "${n}"`);
  assert.ok(description.keys.length > 20, 'the key map');
  for (const b of description.keys) {
    for (const a of [b.playing, b.paused]) {
      assert.equal(typeof a, 'string', `${b.keys}: an action by number`);
      assert.ok(description.actions.includes(a), `${b.keys}: no action "${a}"`);
    }
  }
  // A name the module does not have is refused at once, not passed on as something else.
  const refused = await page.evaluate(() => {
    try {
      window.introDriver.send('noSuchCommand', 1);
      return null;
    } catch (e) {
      return e.message;
    }
  });
  assert.match(refused ?? '', /no command "noSuchCommand"/);
  assert.deepEqual(messages.filter((m) => m.type === 'error' || m.type === 'pageerror'), []);
});

test('the page scripts hold no action or command number and none of the show\'s numbers', async () => {
  const { description } = await page.evaluate(() => window.introPage.names());
  const t = description.timeline;
  // The show's records, its final record, each scene's first record and length, its rate.
  const showNumbers = new Set([t.records, t.records - 1, 70,
    ...t.scenes.map((s) => s.first).filter((n) => n > 0), ...t.scenes.map((s) => s.length)]);
  const named = [...description.actions, ...description.commands];
  for (const file of kScripts) {
    const text = await readFile(path.join(siteDir, file), 'utf8');
    for (const n of showNumbers) {
      assert.doesNotMatch(text, new RegExp(`(^|[^\\w.])${n}(?![\\w.])`, 'm'), `${file} restates ${n}`);
    }
    for (const name of named) {
      assert.doesNotMatch(text, new RegExp(`\\b${name}\\s*[:=]\\s*\\d`), `${file} numbers ${name}`);
    }
    // Nor a test of an action by its number, as `action >= 1 && action <= 4` was.
    assert.doesNotMatch(text, /\baction\s*[<>=!]=*\s*\d/, `${file} compares an action with a number`);
  }
});
