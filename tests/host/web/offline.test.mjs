// Browser tests of the installable, offline site: after one visit the page plays with no server
// and no network, the pictures exactly the native build's; and a new build of the site on the
// server replaces the kept one: the open page says so, the next load plays the new one, and the
// old copy is gone from the browser.
//
//   INTRO_WEB_SITE=build-web/site INTRO_NATIVE_BUILD=build node --test tests/host/web/
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { cp, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { createHash } from 'node:crypto';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import {
  assertSamePicture, canvasPixels, launchBrowser, nativeRecords, serveSite, status, waitForStatus,
} from './support.mjs';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');
const siteDir = path.resolve(process.env.INTRO_WEB_SITE ?? path.join(repo, 'build-web/site'));
const nativeDir = path.resolve(process.env.INTRO_NATIVE_BUILD ?? path.join(repo, 'build'));

let browser;
let records;
let scratch;

before(async () => {
  records = await nativeRecords(nativeDir, siteDir, [...Array(120).keys()]);
  scratch = await mkdtemp(path.join(tmpdir(), 'intro-offline-test-'));
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  if (scratch) await rm(scratch, { recursive: true, force: true });
});

async function openContext() {
  const context = await browser.newContext({ viewport: { width: 1280, height: 720 } });
  const page = await context.newPage();
  const messages = [];
  page.on('console', (m) => messages.push({ type: m.type(), text: m.text() }));
  page.on('pageerror', (e) => messages.push({ type: 'pageerror', text: String(e) }));
  return { context, page, messages };
}

const problems = (messages) => messages.filter((m) => ['error', 'warning', 'pageerror'].includes(m.type));
const cacheNames = (page) => page.evaluate(() => caches.keys());
async function waitForCaches(page, want, timeoutMs = 10000) {
  const start = Date.now();
  for (;;) {
    const names = await cacheNames(page);
    if (JSON.stringify(names) === JSON.stringify(want)) return;
    if (Date.now() - start > timeoutMs) assert.deepEqual(names, want, 'the caches the browser keeps');
    await new Promise((r) => setTimeout(r, 50));
  }
}
// The service worker's text with the entry of `name` changed to say `bytes`.
function listed(worker, name, bytes) {
  const entry = new RegExp(`\\{ name: '${name.replace('.', '\\.')}', size: \\d+, sha256: '[0-9a-f]{64}' \\}`);
  assert.match(worker, entry, `the worker lists ${name}`);
  return worker.replace(entry,
    `{ name: '${name}', size: ${bytes.length}, sha256: '${createHash('sha256').update(bytes).digest('hex')}' }`);
}
const versionOf = async (dir) =>
  (await readFile(path.join(dir, 'service-worker.js'), 'utf8')).match(/const kVersion = '([0-9a-f]+)'/)[1];

// Each test stops its server and closes its context also when it fails: a server left open would
// keep the test process from ending.
test('after one visit the page plays with no server and no network', async (t) => {
  const root = { dir: siteDir };
  const site = await serveSite(root);
  const { context, page, messages } = await openContext();
  t.after(() => Promise.all([context.close(), site.stop()]));
  await page.goto(`${site.url}?flashing=full`);
  await waitForStatus(page, (s) => s.offlineReady && s.record >= 1, 'the site to be kept for offline use');
  assert.deepEqual(await cacheNames(page), [`intro-${await versionOf(siteDir)}`]);

  await context.setOffline(true);
  await site.stop();
  await page.reload();
  await waitForStatus(page, (s) => s.phase === 'playing' && s.record >= 5, 'the show to play offline');
  await page.keyboard.press('Space');
  const s = await waitForStatus(page, (x) => x.paused, 'the pause');
  assert.ok(s.record < 120, `paused at record ${s.record}`);
  // The data files came from the kept copy: the title card's text is there, pixel for pixel.
  assertSamePicture(await canvasPixels(page), records.get(s.record), s.record);
  assert.deepEqual(problems(messages), []);
});

test('a new build on the server replaces the kept site: the open page says so, the next load plays it', async (t) => {
  // Two builds of the site: B differs from A in its page and so in its service worker's version.
  const a = path.join(scratch, 'a');
  const b = path.join(scratch, 'b');
  await cp(siteDir, a, { recursive: true });
  await cp(siteDir, b, { recursive: true });
  const indexB = (await readFile(path.join(b, 'index.html'), 'utf8'))
    .replace('<title>', '<meta name="intro-test-build" content="B">\n<title>');
  await writeFile(path.join(b, 'index.html'), indexB);
  const versionA = await versionOf(a);
  const versionB = versionA.split('').reverse().join('');
  // B's worker lists B's page as it is: it keeps only files that are what its list says.
  const workerB = listed(await readFile(path.join(b, 'service-worker.js'), 'utf8'), 'index.html', Buffer.from(indexB))
    .replace(versionA, versionB);
  await writeFile(path.join(b, 'service-worker.js'), workerB);

  const root = { dir: a };
  const site = await serveSite(root);
  const { context, page, messages } = await openContext();
  t.after(() => Promise.all([context.close(), site.stop()]));
  const build = () => page.evaluate(() => document.querySelector('meta[name="intro-test-build"]')?.content ?? 'A');
  await page.goto(`${site.url}?flashing=full`);
  await waitForStatus(page, (s) => s.offlineReady && s.record >= 1, 'the site to be kept for offline use');
  assert.equal((await status(page)).updateReady, false, 'the first visit is no update');

  root.dir = b;
  await page.reload();
  // This load is still the kept build A; meanwhile B is fetched and takes over.
  await waitForStatus(page, (s) => s.updateReady, 'the new build to take over', 60000);
  assert.equal(await build(), 'A');
  // The page switches to the new worker as it activates, and the worker then removes the old
  // copy (which takes a moment while the old one is still in use).
  await waitForCaches(page, [`intro-${versionB}`]);
  await page.keyboard.press('Space');
  await waitForStatus(page, (x) => x.paused, 'the pause');
  assert.match(await page.textContent('#status'), /new version is ready: reload/);

  await page.reload();
  await waitForStatus(page, (s) => s.offlineReady && s.record >= 1, 'the new build to play');
  assert.equal(await build(), 'B');
  assert.equal((await status(page)).updateReady, false);
  // And B is what is kept: offline, without the server, it is B that plays.
  await context.setOffline(true);
  await site.stop();
  await page.reload();
  await waitForStatus(page, (s) => s.phase === 'playing' && s.record >= 1, 'build B to play offline');
  assert.equal(await build(), 'B');
  assert.deepEqual(problems(messages), []);
});

// The main frame's loads of a page, counted.
function countLoads(page) {
  const loads = { count: 0 };
  page.on('framenavigated', (frame) => {
    if (frame === page.mainFrame()) loads.count += 1;
  });
  return loads;
}
const keptBytes = (page, name) => page.evaluate(async (n) => {
  const response = await caches.match(n);
  return response ? (await response.arrayBuffer()).byteLength : -1;
}, name);

// The show's code and the script that loads it, each cut in half on the server.
for (const file of ['intro.wasm', 'intro.js']) {
  test(`a site half uploaded (${file}) is not kept; once the server has it whole, the next load plays and keeps it`, async (t) => {
    const dir = path.join(scratch, `half-${file}`);
    await cp(siteDir, dir, { recursive: true });
    const whole = await readFile(path.join(siteDir, file));
    await writeFile(path.join(dir, file), whole.subarray(0, whole.length >> 1));
    const site = await serveSite({ dir });
    const { context, page } = await openContext();
    t.after(() => Promise.all([context.close(), site.stop()]));
    const loads = countLoads(page);
    await page.goto(`${site.url}?flashing=full`);
    // The cut code does not compile (or parse): the page drops what it kept and reloads once, which
    // fails the same way, and then says so and stays.
    await waitForStatus(page, (s) => s.phase === 'failed', 'the start to fail', 15000);
    assert.equal(loads.count, 2, 'one load, and one reload from the network');
    assert.equal(await page.textContent('#status'), 'The show could not be started.');
    // The worker refused the cut file: nothing of the site is kept.
    const active = await page.evaluate(async () => Boolean((await navigator.serviceWorker.getRegistration())?.active));
    assert.equal(active, false, 'no worker took over with the cut site');
    assert.deepEqual(await cacheNames(page), []);

    // The upload finished.
    await writeFile(path.join(dir, file), whole);
    await page.reload();
    await waitForStatus(page, (s) => s.offlineReady && s.record >= 1, 'the whole site to play and be kept', 15000);
    await waitForCaches(page, [`intro-${await versionOf(dir)}`]);
    assert.equal(await keptBytes(page, file), whole.length);
    await context.setOffline(true);
    await site.stop();
    await page.reload();
    await waitForStatus(page, (s) => s.phase === 'playing' && s.record >= 1, 'the kept site to play offline');
  });
}

test('a kept copy gone bad is dropped once (online): the show reloads from the network and is kept again whole', async (t) => {
  const site = await serveSite({ dir: siteDir });
  const { context, page } = await openContext();
  t.after(() => Promise.all([context.close(), site.stop()]));
  const loads = countLoads(page);
  await page.goto(`${site.url}?flashing=full`);
  await waitForStatus(page, (s) => s.offlineReady && s.record >= 1, 'the site to be kept for offline use');
  const version = await versionOf(siteDir);
  const wasm = await readFile(path.join(siteDir, 'intro.wasm'));
  // The kept code cut short, as an older worker that did not check would have kept it.
  await page.evaluate(async ({ name, bytes }) => {
    const cache = await caches.open(name);
    const url = new URL('intro.wasm', location.href).href;
    await cache.put(url, new Response(new Uint8Array(bytes), { headers: { 'Content-Type': 'application/wasm' } }));
  }, { name: `intro-${version}`, bytes: [...wasm.subarray(0, 4096)] });
  assert.equal(await keptBytes(page, 'intro.wasm'), 4096);

  // Offline there is nothing to reload from: the page says so and drops nothing.
  await context.setOffline(true);
  await page.reload();
  await waitForStatus(page, (s) => s.phase === 'failed', 'the start to fail offline', 15000);
  assert.deepEqual(await cacheNames(page), [`intro-${version}`]);
  await context.setOffline(false);

  const before = loads.count;
  await page.reload();
  await waitForStatus(page, (s) => s.phase === 'playing' && s.record >= 1, 'the show to play from the network', 15000);
  assert.equal(loads.count - before, 2, 'the reload, and one more from the network');
  // The worker registered anew keeps the whole site again.
  await waitForStatus(page, (s) => s.offlineReady, 'the site to be kept again', 15000);
  await waitForCaches(page, [`intro-${version}`]);
  assert.equal(await keptBytes(page, 'intro.wasm'), wasm.length);
});
