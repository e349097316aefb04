// A browser plays the exported videos: the program records the show as .mp4 and .webm at 320x240,
// then headless Chromium (driven by playwright-core, from web/node_modules) loads each one in a
// <video> element, reports its size and length, seeks to two moments and reads the picture back
// once that moment's frame is the one presented: fire red in the palette cycling scene at 30 s,
// blue in the dot grid scene at 38 s.
//
// The picture is read only after the seek has completed ("seeked") and a frame at the new position
// has been presented (requestVideoFrameCallback, whose media time must be the moment asked for):
// the first frame a video loads is the show's start, not the moment asked for. Every wait is on
// the wall clock with a generous limit, so a busy machine only makes the test slower.
//
// The program's messages go straight to this test's output; the browser's console is printed
// when a check fails.
//   node tests/host/export/browser_plays_video.mjs INTRO
import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const kSkipped = 77;
const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');
const intro = process.argv[2];
const chromiumPath = process.env.INTRO_CHROMIUM ?? '/usr/bin/chromium';
if (!intro) {
  console.error('usage: browser_plays_video.mjs INTRO');
  process.exit(2);
}
if (!existsSync(chromiumPath)) {
  console.log(`no chromium at ${chromiumPath}: skipped`);
  process.exit(kSkipped);
}
let chromium;
try {
  ({ chromium } = createRequire(path.join(repo, 'web/package.json'))('playwright-core'));
} catch {
  console.log('playwright-core is not installed (run: cd web && npm ci): skipped');
  process.exit(kSkipped);
}

const dir = mkdtempSync(path.join(tmpdir(), 'intro-videos-'));
const moments = [{ seconds: 30, colour: 'red' }, { seconds: 38, colour: 'blue' }];
const videos = ['show.mp4', 'show.webm'];
let failures = 0;
let browser;
try {
  for (const video of videos) {
    const run = spawnSync(intro, ['--record', video, '--scale', '1'], { cwd: dir, stdio: 'inherit' });
    if (run.status !== 0) {
      throw new Error(`intro --record ${video} --scale 1 ended with ` +
                      (run.signal ? `signal ${run.signal}` : `exit code ${run.status}`));
    }
  }
  writeFileSync(path.join(dir, 'play.html'), '<!doctype html><video id="v" muted preload="auto">' +
                '</video><canvas id="c" width="320" height="240"></canvas>');
  browser = await chromium.launch({
    executablePath: chromiumPath,
    args: ['--disable-gpu', '--disable-background-networking', '--disable-component-update',
           '--disable-sync', '--no-first-run', '--allow-file-access-from-files'],
  });
  for (const video of videos) {
    for (const { seconds, colour } of moments) {
      const page = await browser.newPage();
      const console_ = [];
      page.on('console', (m) => console_.push(`${m.type()}: ${m.text()}`));
      page.on('pageerror', (e) => console_.push(`page error: ${e.message}`));
      await page.goto(pathToFileURL(path.join(dir, 'play.html')).href);
      let got;
      try {
        got = await page.evaluate(async ({ src, wanted }) => {
          const v = document.getElementById('v');
          const failed = new Promise((_, reject) => v.addEventListener('error', () =>
            reject(new Error(`the video does not play (error ${v.error && v.error.code})`))));
          const event = (name) => Promise.race([failed, new Promise((resolve) =>
            v.addEventListener(name, resolve, { once: true }))]);
          const metadata = event('loadedmetadata');
          v.src = src;
          await metadata;
          // Every presented frame is looked at from before the seek on, so the one at the new
          // position cannot slip by: the first ones may still be the show's start.
          const presented = new Promise((resolve) => {
            const look = (now, frame) => {
              if (Math.abs(frame.mediaTime - wanted) <= 1 / 70) resolve(frame.mediaTime);
              else v.requestVideoFrameCallback(look);
            };
            v.requestVideoFrameCallback(look);
          });
          const seeked = event('seeked');
          v.currentTime = wanted;
          await seeked;
          const late = new Promise((_, reject) => setTimeout(() => reject(new Error(
            `no frame at ${wanted} s was presented within 60 s of the seek`)), 60000));
          const mediaTime = await Promise.race([failed, presented, late]);
          const g = document.getElementById('c').getContext('2d');
          g.drawImage(v, 0, 0);
          const p = g.getImageData(0, 0, 320, 240).data;
          let r = 0, b = 0;
          for (let i = 0; i < p.length; i += 4) { r += p[i]; b += p[i + 2]; }
          const seen = r > 4 * b ? 'red' : b > 4 * r ? 'blue' : 'neither red nor blue';
          return `${v.videoWidth}x${v.videoHeight}, ${Math.round(v.duration)} s, ${seen} at ` +
                 `${mediaTime === wanted ? wanted : `${mediaTime} (within a frame of ${wanted})`} s`;
        }, { src: video, wanted: seconds });
      } catch (e) {
        got = e.message;
      }
      const want = `320x240, 68 s, ${colour} at ${seconds} s`;  // 4766 frames at 70 a second
      if (got === want) {
        console.log(`${video}: ${got}`);
      } else {
        console.log(`${video}: the browser says "${got}", expected "${want}"`);
        if (console_.length) console.log(`its console:\n${console_.join('\n')}`);
        failures += 1;
      }
      await page.close();
    }
  }
} catch (e) {
  console.error(`browser_plays_video: ${e.message}`);
  failures += 1;
} finally {
  if (browser) await browser.close();
  rmSync(dir, { recursive: true, force: true });
}
process.exit(failures === 0 ? 0 : 1);
