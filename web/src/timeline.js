// SPDX-License-Identifier: MIT
// A run of day schedules as a timeline over 24 hours. Segments are bars
// that can be drawn (drag on an empty stretch), moved (drag the bar) and
// resized (drag an end) with the mouse, or with the keyboard: Enter on a
// day's track adds a segment, arrows move a focused bar or one of its ends
// by 15 minutes (Shift: 1 minute), Delete clears it. What is drawn is what
// is stored: every change is packed back into the Base64 text at once.

import { h, clear, ptrString, uid } from './util.js';
import { parseNumberText } from './values.js';
import {
  DAY_MS,
  DAY_NAMES,
  decodeRun,
  encodeRun,
  emptySegment,
  formatTime,
  isEmptySegment,
  msToTime,
  parseTime,
  segmentCount,
  timeToMs,
  weekGrouping,
} from './schedule.js';

const SNAP = 15 * 60000;
const FINE = 60000;

export function scheduleWidget(ctx, tokens, key, s) {
  const count = segmentCount(s);
  const perDay = weekGrouping(count);
  const wrap = h('fieldset', { class: 'group schedule', 'data-ptr': ptrString(tokens) }, h('legend', { text: `${key}: ${count} day schedules` }));
  ctx.register(ptrString(tokens), wrap);
  const status = h('p', { class: 'hint sched-status', 'aria-live': 'polite' });

  let segs = decodeRun(ctx.get(tokens), count);
  if (!segs) {
    wrap.append(
      h('p', { class: 'hint', text: 'The stored text is not Base64: a device keeps its schedules as they were. Edit the text:' }),
    );
    const id = uid();
    const ta = h('textarea', { id, rows: 3, value: String(ctx.get(tokens) ?? ''), onchange: () => ctx.set(tokens, ta.value) });
    wrap.append(h('label', { for: id, text: `${key} (Base64)` }), ta, h('div', { class: 'findings' }));
    return wrap;
  }

  const store = () => ctx.set(tokens, encodeRun(segs));
  const views = [];
  if (perDay) views.push(['week', 'Week (the page\'s reading)']);
  views.push(['numbered', 'Numbered (as stored)'], ['base64', 'Base64 text']);
  let view = views[0][0];
  // The hours the week's tracks show: the whole day, or a range zoomed in.
  const zoom = { from: 0, to: 24 };
  const span = () => (zoom.to - zoom.from) * 3600000;
  const pct = (ms) => `${((Math.min(Math.max(ms, zoom.from * 3600000), zoom.to * 3600000) - zoom.from * 3600000) / span()) * 100}%`;
  const width = (lo, hi) => `${((Math.min(hi, zoom.to * 3600000) - Math.max(lo, zoom.from * 3600000)) / span()) * 100}%`;
  const body = h('div', { class: 'sched-body' });
  const switcher = h('div', { class: 'view-switch', role: 'group', 'aria-label': `${key} view` });
  for (const [name, label] of views) {
    const b = h('button', {
      type: 'button',
      'data-view': name,
      'aria-pressed': String(name === view),
      text: label,
      onclick: () => {
        view = name;
        switcher.querySelectorAll('button').forEach((x) => x.setAttribute('aria-pressed', String(x.dataset.view === view)));
        draw();
      },
    });
    switcher.append(b);
  }
  wrap.append(switcher, body, status, h('div', { class: 'findings', 'aria-live': 'polite' }));

  function draw() {
    clear(body);
    if (view === 'week') body.append(weekView());
    else if (view === 'numbered') body.append(numberedView());
    else body.append(base64View());
  }

  // ---- week view: one track a day, the day's segments as bars, masks beside
  function weekView() {
    const note = h('p', {
      class: 'hint',
      text: `The record does not say which segment belongs to which day: this view reads the ${count} segments as 7 days of ${perDay}, Monday first (segments ${0}–${perDay - 1} are Monday).`,
    });
    const grid = h('div', { class: 'week' });
    const zoomBox = h('div', { class: 'zoom', role: 'group', 'aria-label': `${key}: hours shown` });
    for (const [which, label] of [['from', 'From hour'], ['to', 'To hour']]) {
      const id = uid('zoom');
      const select = h('select', {
        id,
        'data-zoom': which,
        onchange: () => {
          const v = Number(select.value);
          if (which === 'from') zoom.from = Math.min(v, zoom.to - 1);
          else zoom.to = Math.max(v, zoom.from + 1);
          draw();
          body.querySelector(`[data-zoom="${which}"]`)?.focus();
        },
      });
      for (let hr = which === 'from' ? 0 : 1; hr <= (which === 'from' ? 23 : 24); hr++) {
        select.append(h('option', { value: String(hr), text: `${String(hr).padStart(2, '0')}:00`, selected: hr === zoom[which] }));
      }
      zoomBox.append(h('label', { for: id, text: label }), select);
    }
    zoomBox.append(
      h('button', { type: 'button', text: 'Whole day', disabled: zoom.from === 0 && zoom.to === 24, onclick: () => { zoom.from = 0; zoom.to = 24; draw(); } }),
    );
    grid.append(h('div', { class: 'day-row scale', 'aria-hidden': 'true' }, h('span', { class: 'day-name' }), hourScale(), h('span', { class: 'masks' })));
    for (let d = 0; d < 7; d++) grid.append(dayRow(d));
    return h('div', {}, note, zoomBox, grid);
  }

  function hourScale() {
    const scale = h('div', { class: 'hours' });
    const step = zoom.to - zoom.from <= 8 ? 1 : 3;
    for (let hr = zoom.from; hr <= zoom.to; hr += step) {
      const tick = h('span', { text: String(hr).padStart(2, '0') });
      tick.style.left = pct(hr * 3600000);
      scale.append(tick);
    }
    return scale;
  }

  function dayRow(d) {
    const first = d * perDay;
    const name = DAY_NAMES[d];
    const track = h('div', {
      class: 'track',
      tabindex: '0',
      role: 'group',
      'data-day': String(d),
      'aria-label': `${name} timeline, segments ${first}–${first + perDay - 1}; Enter adds a segment`,
    });
    const masks = h('div', { class: 'masks' });
    const redraw = (focusKey) => {
      clear(track);
      for (let hr = zoom.from + 1; hr < zoom.to; hr++) {
        const line = h('span', { class: hr % 6 === 0 ? 'gridline major' : 'gridline' });
        line.style.left = pct(hr * 3600000);
        track.append(line);
      }
      for (let j = 0; j < perDay; j++) {
        const i = first + j;
        if (!isEmptySegment(segs[i])) track.append(bar(i, name, j, redraw));
      }
      clear(masks);
      for (let j = 0; j < perDay; j++) masks.append(maskInput(first + j, `${name} segment ${j + 1}`, redraw));
      if (focusKey) {
        const el = track.querySelector(`[data-focus="${focusKey}"]`);
        if (el) el.focus();
      }
    };
    redraw();

    const freeSlot = () => {
      for (let j = 0; j < perDay; j++) if (isEmptySegment(segs[first + j])) return first + j;
      status.textContent = `All ${perDay} segments of ${name} are in use: clear one first.`;
      return -1;
    };

    // Drawing a new segment on an empty stretch of the track.
    track.addEventListener('pointerdown', (e) => {
      if (e.button !== 0 || e.target.closest('.bar')) return;
      const i = freeSlot();
      if (i < 0) return;
      e.preventDefault();
      const rect = track.getBoundingClientRect();
      const at = (x) => clamp(snap(zoom.from * 3600000 + ((x - rect.left) / rect.width) * span(), SNAP), 0, DAY_MS);
      const start = at(e.clientX);
      const seg = segs[i];
      if (seg.mask === 0) seg.mask = 1;
      seg.tms = msToTime(start);
      seg.tme = msToTime(start);
      track.setPointerCapture(e.pointerId);
      const move = (ev) => {
        const t = at(ev.clientX);
        seg.tms = msToTime(Math.min(start, t));
        seg.tme = msToTime(Math.max(start, t));
        redraw();
      };
      const up = (ev) => {
        track.removeEventListener('pointermove', move);
        track.removeEventListener('pointerup', up);
        track.removeEventListener('pointercancel', up);
        move(ev);
        if (timeToMs(seg.tms) === timeToMs(seg.tme)) {
          seg.tme = msToTime(Math.min(DAY_MS, timeToMs(seg.tms) + 3600000));
        }
        store();
        redraw();
        announce(i, name, first);
      };
      track.addEventListener('pointermove', move);
      track.addEventListener('pointerup', up);
      track.addEventListener('pointercancel', up);
    });

    track.addEventListener('keydown', (e) => {
      if (e.target !== track || (e.key !== 'Enter' && e.key !== ' ')) return;
      e.preventDefault();
      const i = freeSlot();
      if (i < 0) return;
      let end = 0;
      for (let j = 0; j < perDay; j++) end = Math.max(end, timeToMs(segs[first + j].tme));
      const start = Math.min(end, DAY_MS - 3600000);
      segs[i].tms = msToTime(start);
      segs[i].tme = msToTime(start + 3600000);
      if (segs[i].mask === 0) segs[i].mask = 1;
      store();
      redraw(`${i}-body`);
      announce(i, name, first);
    });

    return h('div', { class: 'day-row' }, h('span', { class: 'day-name', text: name.slice(0, 3), title: name }), track, masks);
  }

  function announce(i, name, first) {
    const sg = segs[i];
    status.textContent = `${name} segment ${i - first + 1} (stored #${i}): ${formatTime(sg.tms)}–${formatTime(sg.tme)}, mask ${sg.mask}`;
  }

  // One segment's bar with its two ends.
  function bar(i, dayName, j, redraw) {
    const sg = segs[i];
    const a = timeToMs(sg.tms);
    const b = timeToMs(sg.tme);
    const lo = Math.max(0, Math.min(a, b, DAY_MS));
    const hi = Math.min(DAY_MS, Math.max(a, b));
    const label = `${dayName} segment ${j + 1} (stored #${i}), ${formatTime(sg.tms)} to ${formatTime(sg.tme)}, mask ${sg.mask}`;
    const el = h('div', { class: 'bar', 'data-seg': String(i) });
    el.style.left = pct(lo);
    el.style.width = width(lo, hi);
    if (hi < zoom.from * 3600000 || lo > zoom.to * 3600000) el.hidden = true;
    const body = h('span', {
      class: 'bar-body',
      tabindex: '0',
      role: 'button',
      'data-focus': `${i}-body`,
      'aria-label': `${label}; arrows move it, Delete clears it`,
      text: `${formatTime(sg.tms)}–${formatTime(sg.tme)}`,
    });
    const endHandle = (which) => {
      const t = which === 'start' ? sg.tms : sg.tme;
      const hd = h('span', {
        class: `handle ${which}`,
        tabindex: '0',
        role: 'slider',
        'data-focus': `${i}-${which}`,
        'aria-label': `${dayName} segment ${j + 1} ${which}`,
        'aria-valuemin': '0',
        'aria-valuemax': '1440',
        'aria-valuenow': String(Math.round(timeToMs(t) / 60000)),
        'aria-valuetext': formatTime(t),
      });
      return hd;
    };
    const hs = endHandle('start');
    const he = endHandle('end');
    el.append(hs, body, he);

    const shift = (what, delta) => {
      const s0 = timeToMs(sg.tms);
      const e0 = timeToMs(sg.tme);
      if (what === 'body') {
        const len = e0 - s0;
        const ns = clamp(s0 + delta, 0, DAY_MS - Math.max(len, 0));
        sg.tms = msToTime(ns);
        sg.tme = msToTime(ns + len);
      } else if (what === 'start') {
        sg.tms = msToTime(clamp(s0 + delta, 0, e0));
      } else {
        sg.tme = msToTime(clamp(e0 + delta, s0, DAY_MS));
      }
    };

    const keys = (what) => (e) => {
      const step = e.shiftKey ? FINE : SNAP;
      let delta = null;
      if (e.key === 'ArrowLeft' || e.key === 'ArrowDown') delta = -step;
      else if (e.key === 'ArrowRight' || e.key === 'ArrowUp') delta = step;
      if (delta != null) {
        e.preventDefault();
        shift(what, delta);
        store();
        redraw(`${i}-${what}`);
        announce(i, dayName, i - j);
        return;
      }
      if (e.key === 'Delete' || e.key === 'Backspace') {
        e.preventDefault();
        segs[i] = emptySegment();
        store();
        redraw();
        status.textContent = `${dayName} segment ${j + 1} cleared`;
        const track = document.querySelector(`.track[data-day="${Math.floor(i / perDay)}"]`);
        if (track) track.focus();
      }
    };
    body.addEventListener('keydown', keys('body'));
    hs.addEventListener('keydown', keys('start'));
    he.addEventListener('keydown', keys('end'));

    // Moving and resizing with the mouse.
    const drag = (what) => (e) => {
      if (e.button !== 0) return;
      e.preventDefault();
      e.stopPropagation();
      const track = el.parentElement;
      const rect = track.getBoundingClientRect();
      const x0 = e.clientX;
      const s0 = timeToMs(sg.tms);
      const e0 = timeToMs(sg.tme);
      const target = e.currentTarget;
      target.setPointerCapture(e.pointerId);
      const move = (ev) => {
        const delta = snap(((ev.clientX - x0) / rect.width) * span(), SNAP);
        sg.tms = msToTime(s0);
        sg.tme = msToTime(e0);
        if (what === 'body') shift('body', delta);
        else if (what === 'start') sg.tms = msToTime(clamp(snap(s0 + delta, SNAP), 0, e0));
        else sg.tme = msToTime(clamp(snap(e0 + delta, SNAP), s0, DAY_MS));
        el.style.left = pct(timeToMs(sg.tms));
        el.style.width = width(timeToMs(sg.tms), timeToMs(sg.tme));
        body.textContent = `${formatTime(sg.tms)}–${formatTime(sg.tme)}`;
      };
      const up = (ev) => {
        target.removeEventListener('pointermove', move);
        target.removeEventListener('pointerup', up);
        target.removeEventListener('pointercancel', up);
        move(ev);
        store();
        redraw(`${i}-${what}`);
        announce(i, dayName, i - j);
      };
      target.addEventListener('pointermove', move);
      target.addEventListener('pointerup', up);
      target.addEventListener('pointercancel', up);
    };
    body.addEventListener('pointerdown', drag('body'));
    hs.addEventListener('pointerdown', drag('start'));
    he.addEventListener('pointerdown', drag('end'));
    return el;
  }

  function maskInput(i, label, redraw) {
    const id = uid('mask');
    const input = h('input', {
      id,
      type: 'text',
      inputmode: 'numeric',
      autocomplete: 'off',
      class: 'seg-mask',
      'data-seg': String(i),
      value: String(segs[i].mask),
      onchange: () => {
        const r = parseNumberText(input.value, true);
        if (r.error || r.value < 0 || r.value > 0xffffffff) {
          // A typo changes nothing: the mask keeps its value.
          status.textContent = `${label}: "${input.value}" is not a mask (0 to 4294967295); it keeps ${segs[i].mask}`;
          input.setAttribute('aria-invalid', 'true');
          return;
        }
        input.removeAttribute('aria-invalid');
        segs[i].mask = r.value;
        store();
        redraw && redraw(`mask-${i}`);
      },
    });
    input.setAttribute('data-focus', `mask-${i}`);
    input.setAttribute('aria-label', `${label} (stored #${i}) mask`);
    return h('span', { class: 'seg-mask-wrap' }, h('label', { for: id, class: 'mini', text: `#${i}` }), input);
  }

  // ---- numbered view: the segments as stored, each with its times and mask
  function numberedView() {
    const table = h('table', { class: 'seg-table' });
    table.append(h('caption', { text: `${count} segments as stored, numbered from 0` }));
    table.append(h('thead', {}, h('tr', {}, h('th', { scope: 'col', text: '#' }), h('th', { scope: 'col', text: 'start' }), h('th', { scope: 'col', text: 'end' }), h('th', { scope: 'col', text: 'mask' }), h('th', { scope: 'col', text: 'span' }))));
    const tbody = h('tbody');
    for (let i = 0; i < count; i++) {
      const sg = segs[i];
      const timeInput = (which) => {
        const id = uid('t');
        const input = h('input', {
          id,
          type: 'text',
          inputmode: 'numeric',
          class: 'seg-time',
          value: formatTime(sg[which]),
          'aria-label': `segment ${i} ${which === 'tms' ? 'start' : 'end'} (hh:mm[:ss])`,
          onchange: () => {
            const t = parseTime(input.value);
            if (!t) {
              input.setAttribute('aria-invalid', 'true');
              status.textContent = `segment ${i}: "${input.value}" is not a time (hh:mm or hh:mm:ss)`;
              return;
            }
            input.removeAttribute('aria-invalid');
            sg[which] = t;
            store();
            preview.replaceWith((preview = spanPreview(sg)));
          },
        });
        return input;
      };
      let preview = spanPreview(sg);
      const row = h('tr', {}, h('th', { scope: 'row', text: String(i) }), h('td', {}, timeInput('tms')), h('td', {}, timeInput('tme')), h('td', {}, maskInput(i, `segment ${i}`, null)), h('td', {}, preview));
      tbody.append(row);
    }
    table.append(tbody);
    return h('div', { class: 'table-scroll' }, table);
  }

  function spanPreview(sg) {
    const box = h('span', { class: 'mini-track', 'aria-hidden': 'true' });
    if (!isEmptySegment(sg)) {
      const b = h('span', { class: 'mini-bar' });
      const lo = Math.min(timeToMs(sg.tms), DAY_MS);
      const hi = Math.min(timeToMs(sg.tme), DAY_MS);
      b.style.left = `${(lo / DAY_MS) * 100}%`;
      b.style.width = `${(Math.max(hi - lo, 0) / DAY_MS) * 100}%`;
      box.append(b);
    }
    return box;
  }

  function base64View() {
    const id = uid('b64');
    const ta = h('textarea', { id, rows: 4, readonly: true, class: 'b64', value: encodeRun(segs) });
    return h('div', {}, h('label', { for: id, text: `${key} as stored (Base64 of ${count * 20} bytes)` }), ta);
  }

  draw();
  return wrap;
}

function snap(ms, step) {
  return Math.round(ms / step) * step;
}

function clamp(v, lo, hi) {
  return Math.max(lo, Math.min(hi, v));
}
