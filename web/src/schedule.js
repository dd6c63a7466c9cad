// SPDX-License-Identifier: MIT
// Runs of day schedules as the records carry them: one Base64 text of
// count × 20 bytes, each segment little-endian as
//   u32 mask | u16 ms, u8 s, u8 min, u32 hour (start) | the same (end).

export const SEGMENT_BYTES = 20;
export const DAY_MS = 24 * 3600 * 1000;

// Segments in the run: the schema's description names the count; else it
// follows from the fixed length of the text.
export function segmentCount(s) {
  const m = /(\d+) day schedules/.exec(s.description || '');
  if (m) return Number(m[1]);
  const len = s.maxLength || s.minLength || 0;
  return Math.floor((len / 4) * 3 / SEGMENT_BYTES);
}

export function emptySegment() {
  return { mask: 0, tms: [0, 0, 0, 0], tme: [0, 0, 0, 0] };
}

function base64ToBytes(text) {
  if (typeof text !== 'string' || text.length % 4 !== 0 || !/^[A-Za-z0-9+/]*={0,2}$/.test(text)) return null;
  const bin = atob(text);
  const out = new Uint8Array(bin.length);
  for (let i = 0; i < bin.length; i++) out[i] = bin.charCodeAt(i);
  return out;
}

function bytesToBase64(bytes) {
  let bin = '';
  for (let i = 0; i < bytes.length; i++) bin += String.fromCharCode(bytes[i]);
  return btoa(bin);
}

// The segments of `text`, `count` of them; bytes the text lacks read as 0
// and bytes beyond count × 20 are ignored, as the device decodes. null when
// the text is not Base64 (the device then keeps what it had).
export function decodeRun(text, count) {
  const bytes = base64ToBytes(text == null ? '' : text);
  if (!bytes) return null;
  const buf = new Uint8Array(count * SEGMENT_BYTES);
  buf.set(bytes.subarray(0, buf.length));
  const v = new DataView(buf.buffer);
  const segs = [];
  for (let i = 0; i < count; i++) {
    const o = i * SEGMENT_BYTES;
    const time = (p) => [v.getUint32(p + 4, true), v.getUint8(p + 3), v.getUint8(p + 2), v.getUint16(p, true)];
    segs.push({ mask: v.getUint32(o, true), tms: time(o + 4), tme: time(o + 12) });
  }
  return segs;
}

export function encodeRun(segs) {
  const buf = new Uint8Array(segs.length * SEGMENT_BYTES);
  const v = new DataView(buf.buffer);
  segs.forEach((s, i) => {
    const o = i * SEGMENT_BYTES;
    const put = (p, t) => {
      v.setUint16(p, t[3] & 0xffff, true);
      v.setUint8(p + 2, t[2] & 0xff);
      v.setUint8(p + 3, t[1] & 0xff);
      v.setUint32(p + 4, t[0] >>> 0, true);
    };
    v.setUint32(o, s.mask >>> 0, true);
    put(o + 4, s.tms);
    put(o + 12, s.tme);
  });
  return bytesToBase64(buf);
}

export function timeToMs(t) {
  return ((t[0] * 60 + t[1]) * 60 + t[2]) * 1000 + t[3];
}

export function msToTime(ms) {
  ms = Math.max(0, Math.round(ms));
  const h = Math.floor(ms / 3600000);
  const m = Math.floor(ms / 60000) % 60;
  const s = Math.floor(ms / 1000) % 60;
  return [h, m, s, ms % 1000];
}

const two = (n) => String(n).padStart(2, '0');

// "08:30", "08:30:15" or "08:30:15.250": no more than the value needs.
export function formatTime(t) {
  let out = `${two(t[0])}:${two(t[1])}`;
  if (t[2] || t[3]) out += `:${two(t[2])}`;
  if (t[3]) out += `.${String(t[3]).padStart(3, '0')}`;
  return out;
}

// "8:30", "08:30:15", "24:00", "8:30:15.5" → [h, m, s, ms]; null when not a time.
export function parseTime(text) {
  const m = /^\s*(\d{1,10}):(\d{1,2})(?::(\d{1,2})(?:\.(\d{1,3}))?)?\s*$/.exec(text || '');
  if (!m) return null;
  const t = [Number(m[1]), Number(m[2]), Number(m[3] || 0), m[4] ? Number(m[4].padEnd(3, '0')) : 0];
  if (t[0] > 2147483647 || t[1] > 59 || t[2] > 59) return null;
  return t;
}

export function isEmptySegment(s) {
  return timeToMs(s.tms) === 0 && timeToMs(s.tme) === 0;
}

// Rows grouped as days where the run is a whole number of weeks: day d
// holds segments d×k … d×k+k−1 with k = count / 7. null otherwise.
export function weekGrouping(count) {
  if (count === 0 || count % 7 !== 0) return null;
  return count / 7;
}

export const DAY_NAMES = ['Monday', 'Tuesday', 'Wednesday', 'Thursday', 'Friday', 'Saturday', 'Sunday'];
