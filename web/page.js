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
// in a worker (store.js); a hidden tab holds the player. The page is an adapter to the front-end
// kit in the show's module: it reads the keys, the actions, the commands and the timeline by name
// (intro_describe), hands over its keys, clicks and commands, and draws the state, the on-screen
// display and the bar it is told; the show's numbers, messages and timings are the kit's alone.
'use strict';

(function () {
  const kDataFiles = ['font.fnt', 'off.sin'];
  // The commands the page sends the player, by name (intro_describe's "commands").
  const kCommandsUsed = ['togglePause', 'setPaused', 'step', 'seekTo', 'seekToClock', 'hold', 'backwards'];

  const stage = document.getElementById('stage');
  const canvas = document.getElementById('screen');
  const statusLine = document.getElementById('status');
  const fullscreenButton = document.getElementById('fullscreen');
  const osd = document.getElementById('osd');
  const help = document.getElementById('help');
  const statsBox = document.getElementById('stats');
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
  let description = null;  // what the show's module says of itself (intro_describe)
  let timeline = null;  // the bar's timeline: the show's records and scenes
  let missingNames = [];  // names the page uses that the show's module does not have
  let startRecord = 0;
  let startPaused = false;
  let cardShown = false;  // the flashing card asked how to play
  // Where the show is on its one clock (closing delay included), and that time as the kit writes
  // it.
  let clockMs = 0;
  let clockText = '0:00.00';
  let phaseSinceMs = 0;  // when the phase last changed, on performance.now()
  let updateReady = false;  // a new version of the site has been fetched for the next visit
  // Reduced flashing (flashing.js asks before the show starts; R switches): whether it is on, and
  // how far its plan is made while the player makes it ({ done, total }), or null.
  let reduced = false;
  let preparing = null;

  // The playing speed (in eighths of normal) and whether it plays backwards, as the player said.
  let speedEighths = null;
  let backwards = false;

  function started() {
    return !(phase === 'loading' || phase === 'failed' || phase === 'unavailable');
  }
  function send(name, value = 0) {
    if (started()) window.introDriver.send(name, value);
  }
  // Any other call into the player (f(Module)), once it runs.
  function call(f) {
    return started() ? window.introDriver.run(f) : undefined;
  }

  document.addEventListener('visibilitychange', () => {
    send('hold', document.hidden ? 1 : 0);
  });

  // What the show's host calls (host/web/page_host.cpp).
  const introPage = {
    files: {},
    present(rgba, record) {
      if (dirty) presentation.dropped += 1;  // the picture before never reached a frame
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
      if (s.phase !== phase) phaseSinceMs = performance.now();
      phase = s.phase;
      window.introControls.update(phase, userPaused);  // the buttons (controls.js)
      if (!s.paused && phase === 'playing') window.introLinks.played();
      showDisplay(s);
      if (document.title !== s.title) document.title = s.title;
      if (!s.seeking) {
        clockMs = s.clockMs;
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
    // The key help up or down (as the kit has it).
    help(shown) {
      help.hidden = !shown;
    },
    // The mode now on (the display says so through the kit); `atStart` while no one has chosen.
    flashing(on, atStart) {
      reduced = on;
      window.introControls.flashing(on, atStart);  // the flash button, the kept choice (controls.js)
    },
  };

  // How the pictures meet the display, for the statistics (I): the frames' intervals (the
  // display's rate, as the page can only measure it), the pictures drawn, those replaced before a
  // frame drew them, the frames that showed a picture again while the show played, and how long
  // after it came each picture was drawn.
  const presentation = { lastMs: null, intervals: [], presented: 0, dropped: 0, twice: 0, lateMs: [], shownMs: 0 };
  let statsShown = false;
  function keepLast(list, value, n) {
    list.push(value);
    if (list.length > n) list.shift();
  }
  function nearestRank(values, q) {
    if (values.length === 0) return 0;
    const sorted = [...values].sort((a, b) => a - b);
    return sorted[Math.min(sorted.length - 1, Math.ceil(q * sorted.length) - 1)];
  }
  function statisticsLines() {
    const p = presentation;
    const interval = nearestRank(p.intervals, 0.5);
    const hz = interval > 0 ? `${Math.round(1000 / interval)} Hz (measured)` : 'not measured yet';
    return ['Statistics (I)', `Display: ${hz}`, 'Path: requestAnimationFrame, canvas 2D',
      `Presented: ${p.presented}`, `Dropped: ${p.dropped}  Shown twice: ${p.twice}`,
      `Deadline error p99: ${nearestRank(p.lateMs, 0.99).toFixed(2)} ms`,
      `Speed: ${(speedEighths ?? 8) / 8}x`].join('\n');
  }
  function toggleStats() {
    statsShown = !statsShown;
    statsBox.hidden = !statsShown;
    document.body.classList.toggle('stats', statsShown);
    if (statsShown) statsBox.textContent = statisticsLines();
  }

  function draw(nowMs) {
    const p = presentation;
    if (p.lastMs !== null) keepLast(p.intervals, nowMs - p.lastMs, 120);
    p.lastMs = nowMs;
    if (dirty) {
      context2d.putImageData(image, 0, 0);
      dirty = false;
      p.presented += 1;
      keepLast(p.lateMs, Math.max(0, nowMs - presentedMs), 1000);
    } else if (phase === 'playing' && !userPaused && p.presented > 0) {
      p.twice += 1;
    }
    if (statsShown && nowMs - p.shownMs > 250) {
      statsBox.textContent = statisticsLines();
      p.shownMs = nowMs;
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
  // The key as typed and the same key without Shift ("," for the "<" of Shift+, whatever the layout
  // makes of it): the kit looks up "Shift+" and the plain name first, then the name as typed.
  const kCodeNames = {
    Comma: ',', Period: '.', BracketLeft: '[', BracketRight: ']', ArrowLeft: 'Left', ArrowRight: 'Right',
    ArrowUp: 'Up', ArrowDown: 'Down', Space: 'Space',
  };
  function keyNames(e) {
    const name = keyName(e);
    if (!e.shiftKey) return { name, plain: name };
    return { name, plain: kCodeNames[e.code] ?? (/^Key[A-Z]$/.test(e.code) ? e.code.slice(3) : name) };
  }

  // The key map's actions the page carries out itself, by name; the kit carries out the others.
  const pageActions = {
    toggleFullscreen,
    leaveFullscreen: () => {
      if (pseudoFullscreen) setPseudoFullscreen(false);
    },
    screenshot,
    toggleStats,
  };

  document.addEventListener('keydown', (e) => {
    if (e.ctrlKey || e.metaKey) return;
    if (window.introFlashing.isOpen()) return;  // the card's buttons take the keys
    const names = keyNames(e);
    const at = call((m) => m.ccall('intro_key', 'number', ['string', 'string', 'number', 'number', 'number'],
      [names.name, names.plain, e.shiftKey ? 1 : 0, e.altKey ? 1 : 0, e.repeat ? 1 : 0]));
    if (!at) return;  // not a key of the key map (or the show has not started)
    e.preventDefault();
    const action = Module.UTF8ToString(at);
    if (action) pageActions[action]?.();
  });
  // Playing backwards lasts while its key is held: it ends when that key (or Shift) comes up
  // (the kit's rule), or the page loses the keyboard.
  document.addEventListener('keyup', (e) => {
    const name = e.key === 'Shift' ? 'Shift' : keyNames(e).plain;
    call((m) => m.ccall('intro_key_up', null, ['string'], [name]));
  });
  window.addEventListener('blur', () => send('backwards', 0));

  // The picture on screen as a PNG file, at 4:3 with crisp pixels.
  function screenshot() {
    const out = document.createElement('canvas');
    out.width = 1280;
    out.height = 960;
    const c = out.getContext('2d');
    c.imageSmoothingEnabled = false;
    c.drawImage(canvas, 0, 0, out.width, out.height);
    const record = Math.max(presented, 0);
    const name = Module.UTF8ToString(Module._intro_screenshot_name(record));
    out.toBlob((blob) => {
      const link = document.createElement('a');
      link.href = URL.createObjectURL(blob);
      link.download = name;
      link.click();
      setTimeout(() => URL.revokeObjectURL(link.href), 10000);
      call((m) => m._intro_screenshot_saved(record));
    });
  }

  // A message on the display, said through the kit as the show's own are.
  function say(message) {
    call((m) => m.ccall('intro_say', null, ['string'], [message]));
  }
  // The display as the kit says it is: the message with its opacity (it fades), the key help.
  function showDisplay(s) {
    if (osd.textContent !== s.message) osd.textContent = s.message;
    osd.classList.toggle('shown', s.message !== '' && s.messageOpacity > 0);
    osd.style.opacity = String(s.messageOpacity);
    help.hidden = !s.help;
  }

  // The bar: where the show is on its one clock, the closing delay included (not while a seek runs
  // ahead: the bar stays where it was sent).
  function showPosition(record) {
    if (!timeline) return;
    moveKnob(clockMs);
    track.setAttribute('aria-valuenow', String(record));
  }
  // The knob, the time and its words at the moment `ms` of the show's clock, as the kit places them.
  function moveKnob(ms) {
    const bar = JSON.parse(Module.UTF8ToString(Module._intro_bar(ms)));
    clockText = bar.clock;
    progress.style.width = `${bar.at * 100}%`;
    knob.style.left = `${bar.at * 100}%`;
    track.setAttribute('aria-valuetext', bar.text);
    timeText.textContent = bar.time;
  }

  // The moment under a pointer at clientX, in milliseconds: the bar's width is the show's clock.
  function clockAt(clientX) {
    const r = track.getBoundingClientRect();
    return Module._intro_bar_clock((clientX - r.left) / r.width);
  }
  // The record up at that moment (the closing delay's is the final record).
  function recordAt(clientX) {
    return Module._intro_record_at_clock(clockAt(clientX));
  }
  function seekToPointer(clientX) {
    const ms = clockAt(clientX);
    send('seekToClock', ms);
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

  // A click or tap on the picture pauses or resumes once the double-click time has passed without
  // a second; a double one toggles fullscreen and does not pause (the kit's click rule).
  stage.addEventListener('pointerup', (e) => {
    if (e.button !== 0 || e.target === fullscreenButton || bar.contains(e.target) || help.contains(e.target) ||
        window.introFlashing.contains(e.target)) return;
    if (call((m) => m._intro_click(performance.now(), e.clientX, e.clientY))) toggleFullscreen();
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
    // Each row in full and in the key table's short form (its first key, its brief words), which
    // a low page shows (page.css), as the window's help does in a small window.
    const span = (cls, text) => {
      const e = document.createElement('span');
      e.className = cls;
      e.textContent = text;
      return e;
    };
    for (const b of description.keys) {
      const row = table.insertRow();
      const keys = row.insertCell();
      keys.append(b.keys[0]);
      if (b.keys.length > 1) keys.append(span('more', `, ${b.keys.slice(1).join(', ')}`));
      row.insertCell().append(span('full', b.what), span('brief', b.brief || b.what));
    }
  }

  function markScenes() {
    const marks = document.getElementById('marks');
    for (const scene of timeline.scenes) {
      const mark = document.createElement('div');
      mark.className = 'mark';
      mark.dataset.first = String(scene.first);
      mark.style.left = `${scene.at * 100}%`;
      const label = document.createElement('span');
      label.textContent = scene.name;
      mark.title = scene.title;
      mark.appendChild(label);
      marks.appendChild(mark);
    }
    markClosing(marks);
  }

  // The closing delay's stretch at the bar's end: the final picture held, part of the show's time.
  function markClosing(marks) {
    const closing = document.createElement('div');
    closing.id = 'closing';
    closing.style.left = `${timeline.closing.at * 100}%`;
    closing.title = timeline.closing.title;
    const label = document.createElement('span');
    label.textContent = timeline.closing.label;
    closing.appendChild(label);
    marks.appendChild(closing);
  }

  function start(withReducedFlashing) {
    window.introSiteCache.started();
    description = JSON.parse(Module.UTF8ToString(Module._intro_describe()));
    timeline = description.timeline;
    // Every name the page uses must be one the show's module has.
    missingNames = [
      ...kCommandsUsed.filter((n) => !description.commands.includes(n)),
      ...Object.keys(pageActions).filter((n) => !description.actions.includes(n)),
    ];
    if (missingNames.length > 0) {
      console.error(`intro: the page uses names the show's module does not have: ${missingNames.join(', ')}`);
    }
    fillHelp();
    markScenes();
    readLink();
    phase = 'playing';
    userPaused = startPaused;
    updateStatus();
    Module.ccall('intro_start', null, ['number', 'number', 'number'],
      [startRecord, startPaused ? 1 : 0, withReducedFlashing ? 1 : 0]);
    window.introDriver.start(Module, description.commands);
    window.introPreview.attach(Module, recordAt, clockAt);
    // The buttons (controls.js).
    window.introControls.attach({
      togglePause: () => send('togglePause'),
      toggleFlashing: () => perform('toggleFlashing'),
      wake,
    });
    openInTheClosingDelay(readingAtStart);
  }

  // An action of the key map by name, as a button asks for it (the kit carries it out, or names
  // one the page carries out itself).
  function perform(name) {
    const at = call((m) => m.ccall('intro_action', 'number', ['string'], [name]));
    if (!at) return;
    const action = Module.UTF8ToString(at);
    if (action) pageActions[action]?.();
  }

  // A link to a moment of the closing delay starts there, that much of it gone (the player starts
  // on its final record; the seek comes before the first tick).
  let readingAtStart = null;
  function openInTheClosingDelay(link) {
    if (link?.clockMs !== undefined) send('seekToClock', link.clockMs);
  }
  // A link followed while the page is open (links.js): there, paused.
  function openLink(link) {
    send('setPaused', 1);
    if (link.clockMs !== undefined) send('seekToClock', link.clockMs);
    else send('seekTo', link.record);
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
  // A script cut short where its code still parses runs without an error, yet never starts the
  // show: once it has run, the runtime it sets up must be there.
  // (A load event reaches the document, not the window; the script comes after this one.)
  document.addEventListener('load', (e) => {
    const source = e.target?.src;
    if (!source || !new URL(source, document.baseURI).pathname.endsWith('/intro.js')) return;
    if (typeof window.Module?.ccall !== 'function') startFailed();
  }, true);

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
    pause: () => send('setPaused', 1),
    resume: () => send('setPaused', 0),
    step: (n) => send('step', n),
    seekTo: (record) => send('seekTo', record),
    seekToClock: (ms) => send('seekToClock', ms),
    timeline: () => timeline,
    // The names the page uses (commands it sends, actions it carries out), those of them the
    // show's module lacks, and the module's own description.
    names: () => ({ commands: kCommandsUsed, actions: Object.keys(pageActions), missing: missingNames, description }),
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
