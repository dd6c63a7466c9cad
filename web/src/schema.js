// SPDX-License-Identifier: MIT
// Reading the catalogue's annotations on a record's schema. The form draws
// what these say and nothing else: the widget kind, the label, the help
// text, the unit, the names of choices, secrets, grids and which task page
// and cameras a record belongs to. No shape, key or description is read for
// meaning here.

export const WIDGETS = new Set([
  'group',
  'list',
  'flag',
  'choice',
  'number',
  'wide',
  'text',
  'address',
  'uri',
  'mask',
  'numbers',
  'schedule',
  'time',
  'workdays',
]);

export const TASKS = [
  { id: 'network', title: 'Network' },
  { id: 'recording', title: 'Recording' },
  { id: 'events', title: 'Events' },
  { id: 'storage', title: 'Storage' },
  { id: 'system', title: 'System' },
  { id: 'ports', title: 'Service ports' },
];

// The widget a node asks for, or null when it names none the form knows.
export function widgetOf(s) {
  if (!s || typeof s !== 'object') return null;
  const w = s['x-zeb-widget'];
  return typeof w === 'string' && WIDGETS.has(w) ? w : null;
}

// Why a node has no widget, in words for the page.
export function widgetProblem(s) {
  if (!s || typeof s !== 'object') return 'no schema';
  const w = s['x-zeb-widget'];
  if (w === undefined) return 'the schema names no widget (x-zeb-widget) for it';
  return `the schema names the unknown widget ${JSON.stringify(w)}`;
}

export const labelOf = (s, key) => (s && typeof s.title === 'string' && s.title) || String(key);
export const helpOf = (s) => (s && typeof s.description === 'string' ? s.description : '');
export const unitOf = (s) => (s && typeof s['x-zeb-unit'] === 'string' ? s['x-zeb-unit'] : '');
export const isSecret = (s) => !!s && (s['x-zeb-secret'] === true || s.writeOnly === true);
export const formatOf = (s) => (s && typeof s['x-zeb-format'] === 'string' ? s['x-zeb-format'] : '');

// [{value, title}] of a choice, in value order.
export function choicesOf(s) {
  const list = s && Array.isArray(s['x-zeb-choices']) ? s['x-zeb-choices'] : [];
  return list
    .filter((c) => c && Number.isFinite(c.value))
    .map((c) => ({ value: c.value, title: typeof c.title === 'string' && c.title ? c.title : String(c.value) }))
    .sort((a, b) => a.value - b.value);
}

// {rows, cols} of an area mask, or null.
export function gridOf(s) {
  const g = s && s['x-zeb-grid'];
  if (!g || !Number.isInteger(g.rows) || !Number.isInteger(g.cols) || g.rows < 1 || g.cols < 1) return null;
  return { rows: g.rows, cols: g.cols };
}

// The members of a group, in the schema's order, without "$schema" (it
// names the schema of a file and is no member of the record).
export function membersOf(s) {
  return Object.entries((s && s.properties) || {}).filter(([k]) => k !== '$schema');
}

// The schema node at tokens below a row, or null.
export function schemaAt(schema, tokens) {
  let s = schema;
  for (const t of tokens) {
    if (!s) return null;
    if (s.properties && Object.prototype.hasOwnProperty.call(s.properties, t)) s = s.properties[t];
    else if (Array.isArray(s.prefixItems) && /^\d+$/.test(String(t))) s = s.prefixItems[Number(t)];
    else if (s.items && /^\d+$/.test(String(t))) s = s.items;
    else return null;
  }
  return s;
}

// Whether the value at tokens is a secret or lies inside one.
export function secretAt(schema, tokens) {
  let s = schema;
  if (isSecret(s)) return true;
  for (const t of tokens) {
    s = schemaAt(s, [t]);
    if (!s) return false;
    if (isSecret(s)) return true;
  }
  return false;
}

// The labels along tokens: "Interfaces [3] › IPv4 address".
export function labelPath(schema, tokens) {
  const out = [];
  let s = schema;
  for (const t of tokens) {
    const next = schemaAt(s, [t]);
    if (/^\d+$/.test(String(t)) && s && (s.items || s.prefixItems)) out.push(`${out.pop() || ''} [${Number(t) + 1}]`.trim());
    else out.push(labelOf(next, t));
    s = next;
  }
  return out.join(' › ');
}

// Every node of a schema that names no widget the form knows, as pointers
// ("" is the root). The form shows these as errors; the tests fail on them.
export function missingWidgets(schema) {
  const out = [];
  const walk = (s, ptr) => {
    const w = widgetOf(s);
    if (!w) {
      out.push({ pointer: ptr, problem: widgetProblem(s) });
      return;
    }
    if (w === 'group') for (const [k, sub] of membersOf(s)) walk(sub, `${ptr}/${k}`);
    if (w === 'list' && s.items && !Array.isArray(s.items)) walk(s.items, `${ptr}/0`);
  };
  walk(schema, '');
  return out;
}

// The records of one task page, in the list's order.
export function recordsOfTask(records, task) {
  return records.filter((r) => r.task === task);
}

// How many channels the tables are kept for: what the service says, else
// the greatest common divisor of the per-channel tables' row counts (each
// holds channels × rows rows).
export function channelCount(records, said) {
  if (Number.isInteger(said) && said > 0) return said;
  const gcd = (a, b) => (b ? gcd(b, a % b) : a);
  let g = 0;
  for (const r of records) {
    if (!r.perChannel) continue;
    for (const t of r.tables || []) if (Number.isInteger(t.count) && t.count > 0) g = gcd(g, t.count);
  }
  return g || 1;
}

// Cameras of a per-channel table of `count` rows: row r of channel c is
// row c*rows + r. [{camera: c+1, rows: [indices]}].
export function cameraRows(count, channels) {
  const per = Math.max(1, Math.floor(count / Math.max(1, channels)));
  const out = [];
  for (let c = 0; c * per < count; c++) {
    const rows = [];
    for (let r = 0; r < per && c * per + r < count; r++) rows.push(c * per + r);
    out.push({ camera: c + 1, rows });
  }
  return out;
}
