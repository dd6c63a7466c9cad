// How the editor reads schema annotations and typed values, without a
// browser: the parts of the form builder that decide what is drawn and
// what is stored.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  widgetOf,
  missingWidgets,
  labelOf,
  labelPath,
  secretAt,
  choicesOf,
  gridOf,
  membersOf,
  channelCount,
  cameraRows,
  recordsOfTask,
} from '../../web/src/schema.js';
import { parseNumberText, parseWide, wideText, bitOf, withBit, moveCell, gridLayout } from '../../web/src/values.js';
import { findingsOf, findingLine } from '../../web/src/findings.js';

const num = (title, extra = {}) => ({ type: 'integer', 'x-zeb-widget': 'number', title, minimum: 0, maximum: 65535, ...extra });
const schema = {
  'x-zeb-widget': 'group',
  title: 'Network',
  properties: {
    $schema: { type: 'string' },
    Port: num('Port'),
    Dhcp: { type: 'integer', 'x-zeb-widget': 'flag', title: 'DHCP on the bond' },
    Key: { type: 'string', 'x-zeb-widget': 'text', title: 'Key', writeOnly: true },
    Eth: {
      type: 'array',
      'x-zeb-widget': 'list',
      title: 'Interfaces',
      minItems: 2,
      maxItems: 2,
      items: { 'x-zeb-widget': 'group', title: 'Interface', properties: { IP: { 'x-zeb-widget': 'address', 'x-zeb-format': 'ipv4', title: 'IPv4 address' }, Pass: { 'x-zeb-widget': 'text', 'x-zeb-secret': true } } },
    },
    Area: { 'x-zeb-widget': 'mask', title: 'Area', 'x-zeb-grid': { rows: 18, cols: 22 }, properties: { num: num('Words'), mask: { type: 'array' } } },
  },
};

test('the widget is the annotation and nothing else: a node without one is listed as missing', () => {
  assert.deepEqual(missingWidgets(schema), []);
  const cases = [
    [{ type: 'integer', minimum: 0, maximum: 1 }, 'the schema names no widget (x-zeb-widget) for it'],
    [{ 'x-zeb-widget': 'slider' }, 'the schema names the unknown widget "slider"'],
  ];
  for (const [node, problem] of cases) {
    assert.equal(widgetOf(node), null);
    const s = { 'x-zeb-widget': 'group', properties: { A: num('A'), B: node } };
    assert.deepEqual(missingWidgets(s), [{ pointer: '/B', problem }]);
  }
  // Inside a list's entries, and at the root.
  const deep = structuredClone(schema);
  delete deep.properties.Eth.items.properties.IP['x-zeb-widget'];
  assert.deepEqual(missingWidgets(deep).map((m) => m.pointer), ['/Eth/0/IP']);
  assert.deepEqual(missingWidgets({ type: 'object' }).map((m) => m.pointer), ['']);
  // "$schema" names a file's schema and is no member.
  assert.deepEqual(membersOf(schema).map(([k]) => k), ['Port', 'Dhcp', 'Key', 'Eth', 'Area']);
});

test('labels, secrets, choices and grids come from the annotations', () => {
  assert.equal(labelOf(schema.properties.Dhcp, 'Dhcp'), 'DHCP on the bond');
  assert.equal(labelOf({}, 'Raw'), 'Raw');
  assert.equal(labelPath(schema, ['Eth', '1', 'IP']), 'Interfaces [2] › IPv4 address');
  const secrets = [
    [['Key'], true],
    [['Eth', '0', 'Pass'], true],
    [['Eth', '0', 'IP'], false],
    [['Port'], false],
  ];
  for (const [tokens, want] of secrets) assert.equal(secretAt(schema, tokens), want, tokens.join('/'));
  // A member called "Password" is no secret unless the schema says so.
  assert.equal(secretAt({ properties: { Password: { 'x-zeb-widget': 'text' } } }, ['Password']), false);
  assert.deepEqual(choicesOf({ 'x-zeb-choices': [{ value: 2, title: 'Two' }, { value: 0, title: 'Off' }, { value: 1 }] }), [
    { value: 0, title: 'Off' },
    { value: 1, title: '1' },
    { value: 2, title: 'Two' },
  ]);
  assert.deepEqual(gridOf(schema.properties.Area), { rows: 18, cols: 22 });
  assert.equal(gridOf({ 'x-zeb-grid': { rows: 0, cols: 4 } }), null);
});

test('a typed number is taken only when it is one', () => {
  const cases = [
    ['11', true, { value: 11 }],
    [' -21 ', true, { value: -21 }],
    ['1e', true, { error: 'not a number' }],
    ['1e3', true, { error: 'not a number' }],
    ['1.5', true, { error: 'not a number' }],
    ['1.5', false, { value: 1.5 }],
    ['1e3', false, { value: 1000 }],
    ['0x10', true, { error: 'not a number' }],
    ['', true, { error: 'a number is needed' }],
    ['99999999999999999999', true, { error: 'not a number' }],
  ];
  for (const [text, integer, want] of cases) assert.deepEqual(parseNumberText(text, integer), want, text);
});

test('64-bit numbers as one decimal and back', () => {
  const cases = [
    ['0', [0, 0]],
    ['4294967296', [0, 1]],
    ['18446744073709551615', [4294967295, 4294967295]],
  ];
  for (const [text, pair] of cases) {
    assert.deepEqual(parseWide(text), { value: pair });
    assert.equal(wideText(pair), text);
  }
  for (const bad of ['18446744073709551616', '-1', '12a', '']) assert.ok(parseWide(bad).error, bad);
  assert.equal(wideText([1]), '');
});

test('mask bits set and cleared in their words; the grid moves within its cells', () => {
  let w = withBit([0, 0], 37, true, 4);
  assert.deepEqual(w, [0, 32, 0, 0]);
  assert.equal(bitOf(w, 37), true);
  w = withBit(w, 31, true, 4);
  assert.equal(w[0], 0x80000000);
  assert.deepEqual(withBit(w, 37, false, 4), [0x80000000, 0, 0, 0]);
  const moves = [
    [0, 'ArrowLeft', 0],
    [0, 'ArrowRight', 1],
    [0, 'ArrowDown', 22],
    [22, 'ArrowUp', 0],
    [25, 'Home', 22],
    [25, 'End', 43],
    [395, 'ArrowDown', 395],
    [3, 'x', null],
  ];
  for (const [from, key, to] of moves) assert.equal(moveCell(from, key, 22, 396), to, `${from} ${key}`);
  assert.deepEqual(gridLayout(416, { rows: 18, cols: 22 }), { rows: 18, cols: 22, cells: 396 });
  assert.deepEqual(gridLayout(128, null), { rows: 8, cols: 16, cells: 128 });
});

test('per-channel rows are cameras: row r of channel c is row c*rows + r', () => {
  const records = [
    { name: 'A', perChannel: true, tables: [{ count: 4 }] },
    { name: 'B', perChannel: true, tables: [{ count: 8 }] },
    { name: 'C', tables: [{ count: 1 }], task: 'network' },
  ];
  assert.equal(channelCount(records), 4);
  assert.equal(channelCount(records, 2), 2);
  assert.deepEqual(cameraRows(4, 4).map((c) => c.rows), [[0], [1], [2], [3]]);
  assert.deepEqual(cameraRows(8, 4), [
    { camera: 1, rows: [0, 1] },
    { camera: 2, rows: [2, 3] },
    { camera: 3, rows: [4, 5] },
    { camera: 4, rows: [6, 7] },
  ]);
  assert.deepEqual(recordsOfTask(records, 'network').map((r) => r.name), ['C']);
});

test('what the check would store other than sent is a finding, and the confirmation says it plainly', () => {
  const sent = [{ Port: -21, Area: { num: 3, mask: [1, 2] } }];
  const answer = {
    findings: [{ kind: 'range', row: 0, pointer: '/Port', before: -21, after: 65515, message: '-21 is outside 0..65535, stored as 65515' }],
    rows: [{ Port: 65515, Area: { num: 3, mask: [1, 2, 0] } }],
  };
  const found = findingsOf(sent, answer);
  assert.equal(found.length, 2);
  assert.equal(findingLine(schema, found[0]), 'a device would store 65515 for Port -21');
  assert.deepEqual({ ...found[1], message: undefined }, { kind: 'stored', row: 0, pointer: '/Area/mask', before: [1, 2], after: [1, 2, 0], message: undefined });
  assert.match(findingLine(schema, found[1]), /for Area › mask \[1,2\]/);
  // Secrets stay hidden.
  const secret = findingsOf([{ Key: 'x' }], { findings: [{ row: 0, pointer: '/Key', before: 'x', after: '' }], rows: [{ Key: '' }] });
  assert.equal(findingLine(schema, secret[0]), 'a device would store (hidden) for Key (hidden)');
  // Nothing differs: no finding.
  assert.deepEqual(findingsOf(sent, { findings: [], rows: sent }), []);
});
