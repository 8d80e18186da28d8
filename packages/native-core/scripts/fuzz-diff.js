#!/usr/bin/env node
// Differential fuzzer: random documents from scripts/html-generator.js parsed by us and by
// parse5 must give the same tree (html5lib format, namespaces included, as
// bench_tree_dump prints ours), and random selectors must select the same elements, in the
// same order, through querySelectorAll and querySelector as css-select does on a copy of
// our tree. Document i is made from seed i, so any difference can be made again alone.
//
//   node scripts/fuzz-diff.js                      10^6 documents, 10^6 selectors (10 on each of 10^5 documents)
//   node scripts/fuzz-diff.js --docs N --selector-docs N --selectors-per-doc K --jobs J --from I
//   node scripts/fuzz-diff.js --show I             print document I, both trees
//   node scripts/fuzz-diff.js --minimize I         the shortest part of document I that still differs
//
// Differences are written to build/FuzzDiff/ (document and both results) and fail the run.
// A difference that is a parse5 fault goes into fuzz/parse5-allow-list.json with the
// standard's rule it breaks; allowed ones are counted apart.
'use strict';
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync, fork } = require('node:child_process');
const { rng, generateDocument, generateSelector } = require('./html-generator');

const root = path.resolve(__dirname, '..');
const option = (name, fallback) => {
  const i = process.argv.indexOf(name);
  return i >= 0 && i + 1 < process.argv.length ? Number(process.argv[i + 1]) : fallback;
};
const outDir = path.join(root, 'build', 'FuzzDiff');
// NC_TREE_DUMP names the dumper as for the parse5 differential test (a build without the
// native programs, such as a prebuilt one, has none of its own).
const dumpProgram = process.env.NC_TREE_DUMP || path.join(root, 'build', process.env.NATIVE_CORE_BUILD || 'Release', 'bench_tree_dump');
const allowList = JSON.parse(fs.readFileSync(path.join(root, 'fuzz', 'parse5-allow-list.json'), 'utf8'));

// Each known parse5 fault names a pattern of the input it needs and of parse5's tree.
function allowed(html, theirs) {
  return allowList.find((a) => new RegExp(a.input).test(html) && new RegExp(a.parse5, 'm').test(theirs));
}

// Seeds of the selector documents are apart from the tree documents' ones.
const selectorSeedBase = 0x40000000;

function treeBatch(from, to, scripting) {
  const parse5 = require('parse5');
  const { html5libDump } = require('../test/differential');
  const docs = [];
  for (let i = from; i < to; i++) docs.push(generateDocument(rng(i)));
  const input = docs.map((d) => `${Buffer.byteLength(d)}\n${d}`).join('');
  const r = spawnSync(dumpProgram, [...(scripting ? [] : ['--no-scripting']), '--stdin'], { input, maxBuffer: 1 << 30 });
  if (r.status !== 0) throw new Error(`bench_tree_dump failed: ${r.stderr}`);
  const ours = r.stdout.toString('utf8').split('\0');
  const result = { compared: 0, allowed: 0, byRule: {}, differences: [] };
  docs.forEach((html, k) => {
    const theirs = html5libDump(parse5.parse(html, { scriptingEnabled: scripting }));
    result.compared++;
    if (ours[k] === theirs) return;
    const rule = allowed(html, theirs);
    if (rule) {
      result.allowed++;
      const i = allowList.indexOf(rule);
      result.byRule[i] = (result.byRule[i] ?? 0) + 1;
      return;
    }
    result.differences.push({ kind: 'tree', seed: from + k, scripting, html, ours: ours[k], parse5: theirs });
  });
  return result;
}

function selectorBatch(from, to, perDoc) {
  const CSSselect = require('css-select');
  const { parseHtmlDocumentNative } = require('..');
  const { mirror } = require('../test/differential');
  const result = { compared: 0, allowed: 0, differences: [] };
  for (let i = from; i < to; i++) {
    const r = rng(selectorSeedBase + i);
    // css-select splits class values at any JavaScript whitespace, U+00A0 included; HTML
    // at ASCII whitespace only. The documents keep to the part where both agree.
    const html = generateDocument(r).replaceAll('&nbsp;', '&amp;');
    const doc = parseHtmlDocumentNative(html);
    const { root: tree, ids } = mirror(doc);
    for (let k = 0; k < perDoc; k++) {
      const selector = generateSelector(r);
      result.compared++;
      let ours, first;
      try {
        ours = doc.querySelectorAll(doc.documentNode(), selector);
        first = doc.querySelector(doc.documentNode(), selector);
      } catch (e) {
        ours = `throws ${e.message}`;
      }
      let theirs;
      try {
        theirs = CSSselect.selectAll(selector, tree, { xmlMode: true }).map((el) => ids.get(el));
      } catch (e) {
        theirs = `throws ${e.message}`;
      }
      const same = Array.isArray(ours) && Array.isArray(theirs) && ours.length === theirs.length &&
        ours.every((id, j) => id === theirs[j]) && first === (theirs[0] ?? null);
      if (!same) result.differences.push({ kind: 'selector', seed: selectorSeedBase + i, html, selector, ours, first, cssSelect: theirs });
    }
  }
  return result;
}

// Whether one document's trees differ (and the difference is not an allowed one).
function differs(html, scripting = true) {
  const parse5 = require('parse5');
  const { html5libDump } = require('../test/differential');
  const r = spawnSync(dumpProgram, [...(scripting ? [] : ['--no-scripting']), '--stdin'], { input: `${Buffer.byteLength(html)}\n${html}` });
  const theirs = html5libDump(parse5.parse(html, { scriptingEnabled: scripting }));
  return r.stdout.toString('utf8').split('\0')[0] !== theirs && !allowed(html, theirs);
}

// Drops ever smaller pieces of the text while the difference stays (delta debugging).
function minimize(html) {
  for (let size = Math.max(1, html.length >> 1); size >= 1; size >>= 1) {
    for (let at = 0; at < html.length; ) {
      const shorter = html.slice(0, at) + html.slice(at + size);
      if (differs(shorter)) html = shorter;
      else at += size;
    }
  }
  return html;
}

module.exports = { treeBatch, selectorBatch };

if (require.main !== module) {
  // Required by a test: nothing to run.
} else if (process.argv.includes('--worker')) {
  const kind = process.argv[process.argv.indexOf('--worker') + 1];
  const from = option('--from', 0);
  const to = option('--to', 0);
  const total = { compared: 0, allowed: 0, byRule: {}, differences: [] };
  const step = kind === 'tree' ? 2000 : 200;
  for (let a = from; a < to; a += step) {
    const b = Math.min(to, a + step);
    // Scripting alternates by batch: parse5's `noscript` follows the flag.
    const r = kind === 'tree' ? treeBatch(a, b, (a / step) % 2 === 0) : selectorBatch(a, b, option('--selectors-per-doc', 10));
    total.compared += r.compared;
    total.allowed += r.allowed;
    for (const [i, n] of Object.entries(r.byRule ?? {})) total.byRule[i] = (total.byRule[i] ?? 0) + n;
    total.differences.push(...r.differences.slice(0, 50 - total.differences.length));
  }
  process.send(total, () => process.exit(0));
} else if (process.argv.includes('--minimize')) {
  console.log(JSON.stringify(minimize(generateDocument(rng(option('--minimize', 0))))));
} else if (process.argv.includes('--show')) {
  const i = option('--show', 0);
  const html = generateDocument(rng(i));
  console.log(JSON.stringify(html));
  const r = treeBatch(i, i + 1, true);
  console.log(r.differences.length ? `ours:\n${r.differences[0].ours}\nparse5:\n${r.differences[0].parse5}` : 'same tree');
} else {
  main();
}

async function main() {
  const docs = option('--docs', 1e6);
  const selectorDocs = option('--selector-docs', 1e5);
  const perDoc = option('--selectors-per-doc', 10);
  const jobs = option('--jobs', Math.min(4, os.availableParallelism ? os.availableParallelism() : os.cpus().length));
  const start = option('--from', 0);
  if (!fs.existsSync(dumpProgram)) {
    const build = spawnSync(process.execPath, [path.join(__dirname, 'build.js'), '--all'], { stdio: 'inherit' });
    if (build.status !== 0) process.exit(1);
  }
  const run = (kind, count) => {
    const per = Math.ceil(count / jobs);
    const parts = [];
    for (let j = 0; j < jobs && j * per < count; j++) {
      const from = start + j * per;
      const to = start + Math.min(count, (j + 1) * per);
      parts.push(new Promise((resolve, reject) => {
        const child = fork(__filename, ['--worker', kind, '--from', String(from), '--to', String(to), '--selectors-per-doc', String(perDoc)]);
        child.on('message', resolve);
        child.on('exit', (code) => code !== 0 && reject(new Error(`${kind} worker ${from}..${to} exited with ${code}`)));
      }));
    }
    return Promise.all(parts).then((rs) => rs.reduce((a, r) => {
      for (const [i, n] of Object.entries(r.byRule ?? {})) a.byRule[i] = (a.byRule[i] ?? 0) + n;
      return { ...a, compared: a.compared + r.compared, allowed: a.allowed + r.allowed, differences: [...a.differences, ...r.differences] };
    }, { compared: 0, allowed: 0, byRule: {}, differences: [] }));
  };
  const t0 = Date.now();
  const trees = await run('tree', docs);
  const t1 = Date.now();
  const selectors = await run('selector', selectorDocs);
  const t2 = Date.now();
  console.log(`trees:     ${trees.compared} documents against parse5, ${trees.differences.length} differences, ${trees.allowed} allowed (${((t1 - t0) / 1000).toFixed(0)} s)`);
  for (const [i, n] of Object.entries(trees.byRule)) console.log(`  allowed by rule ${i} (${allowList[i].rule.slice(0, 60)}...): ${n}`);
  console.log(`selectors: ${selectors.compared} selectors on ${selectorDocs} documents against css-select, ${selectors.differences.length} differences (${((t2 - t1) / 1000).toFixed(0)} s)`);
  const differences = [...trees.differences, ...selectors.differences];
  if (differences.length) {
    fs.mkdirSync(outDir, { recursive: true });
    for (const d of differences) {
      const name = `${d.kind}-${d.seed}${d.kind === 'selector' ? `-${Buffer.from(d.selector).toString('hex').slice(0, 16)}` : ''}`;
      fs.writeFileSync(path.join(outDir, `${name}.json`), JSON.stringify(d, null, 2));
    }
    console.log(`wrote ${differences.length} differences to ${path.relative(process.cwd(), outDir)}`);
    process.exit(1);
  }
}
