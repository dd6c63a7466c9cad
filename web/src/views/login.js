// SPDX-License-Identifier: MIT
// The token page: the service's token, kept for this tab's session only.

import { setToken } from '../api.js';
import { h, clear, uid } from '../util.js';
import { state } from '../state.js';

export function loginView(message, start) {
  if (state.stopEvents) state.stopEvents();
  state.stopEvents = null;
  state.shell = null;
  const app = document.getElementById('app');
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
          loginView(err.status === 401 ? 'The service did not accept this token.' : `Cannot open the editor: ${err.message}`, start);
        }
      },
    },
    h('h1', { text: 'ZEBConfig' }),
    h('p', { text: "The recorder's configuration editor. Give the service's token: zebd printed where its token file is. It is kept for this browser tab's session only." }),
    h('label', { for: id, text: 'Service token' }),
    input,
    h('button', { type: 'submit', class: 'primary', text: 'Open' }),
    error,
  );
  app.append(h('main', { class: 'login-page' }, form));
  input.focus();
}
