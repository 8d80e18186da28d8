#!/usr/bin/env node
// What one call costs, in ns: the Node-API floor (an empty method, `noop`), the navigation
// methods, nodeName, getAttribute and matchesSelector, beside the same reads through a
// TreeView (no call) and a plain JavaScript property read. Each read runs over every node
// (or element) of the largest corpus page, round after round, for the given time.
//
//   node bench/calls.js [--seconds S] [--json out.json]
'use strict';
const { packageRoot, option, corpus, writeResults } = require('./common');

const seconds = Number(option('--seconds', '2')) / 4;
const native = require(packageRoot);

// ns per call of read(id) over `ids`, repeated until `seconds` have passed. Each row gets
// its own copy of the loop, so that its call site sees one function and inlines it.
const loopSource = `
  let sink = 0;
  for (let i = 0; i < ids.length; i++) sink += read(ids[i]) === null ? 0 : 1; // warm-up
  let calls = 0;
  const start = process.hrtime.bigint();
  let elapsed = 0;
  do {
    for (let i = 0; i < ids.length; i++) sink += read(ids[i]) === null ? 0 : 1;
    calls += ids.length;
    elapsed = Number(process.hrtime.bigint() - start);
  } while (elapsed < seconds * 1e9);
  if (sink < 0) console.log(sink);
  return elapsed / calls;`;
const perCall = (ids, read) => new Function('ids', 'read', 'seconds', 'process', 'console', loopSource)(ids, read, seconds, process, console);

function main() {
  const page = corpus().sort((a, b) => b.length - a.length)[0];
  const doc = native.parseHtmlDocumentNative(page);
  const view = native.treeView(doc);
  const nodes = doc.documentOrderIds(doc.documentNode());
  const elements = nodes.filter((n) => doc.nodeType(n) === 1);
  // The same links as plain objects, for the cost of a property read.
  const objects = nodes.map(() => ({ parent: null }));
  const indexes = nodes.map((_, i) => i);
  const methods = 'native-core methods';
  const views = 'native-core TreeView';
  const rows = [
    ['empty method (noop)', { [methods]: perCall(nodes, (n) => doc.noop(n)) }],
    ['JS property read', { 'plain object': perCall(indexes, (i) => objects[i].parent) }],
    ['parentNode', { [methods]: perCall(nodes, (n) => doc.parentNode(n)), [views]: perCall(nodes, (n) => view.parent(n)) }],
    ['firstChild', { [methods]: perCall(nodes, (n) => doc.firstChild(n)), [views]: perCall(nodes, (n) => view.firstChild(n)) }],
    ['nextSibling', { [methods]: perCall(nodes, (n) => doc.nextSibling(n)), [views]: perCall(nodes, (n) => view.nextSibling(n)) }],
    ['nodeType', { [methods]: perCall(nodes, (n) => doc.nodeType(n)), [views]: perCall(nodes, (n) => view.nodeType(n)) }],
    [
      'nodeName / elementName',
      { [methods]: perCall(elements, (n) => doc.nodeName(n)), [views]: perCall(elements, (n) => view.elementName(n)) },
    ],
    ['getAttribute(class)', { [methods]: perCall(elements, (n) => doc.getAttribute(n, 'class')) }],
    ['matchesSelector(div.a)', { [methods]: perCall(elements, (n) => doc.matchesSelector(n, 'div.a')) }],
  ];
  console.log(`${nodes.length} nodes, ${elements.length} elements\n`);
  console.log('| read | methods (ns) | TreeView (ns) |');
  console.log('|---|---:|---:|');
  for (const [name, r] of rows) {
    const m = r[methods] ?? r['plain object'];
    console.log(`| ${name} | ${m.toFixed(1)} | ${r[views] === undefined ? '' : r[views].toFixed(1)} |`);
  }
  writeResults({
    title: 'Cost of one call (over every node of the largest corpus page)',
    unit: 'ns per call',
    higherIsBetter: false,
    rows: rows.map(([name, results]) => ({ case: name, results })),
  });
}

main();
