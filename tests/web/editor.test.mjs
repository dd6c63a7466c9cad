// SPDX-License-Identifier: MIT
// The editor in a real headless Chromium against a real zebd on a free
// loopback port, with a store and a token file of its own.
//
// Environment: ZEBD (the zebd binary), ZEB_WEB_DIST (the bundled editor),
// ZEB_WEB_MODULES (node_modules holding playwright-core), ZEB_WEB_SHOTS
// (where the screenshots go), ZEB_CHROMIUM (the browser; else chromium on
// PATH), ZEB_SHOTS_EXTRA (a further folder for the task pages' pictures).
// Exits 77 (skipped) when there is no browser.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { createRequire } from 'node:module';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { delimiter, join } from 'node:path';

function findChromium() {
  if (process.env.ZEB_CHROMIUM && existsSync(process.env.ZEB_CHROMIUM)) return process.env.ZEB_CHROMIUM;
  for (const dir of (process.env.PATH || '').split(delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      if (dir && existsSync(join(dir, name))) return join(dir, name);
    }
  }
  return null;
}

const chromiumPath = findChromium();
if (!chromiumPath) {
  console.log('# no chromium found (set ZEB_CHROMIUM): skipped');
  process.exit(77);
}
for (const v of ['ZEBD', 'ZEB_WEB_DIST', 'ZEB_WEB_MODULES']) {
  if (!process.env[v]) throw new Error(`${v} is not set`);
}
const { chromium } = createRequire(join(process.env.ZEB_WEB_MODULES, 'noop.js'))('playwright-core');
const shots = process.env.ZEB_WEB_SHOTS || join(tmpdir(), 'zeb-web-shots');
mkdirSync(shots, { recursive: true });
const axeSource = readFileSync(join(process.env.ZEB_WEB_MODULES, 'axe-core', 'axe.min.js'), 'utf8');
const TASKS = ['network', 'recording', 'events', 'storage', 'system', 'ports'];

let zebd;
let zebdArgs;
let base;
let token;
let browser;
let dir;
const zebdLog = [];

// ------------------------------------------------------------------ zebd

async function startZebd() {
  dir = mkdtempSync(join(tmpdir(), 'zeb-web-'));
  // zebd makes the token file (owner-only) and tells where it is.
  const tokenFile = join(dir, 'token');
  zebdArgs = (listen) => ['--store', join(dir, 'store.db'), '--listen', listen, '--token-file', tokenFile, '--web', process.env.ZEB_WEB_DIST];
  base = await runZebd('127.0.0.1:0');
  token = readFileSync(tokenFile, 'utf8').trim();
}

// Starts zebd; resolves to the address it serves.
function runZebd(listen) {
  zebdLog.length = 0;
  zebd = spawn(process.env.ZEBD, zebdArgs(listen), { stdio: ['ignore', 'pipe', 'pipe'] });
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`zebd did not say where it listens:\n${zebdLog.join('')}`)), 20000);
    let seen = '';
    zebd.stderr.on('data', (d) => {
      zebdLog.push(String(d));
      seen += d;
      const m = /listening on (http:\/\/[^\s]+)/.exec(seen);
      if (m) {
        clearTimeout(timer);
        resolve(m[1].replace(/\/$/, ''));
      }
    });
    zebd.stdout.on('data', (d) => zebdLog.push(String(d)));
    zebd.on('exit', (code) => reject(new Error(`zebd exited with ${code}:\n${zebdLog.join('')}`)));
  });
}

function stopZebd() {
  if (!zebd || zebd.exitCode !== null) return Promise.resolve();
  const z = zebd;
  return new Promise((r) => {
    const t = setTimeout(() => {
      z.kill('SIGKILL');
      r();
    }, 5000);
    z.on('exit', () => {
      clearTimeout(t);
      r();
    });
    z.kill('SIGTERM');
  });
}

async function call(method, path, body, headers = {}) {
  const res = await fetch(base + path, {
    method,
    headers: { Authorization: `Bearer ${token}`, ...(body !== undefined ? { 'Content-Type': 'application/json' } : {}), ...headers },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await res.text();
  return { status: res.status, etag: res.headers.get('etag'), body: text ? JSON.parse(text) : null };
}

const config = (type) => call('GET', `/api/config/${type}`);

// Day schedules as the record stores them, read here on their own: 20 bytes
// a segment, little-endian mask, then start and end as ms, s, min, hour.
function segments(base64) {
  const b = Buffer.from(base64, 'base64');
  const out = [];
  for (let o = 0; o + 20 <= b.length; o += 20) {
    const t = (p) => [b.readUInt32LE(p + 4), b.readUInt8(p + 3), b.readUInt8(p + 2), b.readUInt16LE(p)];
    out.push({ mask: b.readUInt32LE(o), tms: t(o + 4), tme: t(o + 12) });
  }
  return out;
}

// ------------------------------------------------------------------ browser

before(async () => {
  await startZebd();
  browser = await chromium.launch({
    executablePath: chromiumPath,
    headless: true,
    args: ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
});

after(async () => {
  if (browser) await browser.close();
  await stopZebd();
  if (dir) rmSync(dir, { recursive: true, force: true });
});

const pageErrors = [];

async function newPage(viewport = { width: 1280, height: 800 }) {
  const context = await browser.newContext({ viewport, acceptDownloads: true });
  const page = await context.newPage();
  page.setDefaultTimeout(10000);
  page.on('pageerror', (e) => pageErrors.push(e.message));
  page.on('console', (m) => {
    if (m.type() === 'error' && /Content Security Policy/i.test(m.text())) pageErrors.push(m.text());
  });
  // Nothing may come from outside the device.
  await context.route('**/*', (route) => {
    const url = route.request().url();
    if (url.includes(token)) pageErrors.push(`the token in a URL: ${url}`);
    if (url.startsWith(base + '/') || url.startsWith('blob:') || url.startsWith('data:')) return route.continue();
    pageErrors.push(`request outside the device: ${url}`);
    return route.abort();
  });
  return page;
}

async function signIn(page, withToken = token) {
  await page.goto(base + '/');
  await page.getByLabel('Service token').fill(withToken);
  await page.getByRole('button', { name: 'Open' }).click();
}

async function openRecord(page, type) {
  await page.locator('#nav-records').click();
  await page.locator(`#record-list a[data-type="${type}"]`).click();
  await page.locator(`.editor[data-type="${type}"] .record-form > *`).first().waitFor();
}

async function openTask(page, task) {
  await page.locator(`#nav-${task}`).click();
  await page.locator(`.editor.task[data-task="${task}"]`).waitFor();
}

const field = (page, ptr) => page.locator(`.record-form [data-ptr="${ptr}"]`).first();
// A field of one record on a task page.
const taskField = (page, type, ptr) => page.locator(`.task-record[data-type="${type}"] [data-ptr="${ptr}"]`).first();

// The accessibility rules axe checks, on the page as it stands. axe runs
// through the test's own channel, not as a script of the page (its CSP
// allows none).
async function axeViolations(page) {
  if (!(await page.evaluate(() => typeof window.axe !== 'undefined'))) await page.evaluate(axeSource);
  const result = await page.evaluate(() => window.axe.run(document, { resultTypes: ['violations'] }));
  return result.violations.map((v) => `${v.id}: ${v.nodes.length} × ${v.nodes[0]?.target?.join(' ')} (${v.help})`);
}

// Form controls without a label of their own.
function unlabelled(page) {
  return page.evaluate(() =>
    [...document.querySelectorAll('input, select, textarea')]
      .filter((el) => !(el.labels && el.labels.length) && !el.getAttribute('aria-label') && !el.getAttribute('aria-labelledby'))
      .map((el) => el.outerHTML.slice(0, 100)),
  );
}

// Commit, confirming the list of findings when one is asked.
// Takes down the banners shown so far (the page makes a new one for each
// outcome), so that waiting for one waits for the next outcome, not for
// the last commit's message still on the page (a slow machine).
async function freshBanners(page) {
  await page.evaluate(() => document.querySelectorAll('.banner').forEach((b) => b.remove()));
}

async function commit(page) {
  await freshBanners(page);
  await page.locator('#commit').click();
  const done = page.locator('.banner.ok, .banner.error').first();
  const asked = page.locator('#confirm-dialog');
  await Promise.race([done.waitFor(), asked.waitFor()]);
  if (await asked.count()) await page.locator('#confirm-yes').click();
  await done.waitFor();
}

// Both sizes of one view: 1280×800, then a 390-pixel-wide phone.
// `show` names what the picture is about, scrolled into view at each size.
async function shoot(page, name, show) {
  for (const [width, height] of [[1280, 800], [390, 844]]) {
    await page.setViewportSize({ width, height });
    if (show) await page.locator(show).first().scrollIntoViewIfNeeded();
    await page.screenshot({ path: join(shots, `${name}-${width}x${height}.png`) });
  }
  await page.setViewportSize({ width: 1280, height: 800 });
  await page.setViewportSize({ width: 1280, height: 800 });
}

// ------------------------------------------------------------------ tests

test('the page is served with its CSP and holds no inline script or style', async () => {
  const res = await fetch(base + '/');
  assert.equal(res.status, 200);
  assert.match(res.headers.get('content-security-policy') || '', /script-src 'self'/);
  const html = await res.text();
  assert.doesNotMatch(html, /<script(?![^>]*\bsrc=)[^>]*>/i);
  assert.doesNotMatch(html, /<style|style=/i);
});

test('bond mode 9: the finding appears beside the field, and the commit stores 6', async () => {
  const page = await newPage();
  await shootLogin(page);
  await signIn(page);
  await openRecord(page, 'ZEBCFG_NETWORK');
  // The schema admits a "$schema" member for files; the form shows none.
  assert.equal(await page.locator('.record-form [data-ptr="/$schema"]').count(), 0);

  await field(page, '/BondMode').locator('input').fill('9');
  await field(page, '/BondMode').locator('.finding').filter({ hasText: '9 is outside 0..6, stored as 6' }).waitFor();
  // A nested field in the third interface's tab.
  await page.locator('[role=tab][data-ptr="/EthList/2"]').click();
  await field(page, '/EthList/2/Bond').locator('input').fill('9');
  await field(page, '/EthList/2/Bond').locator('.finding').filter({ hasText: '9 is outside 0..6, stored as 6' }).waitFor();
  const pending = await page.locator('#pending-list').innerText();
  assert.match(pending, /row 0 BondMode: 2 → 9/);
  assert.match(pending, /row 0 EthList\[2\]\.Bond: 0 → 9/);
  const before = await config('ZEBCFG_NETWORK');
  assert.equal(before.body.rows[0].BondMode, 2, 'nothing is committed before the click');
  assert.deepEqual(await unlabelled(page), []);
  await shoot(page, 'record-network-finding');

  await commit(page);
  assert.equal(await page.locator('.banner.error').count(), 0);
  const after = await config('ZEBCFG_NETWORK');
  assert.equal(after.body.rows[0].BondMode, 6);
  assert.equal(after.body.rows[0].EthList[2].Bond, 6);
  assert.equal(await field(page, '/BondMode').locator('input').inputValue(), '6');
  assert.equal(await page.locator('#edit-state').innerText(), 'as committed');
  await page.context().close();
});

async function shootLogin(page) {
  await page.goto(base + '/');
  await page.getByLabel('Service token').waitFor();
  await shoot(page, 'login');
}

test('a segment drawn on the week grid and one placed by keyboard are stored with their times', async () => {
  const page = await newPage();
  await signIn(page);
  await openRecord(page, 'ZEBCFG_RECSCHED');

  // Drag on Tuesday's track from 08:00 to 12:30.
  const track = page.locator('.track[data-day="1"]');
  const box = await track.boundingBox();
  const x = (minutes) => box.x + (box.width * minutes) / 1440;
  const y = box.y + box.height / 2;
  await page.mouse.move(x(8 * 60), y);
  await page.mouse.down();
  await page.mouse.move(x(10 * 60), y, { steps: 4 });
  await page.mouse.move(x(12 * 60 + 30), y, { steps: 4 });
  await page.mouse.up();
  await page.locator('.track[data-day="1"] .bar-body').filter({ hasText: '08:00–12:30' }).waitFor();

  // Thursday by keyboard: Enter adds 00:00–01:00, four steps right move it
  // an hour, Shift+Right on its end adds a minute.
  await page.locator('.track[data-day="3"]').focus();
  await page.keyboard.press('Enter');
  for (let i = 0; i < 4; i++) await page.keyboard.press('ArrowRight');
  await page.locator('.track[data-day="3"] .handle.end').focus();
  await page.keyboard.press('Shift+ArrowRight');
  await page.locator('.track[data-day="3"] .bar-body').filter({ hasText: '01:00–02:01' }).waitFor();

  // Zoomed to 08:00–13:00 the bar fills nine tenths of the track.
  await page.getByLabel('From hour').selectOption('8');
  await page.getByLabel('To hour').selectOption('13');
  const zoomed = await page.locator('.track[data-day="1"] .bar').boundingBox();
  const whole = await page.locator('.track[data-day="1"]').boundingBox();
  assert.ok(Math.abs(zoomed.width / whole.width - 0.9) < 0.03, `bar ${zoomed.width} of ${whole.width}`);
  await shoot(page, 'record-schedule-zoomed', '.week');
  await page.getByRole('button', { name: 'Whole day' }).click();

  // The mask beside Tuesday's first segment.
  const mask = page.getByLabel('Tuesday segment 1 (stored #6) mask');
  await mask.fill('5');
  await mask.press('Tab');
  assert.deepEqual(await unlabelled(page), []);
  await shoot(page, 'record-schedule-week', '.week');

  await commit(page);
  const rec = await config('ZEBCFG_RECSCHED');
  const segs = segments(rec.body.rows[0].Sche);
  assert.equal(segs.length, 42);
  assert.deepEqual(segs[6], { mask: 5, tms: [8, 0, 0, 0], tme: [12, 30, 0, 0] });
  assert.deepEqual(segs[18], { mask: 1, tms: [1, 0, 0, 0], tme: [2, 1, 0, 0] });
  segs.forEach((s, i) => {
    if (i !== 6 && i !== 18) assert.deepEqual(s, { mask: 0, tms: [0, 0, 0, 0], tme: [0, 0, 0, 0] }, `segment ${i}`);
  });

  // The numbered view and the Base64 text show the same run.
  await page.getByRole('button', { name: 'Numbered (as stored)' }).click();
  assert.equal(await page.getByLabel('segment 6 start (hh:mm[:ss])').inputValue(), '08:00');
  await shoot(page, 'record-schedule-numbered', '.seg-table');
  await page.getByRole('button', { name: 'Base64 text' }).click();
  assert.equal(await page.locator('textarea.b64').inputValue(), rec.body.rows[0].Sche);
  await page.context().close();
});

// The bits of a mask's words as a list of bit numbers.
const bitsOf = (words) => words.flatMap((w, i) => [...Array(32).keys()].filter((b) => (w >>> b) & 1).map((b) => i * 32 + b));

test('a bit mask and the disk group mask draw as grids and commit a bit change', async () => {
  const page = await newPage();
  await signIn(page);
  for (const [type, ptr, words] of [['JXMASK', '', (r) => r.mask], ['ZEBCFG_HDDGROUP', '/mask', (r) => r.mask]]) {
    await openRecord(page, type);
    const before = words((await config(type)).body.rows[0]);
    const grid = page.locator(`.record-form [data-ptr="${ptr}"] .bit-grid`).first();
    assert.equal(await grid.locator('.cell').count(), 128, `${type}: 128 bits`);
    await grid.locator('.cell[data-bit="37"]').click();
    assert.equal(await grid.locator('.cell[data-bit="37"]').getAttribute('aria-checked'), 'true');
    const box = await grid.locator('.cell[data-bit="37"]').boundingBox();
    assert.ok(box.width >= 24 && box.height >= 24, `${type}: cells of ${box.width}×${box.height}`);
    await shoot(page, `record-mask-${type}`, '.bit-grid');
    await commit(page);
    const after = words((await config(type)).body.rows[0]);
    assert.deepEqual(bitsOf(after), [...bitsOf(before), 37].sort((a, b) => a - b), type);
  }
  // One more word in the disk group's count: the page shows the list the
  // service will store, and asks before it is committed.
  await field(page, '/num').locator('input').fill('5');
  const stored = field(page, '/mask').locator('.finding[data-kind="stored"]');
  await stored.waitFor();
  assert.match(await stored.innerText(), /the service stores \[0,32,0,0,0\]/);
  await freshBanners(page);
  await page.locator('#commit').click();
  assert.match(await page.locator('#confirm-findings').innerText(), /a device would store \[0,32,0,0,0\] for Group bit mask \[0,32,0,0\]/);
  await page.locator('#confirm-yes').click();
  await page.locator('.banner.ok').waitFor();
  assert.deepEqual((await config('ZEBCFG_HDDGROUP')).body.rows[0].mask, [0, 32, 0, 0, 0]);
  await page.context().close();
});

test('work days as seven toggles and a time of day as a time field', async () => {
  const page = await newPage();
  await signIn(page);
  await openRecord(page, 'ZEBWORK_DAY');
  const days = page.locator('.record-form .workdays button.day-toggle');
  await days.nth(0).click();
  await days.nth(2).press('Enter');
  assert.equal(await days.nth(2).getAttribute('aria-pressed'), 'true');
  await commit(page);
  assert.equal((await config('ZEBWORK_DAY')).body.rows[0].Workday, 0b101);

  await openRecord(page, 'ZEBCFG_SCHEDAY');
  const time = field(page, '/tms').locator('input');
  assert.equal(await time.getAttribute('type'), 'time');
  await time.fill('08:30:15.250');
  await commit(page);
  assert.deepEqual((await config('ZEBCFG_SCHEDAY')).body.rows[0].tms, [8, 30, 15, 250]);
  await page.context().close();
});

// Tab (or Shift+Tab) until `selector` has the focus.
async function tabTo(page, selector, back = false) {
  for (let i = 0; i < 200; i++) {
    if (await page.evaluate((sel) => document.activeElement?.matches(sel), selector)) return;
    await page.keyboard.press(back ? 'Shift+Tab' : 'Tab');
  }
  throw new Error(`the keyboard never reached ${selector}`);
}

test('the keyboard alone: token, search, a field in a tab, commit', async () => {
  const page = await newPage();
  await page.goto(base + '/');
  await page.keyboard.type(token);
  await page.keyboard.press('Enter');
  await page.locator('#nav-records').waitFor();
  await tabTo(page, '#nav-records');
  await page.keyboard.press('Enter');
  await tabTo(page, '#record-search');
  await page.keyboard.type('NETWORK');
  await page.keyboard.press('Enter');
  await page.locator('.editor[data-type="ZEBCFG_NETWORK"]').waitFor();
  await tabTo(page, '[role="tab"][aria-selected="true"]');
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('ArrowRight');
  await tabTo(page, '[data-ptr="/EthList/2/Miimon"] input');
  await page.keyboard.press('Control+A');
  await page.keyboard.type('77');
  await tabTo(page, '#commit', true);
  await freshBanners(page);
  await page.keyboard.press('Enter');
  await page.locator('.banner.ok').waitFor();
  assert.equal((await config('ZEBCFG_NETWORK')).body.rows[0].EthList[2].Miimon, 77);
  // The token is asked once a session: a reload goes straight to the page.
  await page.reload();
  await page.locator('.editor[data-type="ZEBCFG_NETWORK"]').waitFor();
  assert.equal(await page.getByLabel('Service token').count(), 0);
  await page.context().close();
});

test('secrets are password fields, shown on request and hidden in the pending changes', async () => {
  const page = await newPage();
  await signIn(page);
  await openRecord(page, 'ZEBCFG_SNMP');
  const wrap = field(page, '/SNMP12/ReadComm');
  const input = wrap.locator('input');
  assert.equal(await input.getAttribute('type'), 'password');
  await input.fill('s3cr3t-community');
  await page.locator('#pending-list li', { hasText: 'SNMP12.ReadComm' }).waitFor();
  const pending = await page.locator('#pending-list').innerText();
  assert.match(pending, /SNMP12\.ReadComm: \(hidden\) → \(hidden\)/);
  assert.doesNotMatch(await page.locator('body').innerText(), /s3cr3t-community/);
  await wrap.locator('button.reveal').click();
  assert.equal(await input.getAttribute('type'), 'text');
  await commit(page);
  assert.equal((await config('ZEBCFG_SNMP')).body.rows[0].SNMP12.ReadComm, 's3cr3t-community');
  await page.context().close();
});

test('two pages: a commit in one updates the other; a stale commit shows the conflict view', async () => {
  const a = await newPage();
  const b = await newPage();
  await signIn(a);
  await signIn(b);
  await openRecord(a, 'ZEBCFG_NETWORK');
  await openRecord(b, 'ZEBCFG_NETWORK');

  await field(a, '/BondName').locator('input').fill('bondA');
  await commit(a);
  // b has no edits: it follows.
  await b.waitForFunction(() => document.querySelector('.record-form [data-ptr="/BondName"] input')?.value === 'bondA');

  // b edits, a commits again: b is stale, and its commit is refused.
  await field(b, '/BondIPv4').locator('input').fill('10.0.0.2');
  await field(a, '/BondName').locator('input').fill('bondB');
  await commit(a);
  await b.locator('#edit-state', { hasText: 'changed elsewhere' }).waitFor();
  await b.locator('#commit').click();
  const conflict = b.locator('#conflict');
  await conflict.waitFor();
  assert.match(await conflict.innerText(), /row 0 BondName: "bondA" → "bondB"/);
  await shoot(b, 'record-conflict');
  let rec = await config('ZEBCFG_NETWORK');
  assert.equal(rec.body.rows[0].BondName, 'bondB');
  assert.notEqual(rec.body.rows[0].BondIPv4, '10.0.0.2', 'the refused commit stored nothing');

  // Keep editing over the new rows: both changes stand.
  await b.locator('#conflict-keep').click();
  assert.equal(await field(b, '/BondName').locator('input').inputValue(), 'bondB');
  assert.equal(await field(b, '/BondIPv4').locator('input').inputValue(), '10.0.0.2');
  await commit(b);
  rec = await config('ZEBCFG_NETWORK');
  assert.equal(rec.body.rows[0].BondName, 'bondB');
  assert.equal(rec.body.rows[0].BondIPv4, '10.0.0.2');
  await a.context().close();
  await b.context().close();
});

test('a wrong token shows an error and changes nothing', async () => {
  const page = await newPage();
  await signIn(page, 'not-the-token');
  await page.locator('#login-error', { hasText: 'did not accept' }).waitFor();
  assert.equal(await page.locator('#record-list').count(), 0);

  // A token that stops working mid-edit: the commit is refused, the edits stay.
  await signIn(page);
  await openRecord(page, 'ZEBCFG_NETWORK');
  const before = await config('ZEBCFG_NETWORK');
  await field(page, '/BondName').locator('input').fill('intruder');
  await page.evaluate(() => sessionStorage.setItem('zebd-token', 'not-the-token'));
  await page.locator('#commit').click();
  await page.locator('.banner.error', { hasText: 'did not accept the token' }).waitFor();
  await page.locator('#token-dialog[open]').waitFor();
  const after = await config('ZEBCFG_NETWORK');
  assert.equal(after.etag, before.etag);
  assert.equal(after.body.rows[0].BondName, before.body.rows[0].BondName);
  assert.equal(await field(page, '/BondName').locator('input').inputValue(), 'intruder');
  await page.context().close();
});

test('profile: a bad table shows its findings and applies nothing; a good one applies after the click', async () => {
  const page = await newPage();
  await signIn(page);
  await page.locator('#nav-device').click();
  const before = await config('ZEBCFG_NETWORK');
  const profile = (await call('GET', '/api/profile')).body;
  assert.equal(profile.format, 'zebconfig-profile');

  const net = profile.tables.find((t) => t.type === 'ZEBCFG_NETWORK');
  const bad = {
    ...profile,
    tables: [{ ...net, rows: [{ ...net.rows[0], BondName: 'fromprofile', BondMode: 9 }] }, { type: 'ZEBCFG_NO_SUCH_RECORD', id: 0, rows: [{}] }],
  };
  await page.getByLabel('Profile file (JSON)').setInputFiles({ name: 'bad.json', mimeType: 'application/json', buffer: Buffer.from(JSON.stringify(bad)) });
  await page.locator('#profile-findings li').first().waitFor();
  assert.match(await page.locator('#import-result').innerText(), /nothing was applied/);
  assert.equal(await page.locator('#profile-apply').isDisabled(), true);
  await shoot(page, 'device-import-findings', '#import-result');
  const still = await config('ZEBCFG_NETWORK');
  assert.equal(still.etag, before.etag);

  // The good part alone: its findings are shown, then Apply stores it.
  const good = { ...profile, tables: [bad.tables[0]] };
  await page.getByLabel('Profile file (JSON)').setInputFiles({ name: 'good.json', mimeType: 'application/json', buffer: Buffer.from(JSON.stringify(good)) });
  await page.locator('#profile-findings li', { hasText: 'BondMode' }).waitFor();
  assert.equal((await config('ZEBCFG_NETWORK')).etag, before.etag, 'checking applies nothing');
  await page.locator('#profile-apply').click();
  await page.locator('#import-result', { hasText: 'Applied' }).waitFor();
  const applied = await config('ZEBCFG_NETWORK');
  assert.equal(applied.body.rows[0].BondName, 'fromprofile');
  assert.equal(applied.body.rows[0].BondMode, 6);

  // Export downloads the profile as a file.
  const [download] = await Promise.all([page.waitForEvent('download'), page.locator('#profile-export').click()]);
  const saved = JSON.parse(readFileSync(await download.path(), 'utf8'));
  assert.equal(saved.tables.find((t) => t.type === 'ZEBCFG_NETWORK').rows[0].BondName, 'fromprofile');
  await page.context().close();
});

test('factory reset names what will be lost and resets only after the confirmation', async () => {
  const page = await newPage();
  await signIn(page);
  await page.locator('#nav-device').click();
  const set = await config('ZEBCFG_NETWORK');
  set.body.rows[0].BondName = 'before-reset';
  assert.equal((await call('PUT', '/api/config/ZEBCFG_NETWORK', { rows: set.body.rows })).status, 200);
  const before = await config('ZEBCFG_NETWORK');

  await page.locator('#factory-reset').click();
  const dialog = page.locator('#confirm-dialog');
  await dialog.waitFor();
  const text = await dialog.innerText();
  assert.match(text, /Lost: the committed rows of all \d+ tables/);
  assert.match(text, /ZEBCFG_NETWORK/);
  await shoot(page, 'device-factory-reset');
  await page.keyboard.press('Escape');
  assert.equal((await config('ZEBCFG_NETWORK')).etag, before.etag, 'cancelled: nothing reset');

  await page.locator('#factory-reset').click();
  await page.locator('#confirm-yes').click();
  await page.getByText('Every table is back at its defaults.').waitFor();
  const after = await config('ZEBCFG_NETWORK');
  assert.equal(after.body.rows[0].BondName, 'bond0');
  assert.equal(after.body.rows[0].BondMode, 2);
  await page.context().close();
});

test('every record draws from its annotations: no node without a widget, no raw JSON box', async () => {
  const page = await newPage();
  await signIn(page);
  const { records } = (await call('GET', '/api/records')).body;
  const bad = [];
  for (const r of records) {
    await page.locator('#nav-records').click();
    await page.locator(`#record-list a[data-type="${r.name}"]`).click();
    await page.locator(`.editor[data-type="${r.name}"]`).waitFor();
    if ((r.tables || []).length) await page.locator(`.editor[data-type="${r.name}"] .record-form > *`).first().waitFor();
    for (const e of await page.locator('.widget-error').allInnerTexts()) bad.push(`${r.name}: ${e}`);
    if (await page.locator('.record-form textarea').count()) bad.push(`${r.name}: a text box for JSON`);
  }
  assert.deepEqual(bad, []);
  await page.context().close();
});

test('a bad IPv4 address shows its format finding and is committed only after the confirmation', async () => {
  const page = await newPage();
  await signIn(page);
  await openTask(page, 'network');
  const before = await config('ZEBCFG_NETWORK');
  const f = taskField(page, 'ZEBCFG_NETWORK', '/BondIPv4');
  await f.locator('input').fill('999.1.1');
  await f.locator('.finding[data-kind="format"]', { hasText: 'is not an IPv4 address' }).waitFor();
  await shoot(page, 'task-network-format-finding', '[data-ptr="/BondIPv4"]');

  // Asked once, with the finding listed; cancelled, nothing is stored.
  await page.locator('#commit').click();
  const dialog = page.locator('#confirm-dialog');
  await dialog.waitFor();
  assert.match(await dialog.locator('#confirm-findings').innerText(), /"999\.1\.1" is not an IPv4 address/);
  await shoot(page, 'task-network-confirm');
  await page.locator('#confirm-no').click();
  await page.locator('.banner', { hasText: 'Not committed' }).waitFor();
  assert.equal((await config('ZEBCFG_NETWORK')).etag, before.etag);

  await freshBanners(page);
  await page.locator('#commit').click();
  await page.locator('#confirm-yes').click();
  await page.locator('.banner.ok').waitFor();
  assert.equal((await config('ZEBCFG_NETWORK')).body.rows[0].BondIPv4, '999.1.1');
  await page.context().close();
});

test('a typo keeps the old value and says "not a number"; a wrapped port is committed only when confirmed', async () => {
  const page = await newPage();
  await signIn(page);
  await openTask(page, 'ports');
  const before = (await config('ZEBCFG_NETPORT')).body.rows[0];
  const f = taskField(page, 'ZEBCFG_NETPORT', '/Porthttp');
  const input = f.locator('input');
  for (const typo of ['1e', '80 80', '']) {
    await input.fill(typo);
    await f.locator('.local-error', { hasText: typo ? 'not a number' : 'empty' }).waitFor();
    assert.equal(await input.getAttribute('aria-invalid'), 'true');
    assert.equal(await page.locator('#commit').isDisabled(), true, `"${typo}" changes nothing`);
  }
  await input.fill('8081');
  assert.equal(await f.locator('.local-error').innerText(), '');
  await input.fill('8081x');
  await f.locator('.local-error', { hasText: 'the field keeps 8081' }).waitFor();
  // The pending change is the last number, and so is the commit.
  await page.locator('#pending-list', { hasText: '80 → 8081' }).waitFor();

  // -21 wraps to 65515 on a device: the confirmation says so.
  const other = taskField(page, 'ZEBCFG_NETPORT', '/Porthttps').locator('input');
  await other.fill('-21');
  await taskField(page, 'ZEBCFG_NETPORT', '/Porthttps').locator('.finding').first().waitFor();
  await freshBanners(page);
  await page.locator('#commit').click();
  const list = page.locator('#confirm-findings');
  await list.waitFor();
  assert.match(await list.innerText(), /a device would store 65515 for .+ -21/);
  await page.locator('#confirm-yes').click();
  await page.locator('.banner.ok').waitFor();
  const after = (await config('ZEBCFG_NETPORT')).body.rows[0];
  assert.equal(after.Porthttp, 8081);
  assert.equal(after.Porthttps, 65515);
  assert.equal(after.Porthls, before.Porthls);
  await page.context().close();
});

test('the motion area: one Tab stop, arrow keys and Space inside, drag to paint and erase, per camera', async () => {
  const page = await newPage();
  await signIn(page);
  await openTask(page, 'events');
  const camera = page.locator('.camera-picker select');
  await camera.selectOption({ label: 'Camera 2' });
  const grid = page.locator('.task-record[data-type="ZEBEVT_MOTION"] [data-ptr="/Area"] .bit-grid').first();
  await grid.waitFor();
  const cols = Number(await grid.evaluate((el) => el.style.getPropertyValue('--cols')));
  assert.ok(cols > 1);
  assert.equal(await grid.locator('.cell[tabindex="0"]').count(), 1, 'one Tab stop');

  await grid.locator('.cell[tabindex="0"]').focus();
  for (const key of ['ArrowRight', 'ArrowRight', 'ArrowRight', 'ArrowDown', 'Space']) await page.keyboard.press(key);
  const keyed = cols + 3;
  assert.equal(await grid.locator(`.cell[data-bit="${keyed}"]`).getAttribute('aria-checked'), 'true');
  assert.equal(await grid.locator('.cell[tabindex="0"]').getAttribute('data-bit'), String(keyed));
  await page.keyboard.press('Tab');
  assert.equal(await grid.evaluate((el) => el.contains(document.activeElement)), false, 'Tab leaves the grid');

  // Drag over bits 0..2 paints them; a drag that starts on a painted cell erases.
  const centre = async (b) => {
    const r = await grid.locator(`.cell[data-bit="${b}"]`).boundingBox();
    assert.ok(r.width >= 24 && r.height >= 24, `cell ${b}: ${r.width}×${r.height}`);
    return [r.x + r.width / 2, r.y + r.height / 2];
  };
  const drag = async (from, to) => {
    await page.mouse.move(...(await centre(from)));
    await page.mouse.down();
    await page.mouse.move(...(await centre(to)), { steps: 6 });
    await page.mouse.up();
  };
  await drag(0, 2);
  await drag(1, 2);
  await shoot(page, 'task-events-motion-grid', '.bit-grid');
  await commit(page);
  const rows = (await config('ZEBEVT_MOTION')).body.rows;
  const cams = rows.length / 4; // rows per camera, four cameras
  assert.deepEqual(bitsOf(rows[1 * cams].Area.mask), [0, keyed], 'camera 2');
  assert.deepEqual(bitsOf(rows[0].Area.mask), [], 'camera 1 untouched');
  await page.context().close();
});

test('a task page changes two records in one commit flow', async () => {
  const page = await newPage();
  await signIn(page);
  await openTask(page, 'network');
  const sections = page.locator('.task-record');
  assert.ok((await sections.count()) >= 2, 'the network page shows two records at least');
  const edited = [];
  for (let i = 0; i < 2; i++) {
    const section = sections.nth(i);
    const type = await section.getAttribute('data-type');
    const text = section.locator('.field[data-widget="text"] input[type="text"]').first();
    const ptr = await section.locator('.field[data-widget="text"]').first().getAttribute('data-ptr');
    await text.fill(`task${i}`);
    edited.push({ type, ptr, etag: (await config(type)).etag });
  }
  assert.match(await page.locator('#pending-title').innerText(), /Pending changes \(2\)/);
  await commit(page);
  await page.locator('.banner.ok', { hasText: 'Committed' }).waitFor();
  for (const [i, e] of edited.entries()) {
    const now = await config(e.type);
    assert.notEqual(now.etag, e.etag, `${e.type} committed`);
    const tokens = e.ptr.split('/').slice(1);
    assert.equal(tokens.reduce((v, t) => v[t], now.body.rows[0]), `task${i}`, `${e.type} ${e.ptr}`);
  }
  assert.equal(await page.locator('#edit-state').innerText(), 'as committed');
  await page.context().close();
});

// Shortest side of every control the user can hit, and text smaller than
// 12 px, among what is shown.
function smallThings(page) {
  return page.evaluate(() => {
    const shown = (el) => el.getClientRects().length > 0 && getComputedStyle(el).visibility !== 'hidden' && !el.closest('[hidden], details:not([open]) > :not(summary)');
    const controls = [...document.querySelectorAll('input, select, button, textarea, a[href], summary, [role="checkbox"], [role="slider"], [role="button"], [role="tab"], [tabindex="0"]')]
      .filter((el) => shown(el) && !el.classList.contains('skip'))
      .map((el) => ({ el, r: el.getBoundingClientRect() }))
      .filter(({ r }) => Math.min(r.width, r.height) < 24)
      .map(({ el, r }) => `${el.outerHTML.slice(0, 80)} ${Math.round(r.width)}×${Math.round(r.height)}`);
    const texts = [];
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    while (walker.nextNode()) {
      const n = walker.currentNode;
      if (!n.textContent.trim() || !n.parentElement || !shown(n.parentElement)) continue;
      const size = parseFloat(getComputedStyle(n.parentElement).fontSize);
      if (size < 12) texts.push(`${n.parentElement.tagName}.${n.parentElement.className} "${n.textContent.trim().slice(0, 20)}" ${size}px`);
    }
    return { controls: [...new Set(controls)], texts: [...new Set(texts)] };
  });
}

const extraShots = process.env.ZEB_SHOTS_EXTRA;

test('every task page at desktop and phone size: no wider than the screen, the form first, nothing under 24 px or 12 px, axe clean', async () => {
  for (const [width, height] of [[1280, 800], [390, 844]]) {
    const page = await newPage({ width, height });
    await signIn(page);
    for (const task of TASKS) {
      await openTask(page, task);
      const name = `task-${task}-${width}x${height}.png`;
      await page.screenshot({ path: join(shots, name) });
      if (extraShots) await page.screenshot({ path: join(extraShots, name) });
      assert.deepEqual(await axeViolations(page), [], `${task} at ${width}`);
      // Wide parts (an area's grid) scroll in their own box, not the page.
      assert.ok((await page.evaluate(() => document.documentElement.scrollWidth)) <= width, `${task} is wider than ${width} px`);
      if (width > 640) continue;
      // The form comes first; the panels are their summary lines.
      const form = await page.locator('.task-record').first().boundingBox();
      const panel = await page.locator('#findings').boundingBox();
      assert.ok(form.y < panel.y, `${task}: the form above the panels`);
      assert.equal(await page.locator('#findings').getAttribute('open'), null);
      assert.ok(form.y < 400, `${task}: the form starts ${form.y} px down`);
      assert.deepEqual(await smallThings(page), { controls: [], texts: [] }, task);
    }
    await page.context().close();
  }
});

test('the raw record, the device and the login views stay axe-clean', async () => {
  const page = await newPage();
  await page.goto(base + '/');
  await page.getByLabel('Service token').waitFor();
  assert.deepEqual(await axeViolations(page), [], 'login');
  await signIn(page);
  await openRecord(page, 'ZEBEVT_MOTION');
  assert.deepEqual(await axeViolations(page), [], 'record');
  await page.locator('#nav-device').click();
  await page.locator('.device').waitFor();
  assert.deepEqual(await axeViolations(page), [], 'device');
  await page.context().close();
});

// WCAG's contrast of two "rgb(r, g, b)" colours.
function contrast(a, b) {
  const lum = (c) => {
    const [r, g, bl] = c.match(/\d+(\.\d+)?/g).slice(0, 3).map(Number).map((v) => {
      const x = v / 255;
      return x <= 0.03928 ? x / 12.92 : ((x + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * bl;
  };
  const [hi, lo] = [lum(a), lum(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
}

test('focus ring and input borders stand out at 3:1 at least', async () => {
  const page = await newPage();
  await signIn(page);
  await openTask(page, 'network');
  const input = taskField(page, 'ZEBCFG_NETWORK', '/BondName').locator('input');
  await input.focus();
  await page.keyboard.press('End');
  const style = await input.evaluate((el) => {
    const s = getComputedStyle(el);
    return { border: s.borderTopColor, outline: s.outlineColor, outlineStyle: s.outlineStyle };
  });
  const white = 'rgb(255, 255, 255)';
  assert.notEqual(style.outlineStyle, 'none');
  assert.ok(contrast(style.border, white) >= 3, `border ${style.border}`);
  assert.ok(contrast(style.outline, white) >= 3, `focus ring ${style.outline}`);
  await page.context().close();
});

test('the page finds the service again within 2 s of its return and clears the banner', async () => {
  const page = await newPage();
  await signIn(page);
  await openTask(page, 'network');
  await page.locator('.live[data-state="on"]').waitFor();
  const port = new URL(base).port;
  await stopZebd();
  await page.locator('#offline').waitFor({ state: 'visible' });
  assert.match(await page.locator('#offline').innerText(), /cannot be reached/);
  await shoot(page, 'offline');
  // The same store, the same address.
  await runZebd(`127.0.0.1:${port}`);
  // A commit made as the service returns, maybe before the page is back on
  // its event stream: the page reads it either way.
  const rows = (await config('ZEBCFG_NETWORK')).body.rows;
  rows[0].BondName = 'while-away';
  assert.equal((await call('PUT', '/api/config/ZEBCFG_NETWORK', { rows })).status, 200);
  await page.locator('#offline').waitFor({ state: 'hidden', timeout: 2000 });
  await page.locator('.live[data-state="on"]').waitFor({ timeout: 2000 });
  await page.waitForFunction(() => document.querySelector('.task-record[data-type="ZEBCFG_NETWORK"] [data-ptr="/BondName"] input')?.value === 'while-away');
  await page.context().close();
});

test('the page raised no script error, broke no CSP rule, asked nothing of any other host and put the token in no URL', () => {
  assert.deepEqual(pageErrors, []);
});
