'use strict';
// Differential test: our tree builder against parse5 on the htmlparser-benchmark pages.
// Both trees are printed in the html5lib tree format (namespaces, sorted attributes,
// template contents) and compared page by page. Ours comes from the native program
// bench_tree_dump (built by `npm run build -- --all`); without it the test is skipped.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { execFileSync } = require('node:child_process');

const root = path.resolve(__dirname, '..');

function findDumpProgram() {
  const candidates = [];
  if (process.env.NC_TREE_DUMP) candidates.push(process.env.NC_TREE_DUMP);
  for (const variant of [process.env.NATIVE_CORE_BUILD, 'Release', 'Debug', 'Asan']) {
    if (variant) candidates.push(path.join(root, 'build', variant, 'bench_tree_dump'));
  }
  return candidates.find((p) => fs.existsSync(p));
}

function findCorpus() {
  try {
    const pkg = require.resolve('htmlparser-benchmark/package.json', { paths: [root] });
    const dir = path.join(path.dirname(pkg), 'files');
    return fs.existsSync(dir) ? dir : undefined;
  } catch {
    return undefined;
  }
}

const { html5libDump } = require('./differential');

const program = findDumpProgram();
const corpus = findCorpus();
const skip = !program
  ? 'bench_tree_dump is not built (run `npm run build -- --all`, or set NC_TREE_DUMP)'
  : !corpus
    ? 'htmlparser-benchmark is not installed (npm install)'
    : false;
if (skip) console.log(`# parse5 differential skipped: ${skip}`);

function compareCorpus(scripting) {
  const parse5 = require('parse5');
  const files = fs.readdirSync(corpus).filter((f) => fs.statSync(path.join(corpus, f)).isFile()).sort();
  assert.ok(files.length > 0, 'the corpus has pages');
  const mismatches = [];
  // A few pages per run of the program keeps the process count low.
  const batch = 16;
  for (let i = 0; i < files.length; i += batch) {
    const group = files.slice(i, i + batch);
    const args = [...(scripting ? [] : ['--no-scripting']), ...group.map((f) => path.join(corpus, f))];
    const out = execFileSync(program, args, { maxBuffer: 1 << 30 }).toString('utf8');
    const ours = new Map();
    const parts = group.length > 1 ? out.split(/\0(.*)\n/).slice(1) : [path.join(corpus, group[0]), out];
    for (let k = 0; k < parts.length; k += 2) ours.set(path.basename(parts[k]), parts[k + 1]);
    for (const file of group) {
      // A byte-order mark belongs to decoding, which drops it before any parser sees the
      // text; ours drops it itself, so parse5 gets the text without it.
      const html = fs.readFileSync(path.join(corpus, file), 'utf8').replace(/^\uFEFF/, '');
      const expected = html5libDump(parse5.parse(html, { scriptingEnabled: scripting }));
      const actual = ours.get(file);
      if (actual !== expected) {
        const a = (actual ?? '').split('\n');
        const e = expected.split('\n');
        let line = 0;
        while (line < a.length && a[line] === e[line]) line++;
        mismatches.push(`${file}: first difference at line ${line + 1}\n  parse5: ${e[line]}\n  ours:   ${a[line]}`);
      }
    }
  }
  assert.deepEqual(mismatches, [], `${mismatches.length} of ${files.length} pages differ from parse5`);
}

test('parse5 differential: every corpus page builds the same tree (scripting on)', { skip }, () => compareCorpus(true));
test('parse5 differential: every corpus page builds the same tree (scripting off)', { skip }, () => compareCorpus(false));

// A slice of the differential fuzzer's run (npm run fuzz:diff does 10^6 of each).
test('generated documents build parse5 trees and generated selectors select as css-select does', { skip }, () => {
  const { treeBatch, selectorBatch } = require('../scripts/fuzz-diff');
  for (const scripting of [true, false]) {
    const trees = treeBatch(scripting ? 0 : 1000, scripting ? 1000 : 2000, scripting);
    assert.equal(trees.compared, 1000);
    assert.deepEqual(trees.differences.map((d) => d.html), []);
  }
  const selectors = selectorBatch(0, 100, 10);
  assert.equal(selectors.compared, 1000);
  assert.deepEqual(selectors.differences.map((d) => `${d.selector} on ${d.html}`), []);
});
