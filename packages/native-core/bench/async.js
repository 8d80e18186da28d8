#!/usr/bin/env node
// Parsing off the JavaScript thread: how long the event loop stalls while a 40 MB
// document parses asynchronously, and the aggregate throughput of 1, 2, 4 and 8
// concurrent async parses against parse5 in as many worker threads.
//
//   node bench/async.js [--seconds S] [--rounds R] [--json file]
//
// Delay: the longest gap between two ticks of a 1 ms timer (setInterval) from the call
// to the settled promise; the 40 MB document is the corpus pages concatenated. Median of
// R rounds (default 5), each after a full collection, so that no earlier document's
// clean-up falls into it; the idle loop's own longest gap is shown beside it.
// Throughput: N lanes, each parsing the corpus pages one after another (async parse of
// the page's text, or of its bytes with the encoding given), for S seconds (default 3)
// after a warm-up; parse5: N worker threads, each parsing the pages' texts in a loop, and
// ours the same way (synchronous parses in N worker threads: what N parses at once reach
// with no hand-over between threads, the ceiling of the async lanes). The synchronous
// single-thread row is there twice: as the package decides (a second thread tokenizes
// ahead while a processor is idle) and on one thread only.
// MB/s of page bytes (10^6 bytes of UTF-8), median of R rounds; beside ours, the CPU
// time the JavaScript thread spent per MB (Linux), the figure that caps many at once,
// and how busy the other threads were against N (the pool's parses: below 100% they
// waited for the JavaScript thread or for a core).
//
// libuv's thread pool has 4 threads unless UV_THREADPOOL_SIZE says otherwise, and its
// size is fixed when the pool first starts: every measurement runs in a child process
// started with UV_THREADPOOL_SIZE=8 (or the caller's larger value).
'use strict';
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { Worker } = require('node:worker_threads');

const { packageRoot, option, corpus, load, median, writeResults } = require('./common');

const seconds = Number(option('--seconds', '3'));
const rounds = Number(option('--rounds', '5'));
const turn = () => new Promise((resolve) => setImmediate(resolve));
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const totalBytes = (texts) => texts.reduce((n, t) => n + Buffer.byteLength(t), 0);

// --- in a child process ---------------------------------------------------------------

// The longest gap between ticks of a 1 ms timer while `work()` runs (resolves).
async function longestGap(work) {
  let last = performance.now();
  let longest = 0;
  const timer = setInterval(() => {
    const now = performance.now();
    if (now - last > longest) longest = now - last;
    last = now;
  }, 1);
  await sleep(5);
  last = performance.now();
  longest = 0;
  const result = await work();
  await sleep(3); // a parse that blocked shows as the gap the next tick ends
  clearInterval(timer);
  return { longest, result };
}

async function delay(kind) {
  const native = require(packageRoot);
  const pages = corpus();
  const parts = [];
  for (let bytes = 0; bytes < 40e6; ) for (const p of pages) if (bytes < 40e6) parts.push(p), (bytes += Buffer.byteLength(p));
  const text = parts.join('');
  const bytes = Buffer.from(text);
  const gaps = [];
  for (let r = 0; r < rounds; r++) {
    global.gc();
    await sleep(50);
    const { longest } = await longestGap(async () => {
      if (kind === 'idle') return sleep(300);
      if (kind === 'sync') return native.parseHtmlDocumentNative(text);
      return kind === 'text' ? native.parseHtmlDocumentAsync(text) : native.parseHtmlDocumentAsync(bytes, { encoding: 'utf-8' });
    });
    gaps.push(longest);
  }
  return { mb: bytes.length / 1e6, median: median(gaps), worst: Math.max(...gaps) };
}

// CPU time of the calling thread in ms (Linux; null elsewhere): what the JavaScript
// thread spends per MB is what caps many parses at once, since it copies every input and
// wraps every result.
function threadCpuMs() {
  try {
    const fields = require('node:fs').readFileSync('/proc/thread-self/stat', 'utf8').split(') ')[1].split(' ');
    return ((Number(fields[11]) + Number(fields[12])) * 1000) / 100; // clock ticks of 10 ms
  } catch {
    return null;
  }
}

async function oursThroughput(lanes, kind) {
  const native = require(packageRoot);
  const texts = corpus();
  const inputs = kind === 'text' ? texts : texts.map((t) => Buffer.from(t));
  const sizes = texts.map((t) => Buffer.byteLength(t));
  const options = kind === 'text' ? undefined : { encoding: 'utf-8' };
  const run = async (ms) => {
    let bytes = 0;
    const end = performance.now() + ms;
    const start = performance.now();
    const cpu = threadCpuMs();
    const processCpu = process.cpuUsage();
    const lane = async (first) => {
      for (let i = first; performance.now() < end; i++) {
        const k = i % inputs.length;
        await native.parseHtmlDocumentAsync(inputs[k], options);
        bytes += sizes[k];
      }
    };
    await Promise.all(Array.from({ length: lanes }, (_, j) => lane(Math.floor((j * inputs.length) / lanes))));
    const mb = bytes / 1e6;
    const elapsed = performance.now() - start;
    const jsMs = cpu === null ? null : threadCpuMs() - cpu;
    const used = process.cpuUsage(processCpu);
    // The other threads' CPU time (the pool's parses, with the release thread and the
    // engine's helpers) over what `lanes` threads could give: near 1 when the parses keep
    // the pool busy, lower when they wait for the JavaScript thread or for a core.
    const poolBusy = jsMs === null ? null : ((used.user + used.system) / 1000 - jsMs) / (lanes * elapsed);
    return { mbps: mb / (elapsed / 1000), jsMsPerMb: jsMs === null ? null : jsMs / mb, poolBusy };
  };
  await run(300);
  const figures = [];
  for (let r = 0; r < rounds; r++) figures.push(await run(seconds * 1000));
  const js = figures.map((f) => f.jsMsPerMb).filter((v) => v !== null);
  const busy = figures.map((f) => f.poolBusy).filter((v) => v !== null);
  return { mbps: median(figures.map((f) => f.mbps)), jsMsPerMb: js.length ? median(js) : null, poolBusy: busy.length ? median(busy) : null };
}

// One parse at a time on the calling thread: the single-thread factor over parse5.
async function syncThroughput(library) {
  const texts = corpus();
  const parse = library === 'parse5' ? (await load('parse5')).parse : require(packageRoot).parseHtmlDocumentNative;
  const mb = totalBytes(texts) / 1e6;
  const pass = () => {
    const start = performance.now();
    for (const t of texts) parse(t);
    return mb / ((performance.now() - start) / 1000);
  };
  pass();
  const figures = [];
  for (let r = 0; r < rounds; r++) {
    const end = performance.now() + seconds * 1000;
    let sum = 0;
    let n = 0;
    do (sum += pass()), n++;
    while (performance.now() < end);
    figures.push(sum / n);
  }
  return median(figures);
}

// A worker thread parsing the pages' texts in a loop, synchronously: parse5, or ours for
// the ceiling of many parses at once with no hand-over between threads.
const WORKER = `
  const { parentPort, workerData } = require('node:worker_threads');
  (async () => {
    const parse = workerData.parse5 ? (await import(workerData.parse5)).parse : require(workerData.native).parseHtmlDocumentNative;
    const texts = workerData.texts;
    const sizes = texts.map((t) => Buffer.byteLength(t));
    parentPort.on('message', ({ ms, first }) => {
      let bytes = 0;
      const end = performance.now() + ms;
      for (let i = first; performance.now() < end; i++) { parse(texts[i % texts.length]); bytes += sizes[i % texts.length]; }
      parentPort.postMessage(bytes);
    });
    parentPort.postMessage('ready');
  })();
`;

async function workerThroughput(library, threads) {
  const texts = corpus();
  const { pathToFileURL } = require('node:url');
  const data = library === 'parse5'
    ? { parse5: pathToFileURL(require.resolve('parse5', { paths: [path.resolve(packageRoot, '..', '..')] })).href }
    : { native: packageRoot };
  const workers = await Promise.all(Array.from({ length: threads }, () => new Promise((resolve, reject) => {
    const w = new Worker(WORKER, { eval: true, workerData: { ...data, texts } });
    w.once('error', reject);
    w.once('message', () => resolve(w));
  })));
  const run = async (ms) => {
    const start = performance.now();
    const counts = await Promise.all(workers.map((w, j) => new Promise((resolve) => {
      w.once('message', resolve);
      w.postMessage({ ms, first: Math.floor((j * texts.length) / threads) });
    })));
    return counts.reduce((a, b) => a + b, 0) / 1e6 / ((performance.now() - start) / 1000);
  };
  await run(300);
  const figures = [];
  for (let r = 0; r < rounds; r++) figures.push(await run(seconds * 1000));
  await Promise.all(workers.map((w) => w.terminate()));
  return median(figures);
}

async function child(what, arg) {
  let value;
  if (what === 'delay') value = await delay(arg);
  else if (what === 'ours-text' || what === 'ours-bytes') value = await oursThroughput(Number(arg), what.slice(5));
  else if (what === 'workers-parse5' || what === 'workers-ours') value = await workerThroughput(what === 'workers-parse5' ? 'parse5' : 'native-core', Number(arg));
  else if (what === 'sync') value = await syncThroughput(arg);
  process.stdout.write(JSON.stringify(value));
}

// --- the parent -------------------------------------------------------------------

function measure(what, arg, env = {}) {
  const pool = Math.max(8, Number(process.env.UV_THREADPOOL_SIZE) || 0);
  const r = spawnSync(process.execPath, ['--expose-gc', __filename, '--child', what, arg,
    '--seconds', String(seconds), '--rounds', String(rounds)], {
    encoding: 'utf8',
    env: { ...process.env, UV_THREADPOOL_SIZE: String(pool), ...env },
    maxBuffer: 1 << 20,
  });
  if (r.status !== 0) throw new Error(`${what} ${arg} failed:\n${r.stderr}`);
  return JSON.parse(r.stdout);
}

function main() {
  const delays = {};
  for (const kind of ['idle', 'text', 'bytes', 'sync']) {
    delays[kind] = measure('delay', kind);
    console.log(`delay ${kind.padEnd(5)}: longest 1 ms timer gap ${delays[kind].median.toFixed(2)} ms (median of ${rounds}, worst ${delays[kind].worst.toFixed(2)} ms)`);
  }
  const mb = delays.text.mb.toFixed(0);
  // As the package decides (a second thread tokenizing ahead while a processor is idle),
  // and on one thread only.
  const sync = { ours: measure('sync', 'native-core'), parse5: measure('sync', 'parse5') };
  const oneThread = measure('sync', 'native-core', { NATIVE_CORE_TOKENIZER_THREAD: '0' });
  console.log(`single thread, synchronous: native-core ${sync.ours.toFixed(0)} MB/s (on one thread only ${oneThread.toFixed(0)}), parse5 ${sync.parse5.toFixed(0)} MB/s (${(sync.ours / sync.parse5).toFixed(1)}x; ${(oneThread / sync.parse5).toFixed(1)}x)`);
  const rows = [];
  for (const n of [1, 2, 4, 8]) {
    const text = measure('ours-text', String(n));
    const bytes = measure('ours-bytes', String(n));
    const results = {
      'native-core async (text)': text.mbps,
      'native-core async (bytes)': bytes.mbps,
      'native-core (worker threads)': measure('workers-ours', String(n)),
      'parse5 (worker threads)': measure('workers-parse5', String(n)),
    };
    rows.push({ case: `${n} at once`, results });
    const js = text.jsMsPerMb === null ? '' : `; JavaScript thread ${text.jsMsPerMb.toFixed(2)} ms CPU per MB of text, ${bytes.jsMsPerMb.toFixed(2)} of bytes; other threads busy ${(text.poolBusy * 100).toFixed(0)}% of ${n} (text)`;
    console.log(`${n} at once: ${Object.entries(results).map(([k, v]) => `${k} ${v.toFixed(0)} MB/s`).join(', ')}${js}`);
  }
  const [one, , , eight] = rows.map((r) => r.results);
  for (const kind of ['text', 'bytes']) {
    const key = `native-core async (${kind})`;
    console.log(`${kind}: 8 at once = ${(eight[key] / one[key]).toFixed(1)}x one; vs parse5 in 8 threads ${(eight[key] / eight['parse5 (worker threads)']).toFixed(1)}x (single-thread factor ${(sync.ours / sync.parse5).toFixed(1)}x)`);
  }
  const workers = (r) => r['native-core (worker threads)'] / r['parse5 (worker threads)'];
  console.log(`worker threads, ours vs parse5: ${workers(one).toFixed(1)}x at 1, ${workers(eight).toFixed(1)}x at 8`);
  writeResults([
    {
      title: `Event-loop delay while a ${mb} MB document parses (longest gap of a 1 ms timer)`,
      unit: 'ms',
      higherIsBetter: false,
      rows: [
        { case: 'idle event loop (baseline)', results: { 'native-core': delays.idle.median } },
        { case: 'parseHtmlDocumentAsync(text)', results: { 'native-core': delays.text.median } },
        { case: 'parseHtmlDocumentAsync(bytes)', results: { 'native-core': delays.bytes.median } },
        { case: 'parseHtmlDocumentNative(text), for contrast', results: { 'native-core': delays.sync.median } },
      ],
    },
    {
      title: `Concurrent parses, aggregate (UV_THREADPOOL_SIZE=${Math.max(8, Number(process.env.UV_THREADPOOL_SIZE) || 0)})`,
      unit: 'MB/s',
      higherIsBetter: true,
      rows: [
        { case: '1 at once, synchronous', results: { 'native-core': sync.ours, parse5: sync.parse5 } },
        { case: '1 at once, synchronous, one thread only', results: { 'native-core': oneThread, parse5: sync.parse5 } },
        ...rows,
      ],
    },
  ]);
}

if (process.argv.includes('--child')) {
  const i = process.argv.indexOf('--child');
  child(process.argv[i + 1], process.argv[i + 2]).catch((e) => {
    console.error(e);
    process.exit(1);
  });
} else {
  main();
}
