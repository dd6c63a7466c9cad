// SPDX-License-Identifier: MIT
// How the editor reads schema annotations and typed values, without a
// browser: the parts of the form builder that decide what is drawn and
// what is stored.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { join } from 'node:path';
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

// ------------------------------------------------------------ the form itself
// The form drawn into linkedom's document (a DOM in node alone).

const modules = process.env.ZEB_WEB_MODULES || new URL('../../web/node_modules', import.meta.url).pathname;
let dom = null;
try {
  const { parseHTML } = createRequire(join(modules, 'noop.js'))('linkedom');
  dom = parseHTML('<!doctype html><html><body></body></html>');
  Object.assign(globalThis, { document: dom.document, Node: dom.Node, CSS: { escape: (s) => String(s).replace(/[^\w-]/g, '\\$&') } });
} catch {
  dom = null;
}
const domTest = (name, fn) => test(name, { skip: dom ? false : 'linkedom is not installed' }, fn);

async function draw(s, row) {
  const { renderRow } = await import('../../web/src/form.js');
  const fields = new Map();
  const notes = new Map();
  const ctx = {
    get: (tokens) => tokens.reduce((v, k) => (v == null ? undefined : v[k]), row),
    set: (tokens, value) => {
      let cur = row;
      for (const t of tokens.slice(0, -1)) cur = cur[t];
      cur[tokens[tokens.length - 1]] = value;
    },
    register: (ptr, el) => fields.set(ptr, el),
    note: (ptr, text) => (text ? notes.set(ptr, text) : notes.delete(ptr)),
  };
  const el = renderRow(ctx, s, 'Test');
  document.body.append(el);
  return { el, fields, notes, row };
}

function fire(el, type, props = {}) {
  const e = new dom.Event(type, { bubbles: true });
  for (const [k, v] of Object.entries(props)) Object.defineProperty(e, k, { value: v });
  el.dispatchEvent(e);
}

domTest('each widget draws its control, labelled by its title', async () => {
  const { fields } = await draw(schema, { Port: 80, Dhcp: 1, Key: 'k', Eth: [{ IP: '1.2.3.4', Pass: 'p' }, { IP: '', Pass: '' }], Area: { num: 13, mask: [] } });
  const cases = [
    ['/Port', 'input[type="text"].num', 'Port'],
    ['/Dhcp', 'input[type="checkbox"][role="switch"]', 'DHCP on the bond'],
    ['/Key', 'input[type="password"]', 'Key'],
    ['/Eth/0/IP', 'input[type="text"][data-format="ipv4"]', 'IPv4 address'],
    ['/Eth/0/Pass', 'input[type="password"]', 'Pass'],
  ];
  for (const [ptr, selector, label] of cases) {
    const wrap = fields.get(ptr);
    assert.ok(wrap, ptr);
    assert.ok(wrap.querySelector(selector), `${ptr}: ${selector}`);
    assert.equal(wrap.querySelector('label').textContent, label, ptr);
  }
  assert.equal(fields.get('/Dhcp').querySelector('input').hasAttribute('checked'), true);
  // Interfaces as tabs, the area as its rows and columns.
  assert.equal(fields.get('/Eth').querySelectorAll('[role="tab"]').length, 2);
  const grid = fields.get('/Area').querySelector('.bit-grid');
  assert.equal(grid.querySelectorAll('.cell').length, 396);
  assert.equal(grid.querySelectorAll('.cell[tabindex="0"]').length, 1);
  assert.equal(document.querySelectorAll('.widget-error').length, 0);
});

domTest('a choice is a drop-down of its names; a node without a widget is an error in its place', async () => {
  const s = {
    'x-zeb-widget': 'group',
    properties: {
      Mode: { 'x-zeb-widget': 'choice', title: 'Mode', 'x-zeb-choices': [{ value: 0, title: 'Off' }, { value: 2, title: 'Auto' }] },
      Raw: { type: 'object', title: 'Raw' },
    },
  };
  const { fields } = await draw(s, { Mode: 5, Raw: { a: 1 } });
  const options = [...fields.get('/Mode').querySelectorAll('option')].map((o) => [o.getAttribute('value'), o.textContent]);
  assert.deepEqual(options, [['5', '5 (no name)'], ['0', 'Off'], ['2', 'Auto']]);
  const err = fields.get('/Raw');
  assert.ok(err.classList.contains('widget-error'));
  assert.match(err.textContent, /Raw \(\/Raw\) cannot be edited here: the schema names no widget/);
  assert.equal(err.querySelectorAll('textarea, input').length, 0, 'no raw JSON box');
});

domTest('a typo keeps the previous value and says so; a number is taken again', async () => {
  const { fields, notes, row } = await draw(schema, { Port: 11, Eth: [], Area: { num: 0, mask: [] } });
  const input = fields.get('/Port').querySelector('input');
  for (const typo of ['1e', '12a', '']) {
    input.value = typo;
    fire(input, 'input');
    assert.equal(row.Port, 11, typo);
    assert.equal(input.getAttribute('aria-invalid'), 'true');
    assert.match(notes.get('/Port'), /the field keeps 11/);
  }
  input.value = '12';
  fire(input, 'input');
  assert.equal(row.Port, 12);
  assert.equal(notes.has('/Port'), false);
  assert.equal(fields.get('/Port').querySelector('.local-error').textContent, '');
});

domTest('the mask grid toggles by keyboard into its words, and a count pads the words', async () => {
  const { fields, row } = await draw(schema, { Port: 0, Eth: [], Area: { num: 2, mask: [0, 0] } });
  const grid = fields.get('/Area').querySelector('.bit-grid');
  const cell = (b) => grid.querySelector(`.cell[data-bit="${b}"]`);
  for (const c of grid.querySelectorAll('.cell')) c.focus = () => {};
  fire(cell(0), 'keydown', { key: 'ArrowDown' });
  assert.equal(cell(22).getAttribute('tabindex'), '0');
  assert.equal(cell(0).getAttribute('tabindex'), '-1');
  fire(cell(22), 'keydown', { key: ' ' });
  fire(cell(22), 'keydown', { key: 'ArrowRight', shiftKey: true });
  assert.deepEqual(row.Area.mask, [(1 << 22) | (1 << 23), 0]);
  assert.equal(cell(23).getAttribute('aria-checked'), 'true');
  const count = fields.get('/Area/num').querySelector('input');
  count.value = '4';
  fire(count, 'change');
  assert.deepEqual(row.Area, { num: 4, mask: [(1 << 22) | (1 << 23), 0, 0, 0] });
  count.value = 'four';
  fire(count, 'change');
  assert.equal(row.Area.num, 4, 'a count that is no number changes nothing');
});
