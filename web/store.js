// The page's side of the record store: starts the producer (worker.js, a Web Worker) with the
// data files the page fetched and hands each encoded record it posts to the page's WebAssembly,
// which keeps the store (intro_store_append in host/web/page_host.cpp). Records that arrive before
// the page's WebAssembly is ready wait here, in order. The page's first picture never waits for
// the store: the store fills beside the show.
//
// The worker also counts the show's flashes as it makes each record and posts the stretches of the
// plan of reduced flashing settled so far, and up to which record they are settled; the page's
// WebAssembly asks for them (planStretches, planProgress).
//
// window.introStore: start(filesFetched), attach(Module) once the page's runtime is ready, and status()
// ({ available, bytes, complete, firstMs, fullMs, planMs, workerMs, failed }: the times on the
// page's clock from the start to the first record, to the whole store and to the whole flash
// count's stretches, and the worker's own time for all of it; what went wrong in the worker, if
// anything).
'use strict';

window.introStore = (function () {
  let worker = null;
  let module = null;
  const pending = [];
  let startMs = 0;
  let firstMs = null;
  let fullMs = null;
  let workerMs = null;
  let planMs = null;
  let failed = null;
  // { stretches: [first, end, ...], settledEnd, records }: the stretches the worker's count has
  // settled, every record before settledEnd settled (settledEnd === records once it is whole).
  let plan = null;

  function append(record, bytes) {
    const view = new Uint8Array(bytes);
    const at = module._intro_store_buffer(view.length);
    module.HEAPU8.set(view, at);
    module._intro_store_append(record, view.length);
    if (firstMs === null) firstMs = performance.now() - startMs;
  }

  function received(e) {
    const m = e.data;
    if (m.done !== undefined) {
      workerMs = m.ms;
      return;
    }
    if (m.stretches !== undefined) {
      plan = { stretches: m.stretches, settledEnd: m.settledEnd, records: m.records };
      if (m.settledEnd === m.records) planMs = performance.now() - startMs;
      return;
    }
    if (module) append(m.record, m.bytes);
    else pending.push(m);
    if (module && fullMs === null && module._intro_store_complete()) fullMs = performance.now() - startMs;
  }

  return {
    // Starts the worker at once, so that it loads its code while the data files are fetched, and
    // hands it the files when `filesFetched` (a promise of them) resolves.
    start(filesFetched) {
      startMs = performance.now();
      worker = new Worker('worker.js');
      worker.onmessage = received;
      worker.onerror = (e) => {
        failed = e.message || 'the worker failed';
        console.error(`intro: the record store cannot be filled (${failed})`);
      };
      filesFetched.then((files) => worker.postMessage({ files }));
    },
    attach(m) {
      module = m;
      for (const p of pending.splice(0)) append(p.record, p.bytes);
      if (fullMs === null && module._intro_store_complete()) fullMs = performance.now() - startMs;
    },
    // The flash count's stretches settled so far for the plan of reduced flashing, or null before
    // the first, and how far the count is, as { done, total }.
    planStretches: () => plan,
    planProgress() {
      if (!module || !plan) return { done: 0, total: 1 };
      return { done: plan.settledEnd, total: plan.records };
    },
    status() {
      return {
        available: module ? module._intro_store_available() : 0,
        bytes: module ? module._intro_store_bytes() : 0,
        complete: module ? module._intro_store_complete() !== 0 : false,
        firstMs, fullMs, workerMs, planMs, failed,
      };
    },
  };
})();
