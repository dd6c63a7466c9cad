// A record's row as a form drawn from the record's JSON Schema.
//
// ctx: { get(tokens), set(tokens, value), register(ptr, wrapper) } over one
// working row; every widget reads its value through get and writes through
// set, so the form holds no copy of the row.

import { h, clear, ptrString, isSecretKey, uid } from './util.js';
import { isScheduleSchema } from './schedule.js';
import { scheduleWidget } from './timeline.js';

const DAY_SHORT = ['Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat', 'Sun'];
const MAX_GRID_BITS = 2048;

function types(s) {
  return Array.isArray(s.type) ? s.type : [s.type];
}

export function kindOf(s, key) {
  if (!s) return 'unknown';
  const t = types(s);
  if (isScheduleSchema(s)) return 'schedule';
  if (t.includes('object') && s.properties) {
    const keys = Object.keys(s.properties);
    if (keys.length === 2 && s.properties.num && s.properties.mask) return 'mask';
    if (keys.length === 2 && s.properties.num && s.properties.val) return 'uintarray';
    return 'object';
  }
  if (t.includes('array')) {
    if (s.prefixItems && s.prefixItems.length === 2 && /64-bit/.test(s.description || '')) return 'u64';
    if (s.prefixItems && s.prefixItems.length === 4 && s.prefixItems[1].maximum === 59) return 'time';
    if (s.items && s.maxItems != null && (s.minItems === s.maxItems || s['x-zeb-widget'] === 'list')) return 'fixedarray';
    return 'array';
  }
  if (t.includes('integer') && key === 'Workday' && s.maximum === 127) return 'workday';
  if (t.includes('integer') || t.includes('number')) return 'number';
  if (t.includes('string')) return 'string';
  if (t.includes('boolean')) return 'boolean';
  return 'unknown';
}

function rangeHint(s) {
  const parts = [];
  if (s.minimum != null && s.maximum != null) parts.push(`${s.minimum}..${s.maximum}`);
  if (s.default !== undefined) parts.push(`default ${JSON.stringify(s.default)}`);
  return parts.join(', ');
}

// The wrapper of one field: label, control, hint and the place of its findings.
function field(ctx, tokens, labelText, control, hint, id) {
  const wrap = h(
    'div',
    { class: 'field', 'data-ptr': ptrString(tokens) },
    h('label', { for: id, text: labelText }),
    control,
    hint ? h('span', { class: 'hint', id: id + '-hint', text: hint }) : null,
    h('div', { class: 'findings', 'aria-live': 'polite' }),
  );
  if (hint) {
    const c = wrap.querySelector('#' + CSS.escape(id));
    if (c) c.setAttribute('aria-describedby', id + '-hint');
  }
  ctx.register(ptrString(tokens), wrap);
  return wrap;
}

function parseNumber(text) {
  if (text.trim() === '') return null;
  const n = Number(text);
  return Number.isFinite(n) ? n : text;
}

function numberField(ctx, tokens, key, s) {
  const id = uid();
  const v = ctx.get(tokens);
  const input = h('input', {
    id,
    type: 'number',
    min: s.minimum,
    max: s.maximum,
    step: types(s).includes('integer') ? 1 : 'any',
    value: v == null ? '' : String(v),
    placeholder: s.default != null ? String(s.default) : '',
    oninput: () => ctx.set(tokens, parseNumber(input.value)),
  });
  return field(ctx, tokens, key, input, rangeHint(s), id);
}

function textField(ctx, tokens, key, s, secret) {
  const id = uid();
  const v = ctx.get(tokens);
  const input = h('input', {
    id,
    type: secret ? 'password' : 'text',
    value: v == null ? '' : String(v),
    autocomplete: secret ? 'new-password' : 'off',
    spellcheck: 'false',
    placeholder: s.default ? String(s.default) : '',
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
    btn.setAttribute('aria-label', `Show ${key}`);
    control = h('span', { class: 'secret' }, input, btn);
  }
  return field(ctx, tokens, key, control, s.default ? `default "${secret ? '(hidden)' : s.default}"` : '', id);
}

function booleanField(ctx, tokens, key) {
  const id = uid();
  const input = h('input', {
    id,
    type: 'checkbox',
    checked: ctx.get(tokens) === true,
    onchange: () => ctx.set(tokens, input.checked),
  });
  return field(ctx, tokens, key, input, '', id);
}

// 64-bit numbers travel as [low 32 bits, high 32 bits]; shown as one decimal.
function u64Field(ctx, tokens, key, s) {
  const id = uid();
  const v = ctx.get(tokens);
  let text = '';
  if (Array.isArray(v) && v.length === 2 && v.every((x) => Number.isInteger(x) && x >= 0)) {
    text = ((BigInt(v[1]) << 32n) + BigInt(v[0])).toString();
  } else if (v != null) {
    text = JSON.stringify(v);
  }
  const input = h('input', {
    id,
    type: 'text',
    inputmode: 'numeric',
    class: 'u64',
    value: text,
    oninput: () => {
      const t = input.value.trim();
      if (/^\d{1,20}$/.test(t) && BigInt(t) < 1n << 64n) {
        const n = BigInt(t);
        ctx.set(tokens, [Number(n & 0xffffffffn), Number(n >> 32n)]);
      } else {
        ctx.set(tokens, t === '' ? null : t);
      }
    },
  });
  const def = Array.isArray(s.default) ? ((BigInt(s.default[1]) << 32n) + BigInt(s.default[0])).toString() : null;
  return field(ctx, tokens, key, input, `64-bit${def != null ? `, default ${def}` : ''}`, id);
}

// A time of day [hour, minute, second, millisecond] as a time field; hours
// beyond a day (the record allows them) fall back to four numbers.
function timeField(ctx, tokens, key, s) {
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
    return field(ctx, tokens, key, input, 'time of day', id);
  }
  const names = ['hour', 'minute', 'second', 'millisecond'];
  const group = h(
    'fieldset',
    { class: 'group time-parts', 'data-ptr': ptrString(tokens) },
    h('legend', { text: key }),
    names.map((n, i) => numberField(ctx, [...tokens, String(i)], n, s.prefixItems[i])),
    h('div', { class: 'findings', 'aria-live': 'polite' }),
  );
  ctx.register(ptrString(tokens), group);
  return group;
}

// Work days: seven toggles, bit 0 is Monday.
function workdayField(ctx, tokens, key, s) {
  const wrap = h('fieldset', { class: 'group workdays', 'data-ptr': ptrString(tokens) }, h('legend', { text: key }));
  const row = h('div', { class: 'day-toggles' });
  const value = () => {
    const v = ctx.get(tokens);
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
        ctx.set(tokens, next);
        btn.setAttribute('aria-pressed', String(((next >> bit) & 1) === 1));
      },
    });
    btn.setAttribute('aria-label', `${key}: ${name}`);
    row.append(btn);
  });
  wrap.append(row, h('span', { class: 'hint', text: `one bit a day from Monday, ${rangeHint(s)}` }));
  wrap.append(h('div', { class: 'findings', 'aria-live': 'polite' }));
  ctx.register(ptrString(tokens), wrap);
  return wrap;
}

// The count of a counted list ({"num": n, LIST: [...]}): a number field whose
// change cuts the list to n or pads it with zeros, then redraws. An empty
// list is kept as [] with `keepEmpty`, else left out.
function countInput(ctx, tokens, s, listKey, keepEmpty, redraw) {
  const id = uid();
  const input = h('input', {
    id,
    type: 'number',
    min: 0,
    max: s.properties.num.maximum,
    step: 1,
    value: String(ctx.get([...tokens, 'num']) ?? ''),
    onchange: () => {
      const n = parseNumber(input.value);
      ctx.set([...tokens, 'num'], n);
      if (Number.isInteger(n) && n >= 0 && n <= 32768) {
        const cur = ctx.get([...tokens, listKey]);
        const list = (Array.isArray(cur) ? cur : []).slice(0, n);
        while (list.length < n) list.push(0);
        ctx.set([...tokens, listKey], n || keepEmpty ? list : undefined);
      }
      redraw();
    },
  });
  return { input, id };
}

// A bit mask {"num": words, "mask": [words]} as a numbered grid of check boxes.
function maskField(ctx, tokens, key, s) {
  const wrap = h('fieldset', { class: 'group mask', 'data-ptr': ptrString(tokens) }, h('legend', { text: key }));
  const body = h('div', { class: 'mask-body' });
  const words = () => {
    const m = ctx.get([...tokens, 'mask']);
    return Array.isArray(m) ? m : [];
  };
  const numOf = () => {
    const n = ctx.get([...tokens, 'num']);
    return Number.isInteger(n) && n >= 0 ? n : 0;
  };
  const { input: num, id: numId } = countInput(ctx, tokens, s, 'mask', true, () => draw());
  const numWrap = field(ctx, [...tokens, 'num'], 'words (32 bits each)', num, rangeHint(s.properties.num), numId);

  function draw() {
    clear(body);
    const n = numOf();
    const bits = n * 32;
    if (bits === 0) {
      body.append(h('p', { class: 'hint', text: 'no bits' }));
      return;
    }
    if (bits > MAX_GRID_BITS) {
      body.append(h('p', { class: 'hint', text: `${bits} bits: edited as words` }));
      for (let i = 0; i < n; i++) {
        body.append(numberField(ctx, [...tokens, 'mask', String(i)], `word ${i}`, s.properties.mask.items));
      }
      return;
    }
    const grid = h('div', { class: 'bit-grid', role: 'group', 'aria-label': `${key} bits` });
    for (let b = 0; b < bits; b++) {
      const id = uid('bit');
      const w = Math.floor(b / 32);
      const wv = words()[w];
      const on = Number.isInteger(wv) && ((wv >>> b % 32) & 1) === 1;
      const box = h('input', {
        id,
        type: 'checkbox',
        checked: on,
        'data-bit': String(b),
        onchange: () => {
          const arr = words().slice();
          while (arr.length < n) arr.push(0);
          const cur = Number.isInteger(arr[w]) ? arr[w] : 0;
          arr[w] = (box.checked ? cur | (1 << b % 32) : cur & ~(1 << b % 32)) >>> 0;
          ctx.set([...tokens, 'mask'], arr);
        },
      });
      box.setAttribute('aria-label', `${key} bit ${b}`);
      grid.append(h('label', { class: 'bit', for: id }, box, h('span', { text: String(b) })));
    }
    body.append(grid);
  }
  draw();
  wrap.append(numWrap, body, h('div', { class: 'findings', 'aria-live': 'polite' }));
  ctx.register(ptrString(tokens), wrap);
  return wrap;
}

// {"num": n, "val": [n numbers]}: a count and a numbered list.
function uintArrayField(ctx, tokens, key, s) {
  const wrap = h('fieldset', { class: 'group uintarray', 'data-ptr': ptrString(tokens) }, h('legend', { text: key }));
  const list = h('div', { class: 'value-list' });
  const { input: num, id: numId } = countInput(ctx, tokens, s, 'val', false, () => draw());
  function draw() {
    clear(list);
    const n = ctx.get([...tokens, 'num']);
    const count = Number.isInteger(n) ? Math.min(n, 512) : 0;
    for (let i = 0; i < count; i++) list.append(numberField(ctx, [...tokens, 'val', String(i)], `[${i}]`, s.properties.val.items));
    if (Number.isInteger(n) && n > count) list.append(h('p', { class: 'hint', text: `first ${count} of ${n} shown` }));
  }
  draw();
  wrap.append(field(ctx, [...tokens, 'num'], 'count', num, rangeHint(s.properties.num), numId), list);
  wrap.append(h('div', { class: 'findings', 'aria-live': 'polite' }));
  ctx.register(ptrString(tokens), wrap);
  return wrap;
}

function objectGroup(ctx, tokens, key, s, secret, legend = true) {
  const wrap = h('fieldset', { class: 'group obj', 'data-ptr': ptrString(tokens) });
  if (legend) wrap.append(h('legend', { text: key }));
  for (const [k, sub] of Object.entries(s.properties || {})) {
    // "$schema" names the record's schema in a file; it is no member of the record.
    if (k === '$schema') continue;
    wrap.append(renderNode(ctx, [...tokens, k], k, sub, secret || isSecretKey(k)));
  }
  wrap.append(h('div', { class: 'findings', 'aria-live': 'polite' }));
  ctx.register(ptrString(tokens), wrap);
  return wrap;
}

// Fixed arrays: objects of several members as tabs; numbers, texts and
// one-member objects as a numbered table.
function fixedArray(ctx, tokens, key, s, secret) {
  const items = s.items;
  const n = s.minItems ?? s.maxItems;
  const ik = kindOf(items);
  const props = items.properties ? Object.keys(items.properties) : [];
  const wrap = h('fieldset', { class: 'group array', 'data-ptr': ptrString(tokens) }, h('legend', { text: `${key} (${n})` }));
  if (ik === 'object' && props.length > 1) {
    const tablist = h('div', { class: 'tabs', role: 'tablist', 'aria-label': key });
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
        text: `[${i}]`,
        onclick: () => select(i, false),
        onkeydown: (e) => {
          const k = { ArrowRight: 1, ArrowLeft: -1, Home: -i, End: n - 1 - i }[e.key];
          if (k === undefined) return;
          e.preventDefault();
          select((i + k + n) % n, true);
        },
      });
      tab.setAttribute('aria-label', `${key} [${i}]`);
      const panel = h('div', { role: 'tabpanel', id: pid, 'aria-labelledby': tid, class: 'tabpanel' });
      panel.append(objectGroup(ctx, [...tokens, String(i)], `${key}[${i}]`, items, secret, false));
      tabs.push(tab);
      panels.push(panel);
      tablist.append(tab);
    }
    wrap.append(tablist, ...panels);
    select(0, false);
  } else {
    const table = h('div', { class: 'array-table' });
    for (let i = 0; i < n; i++) {
      const itemTokens = [...tokens, String(i)];
      if (ik === 'object' && props.length === 1) {
        const p = props[0];
        const row = renderNode(ctx, [...itemTokens, p], `${key}[${i}].${p}`, items.properties[p], secret || isSecretKey(p));
        table.append(row);
      } else {
        table.append(renderNode(ctx, itemTokens, `${key}[${i}]`, items, secret));
      }
    }
    wrap.append(table);
  }
  wrap.append(h('div', { class: 'findings', 'aria-live': 'polite' }));
  ctx.register(ptrString(tokens), wrap);
  return wrap;
}

// Anything the form has no widget for: its JSON, edited as text.
function jsonField(ctx, tokens, key) {
  const id = uid();
  const v = ctx.get(tokens);
  const input = h('textarea', {
    id,
    rows: 2,
    spellcheck: 'false',
    value: v === undefined ? '' : JSON.stringify(v),
    onchange: () => {
      try {
        ctx.set(tokens, input.value.trim() === '' ? undefined : JSON.parse(input.value));
        input.removeAttribute('aria-invalid');
      } catch {
        input.setAttribute('aria-invalid', 'true');
      }
    },
  });
  return field(ctx, tokens, key, input, 'JSON', id);
}

export function renderNode(ctx, tokens, key, s, secret = false) {
  switch (kindOf(s, key)) {
    case 'number':
      return numberField(ctx, tokens, key, s);
    case 'string':
      return textField(ctx, tokens, key, s, secret || isSecretKey(key));
    case 'boolean':
      return booleanField(ctx, tokens, key);
    case 'u64':
      return u64Field(ctx, tokens, key, s);
    case 'time':
      return timeField(ctx, tokens, key, s);
    case 'workday':
      return workdayField(ctx, tokens, key, s);
    case 'mask':
      return maskField(ctx, tokens, key, s);
    case 'uintarray':
      return uintArrayField(ctx, tokens, key, s);
    case 'schedule':
      return scheduleWidget(ctx, tokens, key, s);
    case 'object':
      return objectGroup(ctx, tokens, key, s, secret);
    case 'fixedarray':
      return fixedArray(ctx, tokens, key, s, secret);
    default:
      return jsonField(ctx, tokens, key);
  }
}

// The whole row: a record's members (or, for a record that is a time of day,
// the one time field).
export function renderRow(ctx, schema, title) {
  if (kindOf(schema) === 'object') {
    const group = objectGroup(ctx, [], title, schema, false, false);
    group.classList.add('row-form');
    return group;
  }
  return renderNode(ctx, [], title, schema);
}
