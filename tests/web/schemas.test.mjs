// SPDX-License-Identifier: MIT
// The input schemas that `zebcfg schema` prints, in ajv (draft 2020-12,
// strict mode), against what `zebcfg check` says of the same files: every
// file check finds clean validates, and a value out of range, of the wrong
// type or an unknown member does not. The x-zeb-* annotations are a
// vocabulary of their own; the formats are those check warns about.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

const zebcfg = process.env.ZEBCFG;
const modules = process.env.ZEB_WEB_MODULES;
const examples = process.env.ZEBCFG_EXAMPLES;
if (!zebcfg || !modules) {
  console.log('1..0 # SKIP ZEBCFG and ZEB_WEB_MODULES are not set');
  process.exit(77);
}
const { default: Ajv2020 } = await import(pathToFileURL(join(modules, 'ajv/dist/2020.js')).href);

const run = (args, input) => execFileSync(zebcfg, args, { input, encoding: 'utf8' });
const json = (args) => JSON.parse(run(['--compact', ...args]));
// The findings check gives for `doc` as TYPE (one JSON object a line).
function findings(type, doc) {
  const r = spawnSync(zebcfg, ['check', '--format', 'json', type, '-'], { input: JSON.stringify(doc), encoding: 'utf8' });
  assert.ok(r.status === 0 || r.status === 1, `check ${type}: ${r.stderr}`);
  return r.stdout.split('\n').filter((l) => l.trim() !== '').map((l) => JSON.parse(l)).filter((f) => f.kind);
}

// The formats as check reads them: "" is no value and so of every format.
const octet = '(25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])';
const ipv4 = new RegExp(`^${octet}(\\.${octet}){3}$`);
const label = '[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?';
const hostname = new RegExp(`^(?=.{1,253}\\.?$)${label}(\\.${label})*\\.?$`);
function ipv6(s) {
  let head = s;
  let groups = 0;
  const v4 = /^(.*:)((?:\d+\.){3}\d+)$/.exec(s);
  if (v4) {
    if (!ipv4.test(v4[2])) return false;
    head = v4[1].endsWith('::') ? v4[1] : v4[1].slice(0, -1);
    groups = 2;
  }
  const halves = head.split('::');
  if (halves.length > 2) return false;
  const all = halves.flatMap((h) => (h === '' ? [] : h.split(':')));
  if (!all.every((g) => /^[0-9A-Fa-f]{1,4}$/.test(g))) return false;
  groups += all.length;
  return halves.length === 2 ? groups <= 7 : groups === 8;
}
const uri = /^[A-Za-z][A-Za-z0-9+.-]*:([A-Za-z0-9\-._~:/?#[\]@!$&'()*+,;=]|%[0-9A-Fa-f]{2})*$/;
const formats = {
  ipv4: (s) => ipv4.test(s),
  ipv6,
  hostname: (s) => hostname.test(s),
  uri: (s) => uri.test(s),
};

const types = run(['list']).split('\n').map((l) => l.split(/\s+/)[0]).filter((t) => /^[A-Z]/.test(t));
const schemas = new Map(types.map((t) => [t, json(['schema', t])]));

function compiler() {
  const ajv = new Ajv2020({ strict: true, allErrors: true });
  ajv.addVocabulary(['x-zeb-widget', 'x-zeb-unit', 'x-zeb-choices', 'x-zeb-format', 'x-zeb-secret', 'x-zeb-grid',
    'x-zeb-per-channel', 'x-zeb-task']);
  for (const [name, check] of Object.entries(formats)) ajv.addFormat(name, { type: 'string', validate: check });
  return ajv;
}
const ajv = compiler();
const validators = new Map([...schemas].map(([t, s]) => [t, ajv.compile(s)]));
const valid = (type, doc) => validators.get(type)(doc);
const errors = (type) => JSON.stringify(validators.get(type).errors);

test('the formats here agree with check on the values of its own table', () => {
  for (const s of ['192.168.1.9', '255.255.255.255']) assert.ok(formats.ipv4(s), s);
  for (const s of ['999.1.1', '01.2.3.4', '1.2.3']) assert.ok(!formats.ipv4(s), s);
  for (const s of ['::', '::1', 'fe80::1', '1:2:3:4:5:6:7:8', '::ffff:192.168.1.9', '1::']) assert.ok(ipv6(s), s);
  for (const s of ['1:2:3:4:5:6:7:8:9', ':::', '1::2::3', 'fe80::1%eth0', ':1', '1:']) assert.ok(!ipv6(s), s);
  for (const s of ['LocalHost', 'example.com.', '8.8.8.8']) assert.ok(formats.hostname(s), s);
  for (const s of ['-bad', 'two words', 'a..b']) assert.ok(!formats.hostname(s), s);
  assert.ok(formats.uri('rtsp://192.168.1.20:554/stream1'));
  assert.ok(!formats.uri('ht!tp:/ /bad url'));
});

test('every input schema compiles in strict mode and names itself as files name it', () => {
  assert.ok(types.length >= 49, types.join(' '));
  for (const [t, s] of schemas) {
    assert.equal(s.$id, `urn:zebconfig:schema:${t}`);
    assert.equal(s.$schema, 'https://json-schema.org/draft/2020-12/schema');
    assert.ok(!JSON.stringify(s).includes('"required"'), `${t} requires members`);
  }
});

test('defaults, an empty file and the normalized samples are clean and valid', () => {
  for (const t of types) {
    const defaults = json(['defaults', t]);
    const docs = [defaults];
    if (!Array.isArray(defaults)) docs.push({ ...defaults, $schema: `urn:zebconfig:schema:${t}` }, {});
    for (const doc of docs) {
      assert.deepEqual(findings(t, doc), [], `${t}: ${JSON.stringify(doc)}`);
      assert.ok(valid(t, doc), `${t}: ${errors(t)}`);
    }
  }
  const samples = examples ? readdirSync(examples).filter((f) => f.endsWith('.json')) : [];
  assert.ok(samples.length > 0, 'no sample files');
  for (const f of samples) {
    const type = f.startsWith('network') ? 'ZEBCFG_NETWORK' : 'ZEBCFG_SYS';
    const file = join(examples, f);
    const doc = JSON.parse(readFileSync(file, 'utf8'));
    const normalized = JSON.parse(run(['normalize', type, file]));
    assert.deepEqual(findings(type, normalized), [], f);
    assert.ok(valid(type, normalized), `${f} normalized: ${errors(type)}`);
    // As given: clean and valid, or faulty and invalid.
    const found = findings(type, doc);
    if (found.length === 0) assert.ok(valid(type, doc), `${f}: ${errors(type)}`);
    if (found.some((x) => ['out-of-range', 'unknown-member', 'wrong-type', 'not-whole'].includes(x.kind)))
      assert.ok(!valid(type, doc), `${f} has ${found.map((x) => x.kind)} but validates`);
  }
});

test('hand-written partial files that check finds clean validate', () => {
  const cases = [
    ['ZEBCFG_NETWORK', { BondIPv6: '', EthList: [{ IPv4: '10.0.0.2', MAC: '00:11:22:33:44:55' }] }],
    ['ZEBCFG_NETWORK', { PrimaryDNS: '8.8.8.8', BondGateway: '10.0.0.1', BondName: 'bond1' }],
    ['ZEBCFG_SYS', { hostname: 'nvr-1', dst: { Mode: 2 } }],
    ['ZEBCFG_CHANURI', { uri: [{ uri: 'rtsp://10.0.0.5:554/live', protocol: 'rtsp' }, null] }],
    ['ZEBCFG_EMAIL', { Receivers: [{ receiver: 'a@example.com' }] }],
    ['ZEBCFG_IPFILTER', { BannedList: [{ ip: '10.0.0.9' }, null] }],
    ['JXTIME_HMS', [8, 30, 0, 0]],
  ];
  for (const [t, doc] of cases) {
    assert.deepEqual(findings(t, doc), [], `${t}: ${JSON.stringify(doc)}`);
    assert.ok(valid(t, doc), `${t} ${JSON.stringify(doc)}: ${errors(t)}`);
  }
});

test('a value out of range, of the wrong type or unknown, or a bad address, does not validate', () => {
  const cases = [
    ['ZEBCFG_NETWORK', { BondMode: 7 }, 'out-of-range'],
    ['ZEBCFG_NETWORK', { BondDhcp: 'yes' }, 'wrong-type'],
    ['ZEBCFG_NETWORK', { SencondaryDNS: '8.8.4.4' }, 'unknown-member'],
    ['ZEBCFG_NETWORK', { EthList: [{ Bond: 9 }] }, 'out-of-range'],
    ['ZEBCFG_NETWORK', { BondIPv4: '999.1.1' }, 'format'],
    ['ZEBCFG_NETPORT', { Porthttp: -21 }, 'out-of-range'],
    ['ZEBCFG_SYS', { Video_std: 1.5 }, 'not-whole'],
    ['ZEBCFG_SYS', { hostname: 'two words' }, 'format'],
    ['ZEBCFG_CHANURI', { uri: [{ uri: 'ht!tp:/ /bad url' }] }, 'format'],
    ['ZEBCFG_RECSCHED', { Sche: 'AAAA' }, null],
    ['JXMASK', { num: 1, mask: [1], extra: 1 }, 'unknown-member'],
    ['JXTIME_HMS', [8, 60, 0, 0], 'out-of-range'],
  ];
  for (const [t, doc, kind] of cases) {
    assert.ok(!valid(t, doc), `${t} ${JSON.stringify(doc)} validates`);
    if (kind) assert.ok(findings(t, doc).some((f) => f.kind === kind), `${t} ${JSON.stringify(doc)}: no ${kind}`);
  }
});
