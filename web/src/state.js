// SPDX-License-Identifier: MIT
// The one state of the page: what the service said of its records, the
// schemas read so far, the shell and the view that is open. Views keep their
// own working rows; everything shared lives here.

import { api } from './api.js';
import { channelCount } from './schema.js';

export const state = {
  records: [], // GET /api/records: name, title, task, perChannel, tables
  channels: 1, // channels the per-channel tables are kept for
  schemas: new Map(), // type → schema
  shell: null, // the header, navigation and main element (views/shell.js)
  view: null, // the open view: { close(), dirty(), onEvent(ev), name }
  stopEvents: null, // stops listening to commit events
  online: true, // whether the service answered the last time it was asked
};

export async function loadRecords() {
  const res = await api.records();
  state.records = (res.body && res.body.records) || [];
  state.channels = channelCount(state.records, res.body && res.body.channels);
}

export async function schemaOf(type) {
  if (!state.schemas.has(type)) state.schemas.set(type, (await api.schema(type)).body);
  return state.schemas.get(type);
}

export const recordOf = (type) => state.records.find((r) => r.name === type) || { name: type };
