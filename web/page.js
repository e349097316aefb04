// The page around the show: fetches the data files, runs the show (intro.js / intro.wasm), paces
// its retraces on a 70 Hz clock taken from performance.now(), draws the latest picture on each
// animation frame, fits it at 4:3 on whole device pixels, and handles pause, step and fullscreen;
// it also registers the service worker that keeps the site for offline use.
//
// The show clock: retrace record k is due at t0 + k / 70 s. The display's own refresh rate plays
// no part; a pause (Space, or the tab being hidden) stops the clock, and resuming moves t0 so that
// the show goes on exactly where it stopped.
'use strict';

(function () {
  const kPeriodMs = 1000 / 70;
  const kDataFiles = ['font.fnt', 'off.sin'];

  const stage = document.getElementById('stage');
  const canvas = document.getElementById('screen');
  const statusLine = document.getElementById('status');
  const fullscreenButton = document.getElementById('fullscreen');
  const context2d = canvas.getContext('2d', { alpha: false });
  const image = context2d.createImageData(320, 200);

  // The show's progress and the clock.
  let phase = 'loading';  // loading, playing, ended, failed
  let userPaused = false;
  let t0 = 0;
  let clockStarted = false;
  let pending = null;  // the retrace wait the show is suspended in: { record, resolve }
  let steps = 0;       // retraces to let through while paused
  let timer = 0;
  let presented = -1;  // the last record handed over by the show
  let dirty = false;
  let pseudoFullscreen = false;
  let updateReady = false;  // a new version of the site has been fetched for the next visit

  const paused = () => userPaused || document.hidden;

  // Runs tick() as a task of its own, so that input and drawing get their turn between retraces
  // even when the show is behind its clock.
  const channel = new MessageChannel();
  channel.port1.onmessage = () => tick();
  function schedule() {
    if (timer) clearTimeout(timer);
    timer = 0;
    channel.port2.postMessage(0);
  }

  function tick() {
    if (timer) clearTimeout(timer);
    timer = 0;
    if (!pending) return;
    if (paused()) {
      if (steps > 0) {
        steps -= 1;
        release();
      }
      return;
    }
    const delayMs = t0 + pending.record * kPeriodMs - performance.now();
    if (delayMs <= 0) {
      release();
    } else {
      timer = setTimeout(tick, delayMs);
    }
  }

  function release() {
    const p = pending;
    pending = null;
    p.resolve();
  }

  // Restarts the clock so that the next retrace is due now.
  function restartClock() {
    const next = pending ? pending.record : presented + 1;
    t0 = performance.now() - next * kPeriodMs;
  }

  function setPaused(value) {
    if (phase !== 'playing') return;
    const was = paused();
    userPaused = value;
    if (was && !paused()) restartClock();
    steps = 0;
    schedule();
    updateStatus();
  }

  function step(count) {
    if (phase !== 'playing' || !userPaused) return;
    steps += count;
    schedule();
  }

  document.addEventListener('visibilitychange', () => {
    if (!document.hidden && !userPaused && phase === 'playing') restartClock();
    schedule();
    updateStatus();
  });

  // What the show's host calls (host/web/page_host.cpp).
  const introPage = {
    files: {},
    waitForRetrace(record) {
      return new Promise((resolve) => {
        pending = { record, resolve };
        if (!clockStarted) {
          clockStarted = true;
          t0 = performance.now() - record * kPeriodMs;
        }
        schedule();
      });
    },
    present(rgba, record, final) {
      image.data.set(rgba);
      presented = record;
      dirty = true;
      if (final) phase = 'ending';
    },
  };

  function draw() {
    if (dirty) {
      context2d.putImageData(image, 0, 0);
      dirty = false;
    }
    requestAnimationFrame(draw);
  }

  // The largest 4:3 rectangle of whole device pixels that fits, centred on a whole device pixel.
  function layout() {
    const dpr = window.devicePixelRatio || 1;
    const widthPx = Math.floor(stage.clientWidth * dpr);
    const heightPx = Math.floor(stage.clientHeight * dpr);
    const k = Math.max(1, Math.min(Math.floor(widthPx / 4), Math.floor(heightPx / 3)));
    const w = 4 * k;
    const h = 3 * k;
    canvas.style.width = `${w / dpr}px`;
    canvas.style.height = `${h / dpr}px`;
    canvas.style.left = `${Math.floor((widthPx - w) / 2) / dpr}px`;
    canvas.style.top = `${Math.floor((heightPx - h) / 2) / dpr}px`;
  }
  let dprQuery = null;
  function watchDevicePixelRatio() {
    if (dprQuery) dprQuery.removeEventListener('change', onDprChange);
    dprQuery = window.matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`);
    dprQuery.addEventListener('change', onDprChange);
  }
  function onDprChange() {
    watchDevicePixelRatio();
    layout();
  }
  window.addEventListener('resize', layout);

  function updateStatus() {
    let text = '';
    if (phase === 'loading') text = 'Loading…';
    else if (phase === 'failed') text = 'The show could not be started.';
    else if (phase === 'ended') text = 'The end. Space plays it again.';
    else if (userPaused) text = 'Paused: Space goes on, → steps one retrace, F is fullscreen.';
    if (text && updateReady) text += ' A new version is ready: reload the page to play it.';
    statusLine.textContent = text;
    statusLine.hidden = text === '';
  }

  // Fullscreen through the Fullscreen API where there is one (prefixed or not); where there is
  // none, or the browser refuses, the page itself already fills the window and only hides its
  // controls.
  function apiFullscreenElement() {
    return document.fullscreenElement || document.webkitFullscreenElement || null;
  }
  function isFullscreen() {
    return apiFullscreenElement() !== null || pseudoFullscreen;
  }
  function showFullscreenState() {
    const full = isFullscreen();
    document.body.classList.toggle('full', full);
    fullscreenButton.textContent = full ? 'Exit fullscreen' : 'Fullscreen';
    layout();
  }
  function setPseudoFullscreen(value) {
    pseudoFullscreen = value;
    showFullscreenState();
  }
  function toggleFullscreen() {
    if (pseudoFullscreen) {
      setPseudoFullscreen(false);
      return;
    }
    if (apiFullscreenElement()) {
      (document.exitFullscreen || document.webkitExitFullscreen).call(document);
      return;
    }
    const request = stage.requestFullscreen || stage.webkitRequestFullscreen;
    const enabled = document.fullscreenEnabled || document.webkitFullscreenEnabled;
    if (!request || !enabled) {
      setPseudoFullscreen(true);
      return;
    }
    const result = request.call(stage);
    if (result && typeof result.catch === 'function') {
      result.catch(() => setPseudoFullscreen(true));
    }
  }
  document.addEventListener('fullscreenchange', showFullscreenState);
  document.addEventListener('webkitfullscreenchange', showFullscreenState);

  fullscreenButton.addEventListener('click', (e) => {
    e.stopPropagation();
    toggleFullscreen();
    fullscreenButton.blur();
  });
  stage.addEventListener('dblclick', (e) => {
    if (e.target !== fullscreenButton) toggleFullscreen();
  });
  document.addEventListener('keydown', (e) => {
    if (e.ctrlKey || e.altKey || e.metaKey) return;
    if (e.code === 'Space' || e.key === ' ') {
      e.preventDefault();
      if (phase === 'ended') start();
      else setPaused(!userPaused);
    } else if (e.key === 'ArrowRight') {
      e.preventDefault();
      step(1);
    } else if (e.key === 'f' || e.key === 'F') {
      e.preventDefault();
      toggleFullscreen();
    } else if (e.key === 'Escape' && pseudoFullscreen) {
      setPseudoFullscreen(false);
    }
  });

  // The pointer and the button hide after two seconds without a movement.
  let idleTimer = 0;
  function wake() {
    document.body.classList.remove('idle');
    clearTimeout(idleTimer);
    idleTimer = setTimeout(() => document.body.classList.add('idle'), 2000);
  }
  document.addEventListener('mousemove', wake);

  // The data files, fetched from beside the page; a file that cannot be had is reported by the
  // show as the native program reports it, and the show goes on without it.
  const filesFetched = Promise.all(kDataFiles.map(async (name) => {
    const url = new URL(name, document.baseURI).href;
    try {
      const response = await fetch(url, { cache: 'no-cache' });
      if (!response.ok) {
        introPage.files[name] = {
          url,
          bytes: null,
          problem: `was not found at ${url} (HTTP ${response.status})`,
        };
        return;
      }
      introPage.files[name] = { url, bytes: new Uint8Array(await response.arrayBuffer()) };
    } catch (error) {
      introPage.files[name] = {
        url,
        bytes: null,
        problem: `could not be fetched from ${url} (${error.message})`,
      };
    }
  }));

  function start() {
    phase = 'playing';
    userPaused = false;
    clockStarted = false;
    steps = 0;
    presented = -1;
    updateStatus();
    Module.ccall('intro_run', null, [], [], { async: true }).then(() => {
      phase = 'ended';
      pending = null;
      updateStatus();
    });
  }

  const runtimeReady = new Promise((resolve) => {
    window.Module = {
      introPage,
      print: (text) => console.log(text),
      printErr: (text) => console.warn(text),
      onRuntimeInitialized: resolve,
      onAbort: () => {
        phase = 'failed';
        updateStatus();
      },
    };
  });

  // For the browser tests and the curious: the show's state, and pause and step without keys.
  window.introPage = {
    status: () => ({
      phase,
      paused: userPaused,
      hidden: document.hidden,
      record: presented,
      fullscreen: isFullscreen(),
      apiFullscreen: apiFullscreenElement() !== null,
      offlineReady: navigator.serviceWorker?.controller != null,
      updateReady,
    }),
    pause: () => setPaused(true),
    resume: () => setPaused(false),
    step,
    toggleFullscreen,
  };

  // Offline use: the service worker keeps the site after this visit (service-worker.js). When a
  // new version takes over from the one this page was loaded by, the page keeps playing and says
  // that a reload plays the new one.
  if ('serviceWorker' in navigator) {
    const loadedByWorker = navigator.serviceWorker.controller !== null;
    navigator.serviceWorker.addEventListener('controllerchange', () => {
      if (!loadedByWorker) return;
      updateReady = true;
      updateStatus();
    });
    window.addEventListener('load', () => {
      navigator.serviceWorker.register('service-worker.js').catch((error) => {
        console.info(`intro: the page cannot be kept for offline use (${error.message})`);
      });
    });
  }

  layout();
  watchDevicePixelRatio();
  updateStatus();
  wake();
  requestAnimationFrame(draw);
  Promise.all([runtimeReady, filesFetched]).then(start);
})();
