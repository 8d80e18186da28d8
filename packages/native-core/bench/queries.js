#!/usr/bin/env node
// Selector queries side by side in one run: querySelectorAll, querySelector,
// matchesSelector and closest, per selector, over pages of the npm package
// htmlparser-benchmark, for native-core, native-core/dom, css-select (on
// htmlparser2's tree), linkedom, happy-dom and jsdom.
//
//   node bench/queries.js [--pages N] [--seconds S] [--only name,name] [--ops qsa,qs,matches,closest]
//
// Every library parses the same N pages (default 24, spread over the sorted
// corpus) with its own parser. A cell is one operation with one selector: the
// operation runs on every page (querySelectorAll and querySelector from the
// document; matchesSelector and closest on 64 elements spread over each page's
// elements in document order) in whole passes until S seconds (default 0.2)
// have passed, after one warm-up pass. Figures are microseconds per call
// (lower is better); for native-core every call crosses Node-API. css-select
// runs twice: "css-select" with its selectors compiled once, ahead of the clock
// (its fastest use), and "css-select (text)" given the selector text each call;
// it has no closest of its own, so its closest is a parent walk calling is().
// happy-dom hands back the same cached result for a repeated query on an
// unchanged document, and jsdom answers repeated queries faster from state it
// keeps until the next change; timing them on an unchanged document would time
// those caches. So before each of their calls the bench writes one attribute on
// the document element, and subtracts the time of the writes alone. native-core
// keeps no results between calls (only parsed selectors), and neither do
// css-select and linkedom; they run without writes. A difference below 5% of
// the writes' own cost is shown as "noise" and left out of the last column.
// The last column is the best peer's time divided by ours (native-core's): how
// many times faster we are than the fastest other library on that selector.
// native-core/dom is not a peer; its column shows what the DOM adds, and on the
// last rows (selectors only its JavaScript engine runs) what the fallback costs.
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const { performance } = require('node:perf_hooks');

const { median, packageRoot, repoRoot, option, corpusFiles, load, writeResults } = require('./common');

const pageCount = Number(option('--pages', 24));
const seconds = Number(option('--seconds', 0.2));
const only = option('--only', null)?.split(',');
const ops = option('--ops', 'qsa,qs,matches,closest').split(',');
const samplePerPage = 64;

function corpus() {
  const files = corpusFiles();
  const step = Math.max(1, Math.floor(files.length / pageCount));
  const picked = [];
  for (let i = 0; i < files.length && picked.length < pageCount; i += step) picked.push(files[i]);
  return picked.map((f) => fs.readFileSync(f, 'utf8'));
}


const selectors = [
  'div', 'a', 'li', '*', '.hidden', '#header', 'div.clearfix', 'a[href]', 'a[href^="http"]', 'img[alt]',
  '[class~="active"]', 'div > p', 'ul > li', 'ul li a', 'body div a', 'li + li', 'p ~ p',
  'li:first-child', 'li:nth-child(2n+1)', 'p:last-of-type', 'div:not([class])', ':is(h1, h2, h3)',
  'li:has(a)', 'div:has(> img)', 'a, img, script', 'html > body > div div span',
  // Valid CSS the native engine leaves to native-core/dom's JavaScript engine.
  ':empty', 'p:empty', 'input[type="text" i]', 'div:has(> a, > img)', 'li:nth-child(odd of [class])',
];

// The DOM-API libraries share one shape.
function domLibrary(parse, options = {}) {
  let k = 0;
  return {
    parse,
    touch: options.touch ? (doc) => doc.documentElement.setAttribute('data-bench', String(k++)) : null,
    elements: (doc) => Array.from(doc.querySelectorAll('*')),
    qsa: (doc, s) => doc.querySelectorAll(s).length,
    qs: (doc, s) => doc.querySelector(s),
    matches: (doc, el, s) => el.matches(s),
    closest: (doc, el, s) => el.closest(s),
  };
}

async function libraries() {
  const native = require(packageRoot);
  const { parseHTML } = require(path.join(packageRoot, 'dom'));
  const htmlparser2 = await load('htmlparser2');
  const CSSselect = await load('css-select');
  const DomUtils = await load('domutils');
  const linkedom = await load('linkedom');
  const happy = await load('happy-dom');
  const { JSDOM, VirtualConsole } = require(require.resolve('jsdom', { paths: [repoRoot] }));
  const compiled = new Map();
  const compile = (s) => {
    if (!compiled.has(s)) compiled.set(s, CSSselect.compile(s));
    return compiled.get(s);
  };
  const happyWindow = new happy.Window();
  const quiet = new VirtualConsole();
  return {
    'native-core': {
      parse: (text) => native.parseHtmlDocumentNative(text),
      elements: (doc) => doc.documentOrderIdsByFilter(doc.documentNode(), 1).slice(1),
      qsa: (doc, s) => doc.querySelectorAll(doc.documentNode(), s).length,
      qs: (doc, s) => doc.querySelector(doc.documentNode(), s),
      matches: (doc, el, s) => doc.matchesSelector(el, s),
      closest: (doc, el, s) => doc.closest(el, s),
    },
    // The DOM (native-core/dom): the native engine where it answers as CSS does,
    // css-select over the DOM objects elsewhere.
    'native-core/dom': domLibrary((text) => parseHTML(text)),
    'css-select': {
      parse: (text) => htmlparser2.parseDocument(text),
      elements: (doc) => DomUtils.findAll(() => true, doc.children),
      prepare: compile,
      qsa: (doc, s) => CSSselect.selectAll(compile(s), doc).length,
      qs: (doc, s) => CSSselect.selectOne(compile(s), doc),
      matches: (doc, el, s) => CSSselect.is(el, compile(s)),
      closest: (doc, el, s) => {
        const test = compile(s);
        for (let n = el; n && n.type !== 'root'; n = n.parent) if (n.type === 'tag' || n.type === 'script' || n.type === 'style') if (CSSselect.is(n, test)) return n;
        return null;
      },
    },
    // css-select as a DOM layer would call it: with the selector text, compiled on every call.
    'css-select (text)': {
      parse: (text) => htmlparser2.parseDocument(text),
      elements: (doc) => DomUtils.findAll(() => true, doc.children),
      qsa: (doc, s) => CSSselect.selectAll(s, doc).length,
      qs: (doc, s) => CSSselect.selectOne(s, doc),
      matches: (doc, el, s) => CSSselect.is(el, s),
      closest: (doc, el, s) => {
        for (let n = el; n && n.type !== 'root'; n = n.parent) if (n.type === 'tag' || n.type === 'script' || n.type === 'style') if (CSSselect.is(n, s)) return n;
        return null;
      },
    },
    linkedom: domLibrary((text) => new linkedom.DOMParser().parseFromString(text, 'text/html')),
    'happy-dom': domLibrary((text) => new happyWindow.DOMParser().parseFromString(text, 'text/html'), { touch: true }),
    jsdom: domLibrary((text) => new JSDOM(text, { virtualConsole: quiet }).window.document, { touch: true }),
  };
}

function spread(list, n) {
  if (list.length <= n) return list.slice();
  const out = [];
  for (let i = 0; i < n; i++) out.push(list[Math.floor((i * list.length) / n)]);
  return out;
}

// Microseconds per call of `op` with selector `s` over every page, or null when the library rejects it.
function time(lib, pages, op, s) {
  const touch = lib.touch;
  const pass = (work) => {
    let calls = 0;
    for (const page of pages) {
      if (op === 'qsa' || op === 'qs') {
        if (touch) touch(page.doc);
        if (work) lib[op](page.doc, s);
        calls++;
      } else {
        for (const el of page.sample) {
          if (touch) touch(page.doc);
          if (work) lib[op](page.doc, el, s);
        }
        calls += page.sample.length;
      }
    }
    return calls;
  };
  const clock = (work) => {
    let calls = 0;
    const start = performance.now();
    let elapsed = 0;
    do {
      calls += pass(work);
      elapsed = performance.now() - start;
    } while (elapsed < seconds * 1000);
    return (elapsed * 1000) / calls;
  };
  try {
    if (lib.prepare) lib.prepare(s);
    pass(true);
  } catch {
    return null;
  }
  const total = clock(true);
  if (!touch) return total;
  // Below 5% of the writes' own cost the difference is noise: NaN, shown as
  // "noise" and left out of the comparison.
  const writes = clock(false);
  return total - writes < 0.05 * writes ? NaN : total - writes;
}

const fmt = (us) => (us === null ? 'n/a' : Number.isNaN(us) ? 'noise' : us < 10 ? us.toFixed(2) : us < 100 ? us.toFixed(1) : us.toFixed(0));

async function main() {
  const texts = corpus();
  const all = await libraries();
  const names = Object.keys(all).filter((n) => !only || only.includes(n) || n === 'native-core');
  const docs = {};
  for (const name of names) {
    const lib = all[name];
    docs[name] = texts.map((text) => {
      const doc = lib.parse(text);
      return { doc, sample: spread(lib.elements(doc), samplePerPage) };
    });
  }
  const titles = {
    qsa: 'querySelectorAll from the document',
    qs: 'querySelector from the document',
    matches: `matchesSelector on ${samplePerPage} elements per page`,
    closest: `closest from ${samplePerPage} elements per page`,
  };
  console.log(`# Selector queries: microseconds per call, ${texts.length} pages, Node ${process.version}\n`);
  const summary = [];
  const jsonRows = [];
  for (const op of ops) {
    console.log(`## ${titles[op]}\n`);
    console.log(`| selector | ${names.join(' | ')} | best peer / ours |`);
    console.log(`|---|${names.map(() => '---:').join('|')}|---:|`);
    const ratios = [];
    for (const s of selectors) {
      const row = names.map((name) => time(all[name], docs[name], op, s));
      const ours = row[0];
      const peers = row.filter((t, k) => k > 0 && !names[k].startsWith('native-core') && t !== null && !Number.isNaN(t));
      const ratio = ours !== null && peers.length ? Math.min(...peers) / ours : null;
      if (ratio !== null) ratios.push(ratio);
      jsonRows.push({ case: `${op} ${s}`, results: Object.fromEntries(names.map((n, k) => [n, row[k]])) });
      console.log(`| \`${s}\` | ${row.map(fmt).join(' | ')} | ${ratio === null ? 'n/a' : ratio.toFixed(1) + 'x'} |`);
    }
    const line = { op, median: median(ratios), min: Math.min(...ratios) };
    summary.push(line);
    console.log(`\nbest peer / ours: median ${line.median.toFixed(1)}x, lowest ${line.min.toFixed(1)}x\n`);
  }
  console.log('## Summary\n');
  console.log('| operation | median best peer / ours | lowest |');
  console.log('|---|---:|---:|');
  for (const l of summary) console.log(`| ${l.op} | ${l.median.toFixed(1)}x | ${l.min.toFixed(1)}x |`);
  writeResults({
    title: 'Selector queries',
    unit: 'µs per call',
    higherIsBetter: false,
    rows: jsonRows,
    summary: summary.map((l) => ({ case: l.op, median: l.median, lowest: l.min })),
  });
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
