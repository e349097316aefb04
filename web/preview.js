// The bar's preview: hovering over the bar (or dragging along it) shows a small picture of the
// moment under the pointer, read from the record store (intro_preview in host/web/page_host.cpp,
// through the page's pipeline, so with reduced flashing when it is on), with its time and the name
// of its scene. Before the store has that record, only the time and the scene are shown.
//
// window.introPreview: attach(Module, recordAt, clockAt), where recordAt(clientX) is the record
// under the pointer and clockAt(clientX) the moment there on the show's clock (the label gives it in
// the closing delay, whose one record spans a stretch of the bar); status() ({ shown, record, label, picture }: picture is false while the store lacks it).
'use strict';

window.introPreview = (function () {
  const track = document.getElementById('track');
  const box = document.createElement('div');
  box.id = 'preview';
  box.hidden = true;
  const canvas = document.createElement('canvas');
  canvas.width = 320;
  canvas.height = 200;
  const label = document.createElement('div');
  label.className = 'label';
  box.append(canvas, label);
  track.appendChild(box);
  const context2d = canvas.getContext('2d', { alpha: false });
  const image = context2d.createImageData(320, 200);

  let module = null;
  let recordAt = null;
  let clockAt = null;
  let wanted = null;  // { record, x } to draw on the next animation frame
  let shown = { record: -1, label: '', picture: false };
  let frame = 0;

  function draw() {
    frame = 0;
    if (!wanted) return;
    const { record, x, clockMs } = wanted;
    wanted = null;
    const at = module._intro_preview(record);
    if (at !== 0) {
      image.data.set(module.HEAPU8.subarray(at, at + 256000));
      context2d.putImageData(image, 0, 0);
    } else {
      context2d.fillStyle = '#000';
      context2d.fillRect(0, 0, 320, 200);
    }
    const text = module.UTF8ToString(clockMs === undefined
      ? module._intro_preview_label(record) : module._intro_preview_label_at(clockMs));
    label.textContent = text;
    shown = { record, label: text, picture: at !== 0 };
    // Centred over the pointer, kept inside the track's ends.
    const width = box.offsetWidth;
    const left = Math.min(Math.max(x - width / 2, 0), track.clientWidth - width);
    box.style.left = `${left}px`;
    box.hidden = false;
  }

  function hover(e) {
    if (!module) return;
    const r = track.getBoundingClientRect();
    wanted = { record: recordAt(e.clientX), x: e.clientX - r.left, clockMs: clockAt?.(e.clientX) };
    if (!frame) frame = requestAnimationFrame(draw);
  }
  function leave() {
    wanted = null;
    box.hidden = true;
    shown = { record: -1, label: '', picture: false };
  }
  track.addEventListener('pointermove', (e) => {
    if (e.pointerType !== 'touch') hover(e);
  });
  track.addEventListener('pointerleave', leave);

  return {
    attach(m, at, clock) {
      module = m;
      recordAt = at;
      clockAt = clock;
    },
    status: () => ({ shown: !box.hidden, ...shown }),
  };
})();
