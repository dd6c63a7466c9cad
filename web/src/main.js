// The configuration editor: the token, the records, one record's rows as a
// form, and the device (profile and factory reset).

import './style.css';
import { api, ApiError, getToken, setToken, listenEvents } from './api.js';
import { renderRow } from './form.js';
import { isScheduleSchema, segmentCount, decodeRun, formatTime } from './schedule.js';
import {
  h,
  clear,
  clone,
  equal,
  getAt,
  setAt,
  ptrTokens,
  readablePath,
  diffLeaves,
  hasSecret,
  show,
  debounce,
  uid,
} from './util.js';

const app = document.getElementById('app');
let records = [];
let stopEvents = null;
let editor = null; // the open record, see openRecord
const schemas = new Map();

// ------------------------------------------------------------------ token

function loginView(message) {
  if (stopEvents) stopEvents();
  stopEvents = null;
  clear(app);
  const id = uid('token');
  const input = h('input', { id, type: 'password', autocomplete: 'off', required: true, spellcheck: 'false' });
  const error = h('p', { class: 'error', role: 'alert', id: 'login-error', text: message || '' });
  const form = h(
    'form',
    {
      class: 'login',
      onsubmit: async (e) => {
        e.preventDefault();
        setToken(input.value.trim());
        error.textContent = '';
        try {
          await start();
        } catch (err) {
          setToken('');
          loginView(err.status === 401 ? 'The service did not accept this token.' : `Cannot open the editor: ${err.message}`);
        }
      },
    },
    h('h1', { text: 'ZEBConfig' }),
    h('p', { text: 'The recorder\'s configuration editor. Give the service\'s token: zebd printed where its token file is. It is kept for this browser tab\'s session only.' }),
    h('label', { for: id, text: 'Service token' }),
    input,
    h('button', { type: 'submit', class: 'primary', text: 'Open' }),
    error,
  );
  app.append(h('main', { class: 'login-page' }, form));
  input.focus();
}

// A token the service refused in the middle of the work: ask again without
// dropping the page's edits.
function askTokenAgain(message) {
  const dlg = document.getElementById('token-dialog') || buildTokenDialog();
  dlg.querySelector('.error').textContent = message;
  if (!dlg.open) dlg.showModal();
}

function buildTokenDialog() {
  const id = uid('token');
  const input = h('input', { id, type: 'password', autocomplete: 'off', spellcheck: 'false' });
  const dlg = h(
    'dialog',
    { id: 'token-dialog', 'aria-labelledby': 'token-dialog-title' },
    h(
      'form',
      {
        method: 'dialog',
        onsubmit: (e) => {
          e.preventDefault();
          if (!input.value.trim()) return;
          setToken(input.value.trim());
          input.value = '';
          dlg.close();
          startEvents();
        },
      },
      h('h2', { id: 'token-dialog-title', text: 'Token needed' }),
      h('p', { class: 'error', role: 'alert' }),
      h('p', { text: 'Nothing was changed. Your edits are kept; give the token to go on.' }),
      h('label', { for: id, text: 'Service token' }),
      input,
      h('div', { class: 'actions' }, h('button', { type: 'submit', class: 'primary', text: 'Use this token' }), h('button', { type: 'button', text: 'Cancel', onclick: () => dlg.close() })),
    ),
  );
  document.body.append(dlg);
  return dlg;
}

function failed(err, what) {
  if (err instanceof ApiError && err.status === 401) {
    askTokenAgain(`The service did not accept the token (${what}).`);
    return `${what}: the service did not accept the token; nothing was changed.`;
  }
  return `${what}: ${err.message}`;
}

// ------------------------------------------------------------------ shell

let shell = null;

async function start() {
  const res = await api.records();
  records = (res.body && res.body.records) || [];
  buildShell();
  startEvents();
  route();
}

function startEvents() {
  if (stopEvents) stopEvents();
  stopEvents = listenEvents(onCommitEvent, (connected, err) => {
    if (!shell) return;
    const refused = err instanceof ApiError && err.status === 401;
    shell.live.textContent = connected ? 'live' : refused ? 'not live: token refused' : err ? 'offline, retrying' : 'reconnecting';
    shell.live.dataset.state = connected ? 'on' : 'off';
  });
}

function buildShell() {
  clear(app);
  const search = h('input', {
    id: 'record-search',
    type: 'search',
    autocomplete: 'off',
    placeholder: 'ZEBCFG_…',
    oninput: () => fillList(),
    // Enter opens the first match.
    onkeydown: (e) => {
      if (e.key !== 'Enter') return;
      const first = shell.list.querySelector('a');
      if (first) {
        e.preventDefault();
        location.hash = first.getAttribute('href');
      }
    },
  });
  const list = h('ul', { class: 'record-list', id: 'record-list' });
  const live = h('span', { class: 'live', 'aria-live': 'polite', text: 'connecting' });
  const main = h('main', { id: 'content', tabindex: '-1' });
  const nav = h(
    'nav',
    { 'aria-label': 'Views' },
    h('a', { href: '#/records', id: 'nav-records', text: 'Records' }),
    h('a', { href: '#/device', id: 'nav-device', text: 'Device' }),
  );
  const header = h(
    'header',
    { class: 'top' },
    h('a', { class: 'skip', href: '#content', text: 'Skip to the form', onclick: (e) => { e.preventDefault(); main.focus(); } }),
    h('span', { class: 'brand', text: 'ZEBConfig' }),
    nav,
    live,
    h('button', { type: 'button', id: 'sign-out', text: 'Forget token', onclick: () => { setToken(''); shell = null; loginView(''); } }),
  );
  const aside = h(
    'aside',
    { class: 'records', 'aria-label': 'Records' },
    h('label', { for: 'record-search', text: 'Search records by name' }),
    search,
    list,
  );
  const layout = h('div', { class: 'layout' }, aside, main);
  app.append(header, layout);
  shell = { search, list, main, live, aside, layout };
  fillList();
}

function fillList() {
  const q = shell.search.value.trim().toLowerCase();
  clear(shell.list);
  const current = editor && editor.type;
  for (const r of records) {
    if (q && !r.name.toLowerCase().includes(q) && !(r.description || '').toLowerCase().includes(q)) continue;
    const rows = (r.tables || []).reduce((n, t) => n + (t.count || 0), 0);
    const a = h(
      'a',
      { href: `#/record/${encodeURIComponent(r.name)}`, 'data-type': r.name, 'aria-current': r.name === current ? 'page' : null },
      h('span', { class: 'rec-name', text: r.name }),
      h('span', { class: 'rec-desc', text: r.description || '' }),
      h('span', { class: 'rec-rows', text: (r.tables || []).length ? `${rows} row${rows === 1 ? '' : 's'}` : 'no table' }),
    );
    shell.list.append(h('li', {}, a));
  }
  if (!shell.list.firstChild) shell.list.append(h('li', { class: 'hint', text: 'No record matches.' }));
}

function route() {
  if (!shell) return;
  const hash = decodeURIComponent(location.hash || '');
  const m = /^#\/record\/([A-Za-z0-9_]+)$/.exec(hash);
  shell.layout.classList.toggle('has-record', !!m);
  document.getElementById('nav-records').removeAttribute('aria-current');
  document.getElementById('nav-device').removeAttribute('aria-current');
  if (hash === '#/device') {
    document.getElementById('nav-device').setAttribute('aria-current', 'page');
    shell.aside.hidden = true;
    closeEditor();
    deviceView();
  } else if (m) {
    document.getElementById('nav-records').setAttribute('aria-current', 'page');
    shell.aside.hidden = false;
    openRecord(m[1]);
  } else {
    document.getElementById('nav-records').setAttribute('aria-current', 'page');
    shell.aside.hidden = false;
    closeEditor();
    clear(shell.main).append(
      h('section', { class: 'welcome' }, h('h1', { text: 'Records' }), h('p', { text: `${records.length} record types. Choose one to see its committed rows as a form; nothing is committed without the Commit button.` })),
    );
  }
  fillList();
}

window.addEventListener('hashchange', route);

window.addEventListener('beforeunload', (e) => {
  if (editor && editor.dirty()) {
    e.preventDefault();
    e.returnValue = '';
  }
});

// ------------------------------------------------------------------ editor

function closeEditor() {
  if (editor) editor.close();
  editor = null;
}

async function schemaOf(type) {
  if (!schemas.has(type)) schemas.set(type, (await api.schema(type)).body);
  return schemas.get(type);
}

async function openRecord(type) {
  if (editor && editor.type === type) return;
  if (editor && editor.dirty() && !confirm(`Leave ${editor.type}? Its edits are not committed and will be lost.`)) {
    history.replaceState(null, '', `#/record/${editor.type}`);
    return;
  }
  closeEditor();
  const main = clear(shell.main);
  main.append(h('p', { class: 'hint', text: `Loading ${type}…` }));
  let schema;
  let cfg;
  try {
    [schema, cfg] = await Promise.all([schemaOf(type), api.config(type)]);
  } catch (err) {
    clear(main).append(h('p', { class: 'error', role: 'alert', text: failed(err, `Cannot open ${type}`) }));
    return;
  }
  editor = new Editor(type, schema, cfg, main);
}

class Editor {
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
    this.closed = false;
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

  build() {
    const rec = records.find((r) => r.name === this.type) || {};
    clear(this.main);
    this.banner = h('div', { class: 'banners', 'aria-live': 'polite' });
    this.commitBtn = h('button', { type: 'button', class: 'primary', id: 'commit', text: 'Commit', onclick: () => this.commit() });
    this.revertBtn = h('button', { type: 'button', id: 'revert', text: 'Drop edits', onclick: () => this.revert() });
    this.resetBtn = h('button', { type: 'button', id: 'reset-record', text: 'Reset to defaults…', onclick: () => this.resetRecord() });
    this.state = h('span', { class: 'state', id: 'edit-state' });
    const toolbar = h('div', { class: 'toolbar', role: 'toolbar', 'aria-label': 'Record actions' }, this.commitBtn, this.revertBtn, this.resetBtn, this.state);
    this.rowPicker = h('div', { class: 'row-picker' });
    this.formBox = h('form', { class: 'record-form', novalidate: true, onsubmit: (e) => e.preventDefault(), 'aria-label': `${this.type} rows` });
    this.pending = h('section', { class: 'pending', 'aria-labelledby': 'pending-title' });
    this.findingList = h('section', { class: 'finding-list', 'aria-labelledby': 'findings-title' });
    this.main.append(
      h(
        'div',
        { class: 'editor', 'data-type': this.type },
        h('div', { class: 'editor-head' }, h('h1', { text: this.type }), h('p', { class: 'desc', text: rec.description || this.schema.description || '' })),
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
        this.drawForm();
      },
    });
    for (let i = 0; i < n; i++) select.append(h('option', { value: String(i), selected: i === this.rowIndex, text: `row ${i}` }));
    this.rowPicker.append(h('label', { for: id, text: `Row (of ${n})` }), select);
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
    };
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
      this.findings = (res.body && res.body.findings) || [];
      this.checkError = null;
    } catch (err) {
      if (seq !== this.checkSeq || this.closed) return;
      this.checkError = failed(err, 'Checking the edits');
    }
    this.placeFindings();
    this.drawSide();
  }

  // Each finding beside its field: the nearest drawn field at or above its pointer.
  placeFindings() {
    this.formBox.querySelectorAll('.findings').forEach((el) => clear(el));
    this.formBox.querySelectorAll('.has-finding').forEach((el) => el.classList.remove('has-finding'));
    this.formBox.querySelectorAll('[aria-invalid="true"]').forEach((el) => el.removeAttribute('aria-invalid'));
    for (const f of this.findings) {
      if ((f.row ?? 0) !== this.rowIndex) continue;
      const target = this.fieldFor(f.pointer || '');
      if (!target) continue;
      const slot = target.querySelector(':scope > .findings');
      if (slot) slot.append(h('p', { class: 'finding', 'data-kind': f.kind || '', text: f.message }));
      target.classList.add('has-finding');
      const input = target.querySelector(':scope > input, :scope > .secret > input');
      if (input) input.setAttribute('aria-invalid', 'true');
      const panel = target.closest('[role="tabpanel"]');
      if (panel) {
        const tab = this.formBox.querySelector(`[aria-controls="${panel.id}"]`);
        if (tab) tab.classList.add('has-finding');
      }
    }
  }

  fieldFor(pointer) {
    let tokens = ptrTokens(pointer);
    for (;;) {
      const el = this.fields.get(tokens.map((t) => '/' + t.replace(/~/g, '~0').replace(/\//g, '~1')).join(''));
      if (el) return el;
      if (!tokens.length) return null;
      tokens = tokens.slice(0, -1);
    }
  }

  drawSide() {
    const dirty = this.dirty();
    this.state.textContent = this.stale ? 'changed elsewhere' : dirty ? 'edited, not committed' : 'as committed';
    this.state.dataset.state = this.stale ? 'stale' : dirty ? 'dirty' : 'clean';
    this.commitBtn.disabled = !dirty || this.committing;
    this.revertBtn.disabled = !dirty;

    clear(this.pending);
    const changes = expandSchedules(this.schema, diffLeaves(this.committed, this.rows));
    this.pending.append(h('h2', { id: 'pending-title', text: `Pending changes (${changes.length})` }));
    if (!changes.length) this.pending.append(h('p', { class: 'hint', text: 'None: the form shows the committed rows.' }));
    else {
      const ul = h('ul', { id: 'pending-list' });
      for (const c of changes.slice(0, 200)) {
        const [row, ...rest] = c.tokens;
        const secret = hasSecret(rest);
        const what = c.text || `${show(c.before, secret)} → ${show(c.after, secret)}`;
        ul.append(h('li', {}, h('code', { text: `row ${row} ${readablePath(rest) || '(row)'}` }), `: ${what}`));
      }
      if (changes.length > 200) ul.append(h('li', { text: `… and ${changes.length - 200} more` }));
      this.pending.append(ul);
    }

    clear(this.findingList);
    this.findingList.append(h('h2', { id: 'findings-title', text: `What a device would store (${this.findings.length} finding${this.findings.length === 1 ? '' : 's'})` }));
    if (this.checkError) this.findingList.append(h('p', { class: 'error', role: 'alert', text: this.checkError }));
    else if (!this.findings.length) this.findingList.append(h('p', { class: 'hint', text: dirty ? 'A device stores the edits as they are.' : 'No edits to check.' }));
    else {
      const ul = h('ul', { id: 'finding-list' });
      for (const f of this.findings) {
        const go = h('button', {
          type: 'button',
          class: 'link',
          text: `row ${f.row ?? 0} ${f.path || f.pointer || ''}`,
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
      const res = await api.commit(this.type, sent, this.etag);
      if (res.status === 412) {
        await this.showConflict();
        return;
      }
      this.committed = res.body.rows || sent;
      this.rows = clone(this.committed);
      this.etag = res.etag || this.etag;
      this.stale = null;
      const found = (res.body && res.body.findings) || [];
      this.findings = [];
      this.drawRows();
      this.drawForm();
      this.message(
        found.length ? `Committed. The device stored ${found.length} value${found.length === 1 ? '' : 's'} other than given:` : 'Committed as given.',
        'ok',
      );
      if (found.length) {
        const ul = h('ul', { id: 'commit-findings' });
        for (const f of found) ul.append(h('li', {}, h('code', { text: `row ${f.row ?? 0} ${f.path || ''}` }), `: ${f.message}`));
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
    const changed = expandSchedules(this.schema, diffLeaves(this.committed, newRows));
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
      const secret = hasSecret(rest);
      const both = mineKeys.has(c.tokens.join('/'));
      const what = c.text || `${show(c.before, secret)} → ${show(c.after, secret)}`;
      ul.append(h('li', { class: both ? 'both' : null }, h('code', { text: `row ${row} ${readablePath(rest) || '(row)'}` }), `: ${what}`, both ? ' (you changed it too)' : ''));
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

// The schema node at tokens below a row.
function schemaAt(schema, tokens) {
  let s = schema;
  for (const t of tokens) {
    if (!s) return null;
    if (s.properties && Object.prototype.hasOwnProperty.call(s.properties, t)) s = s.properties[t];
    else if (s.prefixItems && /^\d+$/.test(t)) s = s.prefixItems[Number(t)];
    else if (s.items && /^\d+$/.test(t)) s = s.items;
    else return null;
  }
  return s;
}

// A changed run of day schedules reads as the segments that changed, not as
// two Base64 texts.
function expandSchedules(schema, changes) {
  const out = [];
  for (const c of changes) {
    const s = schemaAt(schema, c.tokens.slice(1));
    if (!isScheduleSchema(s)) {
      out.push(c);
      continue;
    }
    const n = segmentCount(s);
    const a = decodeRun(c.before ?? '', n);
    const b = decodeRun(c.after ?? '', n);
    if (!a || !b) {
      out.push(c);
      continue;
    }
    const seg = (x) => `${formatTime(x.tms)}–${formatTime(x.tme)} mask ${x.mask}`;
    for (let i = 0; i < n; i++) {
      if (!equal(a[i], b[i])) out.push({ tokens: [...c.tokens, `segment ${i}`], text: `${seg(a[i])} → ${seg(b[i])}` });
    }
  }
  return out;
}

function describeRows(ev) {
  if (!ev.rows || !ev.rows.length) return 'the whole table';
  return `row${ev.rows.length === 1 ? '' : 's'} ${ev.rows.join(', ')}`;
}

function onCommitEvent(ev) {
  const rec = records.find((r) => r.name === ev.type);
  if (rec && (!ev.rows || !ev.rows.length)) {
    // The row count may have changed: refresh the list's counts.
    api.records().then((res) => {
      records = (res.body && res.body.records) || records;
      if (shell) fillList();
    }, () => {});
  }
  if (editor && editor.type === ev.type) editor.onEvent(ev);
}

// ------------------------------------------------------------------ dialogs

function confirmDialog(title, text, confirmLabel, details) {
  return new Promise((resolve) => {
    const tid = uid('dlg');
    const dlg = h(
      'dialog',
      { class: 'confirm', 'aria-labelledby': tid, id: 'confirm-dialog' },
      h('h2', { id: tid, text: title }),
      h('p', { text }),
      details || null,
      h(
        'div',
        { class: 'actions' },
        h('button', { type: 'button', class: 'danger', id: 'confirm-yes', text: confirmLabel, onclick: () => done(true) }),
        h('button', { type: 'button', id: 'confirm-no', text: 'Cancel', onclick: () => done(false) }),
      ),
    );
    const done = (v) => {
      dlg.close();
      dlg.remove();
      resolve(v);
    };
    dlg.addEventListener('cancel', (e) => {
      e.preventDefault();
      done(false);
    });
    document.body.append(dlg);
    dlg.showModal();
    dlg.querySelector('#confirm-no').focus();
  });
}

// ------------------------------------------------------------------ device

function findingLine(f) {
  const where = [f.type, f.id != null && f.type ? `table ${f.id}` : null, f.row != null ? `row ${f.row}` : null, f.path || f.pointer || null]
    .filter((x) => x != null && x !== '')
    .join(' ');
  return where ? `${where}: ${f.message || f.error || ''}` : f.message || f.error || JSON.stringify(f);
}

function deviceView() {
  const main = clear(shell.main);
  const exportMsg = h('p', { class: 'hint', 'aria-live': 'polite' });
  const importOut = h('div', { id: 'import-result', 'aria-live': 'polite' });
  const resetMsg = h('div', { 'aria-live': 'polite' });
  const fileId = uid('file');
  let profile = null;

  const applyBtn = h('button', {
    type: 'button',
    id: 'profile-apply',
    class: 'primary',
    disabled: true,
    text: 'Apply this profile',
    onclick: async () => {
      applyBtn.disabled = true;
      try {
        const res = await api.applyProfile(profile);
        const found = (res.body && res.body.findings) || [];
        if (res.status === 400) {
          showImport(res.body, false, 'The service refused the profile; nothing was applied.');
        } else {
          showImport(res.body, false, `Applied.${found.length ? ' The device stored these values other than given:' : ''}`, found);
          profile = null;
        }
      } catch (err) {
        clear(importOut).append(h('p', { class: 'error', role: 'alert', text: failed(err, 'Applying the profile') }));
      }
    },
  });

  function showImport(body, canApply, headline, list) {
    clear(importOut);
    const found = list || (body && body.findings) || [];
    const error = body && body.error;
    importOut.append(h('p', { class: canApply ? '' : 'error', role: canApply ? 'status' : 'alert', text: headline }));
    if (error) importOut.append(h('p', { class: 'error', text: body.path ? `${error} (${body.path})` : error }));
    if (found.length) {
      const ul = h('ul', { id: 'profile-findings' });
      for (const f of found) ul.append(h('li', { text: findingLine(f) }));
      importOut.append(ul);
    }
    applyBtn.disabled = !canApply;
  }

  const file = h('input', {
    id: fileId,
    type: 'file',
    accept: 'application/json,.json',
    onchange: async () => {
      profile = null;
      applyBtn.disabled = true;
      clear(importOut);
      const f = file.files && file.files[0];
      if (!f) return;
      let parsed;
      try {
        parsed = JSON.parse(await f.text());
      } catch (err) {
        showImport(null, false, `${f.name} is not JSON: ${err.message}. Nothing was applied.`);
        return;
      }
      try {
        const res = await api.checkProfile(parsed);
        const found = (res.body && res.body.findings) || [];
        if (res.status === 400 || (res.body && res.body.ok === false)) {
          showImport(res.body, false, `${f.name} cannot be applied as it is; nothing was applied.`);
        } else {
          profile = parsed;
          const tables = Array.isArray(parsed.tables) ? parsed.tables.length : 0;
          showImport(
            res.body,
            true,
            found.length
              ? `${f.name}: ${tables} table${tables === 1 ? '' : 's'}. A device would store these values other than given:`
              : `${f.name}: ${tables} table${tables === 1 ? '' : 's'}, stored as given. Nothing is applied until you click Apply.`,
          );
        }
      } catch (err) {
        showImport(null, false, failed(err, 'Checking the profile'));
      }
    },
  });

  main.append(
    h(
      'section',
      { class: 'device' },
      h('h1', { text: 'Device' }),
      h(
        'section',
        { class: 'card', 'aria-labelledby': 'export-title' },
        h('h2', { id: 'export-title', text: 'Export the profile' }),
        h('p', { text: 'Every table\'s committed rows as one file, secrets included: keep it safe.' }),
        h('button', {
          type: 'button',
          id: 'profile-export',
          text: 'Download profile',
          onclick: async () => {
            try {
              const res = await api.profile();
              const blob = new Blob([JSON.stringify(res.body, null, 2) + '\n'], { type: 'application/json' });
              const a = h('a', { href: URL.createObjectURL(blob), download: 'zebconfig-profile.json' });
              document.body.append(a);
              a.click();
              a.remove();
              setTimeout(() => URL.revokeObjectURL(a.href), 10000);
              exportMsg.textContent = `Downloaded ${(res.body.tables || []).length} tables.`;
            } catch (err) {
              exportMsg.textContent = failed(err, 'Export');
            }
          },
        }),
        exportMsg,
      ),
      h(
        'section',
        { class: 'card', 'aria-labelledby': 'import-title' },
        h('h2', { id: 'import-title', text: 'Import a profile' }),
        h('p', { text: 'The file is checked first: what a device would store is shown, and nothing is applied until you click Apply. A profile is applied whole or not at all.' }),
        h('label', { for: fileId, text: 'Profile file (JSON)' }),
        file,
        importOut,
        h('div', { class: 'actions' }, applyBtn),
      ),
      h(
        'section',
        { class: 'card danger-zone', 'aria-labelledby': 'reset-title' },
        h('h2', { id: 'reset-title', text: 'Factory reset' }),
        h('p', { text: 'Every table goes back to its defaults.' }),
        h('button', {
          type: 'button',
          id: 'factory-reset',
          class: 'danger',
          text: 'Factory reset…',
          onclick: async () => {
            const withTables = records.filter((r) => (r.tables || []).length);
            const rows = withTables.reduce((n, r) => n + r.tables.reduce((m, t) => m + (t.count || 0), 0), 0);
            const details = h('ul', { class: 'lost' });
            for (const r of withTables) {
              const c = r.tables.reduce((m, t) => m + (t.count || 0), 0);
              details.append(h('li', {}, h('code', { text: r.name }), ` — ${r.description || ''} (${c} row${c === 1 ? '' : 's'})`));
            }
            const ok = await confirmDialog(
              'Factory reset: everything returns to its defaults',
              `Lost: the committed rows of all ${withTables.length} tables (${rows} rows), among them network addresses, accounts and passwords, schedules and recording settings. Export the profile first to keep them. This cannot be undone.`,
              `Reset all ${withTables.length} tables`,
              details,
            );
            if (!ok) return;
            try {
              await api.resetAll();
              clear(resetMsg).append(h('p', { role: 'status', text: 'Every table is back at its defaults.' }));
            } catch (err) {
              clear(resetMsg).append(h('p', { class: 'error', role: 'alert', text: failed(err, 'Factory reset') }));
            }
          },
        }),
        resetMsg,
      ),
    ),
  );
}

// ------------------------------------------------------------------ start

(async () => {
  if (!getToken()) return loginView('');
  try {
    await start();
  } catch (err) {
    if (err.status === 401) setToken('');
    loginView(err.status === 401 ? 'The service did not accept the stored token; give it again.' : `Cannot open the editor: ${err.message}`);
  }
})();
