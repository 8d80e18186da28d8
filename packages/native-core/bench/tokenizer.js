#!/usr/bin/env node
// Tokenizer throughput, side by side in one run: our native tokenizer (the program
// bench_tokenizer), htmlparser2's Tokenizer and parse5's Tokenizer, over the pages of
// the npm package htmlparser-benchmark. 1 MB = 10^6 bytes of UTF-8 input.
//
//   node bench/tokenizer.js [--seconds S] [--rounds R] [--repeat K] [--program path/to/bench_tokenizer]
//
// Every tokenizer gets the same treatment: the pages are read once, one warm-up pass,
// then whole passes over all pages until S seconds (default 2) have passed; a pass
// tokenizes each page K times in a row (default 1; K > 1 measures pages already in the
// cache, as a page just read is). The three
// take turns for R rounds (default 3) and each reports its median round, so that load from
// other processes, which comes and goes, does not favour whoever ran in a quiet moment.
// Start tags of raw-text elements switch the tokenizer's state where the tokenizer leaves
// that to its tree builder (ours, parse5's); htmlparser2's Tokenizer does it by itself.
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const { execFileSync } = require('node:child_process');

const { median, option, corpusFiles, corpus, load, findProgram, writeResults } = require('./common');

const seconds = Number(option('--seconds', '2'));
const rounds = Math.max(1, Number(option('--rounds', '3')));
const repeat = Math.max(1, Number(option('--repeat', '1')));

function measure(run, texts, bytes) {
  for (const t of texts) run(t);  // warm-up
  const start = process.hrtime.bigint();
  let passes = 0;
  let elapsed = 0;
  do {
    for (const t of texts) {
      for (let k = 0; k < repeat; k++) run(t);
    }
    passes++;
    elapsed = Number(process.hrtime.bigint() - start) / 1e9;
  } while (elapsed < seconds);
  return { passes, mbps: (bytes * passes * repeat) / elapsed / 1e6 };
}

async function main() {
  const files = corpusFiles();
  const texts = files.map((f) => fs.readFileSync(f, 'utf8'));
  const bytes = files.reduce((n, f) => n + fs.statSync(f).size, 0);
  console.log(`pages: ${files.length} files, ${(bytes / 1e6).toFixed(1)} MB (htmlparser-benchmark)`);
  const program = findProgram('tokenizer', 'NC_BENCH_TOKENIZER');
  if (!program) console.log('bench_tokenizer not found: build first (npm run build) or pass --program');
  const runOurs = () => {
    const args = ['--seconds', String(seconds), '--repeat', String(repeat), ...files];
    const out = execFileSync(program, args, { encoding: 'utf8', maxBuffer: 1 << 24 });
    const m = /total: .* ([0-9.]+) MB\/s/.exec(out);
    if (!m) throw new Error(`unexpected output of ${program}:\n${out}`);
    return Number(m[1]);
  };

  const { Tokenizer: Htmlparser2Tokenizer } = await load('htmlparser2');
  const noop = () => {};
  const callbacks = {
    onattribdata: noop, onattribentity: noop, onattribend: noop, onattribname: noop, oncdata: noop,
    onclosetag: noop, oncomment: noop, ondeclaration: noop, onend: noop, onopentagend: noop,
    onopentagname: noop, onprocessinginstruction: noop, onselfclosingtag: noop, ontext: noop, ontextentity: noop,
  };
  const runHtmlparser2 = () => measure((text) => {
    const t = new Htmlparser2Tokenizer({}, callbacks);
    t.write(text);
    t.end();
  }, texts, bytes).mbps;

  const { Tokenizer: Parse5Tokenizer, TokenizerMode } = await load('parse5');
  const modes = {
    script: TokenizerMode.SCRIPT_DATA, style: TokenizerMode.RAWTEXT, xmp: TokenizerMode.RAWTEXT,
    iframe: TokenizerMode.RAWTEXT, noembed: TokenizerMode.RAWTEXT, noframes: TokenizerMode.RAWTEXT,
    noscript: TokenizerMode.RAWTEXT, title: TokenizerMode.RCDATA, textarea: TokenizerMode.RCDATA,
    plaintext: TokenizerMode.PLAINTEXT,
  };
  const runParse5 = () => measure((text) => {
    let tokenizer;
    const handler = {
      onComment: noop, onDoctype: noop, onEndTag: noop, onEof: noop, onCharacter: noop,
      onNullCharacter: noop, onWhitespaceCharacter: noop,
      onStartTag(token) {
        const mode = modes[token.tagName];
        if (mode !== undefined) tokenizer.state = mode;
      },
    };
    tokenizer = new Parse5Tokenizer({ sourceCodeLocationInfo: false }, handler);
    tokenizer.write(text, true);
  }, texts, bytes).mbps;

  const contenders = [
    ...(program ? [{ name: 'native-core (ours)', run: runOurs }] : []),
    { name: 'htmlparser2 Tokenizer', run: runHtmlparser2 },
    { name: 'parse5 Tokenizer', run: runParse5 },
  ];
  const results = contenders.map((c) => ({ name: c.name, rounds: [] }));
  for (let r = 0; r < rounds; r++) {
    contenders.forEach((c, i) => results[i].rounds.push(c.run()));
  }
  for (const r of results) r.mbps = median(r.rounds);
  console.log(`median of ${rounds} interleaved rounds of ${seconds} s each, each page ${repeat} time(s) in a row:`);

  const ours = results.find((r) => r.name.startsWith('native-core'));
  for (const r of results) {
    let line = `${r.name.padEnd(24)} ${r.mbps.toFixed(1).padStart(8)} MB/s`;
    line += `  (rounds: ${r.rounds.map((v) => v.toFixed(0)).join(', ')})`;
    if (ours && r !== ours) line += `   (ours: ${(ours.mbps / r.mbps).toFixed(1)}x)`;
    console.log(line);
  }
  writeResults({
    title: 'Tokenizer throughput',
    unit: 'MB/s',
    higherIsBetter: true,
    rows: [{ case: 'tokenize corpus', results: Object.fromEntries(results.map((r) => [r.name, r.mbps])) }],
  });
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
