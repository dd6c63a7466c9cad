// SPDX-License-Identifier: MIT
// A record's row as a form drawn from the annotations of its schema (see
// schema.js): each node's x-zeb-widget picks its control, its title labels
// it and its description is the help text. A node without a widget the form
// knows is an error in the page, never a guess.
//
// ctx: { get(tokens), set(tokens, value), register(ptr, wrapper),
//        note(ptr, text) } over one working row. Widgets read through get
// and write through set, so the form holds no copy of the row; note tells
// the page of a typed text that was not taken (text null: taken again).

import { h, clear, ptrString, uid } from './util.js';
import { widgetOf, widgetProblem, labelOf, helpOf, unitOf, isSecret, choicesOf, gridOf, membersOf, formatOf } from './schema.js';
import { parseNumberText, parseWide, wideText } from './values.js';
import { bitGrid } from './grid.js';
import { scheduleWidget } from './timeline.js';

const DAY_SHORT = ['Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat', 'Sun'];
const MAX_GRID_BITS = 4096;
const MAX_LIST_SHOWN = 512;
const FORMAT_WORDS = {
  ipv4: 'an IPv4 address such as 192.168.1.10',
  ipv6: 'an IPv6 address',
  mac: 'a MAC address such as 00:11:22:33:44:55',
  hostname: 'a host name',
  uri: 'a URI such as rtsp://host/path',
  port: 'a port (1 to 65535)',
};

function rangeHint(s) {
  const parts = [];
  const unit = unitOf(s);
  if (s.minimum != null && s.maximum != null) parts.push(`${s.minimum}..${s.maximum}${unit ? ' ' + unit : ''}`);
  else if (unit) parts.push(unit);
  if (s.default !== undefined && !isSecret(s)) parts.push(`default ${JSON.stringify(s.default)}`);
  return parts.join(', ');
}

// The wrapper of one field: label, control, help, the place of a typing
// error and the place of the service's findings.
function field(ctx, tokens, s, label, control, id, extraHint = '') {
  const help = helpOf(s);
  const hint = [extraHint, rangeHint(s)].filter(Boolean).join('; ');
  const helpId = id + '-help';
  const wrap = h(
    'div',
    { class: 'field', 'data-ptr': ptrString(tokens), 'data-widget': widgetOf(s) || '' },
    h('label', { for: id, text: label }),
    control,
    help || hint ? h('span', { class: 'hint', id: helpId, text: [help, hint].filter(Boolean).join(' — ') }) : null,
    h('p', { class: 'local-error', id: id + '-error', 'aria-live': 'polite' }),
    h('div', { class: 'findings', 'aria-live': 'polite' }),
  );
  const c = wrap.querySelector('#' + CSS.escape(id));
  if (c) c.setAttribute('aria-describedby', [help || hint ? helpId : '', id + '-error'].filter(Boolean).join(' '));
  ctx.register(ptrString(tokens), wrap);
  return wrap;
}

// A typed text that was not taken: said beside the field, the value kept.
function localError(ctx, tokens, wrap, input, text) {
  const slot = wrap.querySelector(':scope > .local-error');
  if (slot) slot.textContent = text || '';
  if (text) input.setAttribute('aria-invalid', 'true');
  else input.removeAttribute('aria-invalid');
  wrap.classList.toggle('has-local-error', !!text);
  if (ctx.note) ctx.note(ptrString(tokens), text || null);
}

function group(cls, tokens, legend) {
  const wrap = h('fieldset', { class: `group ${cls}`, 'data-ptr': ptrString(tokens) });
  if (legend) wrap.append(h('legend', { text: legend }));
  return wrap;
}

function finishGroup(ctx, tokens, wrap, s) {
  const help = helpOf(s);
  if (help && wrap.querySelector(':scope > legend')) wrap.querySelector(':scope > legend').after(h('p', { class: 'hint group-help', text: help }));
  wrap.append(h('div', { class: 'findings', 'aria-live': 'polite' }));
  ctx.register(ptrString(tokens), wrap);
  return wrap;
}

function numberField(ctx, tokens, label, s) {
  const id = uid();
  const v = ctx.get(tokens);
  const integer = s.type !== 'number';
  const input = h('input', {
    id,
    type: 'text',
    inputmode: integer && !(s.minimum < 0) ? 'numeric' : 'decimal',
    class: 'num',
    autocomplete: 'off',
    spellcheck: 'false',
    value: v == null ? '' : String(v),
    oninput: () => {
      const r = parseNumberText(input.value, integer);
      if (r.error) {
        const kept = ctx.get(tokens);
        localError(ctx, tokens, wrap, input, `"${input.value}" is ${r.error === 'not a number' ? 'not a number' : 'empty'}: ${kept == null ? 'nothing is changed' : `the field keeps ${kept}`}`);
        return;
      }
      localError(ctx, tokens, wrap, input, null);
      ctx.set(tokens, r.value);
    },
  });
  const unit = unitOf(s);
  const control = unit ? h('span', { class: 'with-unit' }, input, h('span', { class: 'unit', 'aria-hidden': 'true', text: unit })) : input;
  const wrap = field(ctx, tokens, s, label, control, id);
  return wrap;
}

// 0/1 as a switch.
function flagField(ctx, tokens, label, s) {
  const id = uid();
  const v = ctx.get(tokens);
  const input = h('input', {
    id,
    type: 'checkbox',
    role: 'switch',
    class: 'switch',
    checked: v === 1 || v === true,
    onchange: () => ctx.set(tokens, input.checked ? 1 : 0),
  });
  const extra = [v != null && v !== 0 && v !== 1 ? `stored ${JSON.stringify(v)}` : '', s.default != null ? `default ${s.default ? 'on' : 'off'}` : ''];
  const wrap = field(ctx, tokens, { ...s, minimum: undefined, maximum: undefined, default: undefined }, label, input, id, extra.filter(Boolean).join(', '));
  wrap.classList.add('flag');
  return wrap;
}

// Named values as a drop-down; a value without a name stays choosable.
function choiceField(ctx, tokens, label, s) {
  const id = uid();
  const v = ctx.get(tokens);
  const choices = choicesOf(s);
  const select = h('select', {
    id,
    onchange: () => ctx.set(tokens, Number(select.value)),
  });
  if (!choices.some((c) => c.value === v)) select.append(h('option', { value: String(v ?? ''), text: v == null ? '(none)' : `${v} (no name)`, selected: true }));
  for (const c of choices) select.append(h('option', { value: String(c.value), text: c.title, selected: c.value === v }));
  return field(ctx, tokens, s, label, select, id);
}

function textField(ctx, tokens, label, s, secret) {
  const id = uid();
  const v = ctx.get(tokens);
  const format = formatOf(s);
  const input = h('input', {
    id,
    type: secret ? 'password' : 'text',
    value: v == null ? '' : String(v),
    autocomplete: secret ? 'new-password' : 'off',
    spellcheck: 'false',
    inputmode: format === 'uri' ? 'url' : null,
    'data-format': format || null,
    oninput: () => ctx.set(tokens, input.value),
  });
  let control = input;
  if (secret) {
    const btn = h('button', {
      type: 'button',
      class: 'reveal',
      'aria-pressed': 'false',
      'aria-controls': id,
      text: 'Show',
      onclick: () => {
        const shown = input.type === 'password';
        input.type = shown ? 'text' : 'password';
        btn.textContent = shown ? 'Hide' : 'Show';
        btn.setAttribute('aria-pressed', String(shown));
      },
    });
    btn.setAttribute('aria-label', `Show ${label}`);
    control = h('span', { class: 'secret' }, input, btn);
  }
  const extra = [format ? FORMAT_WORDS[format] || format : '', s.maxLength != null ? `at most ${s.maxLength} bytes` : ''].filter(Boolean).join(', ');
  return field(ctx, tokens, s, label, control, id, extra);
}

// 64-bit numbers travel as [low 32 bits, high 32 bits]; shown as one decimal.
function wideField(ctx, tokens, label, s) {
  const id = uid();
  const v = ctx.get(tokens);
  const input = h('input', {
    id,
    type: 'text',
    inputmode: 'numeric',
    class: 'u64',
    autocomplete: 'off',
    spellcheck: 'false',
    value: wideText(v) || (v == null ? '' : JSON.stringify(v)),
    oninput: () => {
      const r = parseWide(input.value);
      if (r.error) {
        const kept = wideText(ctx.get(tokens));
        localError(ctx, tokens, wrap, input, `"${input.value}" is ${r.error}: ${kept ? `the field keeps ${kept}` : 'nothing is changed'}`);
        return;
      }
      localError(ctx, tokens, wrap, input, null);
      ctx.set(tokens, r.value);
    },
  });
  const def = wideText(s.default);
  const wrap = field(ctx, tokens, { ...s, default: undefined }, label, input, id, `64-bit${def ? `, default ${def}` : ''}`);
  return wrap;
}

// A time of day [hour, minute, second, millisecond] as a time field; hours
// beyond a day (the record allows them) fall back to four numbers.
function timeField(ctx, tokens, label, s) {
  const v = ctx.get(tokens);
  const t = Array.isArray(v) ? v : [0, 0, 0, 0];
  const id = uid();
  const wholeDay = t.every((x) => Number.isInteger(x)) && t[0] < 24 && t[1] < 60 && t[2] < 60 && t[3] < 1000;
  if (wholeDay) {
    const two = (n) => String(n).padStart(2, '0');
    const input = h('input', {
      id,
      type: 'time',
      step: '0.001',
      value: `${two(t[0])}:${two(t[1])}:${two(t[2])}.${String(t[3]).padStart(3, '0')}`,
      onchange: () => {
        const m = /^(\d\d):(\d\d)(?::(\d\d)(?:\.(\d{1,3}))?)?$/.exec(input.value);
        if (!m) return;
        ctx.set(tokens, [Number(m[1]), Number(m[2]), Number(m[3] || 0), Number((m[4] || '0').padEnd(3, '0'))]);
      },
    });
    return field(ctx, tokens, s, label, input, id, 'time of day');
  }
  const wrap = group('time-parts', tokens, label);
  ['hour', 'minute', 'second', 'millisecond'].forEach((n, i) => {
    const part = (Array.isArray(s.prefixItems) && s.prefixItems[i]) || { type: 'integer' };
    wrap.append(numberField(ctx, [...tokens, String(i)], n, part));
  });
  return finishGroup(ctx, tokens, wrap, s);
}

// Work days: seven toggles, bit 0 is Monday.
// The bits are the node's value, or its one member's where the node is a
// record of work days.
function workdaysField(ctx, tokens, label, s) {
  const wrap = group('workdays', tokens, label);
  const row = h('div', { class: 'day-toggles' });
  const members = membersOf(s);
  const at = members.length === 1 ? [...tokens, members[0][0]] : tokens;
  if (at !== tokens) ctx.register(ptrString(at), wrap);
  const value = () => {
    const v = ctx.get(at);
    return Number.isInteger(v) ? v : 0;
  };
  DAY_SHORT.forEach((name, bit) => {
    const btn = h('button', {
      type: 'button',
      class: 'day-toggle',
      'aria-pressed': String(((value() >> bit) & 1) === 1),
      text: name,
      onclick: () => {
        const next = value() ^ (1 << bit);
        ctx.set(at, next);
        btn.setAttribute('aria-pressed', String(((next >> bit) & 1) === 1));
      },
    });
    btn.setAttribute('aria-label', `${label}: ${name}`);
    row.append(btn);
  });
  wrap.append(row);
  return finishGroup(ctx, tokens, wrap, s);
}

// The count of a counted list ({"num": n, LIST: [...]}): a number field whose
// change cuts the list to n or pads it with zeros, then redraws; a text that
// is no number changes nothing.
function countField(ctx, tokens, s, listKey, keepEmpty, redraw) {
  const numSchema = (s.properties && s.properties.num) || {};
  const id = uid();
  const input = h('input', {
    id,
    type: 'text',
    inputmode: 'numeric',
    class: 'num',
    autocomplete: 'off',
    value: String(ctx.get([...tokens, 'num']) ?? ''),
    onchange: () => {
      const r = parseNumberText(input.value, true);
      if (r.error || r.value < 0) {
        const kept = ctx.get([...tokens, 'num']);
        localError(ctx, [...tokens, 'num'], wrap, input, `"${input.value}" is not a count: the field keeps ${kept ?? 'nothing'}`);
        return;
      }
      localError(ctx, [...tokens, 'num'], wrap, input, null);
      const n = r.value;
      ctx.set([...tokens, 'num'], n);
      if (n <= 32768) {
        const cur = ctx.get([...tokens, listKey]);
        const list = (Array.isArray(cur) ? cur : []).slice(0, n);
        while (list.length < n) list.push(0);
        ctx.set([...tokens, listKey], n || keepEmpty ? list : undefined);
      }
      redraw();
    },
  });
  const wrap = field(ctx, [...tokens, 'num'], numSchema, labelOf(numSchema, 'count'), input, id);
  return wrap;
}

// A mask: {"num": words, "mask": [words]} with its count, or a list of words
// of its own, as a grid of bits (an area in its rows and columns).
function maskField(ctx, tokens, label, s) {
  const wrap = group('mask', tokens, label);
  const body = h('div', { class: 'mask-body' });
  const counted = !!(s.properties && s.properties.mask);
  const wordsAt = counted ? [...tokens, 'mask'] : tokens;
  const wordCount = () => {
    if (counted) {
      const n = ctx.get([...tokens, 'num']);
      return Number.isInteger(n) && n >= 0 ? n : 0;
    }
    const m = ctx.get(tokens);
    return Math.max(Array.isArray(m) ? m.length : 0, s.minItems || 0);
  };
  const grid = gridOf(s) || (counted ? gridOf(s.properties.mask) : null);
  function draw() {
    clear(body);
    const n = wordCount();
    const bits = n * 32;
    if (bits === 0) {
      body.append(h('p', { class: 'hint', text: 'no bits' }));
      return;
    }
    if (bits > MAX_GRID_BITS) {
      body.append(h('p', { class: 'hint', text: `${bits} bits: edited as words` }));
      const itemSchema = (counted ? s.properties.mask.items : s.items) || { type: 'integer' };
      for (let i = 0; i < Math.min(n, MAX_LIST_SHOWN); i++) body.append(numberField(ctx, [...wordsAt, String(i)], `word ${i}`, itemSchema));
      return;
    }
    const words = () => {
      const m = ctx.get(wordsAt);
      return Array.isArray(m) ? m : [];
    };
    body.append(
      h(
        'div',
        { class: 'grid-scroll' },
        bitGrid({ label, bits, grid, words: n, get: words, set: (w) => ctx.set(wordsAt, w) }),
      ),
    );
    const cells = grid ? grid.rows * grid.cols : 0;
    if (grid && cells < bits) body.append(h('p', { class: 'hint', text: `${cells} of the ${bits} bits make the area; the rest are kept as they are` }));
    if (grid && cells > bits) {
      body.append(h('p', { class: 'hint area-short', text: `These ${bits} bits cover ${Math.floor(bits / grid.cols)} of the area's ${grid.rows} rows; a count of ${Math.ceil(cells / 32)} words covers all ${grid.rows} × ${grid.cols}.` }));
    }
  }
  if (counted) wrap.append(countField(ctx, tokens, s, 'mask', true, draw));
  draw();
  wrap.append(body);
  return finishGroup(ctx, tokens, wrap, s);
}

// {"num": n, "val": [n numbers]}: a count and a numbered list.
function numbersField(ctx, tokens, label, s) {
  const wrap = group('uintarray', tokens, label);
  const list = h('div', { class: 'value-list' });
  const itemSchema = (s.properties && s.properties.val && s.properties.val.items) || { type: 'integer' };
  function draw() {
    clear(list);
    const n = ctx.get([...tokens, 'num']);
    const count = Number.isInteger(n) ? Math.min(n, MAX_LIST_SHOWN) : 0;
    for (let i = 0; i < count; i++) list.append(numberField(ctx, [...tokens, 'val', String(i)], `${labelOf(itemSchema, 'value')} ${i + 1}`, itemSchema));
    if (Number.isInteger(n) && n > count) list.append(h('p', { class: 'hint', text: `first ${count} of ${n} shown` }));
  }
  wrap.append(countField(ctx, tokens, s, 'val', false, draw));
  draw();
  wrap.append(list);
  return finishGroup(ctx, tokens, wrap, s);
}

function groupField(ctx, tokens, label, s, opts, legend = true) {
  const wrap = group('obj', tokens, legend ? label : null);
  for (const [k, sub] of membersOf(s)) wrap.append(renderNode(ctx, [...tokens, k], k, sub, opts));
  return finishGroup(ctx, tokens, wrap, s);
}

// Fixed lists: records as tabs; numbers and texts as a numbered table.
function listField(ctx, tokens, label, s, opts) {
  const items = s.items;
  const have = ctx.get(tokens);
  const n = s.minItems ?? s.maxItems ?? (Array.isArray(have) ? have.length : 0);
  const wrap = group('array', tokens, `${label} (${n})`);
  const itemLabel = (i) => `${labelOf(items, label)} ${i + 1}`;
  if (widgetOf(items) === 'group' && membersOf(items).length > 1) {
    const tablist = h('div', { class: 'tabs', role: 'tablist', 'aria-label': label });
    const panels = [];
    const tabs = [];
    const select = (i, focus) => {
      tabs.forEach((t, j) => {
        t.setAttribute('aria-selected', String(i === j));
        t.tabIndex = i === j ? 0 : -1;
        panels[j].hidden = i !== j;
      });
      if (focus) tabs[i].focus();
    };
    for (let i = 0; i < n; i++) {
      const tid = uid('tab');
      const pid = uid('panel');
      const tab = h('button', {
        type: 'button',
        role: 'tab',
        id: tid,
        'aria-controls': pid,
        'data-ptr': ptrString([...tokens, String(i)]),
        text: String(i + 1),
        onclick: () => select(i, false),
        onkeydown: (e) => {
          const k = { ArrowRight: 1, ArrowLeft: -1, Home: -i, End: n - 1 - i }[e.key];
          if (k === undefined) return;
          e.preventDefault();
          select((i + k + n) % n, true);
        },
      });
      tab.setAttribute('aria-label', itemLabel(i));
      const panel = h('div', { role: 'tabpanel', id: pid, 'aria-labelledby': tid, class: 'tabpanel' });
      panel.append(groupField(ctx, [...tokens, String(i)], itemLabel(i), items, opts, false));
      tabs.push(tab);
      panels.push(panel);
      tablist.append(tab);
    }
    wrap.append(tablist, ...panels);
    if (n) select(0, false);
  } else {
    const table = h('div', { class: 'array-table' });
    for (let i = 0; i < n; i++) table.append(renderNode(ctx, [...tokens, String(i)], itemLabel(i), items, opts, itemLabel(i)));
    wrap.append(table);
  }
  return finishGroup(ctx, tokens, wrap, s);
}

// A node whose widget the form does not know: an error in the page.
function missing(ctx, tokens, key, s) {
  const wrap = h(
    'div',
    { class: 'field widget-error', role: 'alert', 'data-ptr': ptrString(tokens) },
    h('p', { class: 'error', text: `${labelOf(s, key)} (${ptrString(tokens) || 'the record'}) cannot be edited here: ${widgetProblem(s)}.` }),
  );
  ctx.register(ptrString(tokens), wrap);
  return wrap;
}

// opts: { secret (inside a secret) }.
// `labelText` overrides the node's title (list entries).
export function renderNode(ctx, tokens, key, s, opts = {}, labelText = null) {
  const label = labelText || labelOf(s, key);
  const secret = opts.secret || isSecret(s);
  const sub = secret === opts.secret ? opts : { ...opts, secret };
  switch (widgetOf(s)) {
    case 'group':
      return groupField(ctx, tokens, label, s, sub);
    case 'list':
      return listField(ctx, tokens, label, s, sub);
    case 'flag':
      return flagField(ctx, tokens, label, s);
    case 'choice':
      return choiceField(ctx, tokens, label, s);
    case 'number':
      return numberField(ctx, tokens, label, s);
    case 'wide':
      return wideField(ctx, tokens, label, s);
    case 'text':
    case 'address':
    case 'uri':
      return textField(ctx, tokens, label, s, secret);
    case 'mask':
      return maskField(ctx, tokens, label, s);
    case 'numbers':
      return numbersField(ctx, tokens, label, s);
    case 'schedule':
      return scheduleWidget(ctx, tokens, label, s);
    case 'time':
      return timeField(ctx, tokens, label, s);
    case 'workdays':
      return workdaysField(ctx, tokens, label, s);
    default:
      return missing(ctx, tokens, key, s);
  }
}

// The whole row: a record's members (or, for a record that is one value,
// such as a time of day, that one field).
export function renderRow(ctx, schema, title, opts = {}) {
  if (widgetOf(schema) === 'group') {
    const g = groupField(ctx, [], title, schema, { ...opts, secret: isSecret(schema) }, false);
    g.classList.add('row-form');
    return g;
  }
  return renderNode(ctx, [], title, schema, opts);
}
