#!/usr/bin/env node
// A DOM walk through the navigation methods, side by side in one run: every page of the
// htmlparser-benchmark corpus is parsed once per library, then walked in document order
// by first child / next sibling / parent links, reading each element's name. Reported in
// million nodes visited per second (parsing excluded). Ours three ways: the DOM's
// TreeReader (views of the store's records, read by slot index), the raw typed arrays,
// the Node-API methods.
//
//   node bench/walk.js [--seconds S] [--json out.json]
'use strict';
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');

const { packageRoot, repoRoot, option, corpus, load, median, writeResults, domWalk: standardDomWalk, standardName, arrayWalk, elementName } = require('./common');

const seconds = Number(option('--seconds', '2'));
const rounds = Number(option('--rounds', '5'));

// The add-on's buffers over the store's records, for the raw-views row: index.js keeps
// them to itself, so they are taken from the add-on itself.
const BASE = 4294967296;
const addon = require(path.join(packageRoot, 'build', process.env.NATIVE_CORE_BUILD || 'Release', 'native_core.node'));
const { _treeViewBuffers: treeViewBuffers } = addon;

// A fresh copy of `f`, compiled again from its text with `scope` as its free variables:
// each row's walk gathers its own type feedback, so no row slows another.
const fresh = (f, scope) => new Function(...Object.keys(scope), `return ${f}`)(...Object.values(scope));

// A function that copies the DOM tree under `doc` into plain objects, one class per name
// that `className(node)` gives, all extending one base that holds the links. Each call
// makes its own classes, so that rows share no getters and no type feedback.
function plainLayout() {
  class PlainNode {
    constructor(name) {
      this.parent = null;
      this.first = null;
      this.next = null;
      this.name = name;
    }
    get parentNode() {
      return this.parent;
    }
    get firstChild() {
      return this.first;
    }
    get nextSibling() {
      return this.next;
    }
    get nodeName() {
      return this.name;
    }
  }
  const classes = new Map();
  return (doc, className) => {
    const copy = (node) => {
      const key = className(node);
      let Class = classes.get(key);
      if (!Class) classes.set(key, (Class = { [key]: class extends PlainNode {} }[key]));
      return new Class(node.nodeName);
    };
    const top = copy(doc);
    const stack = [[doc, top]];
    while (stack.length) {
      const [node, into] = stack.pop();
      let previous = null;
      for (let child = node.firstChild; child; child = child.nextSibling) {
        const made = copy(child);
        made.parent = into;
        if (previous) previous.next = made;
        else into.first = made;
        previous = made;
        stack.push([child, made]);
      }
    }
    return top;
  };
}

// Each library: parse(text) -> root, walk(root) -> nodes visited.
async function libraries() {
  const native = require(packageRoot);
  const { TreeReader } = require(path.join(packageRoot, 'dom', 'tree.js'));
  const parse5 = await load('parse5');
  const htmlparser2 = await load('htmlparser2');
  const linkedom = await load('linkedom');
  const { Window } = await load('happy-dom');
  const { JSDOM, VirtualConsole } = require(require.resolve('jsdom', { paths: [repoRoot] }));
  const nhp = await load('node-html-parser');
  const { parseHTML } = require(path.join(packageRoot, 'dom'));
  // The standard DOM shape: firstChild / nextSibling / parentNode, nodeName of elements.
  const domWalk = (root) => {
    let n = 0;
    let names = 0;
    let node = root;
    while (node) {
      n++;
      if (node.nodeType === 1) names += node.nodeName.length;
      if (node.firstChild) {
        node = node.firstChild;
        continue;
      }
      while (node && node !== root && !node.nextSibling) node = node.parentNode;
      if (!node || node === root) break;
      node = node.nextSibling;
    }
    return n + (names & 0);
  };
  // Ours, walked through `reader`: a TreeReader, or the same reads by the Node-API methods.
  class MethodReader {
    constructor(nd) {
      this.nd = nd;
    }
    parent(n) {
      return this.nd.parentNode(n);
    }
    firstChild(n) {
      return this.nd.firstChild(n);
    }
    nextSibling(n) {
      return this.nd.nextSibling(n);
    }
    nodeType(n) {
      return this.nd.nodeType(n);
    }
  }
  // visit(reader, element) is called for every element; the walk returns the nodes visited.
  const oursWalk = (visit) => fresh(walkOurs, { visit });
  function walkOurs(reader) {
    const root = reader.nd.documentNode();
    let n = 0;
    let seen = 0;
    let node = root;
    while (node !== null) {
      n++;
      if (reader.nodeType(node) === 1) seen += visit(reader, node);
      const first = reader.firstChild(node);
      if (first !== null) {
        node = first;
        continue;
      }
      let next = null;
      while (node !== root && (next = reader.nextSibling(node)) === null) node = reader.parent(node);
      if (node === root) break;
      node = next;
    }
    return n + (seen & 0);
  }
  // The same walk by slot index (node number - 2^32), the form the DOM reads the tree in:
  // the document is slot 0, -1 is none.
  const slotsWalk = (visit) => fresh(walkSlots, { visit });
  function walkSlots(reader) {
    const root = 0;
    let n = 0;
    let seen = 0;
    let node = root;
    for (;;) {
      n++;
      if (reader.nodeTypeAt(node) === 1) seen += visit(reader, node);
      const first = reader.firstChildAt(node);
      if (first >= 0) {
        node = first;
        continue;
      }
      let next = -1;
      while (node !== root && (next = reader.nextSiblingAt(node)) < 0) node = reader.parentAt(node);
      if (node === root) break;
      node = next;
    }
    return n + (seen & 0);
  }
  // Scraping: `class` and `href` of every element, by getAttribute.
  const attributes = (reader, node) =>
    (reader.nd.getAttribute(node, 'class') !== null) + (reader.nd.getAttribute(node, 'href') !== null);
  const slotAttributes = (reader, slot) => attributes(reader, slot + BASE);
  const parse5Walk = (visit) => fresh(walkParse5, { visit });
  function walkParse5(root) {
    let n = 0;
    let seen = 0;
    const stack = [root];
    while (stack.length) {
      const node = stack.pop();
      n++;
      if (node.tagName) seen += visit(node);
      const kids = node.childNodes;
      if (kids) for (let i = kids.length - 1; i >= 0; i--) stack.push(kids[i]);
    }
    return n + (seen & 0);
  }
  const domhandlerWalk = (visit) => fresh(walkDomhandler, { visit });
  function walkDomhandler(root) {
    let n = 0;
    let seen = 0;
    let node = root;
    while (node) {
      n++;
      if (node.type === 'tag') seen += visit(node);
      if (node.children && node.children.length) {
        node = node.children[0];
        continue;
      }
      while (node && node !== root && !node.next) node = node.parent;
      if (!node || node === root) break;
      node = node.next;
    }
    return n + (seen & 0);
  }
  // The standard DOM's walk of dom.js (task 2), every node's nodeName, compiled afresh
  // for each row.
  const standardWalk = () => fresh(standardDomWalk, { standardName });
  const readerOf = (text) => new TreeReader(native.parseHtmlDocumentNative(text));
  const methodsOf = (text) => new MethodReader(native.parseHtmlDocumentNative(text));
  return {
    // The DOM's read path: links, types and names by slot index, without a Node-API call.
    'native-core TreeReader': { parse: readerOf, walk: slotsWalk((r, slot) => r.elementNameAt(slot).qualifiedName.length) },
    'native-core TreeReader scrape': { parse: readerOf, scrape: slotsWalk(slotAttributes) },
    // The same walk over the typed arrays themselves: the ceiling of the views.
    'native-core raw views': {
      parse: (text) => {
        const doc = native.parseHtmlDocumentNative(text);
        const [, slots, elements] = treeViewBuffers(doc);
        return { root: doc.documentNode() - BASE, slots, elements, names: [], doc };
      },
      walk: ({ root, slots, elements, names, doc }) => {
        let n = 0;
        let length = 0;
        let node = root;
        for (;;) {
          n++;
          const word = slots[node * 6 + 5];
          if (word >>> 29 === 3) {
            const id = elements[(word & 0x1fffffff) * 3];
            length += (names[id] ??= doc.nodeName(node + BASE).toLowerCase()).length;
          }
          const first = slots[node * 6 + 1];
          if (first >= 0) {
            node = first;
            continue;
          }
          let next = -1;
          while (node !== root && (next = slots[node * 6 + 4]) < 0) node = slots[node * 6];
          if (node === root) break;
          node = next;
        }
        return n + (length & 0);
      },
    },
    'native-core methods': { parse: methodsOf, walk: oursWalk((r, node) => r.nd.nodeName(node).length) },
    'native-core methods scrape': { parse: methodsOf, scrape: oursWalk(attributes) },
    parse5: { parse: (text) => parse5.parse(text), walk: parse5Walk((node) => node.tagName.length) },
    'parse5 scrape': {
      parse: (text) => parse5.parse(text),
      scrape: parse5Walk((node) => !!node.attrs.find((a) => a.name === 'class') + !!node.attrs.find((a) => a.name === 'href')),
    },
    'htmlparser2+domhandler': { parse: (text) => htmlparser2.parseDocument(text), walk: domhandlerWalk((node) => node.name.length) },
    'htmlparser2+domhandler scrape': {
      parse: (text) => htmlparser2.parseDocument(text),
      scrape: domhandlerWalk((node) => (node.attribs.class !== undefined) + (node.attribs.href !== undefined)),
    },
    // What the standard's interface layout costs a walk: plain objects with the links in
    // fields and the getters on one base class, made with one class per interface of our
    // DOM's nodes (as the standard lays them out) or with two. The walk's reads see as
    // many maps as there are classes.
    'native-core/dom': { layout: true, parse: (text) => parseHTML(text), walk: standardWalk() },
    'plain objects, one class per interface': {
      layout: true,
      parse: ((copy) => (text) => copy(parseHTML(text), (n) => n.constructor.name))(fresh(plainLayout, {})()),
      walk: standardWalk(),
    },
    'plain objects, two classes': {
      layout: true,
      parse: ((copy) => (text) => copy(parseHTML(text), (n) => (n.nodeType === 1 ? 'Element' : 'Node')))(fresh(plainLayout, {})()),
      walk: standardWalk(),
    },
    'node-html-parser': {
      layout: true,
      parse: (text) => nhp.parse(text),
      // Its own childNodes walk, as in dom.js: it has nextSibling on elements only.
      walk: fresh(arrayWalk, { elementName }),
    },
    linkedom: {
      apart: true,
      parse: (text) => new linkedom.DOMParser().parseFromString(text, 'text/html'),
      // linkedom leaves the doctype's nextSibling null, so its children are read
      // through childNodes, first child to last.
      walk: (root) => {
        let n = 0;
        const stack = [root];
        while (stack.length) {
          const node = stack.pop();
          n++;
          if (node.nodeType === 1) void node.nodeName.length;
          const kids = node.childNodes;
          if (kids) for (let i = kids.length - 1; i >= 0; i--) stack.push(kids[i]);
        }
        return n;
      },
    },
    'happy-dom': {
      apart: true,
      parse: (text) => {
        const window = new Window();
        window.document.write(text);
        return window.document;
      },
      walk: domWalk,
    },
    jsdom: {
      apart: true,
      parse: (text) => new JSDOM(text, { virtualConsole: new VirtualConsole() }).window.document, // silent: no CSS warnings
      walk: domWalk,
    },
  };
}

// Nodes visited per second by `walk` over `docs` for `time` seconds.
function measure(walk, docs, time) {
  let visited = 0;
  const start = process.hrtime.bigint();
  let elapsed = 0;
  do {
    for (const d of docs) visited += walk(d);
    elapsed = Number(process.hrtime.bigint() - start) / 1e9;
  } while (elapsed < time);
  return visited / elapsed / 1e6;
}

async function main() {
  const texts = corpus();
  const libs = await libraries();
  const runs = [];
  // Each figure is the median of its rounds. The libraries whose trees are light enough to
  // hold side by side take their rounds in turn, so that a change of the machine's load
  // meets them alike; the heavy DOMs (`apart`) take theirs one library at a time.
  const rate = (x) => x.speeds.push(measure(x.run, x.docs, seconds / rounds));
  const prepare = (name, lib) => {
    let docs;
    try {
      docs = texts.map(lib.parse);
    } catch (e) {
      console.log(`  ${name}: skipped (${e.message})`);
      return null;
    }
    const [out, key, run] = lib.layout ? ['layout', name, lib.walk] : lib.walk ? ['walk', name, lib.walk] : ['scrape', name.replace(/ scrape$/, ''), lib.scrape];
    let nodes = 0;
    for (const d of docs) nodes += run(d); // warm-up
    return { out, key, run, docs, nodes, speeds: [] };
  };
  const only = option('--row', null);
  if (only !== null) {
    const x = prepare(only, libs[only]);
    for (let r = 0; r < rounds; r++) rate(x);
    process.stdout.write(JSON.stringify({ nodes: x.nodes, speeds: x.speeds }));
    return;
  }
  const together = [];
  for (const [name, lib] of Object.entries(libs)) {
    if (lib.apart || lib.layout) continue;
    const x = prepare(name, lib);
    if (x) together.push(x);
  }
  for (let r = 0; r < rounds; r++) together.forEach(rate);
  for (const x of together) x.docs = null;
  runs.push(...together);
  globalThis.gc?.();
  for (const [name, lib] of Object.entries(libs)) {
    if (!lib.apart) continue;
    const x = prepare(name, lib);
    if (!x) continue;
    for (let r = 0; r < rounds; r++) rate(x);
    x.docs = null;
    runs.push(x);
    globalThis.gc?.();
  }
  // The layout rows share property names and shapes: each runs in a process of its own,
  // where no other row's objects reach its getters.
  for (const [name, lib] of Object.entries(libs)) {
    if (!lib.layout) continue;
    const r = spawnSync(process.execPath, [__filename, '--seconds', String(seconds), '--rounds', String(rounds), '--row', name], { encoding: 'utf8' });
    if (r.status !== 0) throw new Error(`${name}: ${r.stderr}`);
    runs.push({ out: 'layout', key: name, ...JSON.parse(r.stdout) });
  }
  const sets = { walk: {}, scrape: {}, layout: {} };
  for (const x of runs) {
    sets[x.out][x.key] = { nodesPerPass: x.nodes, mnodesPerSecond: median(x.speeds) };
    console.log(`  measured ${x.key} (${x.out}): ${median(x.speeds).toFixed(2)} M nodes/s (rounds: ${x.speeds.map((v) => v.toFixed(1)).join(', ')})`);
  }
  const { walk: walks, scrape: scrapes, layout } = sets;
  const titles = [
    ['walk', walks, 'native-core TreeReader'],
    ['scrape (walk + class and href of every element)', scrapes, 'native-core TreeReader'],
    ["walk through node objects, every node's nodeName (the standard's interface layout)", layout, 'native-core/dom'],
  ];
  for (const [title, results, mine] of titles) {
    const ours = results[mine].mnodesPerSecond;
    console.log(`\n${title}\n| library | M nodes/s | nodes per corpus pass | ours / library |`);
    console.log('|---|---:|---:|---:|');
    for (const [name, r] of Object.entries(results)) {
      console.log(`| ${name} | ${r.mnodesPerSecond.toFixed(2)} | ${r.nodesPerPass} | ${(ours / r.mnodesPerSecond).toFixed(2)}x |`);
    }
  }
  const row = (name, results) => ({ case: name, results: Object.fromEntries(Object.entries(results).map(([k, v]) => [k, v.mnodesPerSecond])) });
  writeResults([
    {
      title: 'DOM walk (first child / next sibling / parent, element names)',
      unit: 'M nodes/s',
      higherIsBetter: true,
      rows: [row('walk', walks), row('walk + getAttribute(class, href)', scrapes)],
    },
    {
      title: 'Walk through node objects: what the interface layout costs',
      unit: 'M nodes/s',
      higherIsBetter: true,
      // Plain objects are the floor of the layout, not peers.
      references: ['plain objects, one class per interface', 'plain objects, two classes'],
      rows: [row('walk, nodeName of every node', layout)],
    },
  ]);
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
