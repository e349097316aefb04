// The page's buttons and the bar's labels, beside page.js (which runs the player and the bar):
//
// - Under the bar: play / pause (Replay once the show has ended, with a large Replay button over
//   the final picture as well), reduced flashing on / off (aria-pressed; R does the same), then the
//   share control (links.js) and fullscreen (page.js) at the bottom right. Their icons are drawn by
//   page.css; each button's text is its accessible name.
// - A button pressed by Enter or Space does what it says; the key map does not also see the key.
//   A button pressed by a pointer gives the focus back, so that Space pauses again afterwards.
// - A tap where the hidden bar sits only shows it (its buttons do nothing until seen); a tap on
//   its track seeks there (page.js), and shows the bar too.
// - The scene labels over the track: each where its scene starts, shortened with an ellipsis to
//   the room before the next one, or hidden where not even a few letters fit; the full name is the
//   mark's title and the preview's label.
// - The mode of flashing a visitor switches to is kept for the next visit (flashing.js).
//
// window.introControls: attach(hooks) once the show starts, with hooks { togglePause(),
// toggleFlashing(), wake() } from page.js; update(phase, paused) and flashing(reduced, atStart)
// whenever the player says so.
'use strict';

window.introControls = (function () {
  const bar = document.getElementById('bar');
  const track = document.getElementById('track');
  const playPause = document.getElementById('play-pause');
  const replay = document.getElementById('replay');
  const flashingSwitch = document.getElementById('flashing-switch');
  // The least room a shortened label takes: a letter or two and the ellipsis.
  const kLeastLabelPx = 28;
  // The gap kept between one label and the next.
  const kLabelGapPx = 6;

  let hooks = null;
  let shownState = '';

  // The bar is hidden while the show plays and the pointer rests, unless one of its controls has
  // the keyboard's focus (page.css says the same).
  function barHidden() {
    const body = document.body.classList;
    return body.contains('idle') && !body.contains('paused') && !bar.matches(':has(:focus-visible)');
  }

  // A touch on the hidden bar's buttons only shows the bar: the press is remembered as it starts
  // (before page.js wakes the bar) and its click is stopped before the button sees it.
  let pressOnHiddenBar = false;
  document.addEventListener('pointerdown', (e) => {
    if (!bar.contains(e.target)) return;
    pressOnHiddenBar = e.pointerType !== 'mouse' && barHidden() && !track.contains(e.target);
    hooks?.wake();
  }, true);
  bar.addEventListener('click', (e) => {
    if (!pressOnHiddenBar) return;
    pressOnHiddenBar = false;
    e.stopPropagation();
    e.preventDefault();
  }, true);

  // Enter and Space on a focused button are the button's; a pointer's press leaves no focus.
  const stage = document.getElementById('stage');
  stage.addEventListener('keydown', (e) => {
    if ((e.key === 'Enter' || e.key === ' ') && e.target instanceof HTMLButtonElement) e.stopPropagation();
  });
  for (const button of [playPause, replay, flashingSwitch]) {
    button.addEventListener('pointerup', (e) => e.stopPropagation());
  }
  function pressed(button, action) {
    button.addEventListener('click', () => {
      if (hooks) action();
    });
  }
  // After their own handlers (the share control's may move the focus on purpose).
  for (const button of [...bar.querySelectorAll('button'), replay]) {
    button.addEventListener('click', (e) => {
      if (e.detail > 0 && document.activeElement === button) button.blur();
    });
  }
  pressed(playPause, () => hooks.togglePause());
  pressed(replay, () => hooks.togglePause());
  pressed(flashingSwitch, () => hooks.toggleFlashing());

  function update(phase, paused) {
    const state = phase === 'ended' ? 'ended' : paused ? 'paused' : 'playing';
    if (state === shownState) return;
    shownState = state;
    const [name, title] = {
      ended: ['Replay', 'Play again (Space)'],
      paused: ['Play', 'Play (Space)'],
      playing: ['Pause', 'Pause (Space)'],
    }[state];
    playPause.textContent = name;
    playPause.title = title;
    playPause.dataset.state = state;
    replay.hidden = state !== 'ended';
  }

  function flashing(reduced, atStart) {
    flashingSwitch.setAttribute('aria-pressed', reduced ? 'true' : 'false');
    flashingSwitch.title = reduced ? 'Reduced flashing is on (R)' : 'Reduced flashing is off (R)';
    if (!atStart) window.introFlashing.remember(reduced);
  }

  // Each label gets the room from its mark to the next mark (the last, to the track's end); the
  // closing delay's stretch, the bar's last, is one of them.
  function placeLabels() {
    const marks = [...document.querySelectorAll('#marks .mark, #marks #closing')];
    const width = track.clientWidth;
    if (width === 0) return;
    const lefts = marks.map((m) => m.offsetLeft);
    marks.forEach((mark, i) => {
      const label = mark.querySelector('span');
      if (!label) return;
      const end = i + 1 < marks.length ? lefts[i + 1] - kLabelGapPx : width;
      const room = Math.floor(end - lefts[i]);
      label.style.maxWidth = '';
      label.hidden = false;
      const full = label.getBoundingClientRect().width;
      if (full <= room) return;
      if (room < kLeastLabelPx) label.hidden = true;
      else label.style.maxWidth = `${room}px`;
    });
  }
  new ResizeObserver(placeLabels).observe(track);
  new MutationObserver(placeLabels).observe(document.getElementById('marks'), { childList: true });

  return {
    attach(pageHooks) {
      hooks = pageHooks;
      placeLabels();
    },
    update,
    flashing,
    placeLabels,
  };
})();
