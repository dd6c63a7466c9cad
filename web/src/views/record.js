// SPDX-License-Identifier: MIT
// One record's rows as they are stored, a row at a time, with its pending
// changes, what a device would store, and what another client committed
// meanwhile (stale rows, conflicts and their merge).

import { api } from '../api.js';
import { renderRow } from '../form.js';
import { secretAt, labelOf, cameraRows } from '../schema.js';
import { h, clear, clone, equal, getAt, setAt, readablePath, diffLeaves, show, debounce, uid } from '../util.js';
import { state, schemaOf, recordOf } from '../state.js';
import { confirmDialog, failed } from '../dialogs.js';
import { findingsOf, placeFindings, fieldFor, confirmCommit, readableChanges } from '../findings.js';

// Panels start open where there is room, else as their summary line.
export const wide = () => window.matchMedia('(min-width: 641px)').matches;

export async function recordView(type, main) {
  main.append(h('p', { class: 'hint', text: `Loading ${type}…` }));
  let schema;
  let cfg;
  try {
    [schema, cfg] = await Promise.all([schemaOf(type), api.config(type)]);
  } catch (err) {
    clear(main).append(h('p', { class: 'error', role: 'alert', text: failed(err, `Cannot open ${type}`) }));
    return null;
  }
  return new Editor(type, schema, cfg, main);
}

// The name of row i: "Camera 2" for a per-channel table (two rows a camera:
// "Camera 2, row 1"), else "row i".
export function rowName(type, count, i) {
  const rec = recordOf(type);
  if (!rec.perChannel) return `row ${i}`;
  for (const c of cameraRows(count, state.channels)) {
    const at = c.rows.indexOf(i);
    if (at >= 0) return c.rows.length > 1 ? `Camera ${c.camera}, row ${at + 1}` : `Camera ${c.camera}`;
  }
  return `row ${i}`;
}

export class Editor {
  constructor(type, schema, cfg, main) {
    this.type = type;
    this.schema = schema;
    this.main = main;
    this.committed = cfg.body.rows || [];
    this.rows = clone(this.committed);
    this.etag = cfg.etag;
    this.findings = [];
    this.rowIndex = 0;
    this.stale = null;
    this.conflict = null;
    this.committing = false;
    this.queued = [];
    this.checkSeq = 0;
    this.fields = new Map();
    this.notes = new Map(); // pointer → a typed text not taken, in this row
    this.closed = false;
    this.name = type;
    this.check = debounce(() => this.runCheck(), 300);
    this.build();
  }

  close() {
    this.closed = true;
    this.check.cancel();
  }

  dirty() {
    return !equal(this.rows, this.committed);
  }

  etags() {
    return [[this.type, this.etag]];
  }

  build() {
    const rec = recordOf(this.type);
    clear(this.main);
    this.banner = h('div', { class: 'banners', 'aria-live': 'polite' });
    this.commitBtn = h('button', { type: 'button', class: 'primary', id: 'commit', text: 'Commit', onclick: () => this.commit() });
    this.revertBtn = h('button', { type: 'button', id: 'revert', text: 'Drop edits', onclick: () => this.revert() });
    this.resetBtn = h('button', { type: 'button', id: 'reset-record', text: 'Reset to defaults…', onclick: () => this.resetRecord() });
    this.state = h('span', { class: 'state', id: 'edit-state' });
    const toolbar = h('div', { class: 'toolbar', role: 'toolbar', 'aria-label': 'Record actions' }, this.commitBtn, this.revertBtn, this.resetBtn, this.state);
    this.rowPicker = h('div', { class: 'row-picker' });
    this.formBox = h('form', { class: 'record-form', novalidate: true, onsubmit: (e) => e.preventDefault(), 'aria-label': `${this.type} rows` });
    this.pending = h('details', { class: 'pending panel', id: 'pending', open: wide() });
    this.findingList = h('details', { class: 'finding-list panel', id: 'findings', open: wide() });
    this.main.append(
      h(
        'div',
        { class: 'editor', 'data-type': this.type },
        h('div', { class: 'editor-head' }, h('h1', { text: rec.title || labelOf(this.schema, this.type) }), h('p', { class: 'desc' }, h('code', { text: this.type }), ` — ${rec.description || this.schema.description || ''}`)),
        toolbar,
        this.banner,
        h('div', { class: 'editor-body' }, h('div', { class: 'form-col' }, this.rowPicker, this.formBox), h('div', { class: 'side-col' }, this.findingList, this.pending)),
      ),
    );
    this.drawRows();
    this.drawForm();
    this.drawSide();
  }

  drawRows() {
    clear(this.rowPicker);
    const n = this.rows.length;
    if (n <= 1) {
      if (n === 0) this.rowPicker.append(h('p', { class: 'hint', text: 'This table has no rows.' }));
      return;
    }
    const id = uid('row');
    const select = h('select', {
      id,
      onchange: () => {
        this.rowIndex = Number(select.value);
        this.notes.clear();
        this.drawForm();
      },
    });
    for (let i = 0; i < n; i++) select.append(h('option', { value: String(i), selected: i === this.rowIndex, text: rowName(this.type, n, i) }));
    this.rowPicker.append(h('label', { for: id, text: recordOf(this.type).perChannel ? 'Camera' : `Row (of ${n})` }), select);
  }

  drawForm() {
    const focusPtr = document.activeElement && document.activeElement.closest && document.activeElement.closest('[data-ptr]');
    const focusKey = focusPtr ? focusPtr.dataset.ptr : null;
    clear(this.formBox);
    this.fields = new Map();
    if (this.rowIndex >= this.rows.length) this.rowIndex = Math.max(0, this.rows.length - 1);
    if (!this.rows.length) return;
    const r = this.rowIndex;
    const ctx = {
      get: (tokens) => (tokens.length ? getAt(this.rows[r], tokens) : this.rows[r]),
      set: (tokens, value) => this.edit(r, tokens, value),
      register: (ptr, el) => this.fields.set(ptr, el),
      note: (ptr, text) => {
        if (text) this.notes.set(ptr, text);
        else this.notes.delete(ptr);
        this.drawSide();
      },
    };
    this.notes.clear();
    this.formBox.append(renderRow(ctx, this.schema, this.type));
    this.placeFindings();
    if (focusKey) {
      const el = this.fields.get(focusKey);
      const input = el && el.querySelector('input, select, textarea, button');
      if (input) input.focus({ preventScroll: true });
    }
  }

  edit(r, tokens, value) {
    if (tokens.length === 0) this.rows[r] = value;
    else if (value === undefined) {
      const parent = getAt(this.rows[r], tokens.slice(0, -1));
      if (parent && typeof parent === 'object') delete parent[tokens[tokens.length - 1]];
    } else setAt(this.rows[r], tokens, value);
    this.drawSide();
    this.check();
  }

  async runCheck() {
    if (this.closed) return;
    const seq = ++this.checkSeq;
    const rows = clone(this.rows);
    try {
      const res = await api.check(this.type, rows);
      if (seq !== this.checkSeq || this.closed) return;
      this.findings = findingsOf(rows, res.body);
      this.checkError = null;
    } catch (err) {
      if (seq !== this.checkSeq || this.closed) return;
      this.checkError = failed(err, 'Checking the edits');
    }
    this.placeFindings();
    this.drawSide();
  }

  placeFindings() {
    placeFindings(this.formBox, this.fields, this.findings, this.rowIndex);
  }

  fieldFor(pointer) {
    return fieldFor(this.fields, pointer);
  }

  drawSide() {
    const dirty = this.dirty();
    this.state.textContent = this.stale ? 'changed elsewhere' : dirty ? 'edited, not committed' : 'as committed';
    this.state.dataset.state = this.stale ? 'stale' : dirty ? 'dirty' : 'clean';
    this.commitBtn.disabled = !dirty || this.committing;
    this.revertBtn.disabled = !dirty;

    const open = this.pending.open;
    clear(this.pending);
    this.pending.open = open;
    const changes = readableChanges(this.schema, diffLeaves(this.committed, this.rows));
    this.pending.append(h('summary', { id: 'pending-title', text: `Pending changes (${changes.length})` }));
    if (!changes.length) this.pending.append(h('p', { class: 'hint', text: 'None: the form shows the committed rows.' }));
    else {
      const ul = h('ul', { id: 'pending-list' });
      for (const c of changes.slice(0, 200)) {
        const [row, ...rest] = c.tokens;
        const secret = secretAt(this.schema, rest);
        const what = c.text || `${show(c.before, secret)} → ${show(c.after, secret)}`;
        ul.append(h('li', {}, h('code', { text: `${rowName(this.type, this.rows.length, Number(row))} ${readablePath(rest) || '(row)'}` }), `: ${what}`));
      }
      if (changes.length > 200) ul.append(h('li', { text: `… and ${changes.length - 200} more` }));
      this.pending.append(ul);
    }

    const fopen = this.findingList.open;
    clear(this.findingList);
    this.findingList.open = fopen;
    const n = this.findings.length + this.notes.size;
    this.findingList.append(h('summary', { id: 'findings-title', text: `What a device would store (${n} finding${n === 1 ? '' : 's'})` }));
    if (this.checkError) this.findingList.append(h('p', { class: 'error', role: 'alert', text: this.checkError }));
    else if (!n) this.findingList.append(h('p', { class: 'hint', text: dirty ? 'A device stores the edits as they are.' : 'No edits to check.' }));
    else {
      const ul = h('ul', { id: 'finding-list' });
      // Typed texts that were not taken: the field kept its value.
      for (const [ptr, text] of this.notes) ul.append(h('li', {}, h('code', { text: ptr.slice(1) || '(row)' }), `: ${text}`));
      for (const f of this.findings) {
        const go = h('button', {
          type: 'button',
          class: 'link',
          text: `${rowName(this.type, this.rows.length, f.row ?? 0)} ${f.path || f.pointer || ''}`,
          onclick: () => this.goTo(f),
        });
        ul.append(h('li', {}, go, `: ${f.message}`));
      }
      this.findingList.append(ul);
    }
  }

  goTo(f) {
    if ((f.row ?? 0) !== this.rowIndex) {
      this.rowIndex = f.row ?? 0;
      this.drawRows();
      this.drawForm();
    }
    const target = this.fieldFor(f.pointer || '');
    if (!target) return;
    const panel = target.closest('[role="tabpanel"]');
    if (panel) this.formBox.querySelector(`[aria-controls="${panel.id}"]`)?.click();
    const input = target.querySelector('input, select, textarea, button, [tabindex="0"]');
    target.scrollIntoView({ block: 'center' });
    if (input) input.focus();
  }

  message(text, kind = 'info', actions = []) {
    clear(this.banner);
    if (!text) return;
    this.banner.append(h('div', { class: `banner ${kind}`, role: kind === 'error' ? 'alert' : 'status' }, h('p', { text }), actions.length ? h('div', { class: 'actions' }, actions) : null));
  }

  async commit() {
    if (!this.dirty() || this.committing) return;
    this.check.cancel();
    this.checkSeq++; // a check still on its way answers for rows no longer edited
    this.committing = true;
    this.drawSide();
    const sent = clone(this.rows);
    try {
      // What a device would store, asked once before anything is stored.
      const asked = await api.check(this.type, sent);
      this.findings = findingsOf(sent, asked.body);
      this.checkError = null;
      this.placeFindings();
      const many = sent.length > 1;
      const ok = await confirmCommit([
        {
          title: recordOf(this.type).title || this.type,
          schema: this.schema,
          findings: this.findings.map((f) => ({ ...f, rowTitle: many ? rowName(this.type, sent.length, f.row ?? 0) : '' })),
          notes: [...this.notes.values()],
        },
      ]);
      if (!ok) {
        this.message('Not committed: the edits stay on the page.', 'info');
        return;
      }
      const res = await api.commit(this.type, sent, this.etag);
      if (res.status === 412) {
        await this.showConflict();
        return;
      }
      this.committed = res.body.rows || sent;
      this.rows = clone(this.committed);
      this.etag = res.etag || this.etag;
      this.stale = null;
      const found = findingsOf(sent, res.body);
      this.findings = [];
      this.drawRows();
      this.drawForm();
      this.message(
        found.length ? `Committed. The device stored ${found.length} value${found.length === 1 ? '' : 's'} other than given:` : 'Committed as given.',
        'ok',
      );
      if (found.length) {
        const ul = h('ul', { id: 'commit-findings' });
        for (const f of found) ul.append(h('li', {}, h('code', { text: `${rowName(this.type, sent.length, f.row ?? 0)} ${f.path || f.pointer || ''}` }), `: ${f.message}`));
        this.banner.firstChild.append(ul);
      }
    } catch (err) {
      this.message(failed(err, 'Commit'), 'error');
    } finally {
      this.committing = false;
      this.drawSide();
      const q = this.queued;
      this.queued = [];
      q.forEach((ev) => this.onEvent(ev));
    }
  }

  // The other party's commit beat ours: show what it changed, and offer to
  // reload or to keep editing over its rows.
  async showConflict() {
    let theirs;
    try {
      theirs = await api.config(this.type);
    } catch (err) {
      this.message(failed(err, 'Reading the newer rows'), 'error');
      return;
    }
    this.offerNewRows(theirs, 'conflict');
  }

  offerNewRows(theirs, why) {
    const newRows = theirs.body.rows || [];
    const changed = readableChanges(this.schema, diffLeaves(this.committed, newRows));
    const mine = diffLeaves(this.committed, this.rows);
    const mineKeys = new Set(mine.map((c) => c.tokens.join('/')));
    const box = h('div', {
      class: `banner ${why === 'conflict' ? 'error conflict' : 'warn stale'}`,
      id: why === 'conflict' ? 'conflict' : 'stale',
      role: why === 'conflict' ? 'alert' : 'status',
    });
    box.append(
      h('h2', { text: why === 'conflict' ? 'Not committed: another client committed first' : 'Changed elsewhere' }),
      h('p', { text: why === 'conflict' ? 'Nothing of yours was stored. The other party changed:' : 'Another client committed this record while you were editing. It changed:' }),
    );
    const ul = h('ul', { class: 'their-changes' });
    for (const c of changed.slice(0, 100)) {
      const [row, ...rest] = c.tokens;
      const secret = secretAt(this.schema, rest);
      const both = mineKeys.has(c.tokens.join('/'));
      const what = c.text || `${show(c.before, secret)} → ${show(c.after, secret)}`;
      ul.append(h('li', { class: both ? 'both' : null }, h('code', { text: `${rowName(this.type, this.rows.length, Number(row))} ${readablePath(rest) || '(row)'}` }), `: ${what}`, both ? ' (you changed it too)' : ''));
    }
    if (!changed.length) ul.append(h('li', { text: 'nothing that this form shows (the table was committed again)' }));
    box.append(
      ul,
      h(
        'div',
        { class: 'actions' },
        h('button', { type: 'button', id: 'conflict-reload', text: 'Reload: drop my edits', onclick: () => this.adopt(theirs, false) }),
        h('button', { type: 'button', id: 'conflict-keep', class: 'primary', text: 'Keep editing over the new rows', onclick: () => this.adopt(theirs, true) }),
      ),
    );
    clear(this.banner).append(box);
    box.querySelector('#conflict-keep').focus();
  }

  // Take the newer committed rows; with keep, the page's own edits are
  // applied over them.
  adopt(theirs, keep) {
    const newRows = theirs.body.rows || [];
    const mine = keep ? diffLeaves(this.committed, this.rows) : [];
    const rows = clone(newRows);
    for (const c of mine) {
      if (c.after === undefined) {
        const parent = getAt(rows, c.tokens.slice(0, -1));
        if (parent && typeof parent === 'object') delete parent[c.tokens[c.tokens.length - 1]];
      } else setAt(rows, c.tokens, clone(c.after));
    }
    this.committed = newRows;
    this.rows = rows;
    this.etag = theirs.etag;
    this.stale = null;
    this.findings = [];
    this.message(keep ? 'Your edits now stand over the newer rows; commit when ready.' : 'Reloaded the committed rows.', 'info');
    this.drawRows();
    this.drawForm();
    this.drawSide();
    if (this.dirty()) this.check();
  }

  revert() {
    this.check.cancel();
    this.checkSeq++;
    this.rows = clone(this.committed);
    this.findings = [];
    this.message('');
    this.drawForm();
    this.drawSide();
  }

  async resetRecord() {
    const n = this.committed.length;
    const ok = await confirmDialog(
      `Reset ${this.type}?`,
      `All ${n} committed row${n === 1 ? '' : 's'} of ${this.type} go back to their defaults${this.dirty() ? ', and the edits on this page are dropped' : ''}. This cannot be undone.`,
      `Reset ${this.type}`,
    );
    if (!ok) return;
    try {
      await api.resetType(this.type);
      const cfg = await api.config(this.type);
      this.adopt(cfg, false);
      this.message(`${this.type} is back at its defaults.`, 'ok');
    } catch (err) {
      this.message(failed(err, 'Reset'), 'error');
    }
  }

  async onEvent(ev) {
    if (ev.etag && ev.etag === this.etag) return;
    if (this.committing) {
      this.queued.push(ev);
      return;
    }
    if (!this.dirty()) {
      try {
        const cfg = await api.config(this.type);
        if (this.closed || this.dirty()) return;
        this.committed = cfg.body.rows || [];
        this.rows = clone(this.committed);
        this.etag = cfg.etag;
        this.findings = [];
        this.drawRows();
        this.drawForm();
        this.drawSide();
        this.message(`Updated: another client committed ${describeRows(ev)}.`, 'info');
      } catch (err) {
        this.message(failed(err, 'Reading the newer rows'), 'error');
      }
      return;
    }
    this.stale = ev;
    this.drawSide();
    this.message(`Stale: another client committed ${describeRows(ev)} while you were editing. Your commit will be refused until you take the newer rows.`, 'warn', [
      h('button', { type: 'button', id: 'stale-review', class: 'primary', text: 'Show what changed', onclick: () => this.showStale() }),
    ]);
  }

  async showStale() {
    try {
      const theirs = await api.config(this.type);
      this.offerNewRows(theirs, 'stale');
    } catch (err) {
      this.message(failed(err, 'Reading the newer rows'), 'error');
    }
  }
}


function describeRows(ev) {
  if (!ev.rows || !ev.rows.length) return 'the whole table';
  return `row${ev.rows.length === 1 ? '' : 's'} ${ev.rows.join(', ')}`;
}

