// SPDX-License-Identifier: MIT
// What a typed text means as a value, and the bits of masks. No DOM here.

// A number typed in a field: {value} or {error}. Anything that is not a
// whole decimal (or, where the schema allows fractions, a decimal) is an
// error and changes nothing.
export function parseNumberText(text, integer = true) {
  const t = String(text).trim();
  if (t === '') return { error: 'a number is needed' };
  const re = integer ? /^[-+]?\d+$/ : /^[-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?$/;
  if (!re.test(t)) return { error: 'not a number' };
  const n = Number(t);
  if (!Number.isFinite(n) || (integer && !Number.isSafeInteger(n))) return { error: 'not a number' };
  return { value: n };
}

const TWO64 = 1n << 64n;

// A 64-bit number [low, high] as one decimal text; '' when it is none.
export function wideText(v) {
  if (!Array.isArray(v) || v.length !== 2 || !v.every((x) => Number.isInteger(x) && x >= 0 && x <= 0xffffffff)) return '';
  return ((BigInt(v[1]) << 32n) + BigInt(v[0])).toString();
}

export function parseWide(text) {
  const t = String(text).trim();
  if (!/^\d{1,20}$/.test(t)) return { error: t === '' ? 'a number is needed' : 'not a number' };
  const n = BigInt(t);
  if (n >= TWO64) return { error: 'more than 64 bits' };
  return { value: [Number(n & 0xffffffffn), Number(n >> 32n)] };
}

// Bit b of a list of 32-bit words.
export function bitOf(words, b) {
  const w = Array.isArray(words) ? words[Math.floor(b / 32)] : 0;
  return Number.isInteger(w) && ((w >>> b % 32) & 1) === 1;
}

// The words with bit b set to on, padded to `count` words; a new list.
export function withBit(words, b, on, count) {
  const arr = Array.isArray(words) ? words.slice() : [];
  while (arr.length < count) arr.push(0);
  const w = Math.floor(b / 32);
  const cur = Number.isInteger(arr[w]) ? arr[w] : 0;
  arr[w] = (on ? cur | (1 << b % 32) : cur & ~(1 << b % 32)) >>> 0;
  return arr;
}

// The cell a key moves to in a grid of `cells` cells, `cols` a row; null for
// keys that do not move.
export function moveCell(index, key, cols, cells, ctrl = false) {
  const row = Math.floor(index / cols);
  let next;
  switch (key) {
    case 'ArrowRight':
      next = index + 1;
      break;
    case 'ArrowLeft':
      next = index - 1;
      break;
    case 'ArrowDown':
      next = index + cols;
      break;
    case 'ArrowUp':
      next = index - cols;
      break;
    case 'Home':
      next = ctrl ? 0 : row * cols;
      break;
    case 'End':
      next = ctrl ? cells - 1 : Math.min(cells - 1, row * cols + cols - 1);
      break;
    case 'PageDown':
      next = Math.min(cells - 1, index + cols * 4);
      break;
    case 'PageUp':
      next = Math.max(0, index - cols * 4);
      break;
    default:
      return null;
  }
  return Math.min(cells - 1, Math.max(0, next));
}

// The layout of a mask of `bits` bits: the record's rows and columns when it
// names them (an area), else rows of 16.
export function gridLayout(bits, grid) {
  if (grid) return { rows: grid.rows, cols: grid.cols, cells: Math.min(bits, grid.rows * grid.cols) };
  const cols = Math.min(16, Math.max(1, bits));
  return { rows: Math.ceil(bits / cols), cols, cells: bits };
}
