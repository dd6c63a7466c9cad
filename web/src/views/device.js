// SPDX-License-Identifier: MIT
// The device as a whole: the profile (every table's rows as one file) out
// and in, and the factory reset.

import { api } from '../api.js';
import { h, clear, uid } from '../util.js';
import { state } from '../state.js';
import { confirmDialog, failed } from '../dialogs.js';

function findingLine(f) {
  const where = [f.type, f.id != null && f.type ? `table ${f.id}` : null, f.row != null ? `row ${f.row}` : null, f.path || f.pointer || null]
    .filter((x) => x != null && x !== '')
    .join(' ');
  return where ? `${where}: ${f.message || f.error || ''}` : f.message || f.error || JSON.stringify(f);
}

export function deviceView(main) {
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
            const withTables = state.records.filter((r) => (r.tables || []).length);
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

