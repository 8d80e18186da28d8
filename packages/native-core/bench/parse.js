#!/usr/bin/env node
// Whole-document parsing and serialization, side by side in one run, over the pages of
// the npm package htmlparser-benchmark, plus memory per node while parsed copies of the
// largest page stay alive.
//
//   node bench/parse.js [--seconds S] [--rounds R] [--copies N] [--only name,name] [--json file]
//   node bench/parse.js --tokenizer-thread [--seconds S] [--rounds R]
//
// Parse: text in (a JavaScript string), document out, string conversion included:
//   native-core  parseHtmlDocumentNative(text)
//   parse5       parse5.parse(text)
//   htmlparser2  htmlparser2.parseDocument(text) (a domhandler tree)
//   linkedom     new DOMParser().parseFromString(text, 'text/html')
//   jsdom        new JSDOM(text)
// Serialize: a whole parsed document back to one string (serializeNode(documentNode),
// parse5.serialize, dom-serializer, linkedom's and jsdom's document serialization).
// Both in MB/s of page bytes (1 MB = 10^6 bytes of UTF-8). Parse: warm-up pass, then
// whole passes over all pages until S seconds (default 3) have passed, at least one.
// Serialize: page by page (see serializeThroughput), about S seconds on the clock.
// Each library runs in a fresh child process per round (`node --expose-gc`), so no heap,
// JIT state or leak of one library weighs on another, and each pays for its own start
// (fresh memory included) as a program that parses a batch of pages does. The libraries
// take turns for R rounds (default 5) and each reports the median of its rounds, so
// neither a lucky round nor a burst of load decides a comparison. --json writes the
// figures for bench/run.js.
// --tokenizer-thread: where tokenizing on a second thread pays. Documents of 16 kB to
// 16 MB (the start of the corpus pages joined) parsed by parseHtmlDocumentNative with
// the thread always (NATIVE_CORE_TOKENIZER_THREAD=1), never (=0) and as the package
// decides (unset: while a CPU is idle), each setting in a fresh process per round, on
// the machine as it is and again with every core kept busy by spinning processes; MB/s,
// median of R rounds.
// Memory: for each library a fresh process parses N copies (default
// 40) of the largest page and keeps them; (RSS after GC with the copies alive - RSS after
// GC before) / (N x the library's own node count of one copy).
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const { execFileSync } = require('node:child_process');

const { packageRoot, repoRoot, option, corpus, load, median, writeResults } = require('./common');

// Each library: parse(text) -> document, serialize(document) -> string, count(document) ->
// nodes in its tree (document node and template contents included).
async function libraries() {
  const native = require(packageRoot);
  const parse5 = await load('parse5');
  const htmlparser2 = await load('htmlparser2');
  const domSerializer = await load('dom-serializer');
  const linkedom = await load('linkedom');
  const { JSDOM, VirtualConsole } = require(require.resolve('jsdom', { paths: [repoRoot] }));
  const render = domSerializer.default ?? domSerializer.render;
  const walk = (root, children) => {
    let n = 0;
    const stack = [root];
    while (stack.length) {
      const node = stack.pop();
      n++;
      for (const c of children(node)) stack.push(c);
    }
    return n;
  };
  const domChildren = (node) => {
    const out = [];
    const kids = node.childNodes ?? [];
    for (let i = 0; i < kids.length; i++) out.push(kids[i]);
    if (node.content) out.push(node.content);
    return out;
  };
  return {
    'native-core': {
      parse: (text) => native.parseHtmlDocumentNative(text),
      serialize: (doc) => doc.serializeNode(doc.documentNode()),
      count: (doc) =>
        walk(doc.documentNode(), (n) => {
          const kids = doc.childNodes(n);
          const content = doc.nodeType(n) === 1 ? doc.templateContent(n) : null;
          return content === null ? kids : [...kids, content];
        }),
    },
    // The HTML standard's serialization beside the fixed form: a serialize row only.
    'native-core serializeHtml': {
      serializeOnly: true,
      parse: (text) => native.parseHtmlDocumentNative(text),
      serialize: (doc) => doc.serializeHtml(doc.documentNode(), false),
    },
    parse5: {
      parse: (text) => parse5.parse(text),
      serialize: (doc) => parse5.serialize(doc),
      count: (doc) => walk(doc, (n) => [...(n.childNodes ?? []), ...(n.content ? [n.content] : [])]),
    },
    'htmlparser2+domhandler': {
      parse: (text) => htmlparser2.parseDocument(text),
      serialize: (doc) => render(doc),
      count: (doc) => walk(doc, (n) => n.children ?? []),
    },
    linkedom: {
      parse: (text) => new linkedom.DOMParser().parseFromString(text, 'text/html'),
      serialize: (doc) => doc.toString(),
      count: (doc) => walk(doc, domChildren),
    },
    jsdom: {
      parse: (text) => new JSDOM(text, { virtualConsole: new VirtualConsole() }), // silent: no CSS warnings
      serialize: (dom) => dom.serialize(),
      count: (dom) => walk(dom.window.document, domChildren),
      // A window is not collected until it is closed.
      dispose: (dom) => dom.window.close(),
    },
  };
}

// Parse throughput. A library with `dispose` (jsdom) has each document disposed when the
// next parse begins, on the clock: closing is part of what a jsdom user pays.
function parseThroughput(lib, inputs, bytes, seconds) {
  let last = null;
  const run = lib.dispose
    ? (text) => {
        if (last) lib.dispose(last);
        last = lib.parse(text);
      }
    : lib.parse;
  const mbps = throughput(run, inputs, bytes, seconds);
  if (last) lib.dispose(last);
  return mbps;
}

function throughput(run, inputs, bytes, seconds) {
  for (const x of inputs) run(x); // warm-up
  const start = process.hrtime.bigint();
  let passes = 0;
  let elapsed = 0;
  do {
    for (const x of inputs) run(x);
    passes++;
    elapsed = Number(process.hrtime.bigint() - start) / 1e9;
  } while (elapsed < seconds);
  return (bytes * passes) / elapsed / 1e6;
}

// Serialization, page by page so that only one parsed document lives at a time: each page
// is parsed, serialized once untimed, then serialized `reps` times on the clock, with reps
// set from a first timed pass so the whole takes about S seconds.
function serializeThroughput(lib, texts, bytes, seconds) {
  const timeAll = (reps) => {
    let ns = 0n;
    for (const text of texts) {
      const doc = lib.parse(text);
      lib.serialize(doc);
      const start = process.hrtime.bigint();
      for (let i = 0; i < reps; i++) lib.serialize(doc);
      ns += process.hrtime.bigint() - start;
      if (lib.dispose) lib.dispose(doc);
    }
    return Number(ns) / 1e9;
  };
  const first = timeAll(1);
  const reps = Math.max(1, Math.round(seconds / Math.max(first, 1e-3)));
  const elapsed = reps === 1 ? first : timeAll(reps);
  return (bytes * reps) / elapsed / 1e6;
}

// Child process: parse and serialize throughput of one library, in a heap of its own.
async function throughputChild(name, seconds) {
  const lib = (await libraries())[name];
  const texts = corpus();
  const bytes = texts.reduce((n, t) => n + Buffer.byteLength(t), 0);
  const parse = parseThroughput(lib, texts, bytes, seconds);
  global.gc();
  const serialize = serializeThroughput(lib, texts, bytes, seconds);
  process.stdout.write(JSON.stringify({ parse, serialize }));
}

// Child process: memory per node of one library.
async function memoryChild(name, copies) {
  const libs = await libraries();
  const lib = libs[name];
  const texts = corpus();
  const page = texts.reduce((a, b) => (Buffer.byteLength(b) > Buffer.byteLength(a) ? b : a));
  const probe = lib.parse(page);
  const nodes = lib.count(probe);
  if (lib.dispose) lib.dispose(probe);
  const settle = () => {
    for (let i = 0; i < 4; i++) global.gc();
    return process.memoryUsage().rss;
  };
  const before = settle();
  const kept = [];
  for (let i = 0; i < copies; i++) kept.push(lib.parse(page));
  const after = settle();
  const perNode = (after - before) / (copies * nodes);
  process.stdout.write(JSON.stringify({ nodes, perNode, pageBytes: Buffer.byteLength(page), kept: kept.length }));
}

function fmt(n, width = 9) {
  return n.toFixed(n >= 100 ? 0 : n >= 10 ? 1 : 2).padStart(width);
}

// Child process: MB/s of parseHtmlDocumentNative over documents of each size.
function sizesChild(sizes, seconds) {
  const native = require(packageRoot);
  const all = corpus().join('');
  const out = {};
  for (const size of sizes) {
    const text = all.slice(0, size);
    const mb = Buffer.byteLength(text) / 1e6;
    native.parseHtmlDocumentNative(text);
    let n = 0;
    const start = performance.now();
    do native.parseHtmlDocumentNative(text), n++;
    while (performance.now() - start < seconds * 1000 || n < 3);
    out[size] = (mb * n) / ((performance.now() - start) / 1000);
  }
  process.stdout.write(JSON.stringify(out));
}

function tokenizerThread(seconds, rounds) {
  const os = require('node:os');
  const { spawn } = require('node:child_process');
  const sizes = [16e3, 64e3, 256e3, 1e6, 4e6, 16e6];
  const modes = { always: '1', never: '0', auto: undefined };
  const run = (setting) => {
    const env = { ...process.env };
    if (setting === undefined) delete env.NATIVE_CORE_TOKENIZER_THREAD;
    else env.NATIVE_CORE_TOKENIZER_THREAD = setting;
    return JSON.parse(execFileSync(process.execPath, [__filename, '--sizes-child', sizes.join(','), '--seconds', String(seconds)], { encoding: 'utf8', env }));
  };
  const rows = [];
  for (const load of ['as is', 'all cores busy']) {
    const spinners = load === 'as is' ? [] : Array.from({ length: os.availableParallelism() }, () => spawn(process.execPath, ['-e', 'for (;;) {}'], { stdio: 'ignore' }));
    try {
      const got = { always: [], never: [], auto: [] };
      for (let r = 0; r < rounds; r++) for (const [mode, setting] of Object.entries(modes)) got[mode].push(run(setting));
      for (const size of sizes) {
        const m = Object.fromEntries(Object.keys(modes).map((k) => [k, median(got[k].map((g) => g[size]))]));
        rows.push({ case: `${load}, ${size / 1e3} kB`, results: { 'native-core, thread always': m.always, 'native-core, never': m.never, 'native-core, as decided': m.auto } });
        console.log(`${load.padEnd(15)} ${String(size / 1e3).padStart(6)} kB: always ${fmt(m.always, 5)}, never ${fmt(m.never, 5)}, as decided ${fmt(m.auto, 5)} MB/s (always/never ${(m.always / m.never).toFixed(2)}x)`);
      }
    } finally {
      for (const p of spinners) p.kill();
    }
  }
  writeResults([{ title: 'Tokenizer thread: parseHtmlDocumentNative by document size', unit: 'MB/s', higherIsBetter: true, rows }]);
}

async function main() {
  const seconds = Number(option('--seconds', '3'));
  if (process.argv.includes('--sizes-child')) return sizesChild(option('--sizes-child').split(',').map(Number), seconds);
  if (process.argv.includes('--tokenizer-thread')) return tokenizerThread(seconds, Number(option('--rounds', '3')));
  if (process.argv.includes('--memory-child')) return memoryChild(option('--memory-child'), Number(option('--copies', '40')));
  if (process.argv.includes('--throughput-child')) return throughputChild(option('--throughput-child'), seconds);
  const copies = Number(option('--copies', '40'));
  const only = option('--only', null)?.split(',');
  const texts = corpus();
  const bytes = texts.reduce((n, t) => n + Buffer.byteLength(t), 0);
  const libs = await libraries();
  const names = Object.keys(libs).filter((n) => !only || only.includes(n));
  console.log(`corpus: ${texts.length} pages, ${(bytes / 1e6).toFixed(2)} MB; ${seconds} s per measurement`);

  const rounds = Number(option('--rounds', '5'));
  const child = (args) =>
    JSON.parse(
      execFileSync(process.execPath, ['--expose-gc', '--max-old-space-size=8192', __filename, ...args], {
        encoding: 'utf8',
        maxBuffer: 1 << 20,
      }),
    );
  const rows = names.map((name) => ({ name, parses: [], serializes: [], serializeOnly: !!libs[name].serializeOnly }));
  for (let round = 1; round <= rounds; round++) {
    for (const r of rows) {
      const speed = child(['--throughput-child', r.name, '--seconds', String(seconds)]);
      r.parses.push(speed.parse);
      r.serializes.push(speed.serialize);
      console.log(`  round ${round}: ${r.name} parse ${fmt(speed.parse, 0)} MB/s, serialize ${fmt(speed.serialize, 0)} MB/s`);
    }
  }
  for (const r of rows) {
    r.parse = median(r.parses);
    r.serialize = median(r.serializes);
  }
  for (const r of rows) {
    if (r.serializeOnly) continue;
    Object.assign(r, child(['--memory-child', r.name, '--copies', String(copies)]));
    console.log(`  memory: ${r.name} ${fmt(r.perNode, 0)} bytes/node`);
  }

  const base = rows.find((r) => r.name === 'parse5');
  const peer = rows.find((r) => r.name === 'htmlparser2+domhandler');
  console.log(`\nmedian of ${rounds} rounds, each in a fresh process`);
  console.log(`${'library'.padEnd(24)}${'parse MB/s'.padStart(11)}${'vs parse5'.padStart(10)}${'serialize MB/s'.padStart(15)}${'vs parse5'.padStart(10)}${'bytes/node'.padStart(11)}${'vs h2+dh'.padStart(9)}`);
  for (const r of rows) {
    const rel = (v, b) => (b ? `${(v / b).toFixed(2)}x` : '-').padStart(10);
    if (r.serializeOnly) {
      console.log(`${r.name.padEnd(24)}${'-'.padStart(11)}${'-'.padStart(10)}${fmt(r.serialize, 15)}${rel(r.serialize, base?.serialize)}`);
      continue;
    }
    console.log(
      `${r.name.padEnd(24)}${fmt(r.parse, 11)}${rel(r.parse, base?.parse)}${fmt(r.serialize, 15)}${rel(r.serialize, base?.serialize)}` +
        `${fmt(r.perNode, 11)}${(peer ? `${(r.perNode / peer.perNode).toFixed(2)}x` : '-').padStart(9)}`,
    );
  }
  const page = rows.find((r) => !r.serializeOnly);
  console.log(`\nmemory: ${copies} copies of the largest page (${(page.pageBytes / 1e3).toFixed(0)} kB; nodes per copy: ` +
    rows.filter((r) => !r.serializeOnly).map((r) => `${r.name} ${r.nodes}`).join(', ') + ')');

  const set = (title, unit, higherIsBetter, caseName, field) => ({
    title,
    unit,
    higherIsBetter,
    rows: [
      {
        case: caseName,
        results: Object.fromEntries(rows.filter((r) => field === 'serialize' || !r.serializeOnly).map((r) => [r.name, r[field]])),
      },
    ],
  });
  writeResults([
    set('Whole-document parse, string in', 'MB/s', true, `${texts.length} pages`, 'parse'),
    set('Serialize whole documents to a string', 'MB/s', true, `${texts.length} pages`, 'serialize'),
    set('Memory per node, RSS growth after GC', 'bytes/node', false, `${copies} copies of the largest page`, 'perNode'),
  ]);
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
