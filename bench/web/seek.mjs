// The page's worst seek: paused at the start, a seek to the final record, replayed in
// WebAssembly on the virtual clock. Prints the time from the command to the landing, on the
// page's clock, for each of RUNS seeks (default 5), and the median.
//   node bench/web/seek.mjs build-web/site [RUNS]
import path from 'node:path';

import { launchBrowser, serveSite } from '../../tests/host/web/support.mjs';

const [siteDir, runsText] = process.argv.slice(2);
const runs = Number(runsText ?? 5);
const site = await serveSite({ dir: path.resolve(siteDir) });
const browser = await launchBrowser();
const page = await browser.newPage({ viewport: { width: 1280, height: 720 } });
await page.goto(`${site.url}?flashing=full#r=0`);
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
await site.stop();
