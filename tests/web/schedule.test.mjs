// SPDX-License-Identifier: MIT
// The editor's reading of packed day schedules, without a browser.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { decodeRun, encodeRun, parseTime, formatTime, segmentCount } from '../../web/src/schedule.js';

const seg = (mask, tms, tme) => ({ mask, tms, tme });
const zero = seg(0, [0, 0, 0, 0], [0, 0, 0, 0]);

test('a run packs to 20 bytes a segment, little-endian, and reads back the same', () => {
  const run = [seg(0x01020304, [8, 30, 15, 250], [2147483647, 59, 59, 999]), zero];
  const text = encodeRun(run);
  const b = Buffer.from(text, 'base64');
  assert.equal(b.length, 40);
  assert.deepEqual([...b.subarray(0, 12)], [4, 3, 2, 1, 250, 0, 15, 30, 8, 0, 0, 0]);
  assert.equal(b.readUInt32LE(16), 2147483647);
  assert.deepEqual(decodeRun(text, 2), run);
});

test('texts of the wrong length read as a device reads them', () => {
  const one = encodeRun([seg(7, [1, 2, 3, 4], [5, 6, 7, 8])]);
  // Missing bytes are 0; bytes beyond the run are ignored.
  assert.deepEqual(decodeRun(one, 2), [seg(7, [1, 2, 3, 4], [5, 6, 7, 8]), zero]);
  assert.deepEqual(decodeRun(encodeRun([seg(1, [1, 0, 0, 0], [2, 0, 0, 0]), seg(9, [3, 0, 0, 0], [4, 0, 0, 0])]), 1), [seg(1, [1, 0, 0, 0], [2, 0, 0, 0])]);
  assert.deepEqual(decodeRun('', 1), [zero]);
  for (const bad of ['abc', 'not base64!', 'AAAA=AAA']) assert.equal(decodeRun(bad, 1), null, bad);
});

test('times of day as typed and shown', () => {
  const cases = [
    ['8:30', [8, 30, 0, 0], '08:30'],
    ['24:00', [24, 0, 0, 0], '24:00'],
    ['08:30:15', [8, 30, 15, 0], '08:30:15'],
    ['8:30:15.5', [8, 30, 15, 500], '08:30:15.500'],
    ['8:60', null],
    ['830', null],
    ['', null],
  ];
  for (const [text, time, shown] of cases) {
    assert.deepEqual(parseTime(text), time, text);
    if (time) assert.equal(formatTime(time), shown);
  }
});

test('the run length comes from the schema', () => {
  assert.equal(segmentCount({ description: '42 day schedules packed in 840 bytes (20 a segment), as Base64', maxLength: 1120 }), 42);
  assert.equal(segmentCount({ maxLength: 376 }), 14);
});
