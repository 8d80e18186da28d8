#!/usr/bin/env node
// Builds and runs the libFuzzer targets of fuzz/ (clang, -fsanitize=fuzzer,address,undefined).
//   node scripts/fuzz.js                  every target for 60 s, side by side
//   node scripts/fuzz.js --time 300       seconds per target
//   node scripts/fuzz.js --long           every target until 10^7 executions (--runs N to change),
//                                         inputs of up to 4096 bytes (--max-len N; else 65536)
//   node scripts/fuzz.js --jobs 3         at most 3 processes at once (default: cores, at most 6)
// A run counted in executions is split into processes of at most 2.5 * 10^6 executions
// (--part N), so a slow target spreads over several cores; they share the target's corpus
// folder and their executions add up.
//   node scripts/fuzz.js html_tree store  only these targets
//   node scripts/fuzz.js --long html_tree=5e6   a target with its own execution count
//   node scripts/fuzz.js --setup          install the compiler, build, make seeds; no run
//   node scripts/fuzz.js --tally          executions and crash files per target over every
//                                         run's logs in build/Fuzz (runs stopped early included)
// The targets run in parallel, one process each, under nice.
// The compiler must be able to use libstdc++'s <expected> (clang 16 or later); when the
// machine lacks one, Debian's clang-16 and its runtime are installed with apt-get.
// Seeds are generated into build/Fuzz/seeds from the html5lib data and the real-page
// corpus; each target's growing corpus lives in build/Fuzz/corpus/<target>. A crash is
// saved as build/Fuzz/crashes/<target>/crash-*; copy it into fuzz/regressions/<target>/
// once fixed, and the test suite replays it on the sanitizer build.
'use strict';
const { execFileSync, spawn, spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const root = path.resolve(__dirname, '..');
const repo = path.resolve(root, '..', '..');
const out = path.join(root, 'build', 'Fuzz');
const targets = ['html_tree', 'document_roundtrip', 'fragments', 'selectors', 'store_ops', 'generated_html', 'stream_chunks'];

const args = process.argv.slice(2);
let seconds = 60;
let runs = 0;
let part = 2.5e6;
let maxLen = 0;
let jobs = Math.min(6, os.availableParallelism ? os.availableParallelism() : os.cpus().length);
const only = [];
const runsFor = {};
for (let i = 0; i < args.length; i++) {
  if (args[i] === '--time') seconds = Number(args[++i]);
  else if (args[i] === '--runs') runs = Number(args[++i]);
  else if (args[i] === '--jobs') jobs = Math.max(1, Number(args[++i]));
  else if (args[i] === '--part') part = Number(args[++i]);
  else if (args[i] === '--max-len') maxLen = Number(args[++i]);
  else if (args[i] === '--long') runs = runs || 1e7;
  else if (args[i].includes('=')) {
    const [t, n] = args[i].split('=');
    only.push(t);
    runsFor[t] = Number(n);
  } else if (!args[i].startsWith('--')) only.push(args[i]);
}
// A run counted in executions has no time limit. Ten million executions of inputs up to
// 64 KB would take hours per target under the sanitizers; the long run keeps them to
// libFuzzer's usual 4 KB (the short runs and the regression inputs cover large ones).
if (runs) seconds = 0;
maxLen = maxLen || (runs >= 1e7 ? 4096 : 65536);
const chosen = only.length ? only : targets;
for (const t of chosen) {
  if (!targets.includes(t)) {
    console.error(`unknown target ${t} (${targets.join(', ')})`);
    process.exit(2);
  }
}

function have(cmd) {
  return spawnSync(cmd, ['--version'], { stdio: 'ignore' }).status === 0;
}

// A clang whose C++23 mode compiles libstdc++ 12's <expected> and which has libFuzzer.
function compiler() {
  const candidates = [process.env.FUZZ_CXX, 'clang++-16', 'clang++-17', 'clang++-18'].filter(Boolean);
  for (const c of candidates) if (have(c)) return c;
  console.log('== installing clang-16 and its sanitizer runtime (apt-get)');
  const sudo = process.getuid && process.getuid() !== 0 ? ['sudo'] : [];
  const apt = (a) => execFileSync(sudo[0] || 'apt-get', sudo.length ? ['apt-get', ...a] : a, { stdio: 'inherit' });
  apt(['update', '-qq']);
  apt(['install', '-y', '-qq', 'clang-16', 'libclang-rt-16-dev']);
  if (!have('clang++-16')) {
    console.error('clang++-16 is still missing after apt-get');
    process.exit(1);
  }
  return 'clang++-16';
}

function build(cxx) {
  console.log(`== building fuzz targets with ${cxx}`);
  const run = (a) => execFileSync('cmake', a, { stdio: 'inherit' });
  run(['-S', path.join(root, 'fuzz'), '-B', out, `-DCMAKE_CXX_COMPILER=${cxx}`, '-DCMAKE_BUILD_TYPE=RelWithDebInfo']);
  run(['--build', out, '--parallel', process.env.NATIVE_CORE_JOBS || '2', '--target', ...chosen.map((t) => `fuzz_${t}`)]);
}

// Seeds: html5lib tree-construction inputs and tokenizer inputs, the real pages, selector
// texts from the html5lib-independent selector tests. Written, never committed.
function seeds() {
  const dir = path.join(out, 'seeds');
  fs.rmSync(dir, { recursive: true, force: true });
  const html = path.join(dir, 'html');
  const selectors = path.join(dir, 'selectors');
  fs.mkdirSync(html, { recursive: true });
  fs.mkdirSync(selectors, { recursive: true });
  let n = 0;
  const put = (folder, text) => fs.writeFileSync(path.join(folder, `seed-${n++}`), text);
  const h5 = ['/work/shared/html5lib-tests', path.resolve(repo, '..', 'shared', 'html5lib-tests')].find((d) => fs.existsSync(d));
  if (h5) {
    const treeDir = path.join(h5, 'tree-construction');
    for (const f of fs.existsSync(treeDir) ? fs.readdirSync(treeDir).filter((f) => f.endsWith('.dat')) : []) {
      const text = fs.readFileSync(path.join(treeDir, f), 'utf8');
      for (const block of text.split(/\n\n(?=#data\n)/)) {
        const m = /^#data\n([\s\S]*?)\n#(errors|document|script)/m.exec(block);
        if (m) put(html, m[1]);
      }
    }
    const tokDir = path.join(h5, 'tokenizer');
    for (const f of fs.existsSync(tokDir) ? fs.readdirSync(tokDir).filter((f) => f.endsWith('.test')) : []) {
      const json = JSON.parse(fs.readFileSync(path.join(tokDir, f), 'utf8'));
      for (const t of json.tests || []) if (typeof t.input === 'string' && !t.doubleEscaped) put(html, t.input);
    }
  }
  const pages = path.join(repo, 'node_modules', 'htmlparser-benchmark', 'files');
  if (fs.existsSync(pages)) {
    // Real pages are large; a prefix of each keeps the seed set quick to run through.
    for (const f of fs.readdirSync(pages)) put(html, fs.readFileSync(path.join(pages, f)).subarray(0, 16384));
  }
  for (const s of fs.readFileSync(path.join(root, 'fuzz', 'selector_seeds.txt'), 'utf8').split('\n')) {
    if (s.trim()) put(selectors, s);
  }
  return { html, selectors };
}

const seedFor = { html_tree: 'html', document_roundtrip: 'html', fragments: 'html', selectors: 'selectors', store_ops: null, generated_html: null, stream_chunks: 'html' };

// One target in a child process; resolves with its executions and new crash files.
function runTarget(target, seedDirs, count) {
  const corpus = path.join(out, 'corpus', target);
  const crashes = path.join(out, 'crashes', target);
  fs.mkdirSync(corpus, { recursive: true });
  fs.mkdirSync(crashes, { recursive: true });
  const dirs = [corpus];
  if (seedFor[target]) dirs.push(seedDirs[seedFor[target]]);
  const regressions = path.join(root, 'fuzz', 'regressions', target);
  if (fs.existsSync(regressions)) dirs.push(regressions);
  const before = new Set(fs.readdirSync(crashes));
  const limit = count ? [`-runs=${count}`] : [`-max_total_time=${seconds}`];
  const logFile = path.join(out, `${target}.${process.pid}.${serial++}.log`);
  const log = fs.openSync(logFile, 'w');
  const child = spawn('nice', ['-n', '10', path.join(out, `fuzz_${target}`),
    // Every reload of the corpus reads the whole folder that the parallel runs of the
    // target share: once a minute, not libFuzzer's once a second, which took a seventh
    // of a long run's time once the folder held some 30,000 inputs.
    ...limit, `-max_len=${maxLen}`, '-timeout=20', '-rss_limit_mb=4096', '-reload=60',
    `-artifact_prefix=${crashes}/`, '-print_final_stats=1', ...dirs,
  ], { stdio: ['ignore', log, log], env: { ...process.env, ASAN_OPTIONS: 'detect_leaks=1:abort_on_error=1', UBSAN_OPTIONS: 'print_stacktrace=1' } });
  return new Promise((resolve) => {
    child.on('close', (status, signal) => {
      fs.closeSync(log);
      const text = fs.readFileSync(logFile, 'utf8');
      const executed = /stat::number_of_executed_units:\s*(\d+)/.exec(text);
      const found = fs.readdirSync(crashes).filter((f) => !before.has(f));
      resolve({ target, executions: executed ? Number(executed[1]) : 0, crashes: found.length, status, signal, files: found });
    });
  });
}

let serial = 0;

// Runs the chosen targets, at most `jobs` processes at once; sums each target's parts.
async function runAll(seedDirs) {
  // Parts of different targets take turns, so every target moves on from the start.
  const perTarget = chosen.map((t) => {
    const parts = [];
    if (!runs && !runsFor[t]) parts.push({ t, count: 0 });
    for (let left = runsFor[t] ?? runs; left > 0; left -= part) parts.push({ t, count: Math.min(part, left) });
    return parts;
  });
  const queue = [];
  for (let i = 0; perTarget.some((p) => i < p.length); i++) for (const p of perTarget) if (i < p.length) queue.push(p[i]);
  const totals = new Map(chosen.map((t) => [t, { target: t, executions: 0, crashes: 0, failed: false, files: [] }]));
  const worker = async () => {
    while (queue.length) {
      const { t, count } = queue.shift();
      console.log(`== fuzz_${t} ${count ? `for ${count} executions` : `for ${seconds} s`}`);
      const r = await runTarget(t, seedDirs, count);
      console.log(`   ${t}: ${r.executions} executions, ${r.crashes} crashes${r.files.length ? `: ${r.files.join(' ')}` : ''}` +
        `${r.status ? ` (exit ${r.status})` : ''}${r.signal ? ` (${r.signal})` : ''}`);
      const total = totals.get(t);
      total.executions += r.executions;
      total.crashes += r.crashes;
      total.failed ||= r.status !== 0;
      total.files.push(...r.files);
    }
  };
  await Promise.all(Array.from({ length: Math.min(jobs, queue.length) }, worker));
  return [...totals.values()];
}

if (args.includes('--tally')) {
  // libFuzzer prints its final stats also when stopped by SIGINT.
  const sum = new Map(targets.map((t) => [t, { runs: 0, executions: 0 }]));
  for (const f of fs.existsSync(out) ? fs.readdirSync(out).filter((f) => f.endsWith('.log')) : []) {
    const target = f.split('.')[0];
    const executed = /stat::number_of_executed_units:\s*(\d+)/.exec(fs.readFileSync(path.join(out, f), 'utf8'));
    if (!sum.has(target) || !executed) continue;
    sum.get(target).runs++;
    sum.get(target).executions += Number(executed[1]);
  }
  console.log('target                runs   executions  crash files');
  for (const [t, s] of sum) {
    const dir = path.join(out, 'crashes', t);
    const crashes = fs.existsSync(dir) ? fs.readdirSync(dir).length : 0;
    console.log(`${t.padEnd(20)} ${String(s.runs).padStart(5)} ${String(s.executions).padStart(12)} ${String(crashes).padStart(12)}`);
  }
  process.exit(0);
}

const cxx = compiler();
build(cxx);
const seedDirs = seeds();
if (args.includes('--setup')) process.exit(0);
runAll(seedDirs).then((results) => {
  console.log('\ntarget                executions  crashes');
  for (const r of results) console.log(`${r.target.padEnd(20)} ${String(r.executions).padStart(11)}  ${String(r.crashes).padStart(7)}`);
  if (results.some((r) => r.crashes || r.failed)) process.exit(1);
});
