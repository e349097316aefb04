// The page's record store: for each of RUNS fresh pages (default 5), the time from the page's
// start (navigation, on the page's clock) to the first picture on the canvas (first light), to
// the store's first record, to the whole store and to the stretches of the plan of reduced
// flashing (counted in the worker after the fill), the store's size, and the peak resident size
// of the page's renderer process (the page, its worker and both WebAssembly memories; VmHWM of
// the largest renderer), then the medians and the worst.
//   node bench/web/store.mjs build-web/site [RUNS]
import path from 'node:path';
import { readFileSync } from 'node:fs';

import { launchBrowser, serveSite } from '../../tests/host/web/support.mjs';

const [siteDir, runsText] = process.argv.slice(2);
const runs = Number(runsText ?? 5);
const site = await serveSite({ dir: path.resolve(siteDir) });
const browser = await launchBrowser();

// The peak resident sizes (MB) of the browser's renderer processes, found through the browser's
// own process list (the DevTools protocol's SystemInfo.getProcessInfo).
const cdp = await browser.newBrowserCDPSession();
async function rendererPeaksMb() {
  const { processInfo } = await cdp.send('SystemInfo.getProcessInfo');
  const peaks = [];
  for (const p of processInfo.filter((x) => x.type === 'renderer')) {
    try {
      const status = readFileSync(`/proc/${p.id}/status`, 'utf8');
      peaks.push(Number(/VmHWM:\s+([0-9]+) kB/.exec(status)[1]) / 1024);
    } catch {
      // gone meanwhile
    }
  }
  return peaks;
}

const rows = [];
for (let i = 0; i < runs; i += 1) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 720 } });
  const page = await context.newPage();
  await page.goto(`${site.url}?flashing=full`);
  const firstLightMs = await page.evaluate(() => new Promise((resolve) => {
    const c = document.getElementById('screen');
    const look = () => {
      const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
      for (let p = 0; p < d.length; p += 4) {
        if (d[p] | d[p + 1] | d[p + 2]) {
          resolve(performance.now());
          return;
        }
      }
      requestAnimationFrame(look);
    };
    look();
  }));
  // A page without a record store (an earlier build, for comparison) plays 3 s instead.
  const hasStore = await page.evaluate(() => 'store' in window.introPage.status());
  if (hasStore) await page.waitForFunction(() => window.introPage.status().store.planMs !== null, null, { timeout: 60000 });
  else await new Promise((r) => setTimeout(r, 3000));
  const s = hasStore ? (await page.evaluate(() => window.introPage.status())).store : {};
  const peakMb = Math.max(...(await rendererPeaksMb()));
  rows.push({ firstLightMs, ...s, peakMb });
  await context.close();
}
const median = (k) => rows.map((r) => r[k]).sort((a, b) => a - b)[Math.floor(rows.length / 2)];
const worst = (k) => Math.max(...rows.map((r) => r[k]));
for (const [k, label, unit, digits] of [
  ['firstLightMs', 'first light', 'ms', 0], ['firstMs', 'first record in the store', 'ms', 0],
  ['fullMs', 'whole store', 'ms', 0], ['planMs', 'stretches of reduced flashing', 'ms', 0],
  ['peakMb', 'peak resident size of the page\'s renderer', 'MB', 1]]) {
  if (rows[0][k] === undefined) continue;
  console.log(`${label}: ${rows.map((r) => r[k].toFixed(digits)).join(', ')} ${unit}; median ${median(k).toFixed(digits)}, worst ${worst(k).toFixed(digits)}`);
}
if (rows[0].bytes !== undefined) console.log(`store: ${rows[0].available} records, ${(rows[0].bytes / 1e6).toFixed(2)} MB`);
await browser.close();
await site.stop();
