// The page's links to a moment of the show, and the share control.
//
// A link is the address's part after '#': #t=TIME (any form `intro --from` takes: 35.71, 0:35.71)
// or #r=RECORD. The show's module reads it with the program's own parser (host/web/links.cpp), so
// a link opens the record `intro --record ... --from TIME` starts at. A link that names no moment
// (#t=abc, #t=-5, #r=99999, ...) is not passed over: a line at the top of the page says what is
// wrong, and nothing plays until the visitor says so. Where the flashing notice asks how to play,
// the line stands above it and its Play starts the show from the beginning; where the address has
// chosen already (?flashing=full), the show waits paused at its start, so that a broken link
// never plays the flashing title card unasked.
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

  // The show's module and what the page gives the share control: { module, record(), say(text) }.
  let page = null;
  let reading;  // the link's reading, once made: null, { record } or { problem }

  function attach(hooks) {
    page = hooks;
  }

  // What the address asks for: null (no link), { record } or { problem }. `onCard` says whether the
  // flashing notice is asking how to play (the line then says what its Play does).
  function read(onCard) {
    if (reading !== undefined) return reading;
    const fragment = location.hash.replace(/^#/, '');
    reading = JSON.parse(page.module.ccall('intro_read_link', 'string', ['string'], [fragment]));
    if (reading.record === undefined && reading.problem === undefined) reading = null;
    if (reading?.problem) {
      problemLine.textContent = `${reading.problem} ${onCard
        ? 'Play starts the show from the beginning.'
        : 'The show waits at its start: Space or a click plays it.'}`;
      problemLine.classList.toggle('on-card', onCard);
      problemLine.hidden = false;
    }
    return reading;
  }

  // The show plays: the line has been read.
  function played() {
    problemLine.hidden = true;
  }

  // The address of the moment on screen: this page's, without the flashing choice (the visitor
  // who follows it chooses their own), and the moment as #t=.
  function linkToRecord(record) {
    const url = new URL(location.href);
    url.searchParams.delete('flashing');
    // Called straight, not through ccall, which while the show waits (suspended) answers with a
    // promise; the function itself never waits.
    url.hash = page.module.UTF8ToString(page.module._intro_link_to(record));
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
    const link = linkToRecord(record);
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
    attach, read, played, share, linkToRecord,
    problem: () => (problemLine.hidden ? '' : problemLine.textContent),
  };
})();
