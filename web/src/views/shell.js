// SPDX-License-Identifier: MIT
// The frame around every view: the header with the task pages, the raw
// records and the device; the "cannot be reached" banner; the record list
// beside the raw record view; and the router from the address's hash.

import { setToken } from '../api.js';
import { h, clear } from '../util.js';
import { TASKS } from '../schema.js';
import { state } from '../state.js';

// views: { login(), record(type), task(id), device(), welcome() }
export function buildShell(views) {
  const app = document.getElementById('app');
  clear(app);
  const search = h('input', {
    id: 'record-search',
    type: 'search',
    autocomplete: 'off',
    placeholder: 'title or ZEBCFG_…',
    oninput: () => fillList(),
    // Enter opens the first match.
    onkeydown: (e) => {
      if (e.key !== 'Enter') return;
      const first = state.shell.list.querySelector('a');
      if (first) {
        e.preventDefault();
        location.hash = first.getAttribute('href');
      }
    },
  });
  const list = h('ul', { class: 'record-list', id: 'record-list' });
  const live = h('span', { class: 'live', 'aria-live': 'polite', text: 'connecting' });
  const main = h('main', { id: 'content', tabindex: '-1' });
  const offline = h('div', { class: 'offline', id: 'offline', role: 'alert', hidden: true });
  const nav = h(
    'nav',
    { 'aria-label': 'Views' },
    TASKS.map((t) => h('a', { href: `#/task/${t.id}`, id: `nav-${t.id}`, 'data-route': `task/${t.id}`, text: t.title })),
    h('a', { href: '#/records', id: 'nav-records', 'data-route': 'records', text: 'Records' }),
    h('a', { href: '#/device', id: 'nav-device', 'data-route': 'device', text: 'Device' }),
  );
  const header = h(
    'header',
    { class: 'top' },
    h('a', { class: 'skip', href: '#content', text: 'Skip to the form', onclick: (e) => { e.preventDefault(); main.focus(); } }),
    h('span', { class: 'brand', text: 'ZEBConfig' }),
    nav,
    live,
    h('button', { type: 'button', id: 'sign-out', text: 'Forget token', onclick: () => { setToken(''); views.login(); } }),
  );
  const aside = h(
    'aside',
    { class: 'records', 'aria-label': 'Records' },
    h('label', { for: 'record-search', text: 'Search records' }),
    search,
    list,
  );
  const layout = h('div', { class: 'layout' }, aside, main);
  app.append(header, offline, layout);
  state.shell = { search, list, main, live, aside, layout, offline, nav, views };
  fillList();
}

// The service's reachability, shown once for the whole page.
export function setOnline(online, why) {
  state.online = online;
  const s = state.shell;
  if (!s) return;
  s.offline.hidden = online;
  // Messages of requests that failed for want of the service go with it.
  if (online) s.main.querySelectorAll('.banner.error').forEach((b) => b.textContent.includes('cannot be reached') && b.remove());
  s.offline.textContent = online ? '' : `The service cannot be reached${why ? ` (${why})` : ''}. Your edits are kept; the page reconnects by itself.`;
}

export function fillList() {
  const s = state.shell;
  if (!s) return;
  const q = s.search.value.trim().toLowerCase();
  clear(s.list);
  const current = state.view && state.view.type;
  for (const r of state.records) {
    const words = [r.name, r.title || '', r.description || ''].join(' ').toLowerCase();
    if (q && !words.includes(q)) continue;
    const rows = (r.tables || []).reduce((n, t) => n + (t.count || 0), 0);
    const a = h(
      'a',
      { href: `#/record/${encodeURIComponent(r.name)}`, 'data-type': r.name, 'aria-current': r.name === current ? 'page' : null },
      h('span', { class: 'rec-name', text: r.title ? `${r.title}` : r.name }),
      h('span', { class: 'rec-rows', text: (r.tables || []).length ? `${rows} row${rows === 1 ? '' : 's'}` : 'no table' }),
      h('span', { class: 'rec-desc', text: r.title ? r.name : r.description || '' }),
    );
    s.list.append(h('li', {}, a));
  }
  if (!s.list.firstChild) s.list.append(h('li', { class: 'hint', text: 'No record matches.' }));
}

// Leaving a view with edits asks first; false keeps it.
function mayLeave() {
  const v = state.view;
  if (!v || !v.dirty()) return true;
  return confirm(`Leave ${v.name}? Its edits are not committed and will be lost.`);
}

let current = '';
export function route() {
  const s = state.shell;
  if (!s) return;
  const hash = decodeURIComponent(location.hash || '');
  const rec = /^#\/record\/([A-Za-z0-9_]+)$/.exec(hash);
  const task = /^#\/task\/([a-z]+)$/.exec(hash);
  const key = rec ? `record/${rec[1]}` : task ? `task/${task[1]}` : hash === '#/device' ? 'device' : hash === '#/records' ? 'records' : '';
  if (state.view && key === current) return;
  if (!mayLeave()) {
    history.replaceState(null, '', `#/${current}`);
    return;
  }
  if (state.view) state.view.close();
  state.view = null;
  current = key;
  const navKey = rec ? 'records' : key || `task/${TASKS[0].id}`;
  s.nav.querySelectorAll('a').forEach((a) => (a.dataset.route === navKey ? a.setAttribute('aria-current', 'page') : a.removeAttribute('aria-current')));
  // On a phone the views scroll sideways: keep the current one in sight.
  const here = s.nav.querySelector('[aria-current="page"]');
  if (here && s.nav.scrollWidth > s.nav.clientWidth) s.nav.scrollLeft = Math.max(0, here.offsetLeft - s.nav.offsetLeft - 16);
  const withList = !!rec || key === 'records';
  s.aside.hidden = !withList;
  s.layout.classList.toggle('has-record', !!rec);
  clear(s.main);
  if (rec) s.views.record(rec[1]);
  else if (task && TASKS.some((t) => t.id === task[1])) s.views.task(task[1]);
  else if (key === 'device') s.views.device();
  else if (key === 'records') s.views.welcome();
  else {
    current = `task/${TASKS[0].id}`;
    history.replaceState(null, '', `#/${current}`);
    s.views.task(TASKS[0].id);
  }
  fillList();
}
