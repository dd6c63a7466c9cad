// SPDX-License-Identifier: MIT
// The configuration editor: the token, the task pages, the raw records and
// the device. Each view is a file of its own under views/; what they share
// is the one state object of state.js.

import './style.css';
import { api, ApiError, getToken, setToken, listenEvents, onReachable } from './api.js';
import { h, clear } from './util.js';
import { state, loadRecords } from './state.js';
import { setOnNewToken } from './dialogs.js';
import { loginView } from './views/login.js';
import { buildShell, fillList, route, setOnline } from './views/shell.js';
import { recordView } from './views/record.js';
import { taskView } from './views/task.js';
import { deviceView } from './views/device.js';

// A view that loads asynchronously becomes the open one only if nothing
// else was opened meanwhile.
function open(load) {
  // Each view draws into a box of its own: one that loads after another
  // view was opened draws into a box no longer on the page.
  const main = h('div', { class: 'view' });
  state.shell.main.append(main);
  const token = {};
  state.view = { close() {}, dirty: () => false, onEvent() {}, pending: token, name: '' };
  load(main).then((view) => {
    if (state.view && state.view.pending === token) state.view = view || null;
    else if (view) view.close();
    fillList();
  });
}

const views = {
  login: () => loginView('', start),
  record: (type) => open((main) => recordView(type, main)),
  task: (id) => open((main) => taskView(id, main)),
  device: () => {
    deviceView(state.shell.main);
    state.view = null;
  },
  welcome: () => {
    clear(state.shell.main).append(
      h(
        'section',
        { class: 'welcome' },
        h('h1', { text: 'Records' }),
        h('p', { text: `${state.records.length} record types, each as it is stored. Choose one to see its committed rows as a form; nothing is committed without the Commit button.` }),
      ),
    );
  },
};

async function start() {
  await loadRecords();
  buildShell(views);
  startEvents();
  route();
}

let streamLost = false; // the event stream ended since it last connected

function startEvents() {
  if (state.stopEvents) state.stopEvents();
  state.stopEvents = listenEvents(onCommitEvent, (connected, err) => {
    const s = state.shell;
    if (!s) return;
    const refused = err instanceof ApiError && err.status === 401;
    s.live.textContent = connected ? 'live' : refused ? 'not live: token refused' : err ? 'offline, retrying' : 'reconnecting';
    s.live.dataset.state = connected ? 'on' : 'off';
    if (connected) {
      setOnline(true);
      if (streamLost) catchUp();
      streamLost = false;
    } else {
      streamLost = true;
      if ((err && err.status === 0) || (err && !(err instanceof ApiError))) setOnline(false, err.message);
    }
  });
}

// Back after the event stream was lost: commits made meanwhile sent no event to this page, so
// the open view's records are read again and any whose rows changed are
// treated as committed elsewhere.
async function catchUp() {
  const view = state.view;
  if (!view || !view.etags) return;
  for (const [type, etag] of view.etags()) {
    try {
      const now = await api.config(type);
      if (state.view === view && now.etag && now.etag !== etag) view.onEvent({ type, etag: now.etag, rows: [] });
    } catch {
      return;
    }
  }
}

function onCommitEvent(ev) {
  if (!ev.rows || !ev.rows.length) {
    // The row count may have changed: refresh the list's counts.
    loadRecords().then(() => fillList(), () => {});
  }
  if (state.view && state.view.onEvent) state.view.onEvent(ev);
}

setOnNewToken(startEvents);
onReachable((ok, why) => {
  if (ok !== state.online) setOnline(ok, why);
});

window.addEventListener('hashchange', route);
window.addEventListener('beforeunload', (e) => {
  if (state.view && state.view.dirty()) {
    e.preventDefault();
    e.returnValue = '';
  }
});

(async () => {
  if (!getToken()) return loginView('', start);
  try {
    await start();
  } catch (err) {
    if (err.status === 401) setToken('');
    loginView(err.status === 401 ? 'The service did not accept the stored token; give it again.' : `Cannot open the editor: ${err.message}`, start);
  }
})();
