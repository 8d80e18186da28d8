#!/usr/bin/env node
// Cost of wide elements: one element with N distinct attributes or N class tokens, built by
// the parser and by setAttribute, then looked up and removed name by name; N elements
// sharing a class or an id, each losing it; and one parent of N children, its far siblings
// compared. Near-linear operations keep their time per
// thousand flat as N grows (the growth column shows the exponent k of
// time ~ N^k between the two largest N); a quadratic one multiplies it by ten per step.
//
//   node bench/wide.js [--counts 1000,10000,100000] [--repeats 3] [--json file]
'use strict';
const fs = require('node:fs');
const { parseHtmlDocumentNative, NativeDocument } = require('..');

const option = (name, fallback) => {
  const i = process.argv.indexOf(name);
  return i >= 0 && i + 1 < process.argv.length ? process.argv[i + 1] : fallback;
};
const counts = option('--counts', '1000,10000,100000').split(',').map(Number);

const names = (n) => Array.from({ length: n }, (_, i) => `a${i}`);
const tokens = (n) => Array.from({ length: n }, (_, i) => `c${i}`).join(' ');

// Each case: set-up outside the clock, then the measured step.
const cases = {
  'parse N attributes': (n) => {
    const html = `<div ${names(n).join(' ')}></div>`;
    return () => parseHtmlDocumentNative(html);
  },
  'parse N attributes on <svg>': (n) => {
    const html = `<svg ${names(n).join(' ')}></svg>`;
    return () => parseHtmlDocumentNative(html);
  },
  'parse N attributes on a 2nd <body>': (n) => {
    const html = `<body><body ${names(n).join(' ')}>`;
    return () => parseHtmlDocumentNative(html);
  },
  'setAttribute N names': (n) => {
    const doc = new NativeDocument();
    const el = doc.createElement('div');
    const list = names(n);
    return () => {
      for (const name of list) doc.setAttribute(el, name, 'v');
    };
  },
  'getAttribute N names': (n) => {
    const doc = new NativeDocument();
    const el = doc.createElement('div');
    const list = names(n);
    for (const name of list) doc.setAttribute(el, name, 'v');
    return () => {
      for (const name of list) doc.getAttribute(el, name);
    };
  },
  'removeAttribute N names (last first)': (n) => {
    const doc = new NativeDocument();
    const el = doc.createElement('div');
    const list = names(n);
    for (const name of list) doc.setAttribute(el, name, 'v');
    return () => {
      for (let i = list.length - 1; i >= 0; i--) doc.removeAttribute(el, list[i]);
    };
  },
  'removeAttribute N names (first first)': (n) => {
    const doc = new NativeDocument();
    const el = doc.createElement('div');
    const list = names(n);
    for (const name of list) doc.setAttribute(el, name, 'v');
    return () => {
      for (const name of list) doc.removeAttribute(el, name);
    };
  },
  'parse N class tokens': (n) => {
    const html = `<div class="${tokens(n)}"></div>`;
    return () => parseHtmlDocumentNative(html).elementsByClassName(0x100000000, 'c0');
  },
  'setAttribute class of N tokens': (n) => {
    const doc = new NativeDocument();
    const el = doc.createElement('div');
    doc.appendChild(doc.body(), el);
    const value = tokens(n);
    return () => doc.setAttribute(el, 'class', value);
  },
  'elementsByClassName N tokens': (n) => {
    const doc = new NativeDocument();
    const el = doc.createElement('div');
    doc.appendChild(doc.body(), el);
    const value = tokens(n);
    doc.setAttribute(el, 'class', value);
    return () => doc.elementsByClassName(doc.documentNode(), value);
  },
  // N elements sharing one class or one id, indexed, each of which loses it.
  'removeAttribute class of N elements sharing it': (n) => {
    const doc = parseHtmlDocumentNative('<p class=c>'.repeat(n));
    const items = doc.elementsByClassName(doc.documentNode(), 'c');
    return () => {
      for (const p of items) doc.removeAttribute(p, 'class');
    };
  },
  'removeAttribute id of N elements sharing it': (n) => {
    const doc = parseHtmlDocumentNative('<p id=x>'.repeat(n));
    const items = doc.elementsById('x');
    return () => {
      for (const p of items) doc.removeAttribute(p, 'id');
    };
  },
  // A wide parent: far siblings compared, first against last inwards.
  'compareDocumentPosition N sibling pairs': (n) => {
    const doc = parseHtmlDocumentNative(`<ul>${'<li>'.repeat(n)}</ul>`);
    const items = doc.childNodes(doc.querySelector(doc.documentNode(), 'ul'));
    return () => {
      for (let i = 0; i < n; i++) doc.compareDocumentPosition(items[i], items[n - 1 - i]);
    };
  },
};

const results = {};
// The best of a few runs, each on a fresh set-up: one run is at the mercy of a busy machine.
const repeats = Number(option('--repeats', '3'));
for (const n of counts) {
  for (const [name, make] of Object.entries(cases)) {
    let best = Infinity;
    for (let r = 0; r < repeats; r++) {
      const run = make(n);
      const t = process.hrtime.bigint();
      run();
      best = Math.min(best, Number(process.hrtime.bigint() - t) / 1e6);
    }
    (results[name] ??= {})[n] = best;
  }
}

const pad = (s, w) => String(s).padStart(w);
console.log('wide elements: ms per run (ms per 1000)\n');
const width = Math.max(...Object.keys(results).map((name) => name.length)) + 2;
console.log(`${'operation'.padEnd(width)}${counts.map((n) => pad(n, 20)).join('')}   growth`);
for (const [name, row] of Object.entries(results)) {
  const cells = counts.map((n) => pad(`${row[n].toFixed(1)} (${((row[n] / n) * 1000).toFixed(2)})`, 20));
  const measured = counts.filter((n) => row[n] >= 0.5);
  let growth = 'n/a';
  if (measured.length >= 2) {
    const [a, b] = measured.slice(-2);
    growth = `n^${(Math.log(row[b] / row[a]) / Math.log(b / a)).toFixed(2)}`;
  }
  console.log(`${name.padEnd(width)}${cells.join('')}   ${growth}`);
}

const json = option('--json', null);
if (json) {
  const rows = [];
  for (const [name, row] of Object.entries(results))
    for (const n of counts) rows.push({ case: `${name.replace('N', String(n))}`, results: { 'native-core': row[n] } });
  fs.writeFileSync(json, JSON.stringify({ title: 'Wide elements', unit: 'ms', higherIsBetter: false, rows }, null, 2));
}
