'use strict';
// What every benchmark script shares: command-line options, the page corpus of the
// npm package htmlparser-benchmark, loading peers (ESM or CommonJS), finding the
// native benchmark programs, the machine-readable results for bench/run.js, and the
// DOM walks of dom.js and walk.js.
const fs = require('node:fs');
const path = require('node:path');
const { pathToFileURL } = require('node:url');

const packageRoot = path.resolve(__dirname, '..');
const repoRoot = path.resolve(packageRoot, '..', '..');

function option(name, fallback) {
  const i = process.argv.indexOf(name);
  return i >= 0 && i + 1 < process.argv.length ? process.argv[i + 1] : fallback;
}

// The corpus pages' paths, sorted by name.
function corpusFiles() {
  const pkg = require.resolve('htmlparser-benchmark/package.json', { paths: [repoRoot] });
  const dir = path.join(path.dirname(pkg), 'files');
  return fs.readdirSync(dir).filter((f) => f.endsWith('.html')).sort().map((f) => path.join(dir, f));
}

// The corpus pages' texts, in the same order.
function corpus() {
  return corpusFiles().map((f) => fs.readFileSync(f, 'utf8'));
}

async function load(name) {
  return import(pathToFileURL(require.resolve(name, { paths: [repoRoot] })).href);
}

// A native benchmark program (bench/native/<name>.cpp, built as bench_<name> by
// `scripts/build.js --all`): given on the command line, in an environment variable,
// or the first build variant that has it.
function findProgram(name, envVar) {
  const given = option('--program', process.env[envVar]);
  if (given) return path.resolve(given);
  for (const variant of ['Release', 'Debug', 'Asan']) {
    const candidate = path.join(packageRoot, 'build', variant, `bench_${name}`);
    if (fs.existsSync(candidate)) return candidate;
  }
  return null;
}

// Machine-readable results of one script, for bench/run.js:
//   { title, unit, higherIsBetter, rows: [{ case, results: { library: value } }] }
// Written only when the script was given `--json <file>`.
function writeResults(result) {
  const file = option('--json', null);
  if (file) fs.writeFileSync(file, JSON.stringify(result, null, 2));
}

// The middle value (the mean of the two middle ones for an even count): figures are the
// median of the rounds, so neither a lucky round nor a burst of load decides them.
function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
}

// The standard DOM's walk: firstChild / nextSibling / parentNode, the name of every node.
const standardName = (node) => node.nodeName;
function domWalk(root, name = standardName, out = null) {
  let n = 0;
  let names = 0;
  let node = root;
  for (;;) {
    n++;
    if (out !== null) out.push(node);
    names += name(node).length;
    const first = node.firstChild;
    if (first) {
      node = first;
      continue;
    }
    while (node !== root && !node.nextSibling) node = node.parentNode;
    if (node === root) break;
    node = node.nextSibling;
  }
  return n + (names & 0);
}

// node-html-parser and domhandler (cheerio) name only their elements.
const elementName = (node) => (node.nodeType === 1 && node.tagName) || '';

// node-html-parser has nextSibling on elements only: its tree is walked through
// childNodes, its own way.
function arrayWalk(root, out = null) {
  let n = 0;
  let names = 0;
  const stack = [root];
  while (stack.length) {
    const node = stack.pop();
    n++;
    if (out !== null) out.push(node);
    names += elementName(node).length;
    const kids = node.childNodes;
    for (let i = kids.length - 1; i >= 0; i--) stack.push(kids[i]);
  }
  return n + (names & 0);
}

module.exports = {
  median,
  packageRoot,
  repoRoot,
  option,
  corpusFiles,
  corpus,
  load,
  findProgram,
  writeResults,
  standardName,
  domWalk,
  elementName,
  arrayWalk,
};
