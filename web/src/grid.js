// SPDX-License-Identifier: MIT
// A mask as a grid of bits: one Tab stop (the cell last visited), arrow
// keys, Home/End and PageUp/PageDown inside, Space or Enter toggles; a drag
// paints the cells it crosses with the value the first cell took.

import { h, uid } from './util.js';
import { bitOf, withBit, moveCell, gridLayout } from './values.js';

// opts: { label, bits, grid ({rows, cols} or null), get() → words,
// set(words), words (count) }. An area's cells are blocks of the picture it
// covers, square, so the grid has the picture's aspect.
export function bitGrid(opts) {
  const { label, bits } = opts;
  const layout = gridLayout(bits, opts.grid);
  const cells = [];
  let active = 0;
  let painting = null; // the value a drag paints, or null

  const el = h('div', {
    class: `bit-grid${opts.grid ? ' area' : ''}`,
    role: 'group',
    'aria-label': `${label}: ${layout.cells} bits${opts.grid ? `, ${layout.rows} rows of ${layout.cols}` : ''}; arrow keys move, Space toggles`,
  });
  // An area with fewer bits than its rows and columns shows the rows it has.
  const rowsShown = Math.ceil(layout.cells / layout.cols);
  el.style.setProperty('--cols', String(layout.cols));
  el.style.setProperty('--rows', String(rowsShown));
  if (opts.grid) el.style.setProperty('--aspect', `${layout.cols} / ${rowsShown}`);

  const on = (b) => bitOf(opts.get(), b);
  const put = (b, value) => {
    if (on(b) === value) return;
    opts.set(withBit(opts.get(), b, value, opts.words));
    show(b);
  };
  const show = (b) => cells[b].setAttribute('aria-checked', String(on(b)));
  const focus = (b) => {
    cells[active].tabIndex = -1;
    active = b;
    cells[b].tabIndex = 0;
    cells[b].focus();
  };

  for (let b = 0; b < layout.cells; b++) {
    const row = Math.floor(b / layout.cols);
    const col = b % layout.cols;
    const cell = h('span', {
      role: 'checkbox',
      class: 'cell',
      id: uid('bit'),
      tabindex: b === 0 ? '0' : '-1',
      'aria-checked': String(on(b)),
      'aria-label': opts.grid ? `${label} row ${row + 1} column ${col + 1} (bit ${b})` : `${label} bit ${b}`,
      'data-bit': String(b),
      title: opts.grid ? `row ${row + 1}, column ${col + 1}` : `bit ${b}`,
    });
    if (!opts.grid) cell.textContent = String(b);
    cells.push(cell);
    el.append(cell);
  }

  el.addEventListener('keydown', (e) => {
    const b = Number(e.target.dataset && e.target.dataset.bit);
    if (!Number.isInteger(b)) return;
    if (e.key === ' ' || e.key === 'Enter') {
      e.preventDefault();
      put(b, !on(b));
      return;
    }
    const next = moveCell(b, e.key, layout.cols, layout.cells, e.ctrlKey);
    if (next == null) return;
    e.preventDefault();
    focus(next);
    if (e.shiftKey) put(next, on(b));
  });
  const cellAt = (e) => {
    const t = document.elementFromPoint(e.clientX, e.clientY);
    return t && t.closest && el.contains(t) ? t.closest('.cell') : null;
  };
  el.addEventListener('pointerdown', (e) => {
    const cell = e.target.closest && e.target.closest('.cell');
    if (!cell || e.button !== 0) return;
    e.preventDefault();
    const b = Number(cell.dataset.bit);
    painting = !on(b);
    focus(b);
    put(b, painting);
    el.setPointerCapture(e.pointerId);
  });
  el.addEventListener('pointermove', (e) => {
    if (painting == null) return;
    const cell = cellAt(e);
    if (cell) put(Number(cell.dataset.bit), painting);
  });
  const stop = () => {
    painting = null;
  };
  el.addEventListener('pointerup', stop);
  el.addEventListener('pointercancel', stop);
  // A click that came from the keyboard or a screen reader (no pointer).
  el.addEventListener('click', (e) => {
    const cell = e.target.closest && e.target.closest('.cell');
    if (!cell || e.detail !== 0) return;
    const b = Number(cell.dataset.bit);
    put(b, !on(b));
  });
  el.refresh = () => cells.forEach((_, b) => show(b));
  return el;
}
