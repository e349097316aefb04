// The plan of reduced flashing in the page: paused at the start with the show as made, R asks for
// reduced flashing and the page makes its plan (the show on the virtual clock, twice over its
// flashing stretch, in WebAssembly, the browser given its turn between steps). Prints the time from
// the key to reduced flashing being on, on the page's clock, for each of RUNS fresh pages
// (default 5), and the median.
//   node bench/web/flashing_plan.mjs build-web/site [RUNS]
import path from 'node:path';

import { launchBrowser, serveSite } from '../../tests/host/web/support.mjs';

const [siteDir, runsText] = process.argv.slice(2);
const runs = Number(runsText ?? 5);
const site = await serveSite({ dir: path.resolve(siteDir) });
const browser = await launchBrowser();
const times = [];
for (let i = 0; i < runs; i += 1) {
  const page = await browser.newPage({ viewport: { width: 1280, height: 720 } });
  await page.goto(`${site.url}?flashing=full#r=0`);
  await page.waitForFunction(() => window.introPage.status().paused && window.introPage.status().record === 0);
  await page.waitForFunction(() => window.introPage.status().store.planMs !== null, null, { timeout: 30000 });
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
await site.stop();
