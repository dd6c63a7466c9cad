// SPDX-License-Identifier: MIT
// Findings: what the service's check says a device would store, placed
// beside the fields, and the one confirmation before a commit that has any.

import { h, clear, equal, ptrString, ptrTokens, getAt, diffLeaves, show } from './util.js';
import { labelPath, secretAt, schemaAt, widgetOf } from './schema.js';
import { segmentCount, decodeRun, formatTime } from './schedule.js';
import { confirmDialog } from './dialogs.js';

// The check's findings, and where the rows it would store differ from the
// rows sent without a finding saying so (a count that adds entries, say),
// a finding of kind "stored" for the list or member that differs.
export function findingsOf(sent, answer) {
  const found = ((answer && answer.findings) || []).map((f) => ({ ...f }));
  const stored = answer && answer.rows;
  if (!Array.isArray(stored)) return found;
  const covered = new Set(found.map((f) => `${f.row ?? 0}${f.pointer || ''}`));
  const seen = new Set();
  for (const c of diffLeaves(sent, stored)) {
    const [row, ...rest] = c.tokens;
    // Entries added or dropped read as their whole list.
    let tokens = rest;
    if (c.before === undefined || c.after === undefined) tokens = rest.slice(0, -1);
    const pointer = ptrString(tokens);
    const key = `${row}${pointer}`;
    if (seen.has(key) || [...covered].some((k) => key === k || key.startsWith(k + '/') || k.startsWith(key + '/'))) continue;
    seen.add(key);
    const before = getAt(sent[row], tokens);
    const after = getAt(stored[row], tokens);
    found.push({ kind: 'stored', row: Number(row), pointer, before, after, message: `given ${show(before)}, the service stores ${show(after)}` });
  }
  return found;
}

// One line for the confirmation: "a device would store 65515 for Port −21".
export function findingLine(schema, f) {
  const tokens = ptrTokens(f.pointer || '');
  const where = labelPath(schema, tokens) || 'the row';
  const secret = secretAt(schema, tokens);
  if (f.kind === 'format') return `${where}: ${f.message}`;
  if (f.after !== undefined && f.before !== undefined) return `a device would store ${show(f.after, secret)} for ${where} ${show(f.before, secret)}`;
  return `${where}: ${f.message}`;
}

// Each finding beside its field: the nearest drawn field at or above its
// pointer. fields: ptr → wrapper; only findings of row `row` are placed.
export function placeFindings(box, fields, findings, row) {
  box.querySelectorAll('.findings').forEach((el) => clear(el));
  box.querySelectorAll('.has-finding').forEach((el) => el.classList.remove('has-finding'));
  box.querySelectorAll('[aria-invalid="true"]:not(.has-local-error *)').forEach((el) => el.removeAttribute('aria-invalid'));
  for (const f of findings) {
    if ((f.row ?? 0) !== row) continue;
    const target = fieldFor(fields, f.pointer || '');
    if (!target) continue;
    const slot = target.querySelector(':scope > .findings');
    if (slot) slot.append(h('p', { class: 'finding', 'data-kind': f.kind || '', text: f.message }));
    target.classList.add('has-finding');
    const input = target.querySelector(':scope > input, :scope > select, :scope > .secret > input, :scope > .with-unit > input');
    if (input) input.setAttribute('aria-invalid', 'true');
    const panel = target.closest('[role="tabpanel"]');
    if (panel) {
      const tab = box.querySelector(`[aria-controls="${panel.id}"]`);
      if (tab) tab.classList.add('has-finding');
    }
  }
}

export function fieldFor(fields, pointer) {
  let tokens = ptrTokens(pointer);
  for (;;) {
    const el = fields.get(ptrString(tokens));
    if (el) return el;
    if (!tokens.length) return null;
    tokens = tokens.slice(0, -1);
  }
}

// Asks once before a commit whose edits have findings or typing errors.
// items: [{title (the record or camera), schema, findings, notes}] where
// notes are typed texts not taken. Resolves true when there is nothing to
// ask or the user confirms.
export async function confirmCommit(items) {
  const lines = [];
  for (const it of items) {
    for (const f of it.findings) lines.push(`${it.title}${f.rowTitle ? ' ' + f.rowTitle : ''}: ${findingLine(it.schema, f)}`);
    for (const n of it.notes || []) lines.push(`${it.title}: ${n}`);
  }
  if (!lines.length) return true;
  const ul = h('ul', { id: 'confirm-findings', class: 'lost' });
  for (const l of lines) ul.append(h('li', { text: l }));
  return confirmDialog(
    `Commit with ${lines.length} finding${lines.length === 1 ? '' : 's'}?`,
    'These edits have findings; each line says what a device does with them. Commit only if that is what you want:',
    'Commit anyway',
    ul,
    'primary',
  );
}

// Changes as a person reads them: a run of day schedules as the segments
// that changed, a mask's word as the bits that changed. changes: leaves of
// diffLeaves over rows (tokens start with the row); a changed leaf gains
// `text`.
export function readableChanges(schema, changes) {
  const out = [];
  for (const c of changes) {
    const rest = c.tokens.slice(1);
    const s = schemaAt(schema, rest);
    if (widgetOf(s) === 'schedule') {
      const n = segmentCount(s);
      const a = decodeRun(c.before ?? '', n);
      const b = decodeRun(c.after ?? '', n);
      if (a && b) {
        const seg = (x) => `${formatTime(x.tms)}–${formatTime(x.tme)} mask ${x.mask}`;
        for (let i = 0; i < n; i++) if (!equal(a[i], b[i])) out.push({ tokens: [...c.tokens, `segment ${i}`], text: `${seg(a[i])} → ${seg(b[i])}` });
        continue;
      }
    }
    const word = Number(rest[rest.length - 1]);
    const counted = rest.length >= 2 && rest[rest.length - 2] === 'mask' && widgetOf(schemaAt(schema, rest.slice(0, -2))) === 'mask';
    const own = rest.length >= 1 && widgetOf(schemaAt(schema, rest.slice(0, -1))) === 'mask';
    if (Number.isInteger(word) && (counted || own) && (Number.isInteger(c.before) || Number.isInteger(c.after))) {
      const a = Number.isInteger(c.before) ? c.before : 0;
      const b = Number.isInteger(c.after) ? c.after : 0;
      const bits = [];
      for (let i = 0; i < 32; i++) if (((a ^ b) >>> i) & 1) bits.push(`bit ${word * 32 + i} ${(b >>> i) & 1 ? 'on' : 'off'}`);
      out.push({ tokens: c.tokens.slice(0, counted ? -2 : -1), text: bits.join(', ') || 'unchanged' });
      continue;
    }
    out.push(c);
  }
  return out;
}
