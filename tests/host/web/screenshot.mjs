// Takes the screenshots of the page for the documentation: the site served on 127.0.0.1, the show
// paused at a given record, in a 1280x720 window or, with a size like 390x844, as a phone (touch,
// a device pixel ratio of 3). The link skips the flashing notice, as a kiosk's would; with `card`
// for RECORD the picture is of that notice instead, as a visitor first sees the page.
//   node tests/host/web/screenshot.mjs SITE_DIR RECORD|card OUT.png [WIDTHxHEIGHT]
import path from 'node:path';

import { launchBrowser, serveSite } from './support.mjs';

const [siteDir, recordText, out, sizeText] = process.argv.slice(2);
const phone = sizeText !== undefined;
const [width, height] = phone ? sizeText.split('x').map(Number) : [1280, 720];
const card = recordText === 'card';
const record = Number(recordText);
const site = await serveSite({ dir: path.resolve(siteDir) });
const browser = await launchBrowser();
const page = await browser.newPage({
  viewport: { width, height },
  ...(phone ? { isMobile: true, hasTouch: true, deviceScaleFactor: 3 } : {}),
});
if (card) {
  await page.goto(`${site.url}`);
  await page.waitForSelector('#flashing-card', { state: 'visible' });
} else {
  await page.goto(`${site.url}?flashing=full`);
  await page.waitForFunction(() => window.introPage.status().record >= 0);
  await page.keyboard.press('Space');
  await page.waitForFunction(() => window.introPage.status().paused);
  await page.evaluate((n) => window.introPage.step(n - window.introPage.status().record), record);
  await page.waitForFunction((n) => window.introPage.status().record === n, record);
}
await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
await page.screenshot({ path: out });
await browser.close();
await site.stop();
