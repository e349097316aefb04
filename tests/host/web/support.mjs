// What the browser tests and the page's benchmarks share: Debian's Chromium driven by
// playwright-core, a server whose folder can be changed or that can be stopped, the native
// build's records, and the comparison of a canvas with a record.
import assert from 'node:assert/strict';
import { before, after } from 'node:test';
import { spawn } from 'node:child_process';
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');
// playwright-core is the web page's own dependency, in web/node_modules.
const { chromium } = createRequire(path.join(repo, 'web/package.json'))('playwright-core');

// Debian's Chromium (or INTRO_CHROMIUM), headless, without the background work it does online.
export function launchBrowser() {
  return chromium.launch({
    executablePath: process.env.INTRO_CHROMIUM ?? '/usr/bin/chromium',
    headless: true,
    args: ['--disable-gpu', '--disable-background-networking', '--disable-component-update',
      '--disable-sync', '--no-first-run'],
  });
}

// The site under test (INTRO_WEB_SITE, or build-web/site of the repository) served on 127.0.0.1
// and one browser, for the tests of one file: started before the first and stopped after the
// last; `site` and `browser` are set once started.
export function sharedSiteAndBrowser() {
  const shared = { dir: path.resolve(process.env.INTRO_WEB_SITE ?? path.join(repo, 'build-web/site')), site: null, browser: null };
  before(async () => {
    shared.site = await serveSite({ dir: shared.dir });
    shared.browser = await launchBrowser();
  });
  after(async () => {
    await shared.browser?.close();
    await shared.site?.stop();
  });
  return shared;
}

export const kRecordBytes = 64000 + 768;
const kPictureBytes = 64000;

const kTypes = {
  '.html': 'text/html', '.js': 'text/javascript', '.mjs': 'text/javascript',
  '.css': 'text/css', '.wasm': 'application/wasm', '.png': 'image/png',
  '.webmanifest': 'application/manifest+json',
};

// Serves the files of `root.dir` (which the test may change) on 127.0.0.1 until stop(); names in
// `hidden` answer 404, as if the file had been taken away.
export function serveSite(root, hidden = new Set()) {
  const server = createServer(async (req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname).replace(/^\/+/, '') || 'index.html';
    const file = path.join(root.dir, name);
    if (hidden.has(name) || !file.startsWith(root.dir + path.sep)) {
      res.writeHead(404).end();
      return;
    }
    try {
      const body = await readFile(file);
      res.writeHead(200, { 'Content-Type': kTypes[path.extname(name)] ?? 'application/octet-stream' });
      res.end(body);
    } catch {
      res.writeHead(404).end();
    }
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => resolve({
      url: `http://127.0.0.1:${server.address().port}/`,
      // Nothing answers any more, not even on a connection kept open.
      stop: () => new Promise((done) => {
        server.close(done);
        server.closeAllConnections();
      }),
    }));
  });
}

// The records `wanted` of the native program's capture (with the data files of `dataDir`).
export function nativeRecords(nativeDir, dataDir, wanted) {
  const last = Math.max(...wanted);
  const intro = path.join(nativeDir, 'intro');
  if (!existsSync(intro)) throw new Error(`${intro} is missing: build the native program first`);
  return new Promise((resolve, reject) => {
    const child = spawn(intro, ['--capture', '-', '--data', dataDir], { stdio: ['ignore', 'pipe', 'inherit'] });
    const kept = new Map();
    let pending = Buffer.alloc(0);
    let index = 0;
    let done = false;
    child.stdout.on('data', (chunk) => {
      if (done) return;
      pending = Buffer.concat([pending, chunk]);
      while (pending.length >= kRecordBytes && !done) {
        if (wanted.includes(index)) kept.set(index, Buffer.from(pending.subarray(0, kRecordBytes)));
        pending = pending.subarray(kRecordBytes);
        if (index === last) {
          done = true;
          child.kill();
          resolve(kept);
        }
        index += 1;
      }
    });
    child.on('error', reject);
    child.on('exit', () => {
      if (!done) reject(new Error(`the native capture ended after ${index} records`));
    });
  });
}

const expand6 = (v) => ((v & 63) << 2) | ((v & 63) >> 4);

export function assertSamePicture(actual, record, index) {
  const expected = Buffer.alloc(kPictureBytes * 4);
  for (let p = 0; p < kPictureBytes; p += 1) {
    const c = record[p];
    for (let k = 0; k < 3; k += 1) expected[4 * p + k] = expand6(record[kPictureBytes + 3 * c + k]);
    expected[4 * p + 3] = 255;
  }
  assert.equal(actual.length, expected.length);
  const first = actual.findIndex((v, i) => v !== expected[i]);
  assert.equal(first, -1, first < 0 ? '' :
    `record ${index}: pixel (${(first >> 2) % 320}, ${Math.floor((first >> 2) / 320)}) channel ${first & 3} ` +
    `is ${actual[first]} on the canvas, ${expected[first]} in the native record`);
}

// The canvas after the next two animation frames, as RGBA bytes.
export async function canvasPixels(page) {
  const bytes = await page.evaluate(async () => {
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    const c = document.getElementById('screen');
    return Array.from(c.getContext('2d').getImageData(0, 0, c.width, c.height).data);
  });
  return Buffer.from(bytes);
}

export const status = (page) => page.evaluate(() => window.introPage.status());

export async function waitForStatus(page, predicate, what, timeoutMs = 10000) {
  const start = Date.now();
  for (;;) {
    // While the page loads anew (a reload it makes itself), there is no status to read yet.
    const s = await status(page).catch((error) => {
      if (/Execution context was destroyed|Cannot find context|introPage is undefined|reading 'status'/.test(error.message)) return null;
      throw error;
    });
    if (s !== null && predicate(s)) return s;
    if (Date.now() - start > timeoutMs) throw new Error(`timed out waiting for ${what}: ${JSON.stringify(s)}`);
    await new Promise((r) => setTimeout(r, 10));
  }
}
