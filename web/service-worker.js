// The page's service worker: after the first visit the whole site is kept in the browser, so the
// show plays with no network at all.
//
// Each build of the site has its own version (a hash of all its files, written in below when the
// site is built), so a new build is a new service worker: the browser sees the changed script
// the next time the page is opened, the new worker fetches the new site into a cache of its own
// and takes over at once, and the old cache is removed. The page that was open keeps playing what
// it had loaded and says that a new version is ready; the next load of the page plays it.
//
// The site's own files are answered from the cache. The two data files are asked of the network
// first, since they may be replaced on the server, and answered from the copy kept at install
// only when the network cannot be reached.
'use strict';

const kVersion = '@SITE_VERSION@';
const kSiteFiles = [@SITE_FILES@];
const kDataFiles = ['font.fnt', 'off.sin'];
const kCachePrefix = 'intro-';
const kCache = kCachePrefix + kVersion;

const scope = new URL(self.registration.scope);
const urlOf = (name) => new URL(name, scope).href;

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(kCache);
    // Past any HTTP cache, so that the files are those of this build.
    await cache.addAll(kSiteFiles.map((name) => new Request(urlOf(name), { cache: 'reload' })));
    // A data file the site does not have is left out: the show plays without it, as online.
    await Promise.all(kDataFiles.map(async (name) => {
      try {
        const response = await fetch(urlOf(name), { cache: 'reload' });
        if (response.ok) await cache.put(urlOf(name), response);
      } catch {
        // Not reachable now: offline, the page goes on without it, as it would online.
      }
    }));
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith(kCachePrefix) && name !== kCache) await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

// The file of the site a request is for ('index.html' for the site's folder), or null.
function siteFileOf(request) {
  if (request.method !== 'GET') return null;
  const url = new URL(request.url);
  if (url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return null;
  return decodeURIComponent(url.pathname.slice(scope.pathname.length)) || 'index.html';
}

// The fetch handlers only read the cache (never open it, which would make it anew): a worker that
// a newer one has replaced may still answer a request or two, and must not bring back the cache
// the newer one removed.
const cached = (name) => caches.match(urlOf(name), { cacheName: kCache });

async function fromCache(name, request) {
  return (await cached(name)) ?? fetch(request);
}

async function fromNetwork(name, request) {
  try {
    return await fetch(request);
  } catch (error) {
    const copy = await cached(name);
    if (copy) return copy;
    throw error;
  }
}

self.addEventListener('fetch', (event) => {
  const name = siteFileOf(event.request);
  if (name === null) return;
  if (kDataFiles.includes(name)) {
    event.respondWith(fromNetwork(name, event.request));
  } else if (kSiteFiles.includes(name)) {
    event.respondWith(fromCache(name, event.request));
  }
});
