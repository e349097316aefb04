// Seeking on the page through the record store: paused at the start, once the store is whole,
// ROUNDS rounds (default 5) of RUNS seeks (default 200) to records drawn at random (a fixed seed
// per round), each timed from the command to its picture in the page's canvas buffer, on the
// page's clock. Prints each round's median, 99th percentile and worst, then the worst of all and
// the median of the rounds' worsts: one round's worst is one seek, which a busy machine can delay
// by a few milliseconds on its own.
//   node bench/web/seek.mjs build-web/site [RUNS] [ROUNDS]
import path from 'node:path';

import { launchBrowser, serveSite } from '../../tests/host/web/support.mjs';

const [siteDir, runsText, roundsText] = process.argv.slice(2);
const runs = Number(runsText ?? 200);
const rounds = Number(roundsText ?? 5);
const site = await serveSite({ dir: path.resolve(siteDir) });
const browser = await launchBrowser();
const page = await browser.newPage({ viewport: { width: 1280, height: 720 } });
await page.goto(`${site.url}?flashing=full#r=0`);
await page.waitForFunction(() => window.introPage.status().paused && window.introPage.status().record === 0);
await page.waitForFunction(() => window.introPage.status().store.complete, null, { timeout: 30000 });
const seekRound = (round) => page.evaluate(([n, round]) => {
  // A task of its own after each look, without the clamping of nested timers.
  const channel = new MessageChannel();
  const nextTask = () => new Promise((r) => {
    channel.port1.onmessage = r;
    channel.port2.postMessage(0);
  });
  // The page's own work for each seek, apart from the wait for its task: from the start of the
  // player's tick that shows the record to its picture (the decoding, the pipeline, the RGBA).
  const tick = window.Module._intro_tick;
  let tickStartMs = 0;
  window.Module._intro_tick = (now) => {
    tickStartMs = performance.now();
    return tick(now);
  };
  let seed = 12345 + round;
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
          out.push([s.presentedMs - t0, s.presentedMs - tickStartMs, tickStartMs - t0]);
          break;
        }
      }
    }
    window.Module._intro_tick = tick;
    return out;
  })();
}, [runs, round]);
const worsts = [];
const tickWorsts = [];
for (let round = 0; round < rounds; round += 1) {
  const seeks = await seekRound(round);
  const times = seeks.map((s) => s[0]).sort((a, b) => a - b);
  const ticks = seeks.map((s) => s[1]).sort((a, b) => a - b);
  const queued = seeks.map((s) => s[2]).sort((a, b) => a - b);
  const at = (q) => times[Math.min(times.length - 1, Math.floor(q * times.length))];
  const worst = times[times.length - 1];
  worsts.push(worst);
  tickWorsts.push(ticks[ticks.length - 1]);
  console.log(`round ${round + 1}: page seeks through the store (${runs} random records): ` +
    `median ${at(0.5).toFixed(2)} ms, 99th percentile ${at(0.99).toFixed(2)} ms, worst ${worst.toFixed(2)} ms; ` +
    `from the tick's start: median ${ticks[Math.floor(ticks.length / 2)].toFixed(2)} ms, worst ${ticks[ticks.length - 1].toFixed(2)} ms; before it: worst ${queued[queued.length - 1].toFixed(2)} ms`);
}
worsts.sort((a, b) => a - b);
console.log(`${rounds} rounds: worst seek ${worsts[worsts.length - 1].toFixed(2)} ms, ` +
  `median of the rounds' worsts ${worsts[Math.floor(worsts.length / 2)].toFixed(2)} ms; ` +
  `from the tick's start: worst ${Math.max(...tickWorsts).toFixed(2)} ms`);
await browser.close();
await site.stop();
