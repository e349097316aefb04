// The page's worst seek: paused at the start, a seek to the final record, replayed in
// WebAssembly on the virtual clock. Prints the time from the command to the landing, on the
// page's clock, for each of RUNS seeks (default 5), and the median.
//   node bench/web/seek.mjs build-web/site [RUNS]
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
const page = await browser.newPage({ viewport: { width: 1280, height: 720 } });
await page.goto(`http://127.0.0.1:${server.address().port}/?flashing=full#r=0`);
await page.waitForFunction(() => window.introPage.status().paused && window.introPage.status().record === 0);
const times = [];
for (let i = 0; i < runs; i += 1) {
  const ms = await page.evaluate(() => new Promise((resolve) => {
    const t0 = performance.now();
    window.introPage.seekTo(4228);
    const poll = () => {
      const s = window.introPage.status();
      if (s.record === 4228 && s.phase === 'closing') resolve(s.phaseSinceMs - t0);
      else setTimeout(poll, 0);
    };
    poll();
  }));
  times.push(ms);
  await page.evaluate(() => window.introPage.seekTo(0));
  await page.waitForFunction(() => window.introPage.status().record === 0 && !window.introPage.status().seeking);
}
times.sort((a, b) => a - b);
console.log(`page seek from 0 to 4228: ${times.map((t) => t.toFixed(1)).join(', ')} ms; median ${times[Math.floor(times.length / 2)].toFixed(1)} ms`);
await browser.close();
server.close();
