// The plan of reduced flashing in the page: paused at the start with the show as made, R asks for
// reduced flashing and the page makes its plan (the show on the virtual clock, twice over its
// flashing stretch, in WebAssembly, the browser given its turn between steps). Prints the time from
// the key to reduced flashing being on, on the page's clock, for each of RUNS fresh pages
// (default 5), and the median.
//   node bench/web/flashing_plan.mjs build-web/site [RUNS]
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { createRequire } from 'node:module';

// playwright-core as the web tests have it (web/node_modules, scripts/install-npm-deps.sh).
const { chromium } = createRequire(new URL('../../web/package.json', import.meta.url))('playwright-core');

const [siteDir, runsText] = process.argv.slice(2);
const runs = Number(runsText ?? 5);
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
  executablePath: process.env.INTRO_CHROMIUM ?? '/usr/bin/chromium',
  args: ['--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run'],
});
const times = [];
for (let i = 0; i < runs; i += 1) {
  const page = await browser.newPage({ viewport: { width: 1280, height: 720 } });
  await page.goto(`http://127.0.0.1:${server.address().port}/?flashing=full#r=0`);
  await page.waitForFunction(() => window.introPage.status().paused && window.introPage.status().record === 0);
  const ms = await page.evaluate(() => new Promise((resolve) => {
    const t0 = performance.now();
    document.dispatchEvent(new KeyboardEvent('keydown', { key: 'r', bubbles: true }));
    const poll = () => {
      const s = window.introPage.status();
      if (s.flashing === 'reduced' && !s.preparing) resolve(performance.now() - t0);
      else setTimeout(poll, 0);
    };
    poll();
  }));
  times.push(ms);
  await page.close();
}
times.sort((a, b) => a - b);
console.log(`page plan of reduced flashing: ${times.map((t) => t.toFixed(0)).join(', ')} ms; median ${times[Math.floor(times.length / 2)].toFixed(0)} ms`);
await browser.close();
server.close();
