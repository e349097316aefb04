// Reduced flashing in the page, from the R key to reduced flashing on screen (the mode on and no
// "Preparing" left), on the page's clock, for each of RUNS fresh pages (default 5):
// - once the worker's count of the flashes is whole: paused at the start with the show as made,
//   R makes the plan from the count's stretches and the store's records;
// - while the store fills and the count goes on: the show playing as made, R at the first picture
//   and 250, 500 and 1000 ms after it; with each, how far the count had settled the plan when R
//   came (records) and the record on screen.
// Prints each time and the medians.
//   node bench/web/flashing_plan.mjs build-web/site [RUNS]
import path from 'node:path';

import { launchBrowser, serveSite } from '../../tests/host/web/support.mjs';

const [siteDir, runsText] = process.argv.slice(2);
const runs = Number(runsText ?? 5);
const site = await serveSite({ dir: path.resolve(siteDir) });
const browser = await launchBrowser();

// Presses R in the page and resolves with the time to reduced flashing on screen.
const pressR = () => new Promise((resolve) => {
  const t0 = performance.now();
  const before = window.introPage.status();
  const plan = window.introStore.planStretches();
  document.dispatchEvent(new KeyboardEvent('keydown', { key: 'r', bubbles: true }));
  const poll = () => {
    const s = window.introPage.status();
    if (s.flashing === 'reduced' && !s.preparing) {
      resolve({ ms: performance.now() - t0, settled: plan ? plan.settledEnd : 0, record: before.record, sinceStartMs: t0 });
    } else {
      setTimeout(poll, 0);
    }
  };
  poll();
});

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const whole = [];
const early = new Map([[0, []], [250, []], [500, []], [1000, []]]);
for (let i = 0; i < runs; i += 1) {
  const page = await browser.newPage({ viewport: { width: 1280, height: 720 } });
  await page.goto(`${site.url}?flashing=full#r=0`);
  await page.waitForFunction(() => window.introPage.status().paused && window.introPage.status().record === 0);
  await page.waitForFunction(() => window.introPage.status().store.planMs !== null, null, { timeout: 30000 });
  whole.push((await page.evaluate(pressR)).ms);
  await page.close();
  for (const [afterMs, list] of early) {
    const p = await browser.newPage({ viewport: { width: 1280, height: 720 } });
    await p.goto(`${site.url}?flashing=full`);
    await p.waitForFunction(() => window.introPage.status().record >= 0 && window.introPage.status().phase === 'playing');
    if (afterMs > 0) await p.waitForTimeout(afterMs);
    list.push(await p.evaluate(pressR));
    await p.close();
  }
}
console.log(`R once the count is whole: ${whole.map((t) => t.toFixed(0)).join(', ')} ms; median ${median(whole).toFixed(0)} ms`);
for (const [afterMs, list] of early) {
  console.log(`R ${afterMs} ms after the first picture (at ${list.map((r) => r.sinceStartMs.toFixed(0)).join(', ')} ms ` +
    `from the page's start; records on screen ${list.map((r) => r.record).join(', ')}; settled ${list.map((r) => r.settled).join(', ')}): ` +
    `${list.map((r) => r.ms.toFixed(0)).join(', ')} ms; median ${median(list.map((r) => r.ms)).toFixed(0)} ms`);
}
await browser.close();
await site.stop();
