// The show's flashing, on the page: before anything plays, a card over the black stage says that
// the show flashes the whole screen and offers to play it as made or with reduced flashing; the
// browser's prefers-reduced-motion setting preselects reduced flashing. A link parameter chooses
// without the card (?flashing=reduced or ?flashing=full, for kiosks and embeds). While the show
// plays, R and the flash button under the bar switch (controls.js), and the on-screen display
// says which mode is on.
//
// The choice is kept in the browser (localStorage), so that a reload or the next visit plays the
// same way without asking; every switch while playing is kept as well, so the flash button is
// also the way to change it. The link parameter is not kept: it is the kiosk's, not the visitor's.
// Where the browser keeps nothing (storage refused), the card asks on every visit.
//
// The card is a modal dialog: the rest of the page is inert while it is open, Tab and Shift+Tab
// go round its two buttons, Enter and Space press the button that has the focus (the preselected
// one at first), and Escape is the safe answer, reduced flashing, as if its button were pressed.
'use strict';

(function () {
  const card = document.getElementById('flashing-card');
  const playFull = document.getElementById('play-full');
  const playReduced = document.getElementById('play-reduced');
  const kStorageKey = 'intro.flashing';

  const asked = new URLSearchParams(window.location.search).get('flashing');
  const prefersReduced =
    typeof window.matchMedia === 'function' &&
    window.matchMedia('(prefers-reduced-motion: reduce)').matches;

  let open = false;

  // The choice kept from before: 'reduced', 'full' or null.
  function remembered() {
    try {
      const value = window.localStorage.getItem(kStorageKey);
      return value === 'reduced' || value === 'full' ? value : null;
    } catch {
      return null;
    }
  }
  let storageRefused = false;
  function remember(reduced) {
    try {
      window.localStorage.setItem(kStorageKey, reduced ? 'reduced' : 'full');
    } catch (error) {
      if (!storageRefused) {
        console.info(`intro: the browser keeps no choice of flashing (${error.message}); the page will ask again`);
      }
      storageRefused = true;
    }
  }

  // While the card is open, everything else on the stage is inert (but the line that says what is
  // wrong with a link, which speaks about the card's Play).
  function setBackgroundInert(inert) {
    for (const element of card.parentElement.children) {
      if (element === card || element.id === 'link-problem' || element.tagName === 'SCRIPT') continue;
      element.inert = inert;
    }
  }

  const buttons = [playFull, playReduced];
  function onKey(e) {
    if (!open) return;
    if (e.key === 'Tab') {
      e.preventDefault();
      const at = buttons.indexOf(document.activeElement);
      const step = e.shiftKey ? -1 : 1;
      const next = at < 0 ? (e.shiftKey ? buttons.length - 1 : 0) : (at + step + buttons.length) % buttons.length;
      buttons[next].focus();
    } else if (e.key === 'Escape') {
      e.preventDefault();
      playReduced.click();
    } else if ((e.key === 'Enter' || e.key === ' ') && !buttons.includes(document.activeElement)) {
      // The focus left the buttons (a click on the card's text): the preselected one answers.
      e.preventDefault();
      (prefersReduced ? playReduced : playFull).click();
    }
  }
  // The focus never leaves the card while it is open.
  function onFocusIn(e) {
    if (open && !card.contains(e.target)) (prefersReduced ? playReduced : playFull).focus();
  }

  // Resolves with true for reduced flashing, false for the show as made.
  function choose() {
    if (asked === 'reduced' || asked === 'full') return Promise.resolve(asked === 'reduced');
    if (asked !== null) {
      console.warn(`intro: ?flashing=${asked} is neither "reduced" nor "full"; it is ignored`);
    }
    const kept = remembered();
    if (kept !== null) return Promise.resolve(kept === 'reduced');
    return new Promise((resolve) => {
      const preselected = prefersReduced ? playReduced : playFull;
      preselected.classList.add('preselected');
      card.hidden = false;
      open = true;
      setBackgroundInert(true);
      document.addEventListener('keydown', onKey, true);
      document.addEventListener('focusin', onFocusIn);
      preselected.focus();
      const pick = (reduced) => () => {
        if (!open) return;
        card.hidden = true;
        open = false;
        setBackgroundInert(false);
        document.removeEventListener('keydown', onKey, true);
        document.removeEventListener('focusin', onFocusIn);
        document.activeElement?.blur();
        remember(reduced);
        resolve(reduced);
      };
      playFull.addEventListener('click', pick(false), { once: true });
      playReduced.addEventListener('click', pick(true), { once: true });
    });
  }

  window.introFlashing = {
    choose,
    isOpen: () => open,
    contains: (element) => card.contains(element),
    preselected: () => (prefersReduced ? 'reduced' : 'full'),
    // The mode the visitor switched to while playing, kept for the next visit.
    remember,
    remembered,
  };
})();
