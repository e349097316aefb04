// Takes the screenshots of the page for the documentation: the site served on 127.0.0.1, the show
// paused at a given record, in a 1280x720 window or, with a size like 390x844, as a phone (touch,
// a device pixel ratio of 3). The link skips the flashing notice, as a kiosk's would; with `card`
// for RECORD the picture is of that notice instead, as a visitor first sees the page; with a link
// (`#t=abc`) it is of the page opened by that link, as the link leaves it; `share` adds the share
// control's answer with the clipboard refused (the link shown to copy by hand). With `hover=K` the
// show is paused at record 1268 and the pointer rests over record K of the bar (its preview
// shown); with `drag=K` the bar is being dragged from record 100 and the button is still held over
// record K.
//   node tests/host/web/screenshot.mjs SITE_DIR RECORD|card|#LINK|card#LINK|hover=K|drag=K OUT.png [WIDTHxHEIGHT] [share]
import path from 'node:path';

import { launchBrowser, serveSite } from './support.mjs';

const [siteDir, recordText, out, ...more] = process.argv.slice(2);
const share = more.includes('share');
const sizeText = more.find((m) => /^\d+x\d+$/.test(m));
const phone = sizeText !== undefined;
const [width, height] = phone ? sizeText.split('x').map(Number) : [1280, 720];
const card = recordText.startsWith('card');
const link = recordText.includes('#') ? recordText.slice(recordText.indexOf('#')) : null;
const [, barMode, barText] = /^(hover|drag)=([0-9]+)$/.exec(recordText) ?? [];
const barRecord = Number(barText);
const record = barMode === 'hover' ? 1268 : barMode === 'drag' ? 100 : Number(recordText);
const site = await serveSite({ dir: path.resolve(siteDir) });
const browser = await launchBrowser();
const page = await browser.newPage({
  viewport: { width, height },
  ...(phone ? { isMobile: true, hasTouch: true, deviceScaleFactor: 3 } : {}),
});
if (share) {
  await page.addInitScript(() => {
    navigator.clipboard.writeText = () => Promise.reject(new DOMException('Write permission denied.', 'NotAllowedError'));
  });
}
if (card) {
  await page.goto(`${site.url}${link ?? ''}`);
  await page.waitForSelector('#flashing-card', { state: 'visible' });
  if (link) await page.waitForSelector('#link-problem', { state: 'visible' });
} else if (link) {
  await page.goto(`${site.url}?flashing=full${link}`);
  await page.waitForFunction(() => window.introPage.status().record >= 0);
} else {
  await page.goto(`${site.url}?flashing=full`);
  await page.waitForFunction(() => window.introPage.status().record >= 0);
  await page.keyboard.press('Space');
  await page.waitForFunction(() => window.introPage.status().paused);
  await page.evaluate((n) => window.introPage.step(n - window.introPage.status().record), record);
  await page.waitForFunction((n) => window.introPage.status().record === n, record);
}
if (barMode) {
  await page.waitForFunction(() => window.introPage.status().store.complete, null, { timeout: 30000 });
  const box = await page.locator('#track').boundingBox();
  // The bar is the show's clock (the closing delay included): the middle of record k's 1/70 s.
  const lengthMs = await page.evaluate(() => window.introPage.timeline().lengthMs);
  const xOf = (k) => box.x + (((k + 0.5) * 1000) / 70 / lengthMs) * box.width;
  const y = box.y + box.height / 2;
  if (barMode === 'drag') {
    await page.mouse.move(xOf(record), y);
    await page.mouse.down();
  }
  await page.mouse.move(xOf(barRecord), y, { steps: 5 });
  await page.waitForFunction(([mode, k]) => {
    const s = window.introPage.status();
    return mode === 'drag' ? s.record === k : s.preview.shown && s.preview.record === k;
  }, [barMode, barRecord]);
}
if (share) {
  await page.click('#share');
  await page.waitForSelector('#share-box', { state: 'visible' });
}
await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
await page.screenshot({ path: out });
await browser.close();
await site.stop();
