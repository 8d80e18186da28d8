#!/usr/bin/env node
// DOM tasks, each library through its own DOM API, side by side in one run, on the
// pages of the htmlparser-benchmark corpus:
//   scrape  parse, then list every a[href] with its href and textContent (MB/s of input)
//   walk    every node by firstChild / nextSibling, reading nodeName (M nodes/s, parse excluded)
//   edit    parse, add a class to every li, insert a span into every p, remove every
//           script, then the document's outerHTML (MB/s of input)
//   build   a 10,000-row table made with createElement / append, then serialized (ms)
//   memory  bytes per node with a wrapper object made for every node (RSS growth after GC)
// Every library runs in a child process of its own; the figures are the median of the rounds.
//
//   node bench/dom.js [--seconds S] [--rounds N] [--only lib,lib] [--json out.json]
'use strict';
const { execFileSync } = require('node:child_process');
const path = require('node:path');

const { packageRoot, repoRoot, option, corpus, load, median, writeResults, domWalk, arrayWalk, elementName } = require('./common');

const ROWS = 10000;

// linkedom leaves the doctype without parent and next sibling, so the document's
// children are walked one by one.
function childWalk(doc) {
  let n = 1;
  for (const child of doc.childNodes) n += domWalk(child);
  return n;
}

// Every node of the tree, by the same walk: for the memory task.
function domNodes(root, out) {
  domWalk(root, () => '', out);
}

function domScrape(doc) {
  let n = 0;
  for (const a of doc.querySelectorAll('a[href]')) n += a.getAttribute('href').length + a.textContent.length;
  return n;
}

function domEdit(doc) {
  for (const li of doc.querySelectorAll('li')) li.classList.add('bench');
  for (const p of doc.querySelectorAll('p')) p.appendChild(doc.createElement('span'));
  for (const s of doc.querySelectorAll('script')) s.remove();
  return doc.documentElement.outerHTML.length;
}

function domBuild(doc) {
  const table = doc.createElement('table');
  for (let i = 0; i < ROWS; i++) {
    const tr = doc.createElement('tr');
    for (let c = 0; c < 3; c++) {
      const td = doc.createElement('td');
      td.append(`r${i}c${c}`);
      tr.append(td);
    }
    table.append(tr);
  }
  doc.body.append(table);
  return table.outerHTML.length;
}

// Each library: parse(text) -> document; scrape, walk(root of parse), edit(document),
// build() and nodes(document, out) for the memory task.
async function libraries() {
  const dom = require(path.join(packageRoot, 'dom'));
  const linkedom = await load('linkedom');
  const { Window } = await load('happy-dom');
  const { JSDOM, VirtualConsole } = require(require.resolve('jsdom', { paths: [repoRoot] }));
  // jsdom reports every stylesheet it cannot parse on the console; nothing here reads it.
  const quiet = { virtualConsole: new VirtualConsole() };
  const nhp = require(require.resolve('node-html-parser', { paths: [repoRoot] }));
  const cheerio = require(require.resolve('cheerio', { paths: [repoRoot] }));
  const standard = { scrape: domScrape, walk: domWalk, edit: domEdit, nodes: domNodes };
  return {
    'native-core/dom': { ...standard, parse: (t) => dom.parseHTML(t), build: () => domBuild(dom.createDocument()) },
    linkedom: {
      ...standard,
      parse: (t) => linkedom.parseHTML(t).document,
      walk: childWalk,
      nodes: (doc, out) => {
        out.push(doc);
        for (const child of doc.childNodes) domNodes(child, out);
      },
      build: () => domBuild(linkedom.parseHTML('<html><head></head><body></body></html>').document),
    },
    'happy-dom': {
      ...standard,
      parse: (t) => {
        const window = new Window();
        window.document.write(t);
        return window.document;
      },
      build: () => domBuild(new Window().document),
      // A window holds on to its document until closed, and closing finishes only once
      // the event loop turns: without this a pass over the corpus runs out of memory.
      done: (doc) => doc.defaultView.happyDOM.close(),
    },
    jsdom: { ...standard, parse: (t) => new JSDOM(t, quiet).window.document, build: () => domBuild(new JSDOM('', quiet).window.document) },
    'node-html-parser': {
      parse: (t) => nhp.parse(t),
      scrape: (root) => {
        let n = 0;
        for (const a of root.querySelectorAll('a[href]')) n += a.getAttribute('href').length + a.textContent.length;
        return n;
      },
      walk: (root) => arrayWalk(root),
      edit: (root) => {
        for (const li of root.querySelectorAll('li')) li.classList.add('bench');
        for (const p of root.querySelectorAll('p')) p.appendChild(new nhp.HTMLElement('span', {}, ''));
        for (const s of root.querySelectorAll('script')) s.remove();
        return root.outerHTML.length;
      },
      build: () => {
        const table = new nhp.HTMLElement('table', {}, '');
        for (let i = 0; i < ROWS; i++) {
          const tr = new nhp.HTMLElement('tr', {}, '');
          for (let c = 0; c < 3; c++) {
            const td = new nhp.HTMLElement('td', {}, '');
            td.appendChild(new nhp.TextNode(`r${i}c${c}`));
            tr.appendChild(td);
          }
          table.appendChild(tr);
        }
        return table.outerHTML.length;
      },
      nodes: (root, out) => arrayWalk(root, out),
    },
    cheerio: {
      parse: (t) => cheerio.load(t),
      scrape: ($) => {
        let n = 0;
        $('a[href]').each((_, a) => {
          n += $(a).attr('href').length + $(a).text().length;
        });
        return n;
      },
      // cheerio's nodes are domhandler's, which have the standard links and nodeName.
      walk: ($) => domWalk($.root()[0], elementName),
      edit: ($) => {
        $('li').addClass('bench');
        $('p').append('<span></span>');
        $('script').remove();
        return $.html().length;
      },
      build: () => {
        const $ = cheerio.load('<table></table>');
        const table = $('table');
        for (let i = 0; i < ROWS; i++) {
          const tr = $('<tr></tr>');
          for (let c = 0; c < 3; c++) tr.append($('<td></td>').text(`r${i}c${c}`));
          table.append(tr);
        }
        return $.html(table).length;
      },
      nodes: ($, out) => domNodes($.root()[0], out),
    },
  };
}

// Repeats fn until `seconds` have passed (at least once); seconds per call.
async function timed(fn, seconds) {
  let calls = 0;
  const start = process.hrtime.bigint();
  let elapsed = 0;
  do {
    await fn();
    calls++;
    elapsed = Number(process.hrtime.bigint() - start) / 1e9;
  } while (elapsed < seconds);
  return elapsed / calls;
}

// Child process: the timed tasks of one library.
async function speedChild(name, seconds) {
  const lib = (await libraries())[name];
  const texts = corpus();
  const bytes = texts.reduce((n, t) => n + Buffer.byteLength(t), 0);
  // Synchronous for every library but one that needs the event loop between pages.
  const pass = (task) => async () => {
    for (const t of texts) {
      const doc = lib.parse(t);
      lib[task](doc);
      if (lib.done) await lib.done(doc);
    }
  };
  const scrape = bytes / (await timed(pass('scrape'), seconds)) / 1e6;
  const edit = bytes / (await timed(pass('edit'), seconds)) / 1e6;
  const docs = texts.map((t) => lib.parse(t));
  let nodes = 0;
  for (const d of docs) nodes += lib.walk(d); // warm-up, and the count
  const walk = nodes / (await timed(() => docs.forEach((d) => lib.walk(d)), seconds)) / 1e6;
  lib.build();
  const build = (await timed(lib.build, seconds)) * 1e3;
  process.stdout.write(JSON.stringify({ scrape, walk, edit, build }));
}

// Child process: memory per node of one library, every node with its wrapper.
async function memoryChild(name, copies) {
  const lib = (await libraries())[name];
  const texts = corpus();
  const page = texts.reduce((a, b) => (Buffer.byteLength(b) > Buffer.byteLength(a) ? b : a));
  const settle = () => {
    for (let i = 0; i < 4; i++) global.gc();
    return process.memoryUsage().rss;
  };
  const kept = [];
  const nodes = [];
  lib.nodes(lib.parse(page), []); // load the library's code before the baseline
  const before = settle();
  for (let i = 0; i < copies; i++) {
    const doc = lib.parse(page);
    kept.push(doc);
    lib.nodes(doc, nodes);
  }
  const after = settle();
  process.stdout.write(JSON.stringify({ perNode: (after - before) / nodes.length, nodes: nodes.length / copies, kept: kept.length }));
}

const fmt = (v) => (v >= 100 ? v.toFixed(0) : v >= 10 ? v.toFixed(1) : v.toFixed(2));

async function main() {
  const seconds = Number(option('--seconds', '2'));
  if (process.argv.includes('--speed-child')) return speedChild(option('--speed-child'), seconds);
  if (process.argv.includes('--memory-child')) return memoryChild(option('--memory-child'), Number(option('--copies', '10')));
  const rounds = Number(option('--rounds', '3'));
  const only = option('--only', null)?.split(',');
  const names = Object.keys(await libraries()).filter((n) => !only || only.includes(n));
  const child = (args) =>
    JSON.parse(
      execFileSync(process.execPath, ['--expose-gc', '--max-old-space-size=8192', __filename, ...args], {
        encoding: 'utf8',
        maxBuffer: 1 << 20,
      }),
    );
  const tasks = ['scrape', 'walk', 'edit', 'build'];
  const results = Object.fromEntries(names.map((n) => [n, Object.fromEntries(tasks.map((t) => [t, []]))]));
  for (let round = 1; round <= rounds; round++) {
    for (const name of names) {
      const r = child(['--speed-child', name, '--seconds', String(seconds)]);
      for (const t of tasks) results[name][t].push(r[t]);
      console.log(`  round ${round}: ${name} scrape ${fmt(r.scrape)} MB/s, walk ${fmt(r.walk)} M nodes/s, edit ${fmt(r.edit)} MB/s, build ${fmt(r.build)} ms`);
    }
  }
  const memory = {};
  for (const name of names) {
    memory[name] = child(['--memory-child', name]);
    console.log(`  memory: ${name} ${fmt(memory[name].perNode)} bytes/node (${memory[name].nodes} nodes per copy)`);
  }
  const row = (label, task, unit, higherIsBetter) => ({
    case: `${label} (${unit})`,
    unit,
    higherIsBetter,
    results: Object.fromEntries(names.map((n) => [n, task === 'memory' ? memory[n].perNode : median(results[n][task])])),
  });
  const rows = [
    row('scrape a[href]', 'scrape', 'MB/s', true),
    row('walk', 'walk', 'M nodes/s', true),
    row('edit and serialize', 'edit', 'MB/s', true),
    row(`build a ${ROWS}-row table`, 'build', 'ms', false),
    row('memory, wrapper per node', 'memory', 'bytes/node', false),
  ];
  console.log(`\n| task | ${names.join(' | ')} |`);
  console.log(`|---|${names.map(() => '---:').join('|')}|`);
  for (const r of rows) console.log(`| ${r.case} | ${names.map((n) => fmt(r.results[n])).join(' | ')} |`);
  writeResults({ title: 'DOM tasks, each library through its own DOM API', unit: 'per row', higherIsBetter: true, rows });
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
