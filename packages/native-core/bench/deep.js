#!/usr/bin/env node
// Cost of every deep-tree operation over growing depths: a chain of N nested
// <div class=c id=x> elements (every one a hit for the class, id and tag lookups) with a
// text at the bottom. Near-linear operations keep their time per thousand levels flat as
// N grows; a quadratic one multiplies it by ten per step and is dropped once a run takes
// longer than the cutoff. Then a 100 MB document is parsed in a child process and its
// peak resident memory reported per input megabyte.
//
//   node bench/deep.js [--depths 10000,100000,1000000] [--cutoff 10] [--mb 100] [--json file]
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { parseHtmlDocumentNative } = require('..');

const option = (name, fallback) => {
  const i = process.argv.indexOf(name);
  return i >= 0 && i + 1 < process.argv.length ? process.argv[i + 1] : fallback;
};

if (process.argv.includes('--parse-child')) {
  // Child: parse the generated file, report peak RSS (VmHWM) before and after.
  const file = option('--parse-child', null);
  const html = fs.readFileSync(file, 'utf8');
  const hwm = () => Number(/VmHWM:\s+(\d+)/.exec(fs.readFileSync('/proc/self/status', 'utf8'))[1]) * 1024;
  const beforeParse = hwm();
  const t = process.hrtime.bigint();
  const doc = parseHtmlDocumentNative(html);
  const ms = Number(process.hrtime.bigint() - t) / 1e6;
  const nodes = doc.documentOrderIds(doc.documentNode()).length;
  process.stdout.write(JSON.stringify({ bytes: Buffer.byteLength(html), beforeParse, peak: hwm(), ms, nodes }));
  process.exit(0);
}

const depths = option('--depths', '10000,100000,1000000').split(',').map(Number);
const cutoff = Number(option('--cutoff', '10')) * 1000;
const megabytes = Number(option('--mb', '100'));

const ops = {
  parse: (n) => parseHtmlDocumentNative('<div class=c id=x>'.repeat(n) + 'x'),
  documentOrderIds: (n, c) => c.doc.documentOrderIds(c.d),
  documentOrderIdsByFilter: (n, c) => c.doc.documentOrderIdsByFilter(c.d, 1),
  ancestorPathIds: (n, c) => c.doc.ancestorPathIds(c.leafText),
  compareDocumentPosition: (n, c) => c.doc.compareDocumentPosition(c.leafText, c.top),
  contains: (n, c) => c.doc.contains(c.top, c.leafText),
  isConnected: (n, c) => c.doc.isConnected(c.leafText),
  serializeNode: (n, c) => c.doc.serializeNode(c.d),
  textContent: (n, c) => c.doc.textContent(c.d),
  'cloneNode(true)': (n, c) => c.doc.cloneNode(c.top, true),
  normalizeSubtree: (n, c) => c.doc.normalizeSubtree(c.d),
  'qsa div > div': (n, c) => c.doc.querySelectorAll(c.d, 'div > div'),
  'qsa div div': (n, c) => c.doc.querySelectorAll(c.d, 'div div'),
  'qsa .c': (n, c) => c.doc.querySelectorAll(c.d, '.c'),
  'qsa div.c': (n, c) => c.doc.querySelectorAll(c.d, 'div.c'),
  'qsa #x': (n, c) => c.doc.querySelectorAll(c.d, '#x'),
  'qsa :has(> div)': (n, c) => c.doc.querySelectorAll(c.d, ':has(> div)'),
  'qs div div': (n, c) => c.doc.querySelector(c.middle, 'div div'),
  'closest .c': (n, c) => c.doc.closest(c.leafText, 'body > .c'),
  'matches div div': (n, c) => c.doc.matchesSelector(c.leaf, 'body div div'),
  'elementsByClassName c': (n, c) => c.doc.elementsByClassName(c.d, 'c'),
  'elementsByClassName (middle)': (n, c) => c.doc.elementsByClassName(c.middle, 'c'),
  'elementById x (middle)': (n, c) => c.doc.elementById(c.middle, 'x'),
  'elementsByName': (n, c) => c.doc.elementsByName(c.d, 'none'),
  setInnerHtml: (n, c) => c.doc.setInnerHtml(c.doc.createElement('div'), '<div>'.repeat(n)),
};

function chain(n) {
  const doc = parseHtmlDocumentNative('<div class=c id=x>'.repeat(n) + 'x');
  const d = doc.documentNode();
  const top = doc.firstChild(doc.body());
  const all = doc.documentOrderIdsByFilter(top, 1);
  const leaf = all.at(-1);
  return { doc, d, top, leaf, leafText: doc.firstChild(leaf), middle: all[Math.floor(n / 2)] };
}

const results = {};
const dropped = new Set();
for (const n of depths) {
  const c = chain(n);
  for (const [name, op] of Object.entries(ops)) {
    if (dropped.has(name)) continue;
    const t = process.hrtime.bigint();
    op(n, c);
    const ms = Number(process.hrtime.bigint() - t) / 1e6;
    (results[name] ??= {})[n] = ms;
    if (ms > cutoff) dropped.add(name);
  }
}

const pad = (s, w) => String(s).padStart(w);
console.log(`deep chains: ms per run (ms per 1000 levels)\n`);
console.log(`${'operation'.padEnd(30)}${depths.map((n) => pad(n, 22)).join('')}   growth`);
for (const [name, row] of Object.entries(results)) {
  const cells = depths.map((n) => (row[n] === undefined ? pad('dropped', 22) : pad(`${row[n].toFixed(1)} (${((row[n] / n) * 1000).toFixed(3)})`, 22)));
  const measured = depths.filter((n) => row[n] !== undefined && row[n] >= 0.5);
  // Exponent k in time ~ depth^k between the two largest depths measured (runs under half
  // a millisecond are mostly noise).
  let growth = 'n/a';
  if (measured.length >= 2) {
    const [a, b] = measured.slice(-2);
    growth = `n^${(Math.log(row[b] / row[a]) / Math.log(b / a)).toFixed(2)}`;
  }
  console.log(`${name.padEnd(30)}${cells.join('')}   ${dropped.has(name) ? 'over the cutoff' : growth}`);
}

// A large document from the real-page corpus, repeated to the size asked for.
let parseResult = null;
if (megabytes > 0) {
  const pages = path.resolve(__dirname, '..', '..', '..', 'node_modules', 'htmlparser-benchmark', 'files');
  const bodies = fs.existsSync(pages) ? fs.readdirSync(pages).map((f) => fs.readFileSync(path.join(pages, f), 'utf8')) : ['<p>x</p>'];
  const file = path.join(require('node:os').tmpdir(), `native-core-deep-${process.pid}.html`);
  const fd = fs.openSync(file, 'w');
  let written = 0;
  for (let i = 0; written < megabytes * 1e6; i++) {
    const body = bodies[i % bodies.length];
    fs.writeSync(fd, body);
    written += Buffer.byteLength(body);
  }
  fs.closeSync(fd);
  const r = spawnSync(process.execPath, [__filename, '--parse-child', file], { encoding: 'utf8', maxBuffer: 1 << 20 });
  fs.unlinkSync(file);
  if (r.status === 0) {
    parseResult = JSON.parse(r.stdout);
    const mb = parseResult.bytes / 1e6;
    console.log(
      `\n${mb.toFixed(1)} MB document: ${parseResult.nodes} nodes in ${parseResult.ms.toFixed(0)} ms; peak RSS ` +
        `${(parseResult.peak / 1e6).toFixed(0)} MB (${(parseResult.beforeParse / 1e6).toFixed(0)} MB with the text read), ` +
        `${(parseResult.peak / 1e6 / mb).toFixed(2)} MB per input MB, ` +
        `${((parseResult.peak - parseResult.beforeParse) / 1e6 / mb).toFixed(2)} MB per input MB for the parse itself`,
    );
  } else {
    console.log(`\nlarge parse failed: ${r.stderr}`);
  }
}

const json = option('--json', null);
if (json) fs.writeFileSync(json, JSON.stringify({ depths, results, dropped: [...dropped], parse: parseResult }, null, 2));
