// The editor in a real headless Chromium against a real zebd on a free
// loopback port, with a store and a token file of its own.
//
// Environment: ZEBD (the zebd binary), ZEB_WEB_DIST (the bundled editor),
// ZEB_WEB_MODULES (node_modules holding playwright-core), ZEB_WEB_SHOTS
// (where the screenshots go), ZEB_CHROMIUM (the browser; else chromium on
// PATH). Exits 77 (skipped) when there is no browser.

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

let zebd;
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
  zebd = spawn(
    process.env.ZEBD,
    ['--store', join(dir, 'store.db'), '--listen', '127.0.0.1:0', '--token-file', tokenFile, '--web', process.env.ZEB_WEB_DIST],
    { stdio: ['ignore', 'pipe', 'pipe'] },
  );
  base = await new Promise((resolve, reject) => {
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
  token = readFileSync(tokenFile, 'utf8').trim();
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
  if (zebd && zebd.exitCode === null) {
    zebd.kill('SIGTERM');
    await new Promise((r) => {
      const t = setTimeout(() => {
        zebd.kill('SIGKILL');
        r();
      }, 5000);
      zebd.on('exit', () => {
        clearTimeout(t);
        r();
      });
    });
  }
  if (dir) rmSync(dir, { recursive: true, force: true });
});

const pageErrors = [];

async function newPage() {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 }, acceptDownloads: true });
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
  await page.locator(`#record-list a[data-type="${type}"]`).click();
  await page.locator(`.editor[data-type="${type}"] .record-form > *`).first().waitFor();
}

const field = (page, ptr) => page.locator(`.record-form [data-ptr="${ptr}"]`).first();

// Form controls without a label of their own.
function unlabelled(page) {
  return page.evaluate(() =>
    [...document.querySelectorAll('input, select, textarea')]
      .filter((el) => !(el.labels && el.labels.length) && !el.getAttribute('aria-label') && !el.getAttribute('aria-labelledby'))
      .map((el) => el.outerHTML.slice(0, 100)),
  );
}

async function commit(page) {
  await page.locator('#commit').click();
  await page.locator('.banner.ok, .banner.error').first().waitFor();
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
  await page.getByRole('tab', { name: 'EthList [2]' }).click();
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

test('a mask bit toggled in the grid is stored in its word', async () => {
  const page = await newPage();
  await signIn(page);
  await openRecord(page, 'ZEBEVT_MOTION');
  const before = (await config('ZEBEVT_MOTION')).body.rows[0].Area;
  const bit = page.getByLabel('Area bit 37', { exact: true });
  assert.equal(await bit.isChecked(), false);
  await bit.check();
  await shoot(page, 'record-mask-grid', '.bit-grid');
  await commit(page);
  const area = (await config('ZEBEVT_MOTION')).body.rows[0].Area;
  assert.equal(area.num, before.num);
  assert.equal(area.mask[1], (before.mask[1] | 32) >>> 0);
  assert.deepEqual(area.mask.filter((_, i) => i !== 1), before.mask.filter((_, i) => i !== 1));
  await page.context().close();
});

test('work days as seven toggles and a time of day as a time field', async () => {
  const page = await newPage();
  await signIn(page);
  await openRecord(page, 'ZEBWORK_DAY');
  await page.getByRole('button', { name: 'Workday: Mon' }).click();
  await page.getByRole('button', { name: 'Workday: Wed' }).press('Enter');
  assert.equal(await page.getByRole('button', { name: 'Workday: Wed' }).getAttribute('aria-pressed'), 'true');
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
  await page.locator('#record-list a').first().waitFor();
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
  await wrap.getByRole('button', { name: 'Show ReadComm' }).click();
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

test('the page raised no script error, broke no CSP rule, asked nothing of any other host and put the token in no URL', () => {
  assert.deepEqual(pageErrors, []);
});
