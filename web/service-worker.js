// The page's service worker: after the first visit the whole site is kept in the browser, so the
// show plays with no network at all.
//
// Each build of the site has its own version (a hash of all its files, written in below when the
// site is built), so a new build is a new service worker: the browser sees the changed script
// the next time the page is opened, the new worker fetches the new site into a cache of its own
// and takes over at once, and the old cache is removed. The page that was open keeps playing what
// it had loaded and says that a new version is ready; the next load of the page plays it.
//
// Each file is checked as it is fetched: its size and SHA-256 must be those the build wrote into
// the list below. A file that differs (a site half uploaded, a proxy's error page, a file of
// another build) fails the install: nothing of this version is kept, the worker that was there
// (if any) stays, and the browser tries again on a later visit.
//
// The site's own files are answered from the cache. The two data files are asked of the network
// first, since they may be replaced on the server, and answered from the copy kept at install
// only when the network cannot be reached.
'use strict';

const kVersion = '@SITE_VERSION@';
// Each file of the site with its size in bytes and its SHA-256, as the build made them.
const kSiteFiles = [@SITE_FILES@];
const kSiteNames = kSiteFiles.map((f) => f.name);
const kDataFiles = ['font.fnt', 'off.sin'];
const kCachePrefix = 'intro-';
const kCache = kCachePrefix + kVersion;

const scope = new URL(self.registration.scope);
const urlOf = (name) => new URL(name, scope).href;

const hex = (bytes) => Array.from(new Uint8Array(bytes), (b) => b.toString(16).padStart(2, '0')).join('');

// The file as this build made it, fetched past any HTTP cache, or an error that says how it
// differs.
async function fetchChecked({ name, size, sha256 }) {
  const response = await fetch(new Request(urlOf(name), { cache: 'reload' }));
  if (!response.ok) throw new Error(`${name}: HTTP ${response.status}`);
  const bytes = await response.arrayBuffer();
  if (bytes.byteLength !== size) {
    throw new Error(`${name} is ${bytes.byteLength} bytes, not the ${size} of this build`);
  }
  const hash = hex(await crypto.subtle.digest('SHA-256', bytes));
  if (hash !== sha256) throw new Error(`${name} has SHA-256 ${hash}, not the ${sha256} of this build`);
  // The bytes as checked; the body is decoded already, so the headers about its transfer go.
  const headers = new Headers(response.headers);
  headers.delete('content-encoding');
  headers.delete('content-length');
  return new Response(bytes, { status: response.status, statusText: response.statusText, headers });
}

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    // Every file fetched and checked before any is kept: a failed install leaves no cache behind.
    let checked;
    try {
      checked = await Promise.all(kSiteFiles.map(fetchChecked));
    } catch (error) {
      console.warn(`intro: the site is not kept for offline use: ${error.message}`);
      throw error;
    }
    const cache = await caches.open(kCache);
    await Promise.all(checked.map((response, i) => cache.put(urlOf(kSiteFiles[i].name), response)));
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
  } else if (kSiteNames.includes(name)) {
    event.respondWith(fromCache(name, event.request));
  }
});
