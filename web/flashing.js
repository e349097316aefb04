// The show's flashing, on the page: before anything plays, a card over the black stage says that
// the show flashes the whole screen and offers to play it as made or with reduced flashing; the
// browser's prefers-reduced-motion setting preselects reduced flashing. A link parameter chooses
// without the card (?flashing=reduced or ?flashing=full, for kiosks and embeds). While the show
// plays, a short note says which mode is on when it changes (R switches, in page.js).
'use strict';

(function () {
  const card = document.getElementById('flashing-card');
  const playFull = document.getElementById('play-full');
  const playReduced = document.getElementById('play-reduced');
  const note = document.getElementById('flashing-note');
  const kNoteMs = 4000;

  const asked = new URLSearchParams(window.location.search).get('flashing');
  const prefersReduced =
    typeof window.matchMedia === 'function' &&
    window.matchMedia('(prefers-reduced-motion: reduce)').matches;

  let open = false;
  let noteTimer = 0;

  // Resolves with true for reduced flashing, false for the show as made.
  function choose() {
    if (asked === 'reduced' || asked === 'full') return Promise.resolve(asked === 'reduced');
    if (asked !== null) {
      console.warn(`intro: ?flashing=${asked} is neither "reduced" nor "full"; asking instead`);
    }
    return new Promise((resolve) => {
      const preselected = prefersReduced ? playReduced : playFull;
      preselected.classList.add('preselected');
      card.hidden = false;
      open = true;
      preselected.focus();
      const pick = (reduced) => () => {
        card.hidden = true;
        open = false;
        resolve(reduced);
      };
      playFull.addEventListener('click', pick(false), { once: true });
      playReduced.addEventListener('click', pick(true), { once: true });
    });
  }

  function showNote(text) {
    note.textContent = text;
    note.hidden = false;
    clearTimeout(noteTimer);
    noteTimer = setTimeout(() => { note.hidden = true; }, kNoteMs);
  }

  window.introFlashing = {
    choose,
    isOpen: () => open,
    preselected: () => (prefersReduced ? 'reduced' : 'full'),
    showNote,
  };
})();
