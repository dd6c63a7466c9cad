// SPDX-License-Identifier: MIT
// Small helpers shared by the views.

// h('div', {class: 'x', onclick: f}, child, 'text', [more]) → element.
export function h(tag, attrs, ...children) {
  const el = document.createElement(tag);
  for (const [k, v] of Object.entries(attrs || {})) {
    if (v == null || v === false) continue;
    if (k.startsWith('on') && typeof v === 'function') el.addEventListener(k.slice(2), v);
    else if (k === 'class') el.className = v;
    else if (k === 'text') el.textContent = v;
    else if (k === 'value') el.value = v;
    else if (k in el && typeof v !== 'string') el[k] = v;
    else el.setAttribute(k, v === true ? '' : String(v));
  }
  append(el, children);
  return el;
}

function append(el, children) {
  for (const c of children) {
    if (c == null || c === false) continue;
    if (Array.isArray(c)) append(el, c);
    else el.append(c instanceof Node ? c : document.createTextNode(String(c)));
  }
}

export function clear(el) {
  while (el.firstChild) el.removeChild(el.firstChild);
  return el;
}

// RFC 6901 pointers as token arrays.
export function ptrString(tokens) {
  return tokens.map((t) => '/' + String(t).replace(/~/g, '~0').replace(/\//g, '~1')).join('');
}

export function ptrTokens(ptr) {
  if (!ptr) return [];
  return ptr.split('/').slice(1).map((t) => t.replace(/~1/g, '/').replace(/~0/g, '~'));
}

// "EthList[2].Mode" from tokens.
export function readablePath(tokens) {
  let out = '';
  for (const t of tokens) {
    if (/^\d+$/.test(String(t))) out += `[${t}]`;
    else if (String(t).startsWith('segment ')) out += ` ${t}`;
    else out += out ? `.${t}` : t;
  }
  return out;
}

export function getAt(obj, tokens) {
  let cur = obj;
  for (const t of tokens) {
    if (cur == null || typeof cur !== 'object') return undefined;
    cur = cur[t];
  }
  return cur;
}

// Sets the value at tokens, making objects or arrays on the way where there
// is none (an array where the next token is an index).
export function setAt(obj, tokens, value) {
  let cur = obj;
  for (let i = 0; i < tokens.length - 1; i++) {
    const t = tokens[i];
    if (cur[t] == null || typeof cur[t] !== 'object') cur[t] = /^\d+$/.test(String(tokens[i + 1])) ? [] : {};
    cur = cur[t];
  }
  cur[tokens[tokens.length - 1]] = value;
}

export const clone = (v) => (v === undefined ? undefined : JSON.parse(JSON.stringify(v)));

export function equal(a, b) {
  return JSON.stringify(a) === JSON.stringify(b);
}

// Every leaf where a and b differ: [{tokens, before, after}], in order.
export function diffLeaves(a, b, tokens = [], out = []) {
  const isObj = (v) => v !== null && typeof v === 'object';
  if (isObj(a) && isObj(b) && Array.isArray(a) === Array.isArray(b)) {
    const keys = Array.isArray(a)
      ? [...Array(Math.max(a.length, b.length)).keys()].map(String)
      : [...new Set([...Object.keys(a), ...Object.keys(b)])];
    for (const k of keys) diffLeaves(a[k], b[k], [...tokens, k], out);
  } else if (!equal(a, b)) {
    out.push({ tokens, before: a, after: b });
  }
  return out;
}

// A value for display, secrets hidden.
export function show(value, secret) {
  if (secret) return '(hidden)';
  if (value === undefined) return '(none)';
  const s = JSON.stringify(value);
  return s.length > 60 ? s.slice(0, 57) + '...' : s;
}

export function debounce(fn, ms) {
  let t = null;
  const wrapped = (...args) => {
    clearTimeout(t);
    t = setTimeout(() => fn(...args), ms);
  };
  wrapped.cancel = () => clearTimeout(t);
  return wrapped;
}

let idCounter = 0;
export const uid = (prefix = 'f') => `${prefix}-${++idCounter}`;
