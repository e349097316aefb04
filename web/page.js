// The page around the show: fetches the data files, runs the player (intro.js / intro.wasm: the
// show, its pause, step and seek, its closing delay and end), gives it the page's clock
// (performance.now()) and the user's commands, draws the latest picture on each animation frame,
// fits it at 4:3 on whole device pixels, and handles fullscreen; it also registers the service
// worker that keeps the site for offline use. Before the show starts, flashing.js asks how to
// play it (as made, or with reduced flashing); R switches while it plays. links.js reads the
// address's link to a moment and holds the share control; site-cache.js heals a kept site when
// the show cannot be started.
//
// The player is driven from the browser's timers (driver.js); the record store it plays from fills
// in a worker (store.js); a hidden tab holds the player.
'use strict';

(function () {
  const kDataFiles = ['font.fnt', 'off.sin'];
  // The kinds of commands the player takes (driver.js).
  const kCommand = window.introDriver.kCommand;
  // The key map's actions the page carries out itself (host/player/keymap.hpp, in its order);
  // every other action goes to the player.
  const kAction = {
    toTenth: 11, toggleFullscreen: 12, leaveFullscreen: 14, screenshot: 16, toggleHelp: 17, toggleFlashing: 18,
    playBackwards: 22, tenForward: 25, tenBack: 26,
  };
  const kPageActions = new Set([kAction.toggleFullscreen, kAction.leaveFullscreen, kAction.screenshot, kAction.toggleHelp]);
  // A message stays this long while playing, then fades; the notice about flashing at the start
  // stays longer.
  const kMessageMs = 1500;
  const kFlashingNoticeMs = 6000;
  // A second tap within this time (and this near) is a double tap.
  const kDoubleTapMs = 300;
  // The player's phases, in the order of its Phase.
  const kPhases = ['playing', 'closing', 'ended'];

  const stage = document.getElementById('stage');
  const canvas = document.getElementById('screen');
  const statusLine = document.getElementById('status');
  const fullscreenButton = document.getElementById('fullscreen');
  const osd = document.getElementById('osd');
  const help = document.getElementById('help');
  const bar = document.getElementById('bar');
  const track = document.getElementById('track');
  const progress = document.getElementById('progress');
  const knob = document.getElementById('knob');
  const timeText = document.getElementById('time');
  const context2d = canvas.getContext('2d', { alpha: false });
  const image = context2d.createImageData(320, 200);

  // What the player last said: loading, playing, closing (the closing delay), ended, failed.
  let phase = 'loading';
  let userPaused = false;
  let presented = -1;  // the record on screen
  let presentedMs = 0;  // when its picture came, on performance.now()
  let dirty = false;
  let pseudoFullscreen = false;
  let keyMap = [];    // the key map's page bindings
  let timeline = null;  // the show's records and scenes
  let startRecord = 0;
  let startPaused = false;
  let cardShown = false;  // the flashing card asked how to play
  let messageTimer = 0;
  // Where the show is on its one clock (closing delay included), and that time as the player
  // writes it.
  let clockMs = 0;
  let clockText = '0:00.00';
  let phaseSinceMs = 0;  // when the phase last changed, on performance.now()
  let updateReady = false;  // a new version of the site has been fetched for the next visit
  // Reduced flashing (flashing.js asks before the show starts; R switches): whether it is on, and
  // how far its plan is made while the player makes it ({ done, total }), or null.
  let reduced = false;
  let preparing = null;

  // The playing speed (in eighths of normal) and whether it plays backwards, as the player said.
  let speedEighths = 8;
  let backwards = false;

  function send(kind, value = 0) {
    if (phase === 'loading' || phase === 'failed' || phase === 'unavailable') return;
    window.introDriver.send(kind, value);
  }

  document.addEventListener('visibilitychange', () => {
    send(kCommand.hold, document.hidden ? 1 : 0);
  });

  // What the show's host calls (host/web/page_host.cpp).
  const introPage = {
    files: {},
    present(rgba, record) {
      image.data.set(rgba);
      presented = record;
      presentedMs = performance.now();
      dirty = true;
    },
    update(s) {
      // While the player waits for a record to come into the store, its record is not yet the
      // one on screen.
      if (!s.seeking) presented = s.record;
      userPaused = s.paused;
      speedEighths = s.speedEighths;
      backwards = s.backwards;
      const next = kPhases[s.phase] || 'playing';
      if (next !== phase) phaseSinceMs = performance.now();
      phase = next;
      window.introControls.update(phase, userPaused);  // the buttons (controls.js)
      if (!s.paused && phase === 'playing') window.introLinks.played();
      if (s.message) say(s.message);
      if (document.title !== s.title) document.title = s.title;
      if (!s.seeking) {
        clockMs = s.clockMs;
        clockText = s.time;
        showPosition(s.record);
        window.introLinks.follow({ paused: s.paused, phase, record: s.record, clockMs });
      }
      updateStatus();
    },
    // How far the plan of reduced flashing is while it waits for the worker's count of the
    // flashes (done === total: made).
    preparing(done, total) {
      preparing = done < total ? { done, total } : null;
      updateStatus();
    },
    // The mode now on; the notice is what the display says about it (at the start: that the show
    // flashes and which key switches, for longer).
    flashing(on, notice, atStart) {
      reduced = on;
      window.introControls.flashing(on, atStart);  // the flash button, the kept choice (controls.js)
      if (notice) say(notice, atStart ? kFlashingNoticeMs : kMessageMs);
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
    if (phase === 'unavailable') text = '';
    else if (preparing) text = `Preparing reduced flashing… ${Math.floor((100 * preparing.done) / preparing.total)}%`;
    else if (phase === 'loading') text = window.introFlashing.isOpen() ? '' : 'Loading…';
    else if (phase === 'failed') text = 'The show could not be started.';
    else if (phase === 'ended') text = 'The end. Space plays it again.';
    else if (userPaused) text = 'Paused: Space goes on, . and , step one retrace, H lists the keys.';
    if (text && updateReady) text += ' A new version is ready: reload the page to play it.';
    document.body.classList.toggle('paused', userPaused || phase === 'ended');
    document.body.classList.toggle('loading', phase === 'loading' || phase === 'failed');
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

  // The key map's name of a key ("Space", "Right", "K", "?").
  function keyName(e) {
    const names = { ' ': 'Space', ArrowRight: 'Right', ArrowLeft: 'Left', ArrowUp: 'Up', ArrowDown: 'Down' };
    if (names[e.key]) return names[e.key];
    if (e.key.length === 1) return e.key.toUpperCase();
    return e.key;
  }
  // The names to look up for a key, in order: with Shift held, "Shift+" and the key without Shift
  // ("Shift+,", whatever the layout makes of it), then the key as typed.
  const kCodeNames = {
    Comma: ',', Period: '.', BracketLeft: '[', BracketRight: ']', ArrowLeft: 'Left', ArrowRight: 'Right',
    ArrowUp: 'Up', ArrowDown: 'Down', Space: 'Space',
  };
  function keyNames(e) {
    const name = keyName(e);
    if (!e.shiftKey) return [name];
    const plain = kCodeNames[e.code] ?? (/^Key[A-Z]$/.test(e.code) ? e.code.slice(3) : name);
    return [`Shift+${plain}`, name];
  }

  // Carries out a key map action.
  function perform(action, digit = 0) {
    if (!kPageActions.has(action)) {
      send(kCommand.action, action + 100 * digit);
    } else if (action === kAction.toggleFullscreen) {
      toggleFullscreen();
    } else if (action === kAction.leaveFullscreen) {
      if (!help.hidden) help.hidden = true;
      else if (pseudoFullscreen) setPseudoFullscreen(false);
    } else if (action === kAction.screenshot) {
      screenshot();
    } else if (action === kAction.toggleHelp) {
      help.hidden = !help.hidden;
    }
  }

  document.addEventListener('keydown', (e) => {
    if (e.ctrlKey || e.metaKey) return;
    if (window.introFlashing.isOpen()) return;  // the card's buttons take the keys
    const name = keyName(e);
    if (/^[0-9]$/.test(name) && !e.altKey) {
      e.preventDefault();
      perform(kAction.toTenth, Number(name));
      return;
    }
    let binding = null;
    for (const n of keyNames(e)) {
      const wanted = (e.altKey ? 'Alt+' : '') + n;
      binding = keyMap.find((b) => b.keys.includes(wanted));
      if (binding) break;
    }
    if (!binding) return;
    const action = userPaused ? binding.paused : binding.playing;
    // Held keys repeat the steps and seeks (of 5 s and 10 s), nothing else.
    if (e.repeat && !((action >= 1 && action <= 4) || action === kAction.tenForward || action === kAction.tenBack)) {
      if (action === kAction.playBackwards) e.preventDefault();
      return;
    }
    e.preventDefault();
    if (action === kAction.playBackwards) backwardsKey = e.code;
    perform(action);
  });
  // Playing backwards lasts while its key is held: it ends when that key (or Shift) comes up, or
  // the page loses the keyboard.
  let backwardsKey = null;
  function endBackwards() {
    if (backwardsKey === null) return;
    backwardsKey = null;
    send(kCommand.backwards, 0);
  }
  document.addEventListener('keyup', (e) => {
    if (e.code === backwardsKey || e.key === 'Shift') endBackwards();
  });
  window.addEventListener('blur', endBackwards);

  // The picture on screen as a PNG file, at 4:3 with crisp pixels.
  function screenshot() {
    const out = document.createElement('canvas');
    out.width = 1280;
    out.height = 960;
    const c = out.getContext('2d');
    c.imageSmoothingEnabled = false;
    c.drawImage(canvas, 0, 0, out.width, out.height);
    const name = `intro-retrace-${String(Math.max(presented, 0)).padStart(5, '0')}.png`;
    out.toBlob((blob) => {
      const link = document.createElement('a');
      link.href = URL.createObjectURL(blob);
      link.download = name;
      link.click();
      setTimeout(() => URL.revokeObjectURL(link.href), 10000);
      say(`Saved ${name}`);
    });
  }

  // A short message at the top left: it stays while paused and fades while playing (after
  // `forMs`).
  function say(message, forMs = kMessageMs) {
    osd.textContent = message;
    osd.classList.add('shown');
    clearTimeout(messageTimer);
    const fade = () => {
      if (userPaused || phase === 'ended') messageTimer = setTimeout(fade, 200);
      else osd.classList.remove('shown');
    };
    messageTimer = setTimeout(fade, forMs);
  }

  // The time of a record, m:ss.cc, as the player writes it.
  function timeOf(record) {
    const cs = Math.round((record * 100) / 70);
    return `${Math.floor(cs / 6000)}:${String(Math.floor(cs / 100) % 60).padStart(2, '0')}.${String(cs % 100).padStart(2, '0')}`;
  }

  // The bar: where the show is on its one clock, the closing delay included (not while a seek runs
  // ahead: the bar stays where it was sent).
  function showPosition(record) {
    if (!timeline) return;
    moveKnob(clockMs);
    track.setAttribute('aria-valuenow', String(record));
    track.setAttribute('aria-valuetext', `${clockText} of ${timeline.length}`);
    timeText.textContent = `${clockText} / ${timeline.length}`;
  }
  function moveKnob(ms) {
    const fraction = Math.min(1, Math.max(0, ms / timeline.lengthMs));
    progress.style.width = `${fraction * 100}%`;
    knob.style.left = `${fraction * 100}%`;
  }

  // The moment under a pointer at clientX, in milliseconds: the bar's width is the show's clock.
  function clockAt(clientX) {
    const r = track.getBoundingClientRect();
    return Math.min(1, Math.max(0, (clientX - r.left) / r.width)) * timeline.lengthMs;
  }
  // The record up at that moment (the closing delay's is the final record).
  function recordAt(clientX) {
    return Module._intro_record_at_clock(clockAt(clientX));
  }
  function seekToPointer(clientX) {
    const ms = clockAt(clientX);
    send(kCommand.seekToClock, ms);
    moveKnob(ms);
  }

  let dragging = false;
  track.addEventListener('pointerdown', (e) => {
    if (!timeline || e.button !== 0) return;
    e.preventDefault();
    e.stopPropagation();
    dragging = true;
    track.setPointerCapture(e.pointerId);
    seekToPointer(e.clientX);
  });
  track.addEventListener('pointermove', (e) => {
    if (!dragging) return;
    seekToPointer(e.clientX);
  });
  const endDrag = (e) => {
    if (!dragging) return;
    dragging = false;
    track.releasePointerCapture(e.pointerId);
    e.stopPropagation();
  };
  track.addEventListener('pointerup', endDrag);
  track.addEventListener('pointercancel', endDrag);
  bar.addEventListener('pointerup', (e) => e.stopPropagation());

  // A click or tap on the picture pauses or resumes; a double one toggles fullscreen (and does
  // not pause).
  let tapTimer = 0;
  let lastTap = null;
  stage.addEventListener('pointerup', (e) => {
    if (e.button !== 0 || e.target === fullscreenButton || bar.contains(e.target) || help.contains(e.target) ||
        window.introFlashing.contains(e.target)) return;
    const now = performance.now();
    if (lastTap && now - lastTap.t < kDoubleTapMs && Math.hypot(e.clientX - lastTap.x, e.clientY - lastTap.y) < 40) {
      clearTimeout(tapTimer);
      lastTap = null;
      toggleFullscreen();
      return;
    }
    lastTap = { t: now, x: e.clientX, y: e.clientY };
    clearTimeout(tapTimer);
    tapTimer = setTimeout(() => {
      lastTap = null;
      send(kCommand.togglePause);
    }, kDoubleTapMs);
  });

  // The pointer and the button hide after two seconds without a movement.
  let idleTimer = 0;
  function wake() {
    document.body.classList.remove('idle');
    clearTimeout(idleTimer);
    idleTimer = setTimeout(() => document.body.classList.add('idle'), 2000);
  }
  document.addEventListener('pointermove', wake);
  document.addEventListener('pointerdown', wake);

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

  // A link to a moment (#t=TIME, #r=RECORD: links.js) starts paused there; a link that names no
  // moment starts at the beginning, paused unless the flashing card's Play was the choice.
  function readLink() {
    const link = window.introLinks.read(cardShown);
    readingAtStart = link;
    if (link === null) return;
    startRecord = link.problem ? 0 : link.record;
    startPaused = !(link.problem && cardShown);
  }

  function fillHelp() {
    const table = document.getElementById('keys');
    for (const b of keyMap) {
      const row = table.insertRow();
      row.insertCell().textContent = b.keys.join(', ');
      row.insertCell().textContent = b.what;
    }
  }

  function markScenes() {
    const marks = document.getElementById('marks');
    for (const scene of timeline.scenes) {
      const mark = document.createElement('div');
      mark.className = 'mark';
      mark.dataset.first = String(scene.first);
      mark.style.left = `${(scene.firstMs / timeline.lengthMs) * 100}%`;
      const label = document.createElement('span');
      label.textContent = scene.name;
      mark.title = `${scene.number}. ${scene.name} (${timeOf(scene.first)})`;
      mark.appendChild(label);
      marks.appendChild(mark);
    }
    markClosing(marks);
  }

  // The closing delay's stretch at the bar's end: the final picture held, part of the show's time.
  function markClosing(marks) {
    const closing = document.createElement('div');
    closing.id = 'closing';
    closing.style.left = `${(timeline.closingStartMs / timeline.lengthMs) * 100}%`;
    const seconds = (timeline.closingDelayMs / 1000).toFixed(2);
    closing.title = `${timeline.closing}: the final picture held for ${seconds} s`;
    const label = document.createElement('span');
    label.textContent = 'Closing';
    closing.appendChild(label);
    marks.appendChild(closing);
  }

  function start(withReducedFlashing) {
    window.introSiteCache.started();
    keyMap = JSON.parse(Module.UTF8ToString(Module.ccall('intro_key_map', 'number', [], [])));
    timeline = JSON.parse(Module.UTF8ToString(Module.ccall('intro_timeline', 'number', [], [])));
    fillHelp();
    markScenes();
    readLink();
    phase = 'playing';
    userPaused = startPaused;
    updateStatus();
    Module.ccall('intro_start', null, ['number', 'number', 'number'],
      [startRecord, startPaused ? 1 : 0, withReducedFlashing ? 1 : 0]);
    window.introDriver.start(Module);
    window.introPreview.attach(Module, recordAt, clockAt);
    // The buttons (controls.js).
    window.introControls.attach({
      togglePause: () => send(kCommand.togglePause),
      toggleFlashing: () => perform(kAction.toggleFlashing),
      wake,
    });
    openInTheClosingDelay(readingAtStart);
  }

  // A link to a moment of the closing delay starts there, that much of it gone (the player starts
  // on its final record; the seek comes before the first tick).
  let readingAtStart = null;
  function openInTheClosingDelay(link) {
    if (link?.clockMs !== undefined) send(kCommand.seekToClock, link.clockMs);
  }
  // A link followed while the page is open (links.js): there, paused.
  function openLink(link) {
    send(kCommand.setPaused, 1);
    if (link.clockMs !== undefined) send(kCommand.seekToClock, link.clockMs);
    else send(kCommand.seekTo, link.record);
  }

  // A start that fails (the show's code cut short, say) drops the kept site once and reloads
  // from the network (site-cache.js); after the start, a failure is only told.
  let failed = false;
  async function startFailed() {
    if (phase === 'unavailable' || failed) return;
    failed = true;
    if (phase === 'loading' && await window.introSiteCache.startFailed()) return;
    phase = 'failed';
    updateStatus();
  }
  window.introSiteCache.watchScript('intro.js', startFailed);

  const runtimeReady = new Promise((resolve) => {
    window.Module = {
      introPage,
      introFiles: introPage.files,
      print: (text) => console.log(text),
      printErr: (text) => console.warn(text),
      onRuntimeInitialized: () => {
        window.introStore.attach(window.Module);
        window.introLinks.attach({ module: Module, record: () => presented, clockMs: () => clockMs, say, open: openLink });
        window.introLinks.read(cardShown);
        resolve();
      },
      onAbort: startFailed,
    };
  });

  // For the browser tests and the curious: the show's state, and pause and step without keys.
  window.introPage = {
    status: () => ({
      phase,
      paused: userPaused,
      hidden: document.hidden,
      record: presented,
      presentedMs,
      phaseSinceMs,
      message: osd.classList.contains('shown') ? osd.textContent : '',
      fullscreen: isFullscreen(),
      apiFullscreen: apiFullscreenElement() !== null,
      offlineReady: navigator.serviceWorker?.controller != null,
      updateReady,
      flashing: reduced ? 'reduced' : 'full',
      card: window.introFlashing.isOpen(),
      preparing: preparing !== null,
      linkProblem: window.introLinks.problem(),
      speedEighths,
      backwards,
      clockMs,
      time: clockText,
      store: window.introStore.status(),
      preview: window.introPreview.status(),
    }),
    pause: () => send(kCommand.setPaused, 1),
    resume: () => send(kCommand.setPaused, 0),
    step: (n) => send(kCommand.step, n),
    seekTo: (record) => send(kCommand.seekTo, record),
    seekToClock: (ms) => send(kCommand.seekToClock, ms),
    timeline: () => timeline,
    toggleFullscreen,
  };

  // Opened from disk, the browser lets the page fetch neither its data files nor its code.
  if (location.protocol === 'file:') {
    phase = 'unavailable';
    document.body.classList.add('unavailable');
    const here = decodeURIComponent(location.pathname.replace(/\/[^/]*$/, '')) || '.';
    const notice = document.createElement('div');
    notice.id = 'notice';
    notice.setAttribute('role', 'alert');
    notice.innerHTML = '<p>This page cannot run from a file: the browser does not let a page opened ' +
      'from disk load its WebAssembly and data files. Serve its folder over HTTP and open it there, ' +
      'for example:</p><code></code><p>then open <a href="http://localhost:8000/">http://localhost:8000/</a>.</p>';
    notice.querySelector('code').textContent = `python3 -m http.server 8000 --directory '${here}'`;
    stage.appendChild(notice);
  } else if ('serviceWorker' in navigator) {
    // Offline use: the service worker keeps the site after this visit (service-worker.js). When a
    // new version takes over from the one this page was loaded by, the page keeps playing and
    // says that a reload plays the new one.
    const loadedByWorker = navigator.serviceWorker.controller !== null;
    navigator.serviceWorker.addEventListener('controllerchange', () => {
      if (!loadedByWorker) return;
      updateReady = true;
      updateStatus();
    });
    // Registering again does not look for a new version, and the browser's own look after a load
    // may come late (seen to take more than 15 s), so the page asks at once: a new build is
    // fetched while this one plays.
    window.addEventListener('load', () => {
      navigator.serviceWorker.register('service-worker.js')
        .then((registration) => (loadedByWorker ? registration.update().catch(() => {}) : null))
        .catch((error) => {
          console.info(`intro: the page cannot be kept for offline use (${error.message})`);
        });
    });
  }

  // How to play the show: asked on the card, unless the link says.
  const chosen = phase === 'unavailable' ? null : window.introFlashing.choose();
  cardShown = window.introFlashing.isOpen();
  layout();
  watchDevicePixelRatio();
  updateStatus();
  wake();
  requestAnimationFrame(draw);
  if (chosen) {
    chosen.then(updateStatus);
    // The record store fills in a worker from the start, beside the show (store.js).
    window.introStore.start(filesFetched.then(() => introPage.files));
    Promise.all([runtimeReady, filesFetched, chosen])
      .then(([, , withReducedFlashing]) => start(withReducedFlashing));
  }
})();
