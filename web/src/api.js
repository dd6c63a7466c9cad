// SPDX-License-Identifier: MIT
// The service's HTTP API. The token lives in sessionStorage for this tab's
// session only and travels as an Authorization header, never in a URL.

const TOKEN_KEY = 'zebd-token';

export class ApiError extends Error {
  constructor(status, body, message) {
    super(message);
    this.status = status;
    this.body = body;
  }
}

export function getToken() {
  try {
    return sessionStorage.getItem(TOKEN_KEY) || '';
  } catch {
    return '';
  }
}

export function setToken(token) {
  try {
    if (token) sessionStorage.setItem(TOKEN_KEY, token);
    else sessionStorage.removeItem(TOKEN_KEY);
  } catch {
    /* storage refused: the token is asked again next time */
  }
}

function describe(status, body) {
  if (body && typeof body.error === 'string') {
    return body.path ? `${body.error} (${body.path})` : body.error;
  }
  if (status === 401) return 'the service did not accept the token';
  return `the service answered ${status}`;
}

// Told whether the service answered: reachable(true) on any answer,
// reachable(false, why) when it could not be reached.
let reachable = () => {};
export function onReachable(fn) {
  reachable = fn;
}

// One request; resolves to {status, body, etag} for 2xx, else throws ApiError.
// `accept` lists further statuses whose answer is returned rather than thrown.
export async function request(method, path, { body, ifMatch, accept = [] } = {}) {
  const headers = { Accept: 'application/json' };
  const token = getToken();
  if (token) headers.Authorization = `Bearer ${token}`;
  if (body !== undefined) headers['Content-Type'] = 'application/json';
  if (ifMatch) headers['If-Match'] = ifMatch;
  let res;
  try {
    res = await fetch(path, {
      method,
      headers,
      body: body === undefined ? undefined : JSON.stringify(body),
      cache: 'no-store',
      credentials: 'omit',
    });
  } catch (e) {
    reachable(false, e.message);
    throw new ApiError(0, null, `the service cannot be reached (${e.message})`);
  }
  reachable(true);
  const text = await res.text();
  let parsed = null;
  if (text) {
    try {
      parsed = JSON.parse(text);
    } catch {
      parsed = null;
    }
  }
  const out = { status: res.status, body: parsed, etag: res.headers.get('ETag') };
  if (res.ok || accept.includes(res.status)) return out;
  throw new ApiError(res.status, parsed, describe(res.status, parsed));
}

const enc = encodeURIComponent;

export const api = {
  records: () => request('GET', '/api/records'),
  schema: (type) => request('GET', `/api/records/${enc(type)}/schema`),
  config: (type) => request('GET', `/api/config/${enc(type)}`),
  check: (type, rows) => request('POST', `/api/config/${enc(type)}/check`, { body: { rows } }),
  commit: (type, rows, etag) =>
    request('PUT', `/api/config/${enc(type)}`, { body: { rows }, ifMatch: etag, accept: [412] }),
  resetType: (type) => request('POST', `/api/config/${enc(type)}/reset`, { body: {} }),
  resetAll: () => request('POST', '/api/reset', { body: {} }),
  profile: () => request('GET', '/api/profile'),
  checkProfile: (profile) => request('POST', '/api/profile/check', { body: profile, accept: [400] }),
  applyProfile: (profile) => request('PUT', '/api/profile', { body: profile, accept: [400] }),
};

// A lost stream is tried again soon and then every second, so the page is
// back within two seconds of the service.
const RETRY_MS = 250;
const RETRY_MAX_MS = 1000;

// Reads the commit events with fetch() (an EventSource cannot send the
// Authorization header) and calls onEvent(data) for each; reconnects after a
// pause when the stream ends. onState(connected, error) tells the page.
// Returns a function that stops listening.
export function listenEvents(onEvent, onState) {
  let stopped = false;
  let controller = null;
  let lastId = null;
  let delay = RETRY_MS;

  async function once() {
    controller = new AbortController();
    const headers = { Accept: 'text/event-stream', Authorization: `Bearer ${getToken()}` };
    if (lastId != null) headers['Last-Event-ID'] = lastId;
    const res = await fetch('/api/events', { headers, signal: controller.signal, cache: 'no-store', credentials: 'omit' });
    if (!res.ok || !res.body) throw new ApiError(res.status, null, describe(res.status, null));
    onState(true, null);
    delay = RETRY_MS;
    const reader = res.body.getReader();
    const decoder = new TextDecoder();
    let buffer = '';
    for (;;) {
      const { value, done } = await reader.read();
      if (done) break;
      buffer += decoder.decode(value, { stream: true });
      let cut;
      while ((cut = buffer.search(/\r?\n\r?\n/)) >= 0) {
        const block = buffer.slice(0, cut);
        buffer = buffer.slice(cut).replace(/^\r?\n\r?\n/, '');
        let event = 'message';
        const data = [];
        for (const line of block.split(/\r?\n/)) {
          if (line.startsWith(':')) continue;
          const i = line.indexOf(':');
          const field = i < 0 ? line : line.slice(0, i);
          const val = i < 0 ? '' : line.slice(i + 1).replace(/^ /, '');
          if (field === 'event') event = val;
          else if (field === 'data') data.push(val);
          else if (field === 'id') lastId = val;
        }
        if (event !== 'commit' || data.length === 0) continue;
        try {
          onEvent(JSON.parse(data.join('\n')));
        } catch {
          /* a malformed event is skipped */
        }
      }
    }
  }

  (async () => {
    while (!stopped) {
      try {
        await once();
        if (!stopped) onState(false, null);
      } catch (e) {
        if (stopped) break;
        onState(false, e);
        if (e instanceof ApiError && e.status === 401) break;
      }
      await new Promise((r) => setTimeout(r, delay));
      delay = Math.min(delay * 2, RETRY_MAX_MS);
    }
  })();

  return () => {
    stopped = true;
    if (controller) controller.abort();
  };
}
