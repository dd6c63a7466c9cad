// SPDX-License-Identifier: MIT
// A task page (Network, Recording, Events, Storage, System, Service ports):
// every record whose schema names the task, each as a labelled form of its
// row, per-camera records for the chosen camera. One Commit stores every
// record edited on the page, after one confirmation listing what a device
// would store other than typed.

import { api } from '../api.js';
import { renderRow } from '../form.js';
import { TASKS, labelOf, helpOf, recordsOfTask, cameraRows, secretAt, labelPath } from '../schema.js';
import { h, clear, clone, equal, getAt, setAt, diffLeaves, show, debounce, uid, ptrTokens } from '../util.js';
import { state, schemaOf } from '../state.js';
import { failed } from '../dialogs.js';
import { wide } from './record.js';
import { findingsOf, placeFindings, confirmCommit, readableChanges } from '../findings.js';

// One record on the page: its committed and working rows.
class Doc {
  constructor(rec, schema, cfg, page) {
    this.type = rec.name;
    this.rec = rec;
    this.schema = schema;
    this.page = page;
    this.title = rec.title || labelOf(schema, rec.name);
    this.reset(cfg);
    this.check = debounce(() => this.runCheck(), 300);
    this.checkSeq = 0;
  }

  reset(cfg) {
    this.committed = cfg.body.rows || [];
    this.rows = clone(this.committed);
    this.etag = cfg.etag;
    this.findings = [];
    this.notes = new Map();
    this.stale = false;
  }

  dirty() {
    return !equal(this.rows, this.committed);
  }

  // The rows this page shows: the camera's for a per-channel table, else all
  // (a task shows records of one row; more are in the raw view).
  shownRows() {
    if (!this.rec.perChannel) return this.rows.length ? [0] : [];
    const cams = cameraRows(this.rows.length, state.channels);
    const cam = cams[Math.min(this.page.camera, cams.length - 1)];
    return cam ? cam.rows : [];
  }

  rowTitle(r) {
    if (!this.rec.perChannel) return this.rows.length > 1 ? `row ${r}` : '';
    for (const c of cameraRows(this.rows.length, state.channels)) {
      const at = c.rows.indexOf(r);
      if (at >= 0) return c.rows.length > 1 ? `Camera ${c.camera}, row ${at + 1}` : `Camera ${c.camera}`;
    }
    return `row ${r}`;
  }

  async runCheck() {
    const seq = ++this.checkSeq;
    const rows = clone(this.rows);
    try {
      const res = await api.check(this.type, rows);
      if (seq !== this.checkSeq || this.page.closed) return;
      this.findings = findingsOf(rows, res.body);
      this.checkError = null;
    } catch (err) {
      if (seq !== this.checkSeq || this.page.closed) return;
      this.checkError = failed(err, `Checking ${this.title}`);
    }
    this.page.placeAll();
    this.page.drawSide();
  }

  draw(box) {
    clear(box);
    this.fields = new Map();
    this.forms = [];
    this.notes.clear();
    for (const r of this.shownRows()) {
      const fields = new Map();
      const ctx = {
        get: (tokens) => (tokens.length ? getAt(this.rows[r], tokens) : this.rows[r]),
        set: (tokens, value) => this.edit(r, tokens, value),
        register: (ptr, el) => fields.set(ptr, el),
        note: (ptr, text) => {
          if (text) this.notes.set(`${r}${ptr}`, text);
          else this.notes.delete(`${r}${ptr}`);
          this.page.drawSide();
        },
      };
      const form = h('div', { class: 'task-row', 'data-row': String(r) });
      const title = this.rowTitle(r);
      if (title && this.shownRows().length > 1) form.append(h('h3', { text: title }));
      form.append(renderRow(ctx, this.schema, this.title));
      box.append(form);
      this.forms.push({ row: r, form, fields });
    }
    this.place();
  }

  place() {
    for (const f of this.forms || []) placeFindings(f.form, f.fields, this.findings, f.row);
  }

  edit(r, tokens, value) {
    if (tokens.length === 0) this.rows[r] = value;
    else if (value === undefined) {
      const parent = getAt(this.rows[r], tokens.slice(0, -1));
      if (parent && typeof parent === 'object') delete parent[tokens[tokens.length - 1]];
    } else setAt(this.rows[r], tokens, value);
    this.page.drawSide();
    this.check();
  }
}

export async function taskView(taskId, main) {
  const task = TASKS.find((t) => t.id === taskId);
  const recs = recordsOfTask(state.records, taskId).filter((r) => (r.tables || []).length);
  main.append(h('p', { class: 'hint', text: `Loading ${task.title}…` }));
  let docs;
  const page = { closed: false, camera: 0 };
  try {
    docs = await Promise.all(recs.map(async (r) => new Doc(r, await schemaOf(r.name), await api.config(r.name), page)));
  } catch (err) {
    clear(main).append(h('p', { class: 'error', role: 'alert', text: failed(err, `Cannot open ${task.title}`) }));
    return null;
  }
  return new TaskPage(task, docs, main, page);
}

class TaskPage {
  constructor(task, docs, main, page) {
    this.task = task;
    this.name = `the ${task.title} page`;
    this.docs = docs;
    this.main = main;
    this.page = page;
    page.placeAll = () => this.docs.forEach((d) => d.place());
    page.drawSide = () => this.drawSide();
    this.committing = false;
    this.build();
  }

  get closed() {
    return this.page.closed;
  }

  close() {
    this.page.closed = true;
    this.docs.forEach((d) => d.check.cancel());
  }

  dirty() {
    return this.docs.some((d) => d.dirty());
  }

  etags() {
    return this.docs.map((d) => [d.type, d.etag]);
  }

  build() {
    clear(this.main);
    this.banner = h('div', { class: 'banners', 'aria-live': 'polite' });
    this.commitBtn = h('button', { type: 'button', class: 'primary', id: 'commit', text: 'Commit', onclick: () => this.commit() });
    this.revertBtn = h('button', { type: 'button', id: 'revert', text: 'Drop edits', onclick: () => this.revert() });
    this.stateEl = h('span', { class: 'state', id: 'edit-state' });
    const toolbar = h('div', { class: 'toolbar', role: 'toolbar', 'aria-label': `${this.task.title} actions` }, this.commitBtn, this.revertBtn, this.stateEl);
    this.pending = h('details', { class: 'pending panel', id: 'pending', open: wide() });
    this.findingList = h('details', { class: 'finding-list panel', id: 'findings', open: wide() });
    const head = h('div', { class: 'editor-head' }, h('h1', { text: this.task.title }));
    const cams = this.docs.filter((d) => d.rec.perChannel);
    this.cameraPicker = null;
    if (cams.length) {
      const count = Math.max(...cams.map((d) => cameraRows(d.rows.length, state.channels).length));
      const id = uid('camera');
      const select = h('select', {
        id,
        onchange: () => {
          this.page.camera = Number(select.value);
          this.drawForms();
        },
      });
      for (let c = 0; c < count; c++) select.append(h('option', { value: String(c), text: `Camera ${c + 1}` }));
      this.cameraPicker = h('div', { class: 'row-picker camera-picker' }, h('label', { for: id, text: 'Camera' }), select);
    }
    this.formCol = h('div', { class: 'form-col' });
    this.main.append(
      h(
        'div',
        { class: 'editor task', 'data-task': this.task.id },
        head,
        toolbar,
        this.banner,
        h('div', { class: 'editor-body' }, h('div', { class: 'form-col' }, this.cameraPicker, this.formCol), h('div', { class: 'side-col' }, this.findingList, this.pending)),
      ),
    );
    if (!this.docs.length) this.formCol.append(h('p', { class: 'hint', text: 'No record belongs to this page.' }));
    this.drawForms();
    this.drawSide();
  }

  drawForms() {
    clear(this.formCol);
    if (this.docs.length > 2) {
      // A long page: its records, each a jump to its section.
      const nav = h('nav', { class: 'contents', 'aria-label': `${this.task.title}: records on this page` }, h('span', { class: 'hint', text: 'On this page:' }));
      for (const d of this.docs) {
        nav.append(h('button', { type: 'button', class: 'link', text: d.title, onclick: () => {
          const sec = this.formCol.querySelector(`.task-record[data-type="${d.type}"]`);
          sec.scrollIntoView({ block: 'start' });
          sec.querySelector('h2').focus();
        } }));
      }
      this.formCol.append(nav);
    }
    for (const d of this.docs) {
      const box = h('div', { class: 'record-form' });
      const sid = uid('rec');
      const section = h(
        'section',
        { class: 'task-record', 'data-type': d.type, 'aria-labelledby': sid },
        h(
          'div',
          { class: 'task-record-head' },
          h('h2', { id: sid, text: d.title, tabindex: '-1' }),
          h('a', { href: `#/record/${encodeURIComponent(d.type)}`, class: 'raw-link', text: 'Raw record view', 'aria-label': `${d.title}: raw record view (${d.type})` }),
        ),
        helpOf(d.schema) ? h('p', { class: 'hint', text: helpOf(d.schema) }) : null,
        d.rec.perChannel ? h('p', { class: 'camera-note hint', text: `${d.rowTitle(d.shownRows()[0] ?? 0)} of ${cameraRows(d.rows.length, state.channels).length}` }) : null,
        box,
      );
      this.formCol.append(section);
      d.draw(box);
    }
  }

  changes() {
    const out = [];
    for (const d of this.docs) {
      for (const c of readableChanges(d.schema, diffLeaves(d.committed, d.rows))) {
        const [row, ...rest] = c.tokens;
        const seg = rest.find((t) => String(t).startsWith('segment '));
        out.push({ d, row: Number(row), rest: rest.filter((t) => t !== seg), text: c.text && seg ? `${seg}: ${c.text}` : c.text, before: c.before, after: c.after });
      }
    }
    return out;
  }

  drawSide() {
    const dirty = this.dirty();
    const stale = this.docs.some((d) => d.stale);
    this.stateEl.textContent = stale ? 'changed elsewhere' : dirty ? 'edited, not committed' : 'as committed';
    this.stateEl.dataset.state = stale ? 'stale' : dirty ? 'dirty' : 'clean';
    this.commitBtn.disabled = !dirty || this.committing;
    this.revertBtn.disabled = !dirty;

    const changes = this.changes();
    const open = this.pending.open;
    clear(this.pending);
    this.pending.open = open;
    this.pending.append(h('summary', { id: 'pending-title', text: `Pending changes (${changes.length})` }));
    if (!changes.length) this.pending.append(h('p', { class: 'hint', text: 'None: the page shows the committed rows.' }));
    else {
      const ul = h('ul', { id: 'pending-list' });
      for (const c of changes.slice(0, 200)) {
        const secret = secretAt(c.d.schema, c.rest);
        const where = [c.d.title, c.d.rowTitle(c.row), labelPath(c.d.schema, c.rest)].filter(Boolean).join(' › ');
        ul.append(h('li', {}, h('span', { class: 'where', text: where }), `: ${c.text || `${show(c.before, secret)} → ${show(c.after, secret)}`}`));
      }
      this.pending.append(ul);
    }

    const found = this.docs.flatMap((d) => d.findings.map((f) => ({ d, f })));
    const notes = this.docs.flatMap((d) => [...d.notes.values()].map((n) => ({ d, n })));
    const fopen = this.findingList.open;
    clear(this.findingList);
    this.findingList.open = fopen;
    const n = found.length + notes.length;
    this.findingList.append(h('summary', { id: 'findings-title', text: `What a device would store (${n} finding${n === 1 ? '' : 's'})` }));
    const errors = this.docs.filter((d) => d.checkError);
    for (const d of errors) this.findingList.append(h('p', { class: 'error', role: 'alert', text: d.checkError }));
    if (!n && !errors.length) this.findingList.append(h('p', { class: 'hint', text: dirty ? 'A device stores the edits as they are.' : 'No edits to check.' }));
    if (n) {
      const ul = h('ul', { id: 'finding-list' });
      for (const { d, f } of found) ul.append(h('li', {}, h('span', { class: 'where', text: [d.title, d.rowTitle(f.row ?? 0), labelPath(d.schema, ptrTokens(f.pointer || ''))].filter(Boolean).join(' › ') }), `: ${f.message}`));
      for (const { d, n: text } of notes) ul.append(h('li', {}, h('span', { class: 'where', text: d.title }), `: ${text}`));
      this.findingList.append(ul);
    }
  }

  message(text, kind = 'info', extra = null) {
    clear(this.banner);
    if (!text) return;
    this.banner.append(h('div', { class: `banner ${kind}`, role: kind === 'error' ? 'alert' : 'status' }, h('p', { text }), extra));
  }

  revert() {
    for (const d of this.docs) {
      d.check.cancel();
      d.checkSeq++;
      d.rows = clone(d.committed);
      d.findings = [];
    }
    this.message('');
    this.drawForms();
    this.drawSide();
  }

  // Every edited record: checked, confirmed once, then stored one after
  // the other, each only if no other client committed it meanwhile.
  async commit() {
    const edited = this.docs.filter((d) => d.dirty());
    if (!edited.length || this.committing) return;
    this.committing = true;
    this.drawSide();
    try {
      const sent = new Map(edited.map((d) => [d, clone(d.rows)]));
      for (const d of edited) {
        d.check.cancel();
        d.checkSeq++;
        const asked = await api.check(d.type, sent.get(d));
        d.findings = findingsOf(sent.get(d), asked.body);
      }
      this.docs.forEach((d) => d.place());
      this.drawSide();
      const ok = await confirmCommit(
        edited.map((d) => ({
          title: d.title,
          schema: d.schema,
          findings: d.findings.map((f) => ({ ...f, rowTitle: d.rowTitle(f.row ?? 0) })),
          notes: [...d.notes.values()],
        })),
      );
      if (!ok) {
        this.message('Not committed: the edits stay on the page.', 'info');
        return;
      }
      const done = [];
      const refused = [];
      const stored = [];
      for (const d of edited) {
        const rows = sent.get(d);
        const res = await api.commit(d.type, rows, d.etag);
        if (res.status === 412) {
          refused.push(d);
          d.stale = true;
          continue;
        }
        for (const f of findingsOf(rows, res.body)) stored.push(`${d.title}${d.rowTitle(f.row ?? 0) ? ' ' + d.rowTitle(f.row ?? 0) : ''}: ${f.message}`);
        d.committed = res.body.rows || rows;
        d.rows = clone(d.committed);
        d.etag = res.etag || d.etag;
        d.findings = [];
        d.stale = false;
        done.push(d);
      }
      this.drawForms();
      const ul = stored.length ? h('ul', { id: 'commit-findings' }, stored.map((t) => h('li', { text: t }))) : null;
      if (refused.length) {
        const reload = h('button', { type: 'button', id: 'task-reload', text: 'Reload those records', onclick: () => this.reload(refused) });
        this.message(
          `${done.length ? `Committed ${done.map((d) => d.title).join(', ')}. ` : ''}Not committed: another client committed ${refused.map((d) => d.title).join(', ')} first; your edits there are kept.`,
          'error',
          h('div', {}, ul, h('div', { class: 'actions' }, reload)),
        );
      } else {
        this.message(`Committed ${done.map((d) => d.title).join(' and ')}${stored.length ? '. The device stored these values other than given:' : ' as given.'}`, 'ok', ul);
      }
    } catch (err) {
      this.message(failed(err, 'Commit'), 'error');
    } finally {
      this.committing = false;
      this.drawSide();
    }
  }

  async reload(docs) {
    try {
      for (const d of docs) d.reset(await api.config(d.type));
      this.message('Reloaded the committed rows.', 'info');
      this.drawForms();
      this.drawSide();
    } catch (err) {
      this.message(failed(err, 'Reloading'), 'error');
    }
  }

  // Another client committed a record of this page: an unedited record
  // follows; an edited one is marked, and its commit will be refused.
  async onEvent(ev) {
    const d = this.docs.find((x) => x.type === ev.type);
    if (!d || (ev.etag && ev.etag === d.etag) || this.committing) return;
    if (d.dirty()) {
      d.stale = true;
      this.drawSide();
      this.message(`${d.title} was committed by another client while you were editing it.`, 'warn', h('div', { class: 'actions' }, h('button', { type: 'button', text: `Reload ${d.title}: drop my edits there`, onclick: () => this.reload([d]) })));
      return;
    }
    try {
      const cfg = await api.config(d.type);
      if (this.closed || d.dirty()) return;
      d.reset(cfg);
      this.drawForms();
      this.drawSide();
    } catch (err) {
      this.message(failed(err, 'Reading the newer rows'), 'error');
    }
  }
}
