// Takes the screenshots of the page for the documentation: the site served on 127.0.0.1, the show
// paused at a given record, in a 1280x720 window or, with a size like 390x844, as a phone (touch,
// a device pixel ratio of 3). The link skips the flashing notice, as a kiosk's would; with `card`
// for RECORD the picture is of that notice instead, as a visitor first sees the page.
//   node tests/host/web/screenshot.mjs SITE_DIR RECORD|card OUT.png [WIDTHxHEIGHT]
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

// playwright-core is the web page's own dependency, in web/node_modules.
const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');
const { chromium } = createRequire(path.join(repo, 'web/package.json'))('playwright-core');

const [siteDir, recordText, out, sizeText] = process.argv.slice(2);
const phone = sizeText !== undefined;
const [width, height] = phone ? sizeText.split('x').map(Number) : [1280, 720];
const card = recordText === 'card';
const record = Number(recordText);
const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm' };
const server = createServer(async (req, res) => {
  const name = new URL(req.url, 'http://x').pathname.slice(1) || 'index.html';
  try {
    const body = await readFile(path.join(siteDir, path.basename(name)));
    res.writeHead(200, { 'Content-Type': types[path.extname(name)] ?? 'application/octet-stream' }).end(body);
  } catch {
    res.writeHead(404).end();
  }
});
await new Promise((r) => server.listen(0, '127.0.0.1', r));
const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  args: ['--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run'],
});
const page = await browser.newPage({
  viewport: { width, height },
  ...(phone ? { isMobile: true, hasTouch: true, deviceScaleFactor: 3 } : {}),
});
if (card) {
  await page.goto(`http://127.0.0.1:${server.address().port}/`);
  await page.waitForSelector('#flashing-card', { state: 'visible' });
} else {
  await page.goto(`http://127.0.0.1:${server.address().port}/?flashing=full`);
  await page.waitForFunction(() => window.introPage.status().record >= 0);
  await page.keyboard.press('Space');
  await page.waitForFunction(() => window.introPage.status().paused);
  await page.evaluate((n) => window.introPage.step(n - window.introPage.status().record), record);
  await page.waitForFunction((n) => window.introPage.status().record === n, record);
}
await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
await page.screenshot({ path: out });
await browser.close();
server.close();
