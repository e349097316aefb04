// The show's flashing, on the page: before anything plays, a card over the black stage says that
// the show flashes the whole screen and offers to play it as made or with reduced flashing; the
// browser's prefers-reduced-motion setting preselects reduced flashing. A link parameter chooses
// without the card (?flashing=reduced or ?flashing=full, for kiosks and embeds). While the show
// plays, R switches (the key map's action, in page.js) and the on-screen display says which mode
// is on.
'use strict';

(function () {
  const card = document.getElementById('flashing-card');
  const playFull = document.getElementById('play-full');
  const playReduced = document.getElementById('play-reduced');

  const asked = new URLSearchParams(window.location.search).get('flashing');
  const prefersReduced =
    typeof window.matchMedia === 'function' &&
    window.matchMedia('(prefers-reduced-motion: reduce)').matches;

  let open = false;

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

  window.introFlashing = {
    choose,
    isOpen: () => open,
    contains: (element) => card.contains(element),
    preselected: () => (prefersReduced ? 'reduced' : 'full'),
  };
})();
