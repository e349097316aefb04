// The page's links to a moment of the show, and the share control.
//
// A link is the address's part after '#': #t=TIME (any form `intro --from` takes: 35.71, 0:35.71,
// 35.71s, 0m35.71s, 1m2s) or #r=RECORD. The show's module reads it with the program's own parser (host/web/links.cpp), so
// a link opens the record `intro --record ... --from TIME` starts at. A link that names no moment
// (#t=abc, #t=-5, #r=99999, ...) is not passed over: a line at the top of the page says what is
// wrong, and nothing plays until the visitor says so. Where the flashing notice asks how to play,
// the line stands above it and its Play starts the show from the beginning; where the address has
// chosen already (?flashing=full), the show waits paused at its start, so that a broken link
// never plays the flashing title card unasked.
//
// The address follows the show: paused, it is a link to the moment on screen (#t=, so a reload
// opens that moment again, paused); playing or at the end it names no moment (a reload starts the
// show from the beginning, as a video page does), so it never names a moment other than the one
// shown. A fragment changed while the page is open (the address edited, a link to #r=3100 on the
// page, the browser's back and forward) is followed at once: the show goes there and waits paused,
// as when the page opens; a malformed one is told in the line and the show stays where it is.
//
// The share control copies a link to the moment on screen, in the program's time form
// (#t=0:35.72: the first hundredth within that record's retrace, so that the link opens it
// again), and says so briefly; where the browser refuses the clipboard, the link is shown
// selected, to copy by hand.
'use strict';

(function () {
  const problemLine = document.getElementById('link-problem');
  const shareButton = document.getElementById('share');
  const shareBox = document.getElementById('share-box');
  const shareField = document.getElementById('share-link');
  const shareClose = document.getElementById('share-close');

  // The show's module and what the page gives the share control and the links:
  // { module, record(), clockMs(), say(text), open(reading) }.
  let page = null;
  let reading;  // the link's reading, once made: null, { record } or { problem }

  function attach(hooks) {
    page = hooks;
  }

  // The program's reading of a fragment: null (no link), { record } (with clockMs for a moment in
  // the closing delay) or { problem }.
  function readFragment(fragment) {
    const r = JSON.parse(page.module.ccall('intro_read_link', 'string', ['string'], [fragment]));
    return r.record === undefined && r.problem === undefined ? null : r;
  }
  // The line about a malformed link: the one the page opened with goes when the show plays; one
  // followed later goes after a while, the show having stayed where it was.
  const kLaterLineMs = 8000;
  let lineTimer = 0;
  let lastState = null;
  function tell(problem, what, forMs = 0) {
    problemLine.textContent = `${problem} ${what}`;
    problemLine.hidden = false;
    clearTimeout(lineTimer);
    lineTimer = 0;
    if (forMs > 0) {
      lineTimer = setTimeout(() => {
        lineTimer = 0;
        problemLine.hidden = true;
        if (lastState) follow(lastState);
      }, forMs);
    }
  }

  // What the address asks for: null (no link), { record, clockMs? } or { problem }. `onCard` says
  // whether the flashing notice is asking how to play (the line then says what its Play does).
  function read(onCard) {
    if (reading !== undefined) return reading;
    reading = readFragment(location.hash.replace(/^#/, ''));
    if (reading?.problem) {
      tell(reading.problem, onCard
        ? 'Play starts the show from the beginning.'
        : 'The show waits at its start: Space or a click plays it.');
      problemLine.classList.toggle('on-card', onCard);
    }
    return reading;
  }

  // The fragment changed while the page is open: the show goes there at once, paused.
  let started = false;
  let inAddress = null;  // the fragment this page last wrote
  window.addEventListener('hashchange', () => {
    if (!page || !started) return;  // before the start, read() takes it
    const fragment = location.hash.replace(/^#/, '');
    if (fragment === '' || fragment === inAddress) return;
    inAddress = null;
    const r = readFragment(fragment);
    if (r?.problem) {
      problemLine.classList.remove('on-card');
      tell(r.problem, 'The show stays where it is.', kLaterLineMs);
      return;
    }
    clearTimeout(lineTimer);
    lineTimer = 0;
    problemLine.hidden = true;
    if (r) page.open(r);
  });

  // The address follows what is on screen (the page calls this on each of the player's updates).
  function follow(state) {
    started = true;
    lastState = state;
    if (state.record < 0) return;
    let fragment = '';
    if (state.paused && state.phase !== 'ended') {
      fragment = page.module.UTF8ToString(page.module._intro_link_to_moment(state.record, state.clockMs));
    }
    if (fragment === (inAddress ?? location.hash.replace(/^#/, ''))) return;
    // A malformed link stays in the address while its line says what is wrong with it.
    if (!problemLine.hidden) return;
    const url = new URL(location.href);
    url.hash = fragment;
    history.replaceState(null, '', fragment === '' ? url.href.replace(/#$/, '') : url.href);
    inAddress = fragment;
  }

  // The show plays: the line the page opened with has been read (a later one goes on its timer).
  function played() {
    if (lineTimer === 0) problemLine.hidden = true;
  }

  // The address of the moment on screen: this page's, without the flashing choice (the visitor
  // who follows it chooses their own), and the moment as #t=.
  function linkToRecord(record, clockMs = 0) {
    const url = new URL(location.href);
    url.searchParams.delete('flashing');
    // Called straight, not through ccall, which while the show waits (suspended) answers with a
    // promise; the function itself never waits.
    url.hash = page.module.UTF8ToString(page.module._intro_link_to_moment(record, clockMs));
    return url.href;
  }

  function showBox(link) {
    shareField.value = link;
    shareBox.hidden = false;
    shareField.focus();
    shareField.select();
  }

  async function share() {
    if (!page) return;
    const record = Math.max(0, page.record());
    const link = linkToRecord(record, page.clockMs());
    const time = new URL(link).hash.slice(3);
    try {
      if (!navigator.clipboard?.writeText) throw new Error('this browser has no clipboard for pages');
      await navigator.clipboard.writeText(link);
      shareBox.hidden = true;
      page.say(`Link to ${time} copied`);
    } catch (error) {
      showBox(link);
      page.say(`Copy the link to ${time} below (the browser did not let the page copy it)`);
      console.info(`intro: the clipboard was refused (${error.message})`);
    }
  }

  shareButton.addEventListener('click', (e) => {
    e.stopPropagation();
    shareButton.blur();
    share();
  });
  // Clicks and keys in the box are the box's: they neither pause the show nor reach the key map.
  for (const element of [shareBox, problemLine]) element.addEventListener('pointerup', (e) => e.stopPropagation());
  shareBox.addEventListener('keydown', (e) => {
    if (e.key === 'Escape') shareBox.hidden = true;
    e.stopPropagation();
  });
  shareClose.addEventListener('click', () => {
    shareBox.hidden = true;
  });

  window.introLinks = {
    attach, read, played, share, linkToRecord, follow,
    problem: () => (problemLine.hidden ? '' : problemLine.textContent),
  };
})();
