// The site kept for offline use (service-worker.js) heals itself. The worker keeps only files
// that are what the build says they are, but a copy can still go bad (a browser's cache
// damaged, a site kept by an older worker that did not check), and then every later visit would
// fail the same way. So when the show cannot be started (its code does not load, parse or compile), the page
// drops what it kept once: the site's caches, the service worker (the next load registers it
// again and fetches the site anew) and the browser's HTTP cache of its scripts and code, and
// reloads from the network. If that load fails too, the page says so and stays: the next visit
// tries once more. Offline, nothing is dropped: the page says it cannot start.
'use strict';

(function () {
  const kHealing = 'intro-healing';
  const kCachePrefix = 'intro-';

  function storage() {
    try {
      return window.sessionStorage;
    } catch {
      return null;  // storage refused: no healing, which could otherwise reload without end
    }
  }

  // The show could not be started. Resolves with true when the page is reloading from the
  // network, false when it already did for this failure (or cannot keep the note that it did).
  async function startFailed() {
    const notes = storage();
    if (!notes) return false;
    // Offline, there is nothing to reload from: what is kept stays for a later visit.
    if (navigator.onLine === false) return false;
    if (notes.getItem(kHealing) !== null) {
      notes.removeItem(kHealing);
      return false;
    }
    notes.setItem(kHealing, '1');
    try {
      const registrations = (await navigator.serviceWorker?.getRegistrations()) ?? [];
      await Promise.all(registrations.map((r) => r.unregister()));
      if (window.caches) {
        for (const name of await caches.keys()) {
          if (name.startsWith(kCachePrefix)) await caches.delete(name);
        }
      }
      // Past the HTTP cache: the page's scripts and the show's code, fetched anew, so that the
      // reload's copies are the server's.
      const code = [...document.scripts].map((s) => s.src).filter(Boolean);
      code.push(new URL('intro.wasm', document.baseURI).href);
      await Promise.all(code.map((url) => fetch(url, { cache: 'reload' }).then((r) => r.arrayBuffer()).catch(() => null)));
    } catch (error) {
      console.warn(`intro: could not drop the kept copy of the site (${error.message})`);
    }
    console.info('intro: the show could not be started; reloading it from the network');
    location.reload();
    return true;
  }

  // The show started: a later failure may heal again.
  function started() {
    storage()?.removeItem(kHealing);
  }

  // Calls `failed` when the script `name` cannot be loaded or does not run (cut short, its code
  // does not parse).
  function watchScript(name, failed) {
    window.addEventListener('error', (e) => {
      const source = e.target?.src || e.filename;
      if (source && new URL(source, document.baseURI).pathname.endsWith(`/${name}`)) failed();
    }, true);
  }

  window.introSiteCache = { startFailed, started, watchScript };
})();
