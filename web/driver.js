// Drives the page's player (host/web/page_host.cpp) from the browser's own timers: a tick at the
// time the last one asked for, and one at once (a task of its own, so that input and drawing get
// their turn) after every command. The player never waits and never suspends; a tick only says
// what to show and when the next one is due.
//
// window.introDriver: start(Module) once the player is made, send(kind, value) for a command,
// and kCommand, the kinds of commands (host/web/page_host.cpp has the same numbers).
'use strict';

window.introDriver = (function () {
  const kCommand = {
    togglePause: 1, setPaused: 2, step: 3, seekBy: 4, seekTo: 5, hold: 6, action: 7, backwards: 8,
    redraw: 9, seekToClock: 10,
  };
  let module = null;
  let timer = 0;
  let soonPending = false;

  const channel = new MessageChannel();
  channel.port1.onmessage = () => {
    soonPending = false;
    tick();
  };
  function soon() {
    if (soonPending) return;
    soonPending = true;
    channel.port2.postMessage(0);
  }

  function tick() {
    clearTimeout(timer);
    timer = 0;
    const wakeMs = module._intro_tick(performance.now());
    if (!Number.isFinite(wakeMs)) return;  // until a command
    const delayMs = wakeMs - performance.now();
    // Whole milliseconds, rounded up: a timer never fires before its deadline.
    if (delayMs <= 0) soon();
    else timer = setTimeout(tick, Math.ceil(delayMs));
  }

  return {
    kCommand,
    start(m) {
      module = m;
      soon();
    },
    send(kind, value = 0) {
      if (!module) return;
      module._intro_command(kind, value);
      soon();
    },
  };
})();
