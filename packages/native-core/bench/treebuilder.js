#!/usr/bin/env node
// Whole-document parse throughput, side by side in one run: our parser (tokenizer + tree
// builder, the program bench_treebuilder, into a counting sink and into the RecordingSink
// that keeps the tree), parse5.parse and htmlparser2.parseDocument, over the pages of the
// npm package htmlparser-benchmark. 1 MB = 10^6 bytes of UTF-8 input.
//
//   node bench/treebuilder.js [--seconds S] [--rounds R] [--program path/to/bench_treebuilder]
//
// Every parser gets the same treatment: the pages are read once, one warm-up pass, then
// whole passes over all pages until S seconds (default 2) have passed. The parsers take
// turns for R rounds (default 3) and each reports its median round, so a busy machine skews
// no one in particular.
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const { execFileSync } = require('node:child_process');

const { median, option, corpusFiles, load, findProgram, writeResults } = require('./common');

const seconds = Number(option('--seconds', '2'));
const rounds = Math.max(1, Number(option('--rounds', '3')));

function measure(run, texts, bytes) {
  for (const t of texts) run(t);  // warm-up
  const start = process.hrtime.bigint();
  let passes = 0;
  let elapsed = 0;
  do {
    for (const t of texts) run(t);
    passes++;
    elapsed = Number(process.hrtime.bigint() - start) / 1e9;
  } while (elapsed < seconds);
  return { passes, mbps: (bytes * passes) / elapsed / 1e6 };
}

async function main() {
  const files = corpusFiles();
  const texts = files.map((f) => fs.readFileSync(f, 'utf8'));
  const bytes = files.reduce((n, f) => n + fs.statSync(f).size, 0);
  console.log(`pages: ${files.length} files, ${(bytes / 1e6).toFixed(1)} MB (htmlparser-benchmark)`);
  const program = findProgram('treebuilder', 'NC_BENCH_TREEBUILDER');
  if (!program) console.log('bench_treebuilder not found: build first (npm run build -- --all) or pass --program');
  const parse5 = await load('parse5');
  const htmlparser2 = await load('htmlparser2');

  const rounds_ = new Map();
  const keep = (name, mbps, extra = {}) => {
    if (!rounds_.has(name)) rounds_.set(name, { name, all: [], ...extra });
    rounds_.get(name).all.push(mbps);
  };
  for (let round = 0; round < rounds; round++) {
    if (program) {
      const out = execFileSync(program, ['--seconds', String(seconds), ...files], { encoding: 'utf8', maxBuffer: 1 << 24 });
      const counting = /counting sink: .* ([0-9.]+) MB\/s/.exec(out);
      const recording = /recording sink: .* ([0-9.]+) MB\/s/.exec(out);
      if (!counting || !recording) throw new Error(`unexpected output of ${program}:\n${out}`);
      keep('native-core (counting sink)', Number(counting[1]), { ours: true });
      keep('native-core (recording sink)', Number(recording[1]));
    }
    keep('parse5.parse', measure((text) => parse5.parse(text), texts, bytes).mbps);
    keep('htmlparser2.parseDocument', measure((text) => htmlparser2.parseDocument(text), texts, bytes).mbps);
  }
  const results = [...rounds_.values()].map(({ all, ...r }) => ({ ...r, mbps: median(all) }));

  const ours = results.find((r) => r.ours);
  for (const r of results) {
    let line = `${r.name.padEnd(30)} ${r.mbps.toFixed(1).padStart(8)} MB/s`;
    if (ours && !r.name.startsWith('native-core')) line += `   (ours: ${(ours.mbps / r.mbps).toFixed(1)}x)`;
    console.log(line);
  }
  writeResults({
    title: 'Tree construction, whole documents (no store)',
    unit: 'MB/s',
    higherIsBetter: true,
    rows: [{ case: 'parse corpus', results: Object.fromEntries(results.map((r) => [r.name, r.mbps])) }],
  });
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
