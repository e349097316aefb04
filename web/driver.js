// Drives the page's player (host/web/page_host.cpp) from the browser's own timers: a tick at the
// time the last one asked for, and one at once (a task of its own, so that input and drawing get
// their turn) after every command. The player never waits and never suspends; a tick only says
// what to show and when the next one is due.
//
// window.introDriver: start(Module, commands) once the player is made, with the names of the
// commands the player takes (intro_describe's "commands"); send(name, value) for a command by
// name, which throws for a name the player does not have; run(f) for any other call into the
// player (f(Module)), followed by a tick as a command is.
'use strict';

window.introDriver = (function () {
  let module = null;
  let known = new Set();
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

  function run(f) {
    if (!module) return undefined;
    const result = f(module);
    soon();
    return result;
  }

  return {
    start(m, commands) {
      module = m;
      known = new Set(commands);
      soon();
    },
    run,
    send(name, value = 0) {
      if (!module) return;
      if (!known.has(name)) throw new Error(`intro: the player has no command "${name}"`);
      run((m) => m.ccall('intro_command', 'number', ['string', 'number'], [name, value]));
    },
  };
})();
