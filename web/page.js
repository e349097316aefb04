// The page around the show: fetches the data files, runs the player (intro.js / intro.wasm: the
// show, its pause, step and seek, its closing delay and end), gives it the page's clock
// (performance.now()) and the user's commands, draws the latest picture on each animation frame,
// fits it at 4:3 on whole device pixels, and handles fullscreen.
//
// The player waits on promises of this page (wait), which resolve at the deadline asked for or
// as soon as a command is queued (takeCommand); a hidden tab holds the player.
'use strict';

(function () {
  const kDataFiles = ['font.fnt', 'off.sin'];
  // The kinds of commands the player takes (host/web/page_host.cpp has the same numbers).
  const kCommand = { togglePause: 1, setPaused: 2, step: 3, seekBy: 4, seekTo: 5, hold: 6, setFlashing: 7 };
  // The player's phases, in the order of its Phase.
  const kPhases = ['playing', 'closing', 'ended'];

  const stage = document.getElementById('stage');
  const canvas = document.getElementById('screen');
  const statusLine = document.getElementById('status');
  const fullscreenButton = document.getElementById('fullscreen');
  const context2d = canvas.getContext('2d', { alpha: false });
  const image = context2d.createImageData(320, 200);

  // What the player last said: loading, playing, closing (the closing delay), ended, failed.
  let phase = 'loading';
  let userPaused = false;
  let presented = -1;  // the record on screen
  let dirty = false;
  let pseudoFullscreen = false;
  // Reduced flashing (flashing.js asks before the show starts; R switches): whether it is on, and
  // how far its plan is made while the player makes it ({ done, total }), or null.
  let reduced = false;
  let preparing = null;

  // The commands waiting for the player, and the player's wait under way: { resolve, timer }.
  const commands = [];
  let waiting = null;

  // Runs `f` as a task of its own, so that input and drawing get their turn between retraces.
  const channel = new MessageChannel();
  let soon = null;
  channel.port1.onmessage = () => {
    const f = soon;
    soon = null;
    if (f) f();
  };

  function endWait() {
    if (!waiting) return;
    const w = waiting;
    waiting = null;
    clearTimeout(w.timer);
    w.resolve();
  }

  function send(kind, value = 0) {
    if (phase === 'loading' || phase === 'failed') return;
    commands.push({ kind, value });
    endWait();
  }

  document.addEventListener('visibilitychange', () => {
    send(kCommand.hold, document.hidden ? 1 : 0);
  });

  // What the show's host calls (host/web/page_host.cpp).
  const introPage = {
    files: {},
    wait(deadlineMs) {
      return new Promise((resolve) => {
        const w = { resolve, timer: 0 };
        waiting = w;
        if (commands.length > 0) {
          soon = endWait;
          channel.port2.postMessage(0);
          return;
        }
        const check = () => {
          if (waiting !== w) return;
          const delayMs = deadlineMs - performance.now();
          if (delayMs <= 0) {
            soon = endWait;
            channel.port2.postMessage(0);
          } else if (Number.isFinite(delayMs)) {
            w.timer = setTimeout(check, delayMs);
          }
        };
        check();
      });
    },
    takeCommand() {
      return commands.shift() || null;
    },
    present(rgba, record) {
      image.data.set(rgba);
      presented = record;
      dirty = true;
    },
    update(s) {
      presented = s.record;
      userPaused = s.paused;
      phase = kPhases[s.phase] || 'playing';
      updateStatus();
    },
    // The player makes the plan of reduced flashing and gives the browser its turn meanwhile.
    preparing(done, total) {
      preparing = done < total ? { done, total } : null;
      updateStatus();
      return new Promise((resolve) => {
        soon = resolve;
        channel.port2.postMessage(0);
      });
    },
    flashing(on, notice) {
      reduced = on;
      window.introFlashing.showNote(notice);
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
    if (preparing) text = `Preparing reduced flashing… ${Math.floor((100 * preparing.done) / preparing.total)}%`;
    else if (phase === 'loading') text = 'Loading…';
    else if (phase === 'failed') text = 'The show could not be started.';
    else if (phase === 'ended') text = 'The end. Space plays it again.';
    else if (userPaused) text = 'Paused: Space goes on, → steps one retrace, F is fullscreen.';
    if (statusLine.textContent !== text) statusLine.textContent = text;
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
    if (window.introFlashing.isOpen()) return;  // the card's buttons take the keys
    if (e.code === 'Space' || e.key === ' ') {
      e.preventDefault();
      if (!e.repeat) send(kCommand.togglePause);
    } else if (e.key === 'ArrowRight') {
      e.preventDefault();
      if (userPaused) send(kCommand.step, 1);
    } else if (e.key === 'r' || e.key === 'R') {
      e.preventDefault();
      if (!e.repeat) send(kCommand.setFlashing, reduced ? 0 : 1);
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

  function start(withReducedFlashing) {
    phase = 'playing';
    updateStatus();
    Module.ccall('intro_run', null, ['number', 'number', 'number'], [0, 0, withReducedFlashing ? 1 : 0],
      { async: true });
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
      flashing: reduced ? 'reduced' : 'full',
      card: window.introFlashing.isOpen(),
      preparing: preparing !== null,
    }),
    pause: () => send(kCommand.setPaused, 1),
    resume: () => send(kCommand.setPaused, 0),
    step: (n) => send(kCommand.step, n),
    seekTo: (record) => send(kCommand.seekTo, record),
    toggleFullscreen,
  };

  layout();
  watchDevicePixelRatio();
  updateStatus();
  wake();
  requestAnimationFrame(draw);
  Promise.all([runtimeReady, filesFetched, window.introFlashing.choose()])
    .then(([, , withReducedFlashing]) => start(withReducedFlashing));
})();
