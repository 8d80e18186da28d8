#!/usr/bin/env node
// Streaming parse: the pages of htmlparser-benchmark fed in 64 KB chunks, against the
// one-shot parse of each whole page and against htmlparser2's streaming Parser (with
// domhandler building the tree), and the memory of a 50 MB body streamed in 64 KB chunks.
//
//   node bench/stream.js [--seconds S] [--rounds R] [--json file]
//
// Throughput in MB/s of page bytes (1 MB = 10^6 bytes of UTF-8), the document out:
//   native-core (stream, strings)  createDocumentParser(), write(64 KB string slices), end()
//   native-core (stream, bytes)    the same with 64 KB Buffer slices, labelled UTF-8 (repaired natively)
//   native-core (one-shot)         parseHtmlDocumentNative(page)
//   htmlparser2 Parser.write       new Parser(new DomHandler()), write(64 KB string slices), end()
// Each case runs whole passes over the corpus for S seconds (default 2) in R rounds
// (default 3), keeping the median round; all in this process, turn by turn.
// Memory: in a fresh process per case, the peak RSS growth while a 50 MB body (the corpus
// pages over and over) is parsed: streamed in 64 KB chunks made on the fly, or as one
// string built first (what a one-shot parse of a body needs); the document is kept in
// both, so the difference is the input. The input the streaming parser held at most is
// printed too.
'use strict';
const { execFileSync } = require('node:child_process');
const { packageRoot, option, corpus, load, writeResults, median } = require('./common');

const CHUNK = 64 * 1024;
const BODY = 50 * 1024 * 1024;

function slices(text, size) {
  const out = [];
  for (let i = 0; i < text.length; i += size) out.push(text.slice(i, i + size));
  return out;
}

async function cases() {
  const native = require(packageRoot);
  const htmlparser2 = await load('htmlparser2');
  const { DomHandler } = await load('domhandler');
  const texts = corpus();
  const strings = texts.map((t) => slices(t, CHUNK));
  const bytes = texts.map((t) => {
    const b = Buffer.from(t);
    const out = [];
    for (let i = 0; i < b.length; i += CHUNK) out.push(b.subarray(i, i + CHUNK));
    return out;
  });
  const streamed = (chunks) => {
    // The pages are UTF-8 (the corpus is read as such): labelled so, whatever their <meta> says.
    const p = native.createDocumentParser(typeof chunks[0] === 'string' ? {} : { encoding: 'utf-8' });
    for (const c of chunks) p.write(c);
    return p.end();
  };
  return {
    texts,
    run: {
      'native-core (stream, strings)': () => strings.forEach(streamed),
      'native-core (stream, bytes)': () => bytes.forEach(streamed),
      'native-core (one-shot)': () => texts.forEach((t) => native.parseHtmlDocumentNative(t)),
      'htmlparser2 Parser.write': () =>
        strings.forEach((chunks) => {
          const handler = new DomHandler();
          const parser = new htmlparser2.Parser(handler);
          for (const c of chunks) parser.write(c);
          parser.end();
          return handler.root;
        }),
    },
  };
}

// Child process: peak RSS growth of one way of parsing a 50 MB body.
async function memoryChild(kind) {
  const native = require(packageRoot);
  const texts = corpus();
  const body = function* () {
    let sent = 0;
    for (let i = 0; sent < BODY; i = (i + 1) % texts.length) {
      for (const s of slices(texts[i], CHUNK)) {
        yield s;
        sent += s.length;
      }
    }
  };
  for (let i = 0; i < 4; i++) global.gc();
  const before = process.memoryUsage().rss;
  let peak = before;
  let held = 0;
  const sample = () => {
    peak = Math.max(peak, process.memoryUsage().rss);
  };
  let doc;
  if (kind === 'stream') {
    const parser = native.createDocumentParser();
    for (const chunk of body()) {
      parser.write(chunk);
      held = Math.max(held, parser.retainedBytes);
      sample();
    }
    doc = parser.end();
  } else {
    const whole = [...body()].join('');
    sample();
    doc = native.parseHtmlDocumentNative(whole);
  }
  sample();
  process.stdout.write(JSON.stringify({ peakMB: (peak - before) / 2 ** 20, heldKB: held / 1024, nodes: doc ? 1 : 0 }));
}

async function main() {
  if (process.argv.includes('--memory-child')) return memoryChild(option('--memory-child'));
  const seconds = Number(option('--seconds', '2'));
  const rounds = Number(option('--rounds', '3'));
  const { texts, run } = await cases();
  const bytes = texts.reduce((n, t) => n + Buffer.byteLength(t), 0);
  console.log(`corpus: ${texts.length} pages, ${(bytes / 1e6).toFixed(2)} MB in ${CHUNK / 1024} KB chunks; ${seconds} s per measurement`);
  const speeds = Object.fromEntries(Object.keys(run).map((k) => [k, []]));
  for (let round = 1; round <= rounds; round++) {
    for (const [name, fn] of Object.entries(run)) {
      fn(); // warm-up
      global.gc?.();
      const start = process.hrtime.bigint();
      let passes = 0;
      let elapsed = 0;
      do {
        fn();
        passes++;
        elapsed = Number(process.hrtime.bigint() - start) / 1e9;
      } while (elapsed < seconds);
      const mbps = (bytes * passes) / elapsed / 1e6;
      speeds[name].push(mbps);
      console.log(`  round ${round}: ${name} ${mbps.toFixed(1)} MB/s`);
    }
  }
  const memory = {};
  for (const kind of ['stream', 'one-shot']) {
    memory[kind] = JSON.parse(
      execFileSync(process.execPath, ['--expose-gc', __filename, '--memory-child', kind], { encoding: 'utf8' }),
    );
    console.log(`  memory: ${kind} peak RSS growth ${memory[kind].peakMB.toFixed(0)} MB` +
      (kind === 'stream' ? `, input held at most ${memory[kind].heldKB.toFixed(1)} KB` : ''));
  }
  writeResults([
    {
      title: 'Streaming parse, 64 KB chunks in, document out',
      unit: 'MB/s',
      higherIsBetter: true,
      rows: [{ case: `${texts.length} pages`, results: Object.fromEntries(Object.entries(speeds).map(([k, v]) => [k, median(v)])) }],
    },
    {
      title: 'Peak RSS growth parsing a 50 MB body',
      unit: 'MB',
      higherIsBetter: false,
      rows: [
        {
          case: `64 KB chunks (input held at most ${memory.stream.heldKB.toFixed(0)} KB)`,
          results: { 'native-core (stream)': memory.stream.peakMB, 'native-core (one-shot of the whole body)': memory['one-shot'].peakMB },
        },
      ],
    },
  ]);
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
