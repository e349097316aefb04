// Seeking on the page through the record store: paused at the start, once the store is whole,
// RUNS seeks (default 200) to records drawn at random (a fixed seed), each timed from the command
// to its picture in the page's canvas buffer, on the page's clock. Prints the median, the 99th
// percentile and the worst.
//   node bench/web/seek.mjs build-web/site [RUNS]
import path from 'node:path';

import { launchBrowser, serveSite } from '../../tests/host/web/support.mjs';

const [siteDir, runsText] = process.argv.slice(2);
const runs = Number(runsText ?? 200);
const site = await serveSite({ dir: path.resolve(siteDir) });
const browser = await launchBrowser();
const page = await browser.newPage({ viewport: { width: 1280, height: 720 } });
await page.goto(`${site.url}?flashing=full#r=0`);
await page.waitForFunction(() => window.introPage.status().paused && window.introPage.status().record === 0);
await page.waitForFunction(() => window.introPage.status().store.complete, null, { timeout: 30000 });
const times = await page.evaluate((n) => {
  // A task of its own after each look, without the clamping of nested timers.
  const channel = new MessageChannel();
  const nextTask = () => new Promise((r) => {
    channel.port1.onmessage = r;
    channel.port2.postMessage(0);
  });
  let seed = 12345;
  const random = () => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed / 2147483648;
  };
  return (async () => {
    const out = [];
    const records = window.introPage.timeline().records;
    for (let i = 0; i < n; i += 1) {
      let k;
      do k = Math.floor(random() * records); while (k === window.introPage.status().record);
      const t0 = performance.now();
      window.introPage.seekTo(k);
      for (;;) {
        await nextTask();
        const s = window.introPage.status();
        if (s.record === k && s.presentedMs >= t0) {
          out.push(s.presentedMs - t0);
          break;
        }
      }
    }
    return out;
  })();
}, runs);
times.sort((a, b) => a - b);
const at = (q) => times[Math.min(times.length - 1, Math.floor(q * times.length))];
console.log(`page seeks through the store (${runs} random records): median ${at(0.5).toFixed(2)} ms, ` +
  `99th percentile ${at(0.99).toFixed(2)} ms, worst ${times[times.length - 1].toFixed(2)} ms`);
await browser.close();
await site.stop();
