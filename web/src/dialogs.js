// SPDX-License-Identifier: MIT
// Dialogs shared by the views: a confirmation, and the token asked again.

import { ApiError, setToken } from './api.js';
import { h, uid } from './util.js';

export function confirmDialog(title, text, confirmLabel, details, kind = 'danger') {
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
        h('button', { type: 'button', class: kind, id: 'confirm-yes', text: confirmLabel, onclick: () => done(true) }),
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

// A token the service refused in the middle of the work: ask again without
// dropping the page's edits. onToken runs once a new token is given.
let onNewToken = () => {};
export function setOnNewToken(fn) {
  onNewToken = fn;
}

export function askTokenAgain(message) {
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
          onNewToken();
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

// What went wrong, in words; a refused token also asks for it again.
export function failed(err, what) {
  if (err instanceof ApiError && err.status === 401) {
    askTokenAgain(`The service did not accept the token (${what}).`);
    return `${what}: the service did not accept the token; nothing was changed.`;
  }
  return `${what}: ${err.message}`;
}
