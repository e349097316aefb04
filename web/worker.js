// The page's producer, in a Web Worker: runs the show once on the virtual clock (intro_fill of
// host/web/worker_host.cpp, in the WebAssembly module the page loads too: intro.js, intro.wasm)
// and posts each record to the page as the record store encodes it ({ record, bytes }, the bytes
// transferred), and as its count of the flashes goes on, the stretches it has settled
// ({ stretches, settledEnd, records }: every record before settledEnd settled, all of them the
// last time), and last { done: records, ms } with the time all of it took on the worker's clock. The page sends the data files it fetched first: { files }.
'use strict';

let files = null;
let ready = false;

function fill() {
  if (!files || !ready) return;
  const t0 = performance.now();
  self.Module.introFiles = files;
  const records = self.Module._intro_fill();
  postMessage({ done: records, ms: performance.now() - t0 });
}

self.Module = {
  print: (text) => console.log(text),
  printErr: (text) => console.warn(text),
  onRuntimeInitialized: () => {
    ready = true;
    fill();
  },
};

self.onmessage = (e) => {
  if (!e.data.files) return;
  files = e.data.files;
  fill();
};

importScripts('intro.js');
