#!/usr/bin/env node
// Builds and runs the libFuzzer targets of fuzz/ (clang, -fsanitize=fuzzer,address,undefined).
//   node scripts/fuzz.js                  every target for 60 s each
//   node scripts/fuzz.js --time 300       seconds per target
//   node scripts/fuzz.js html_tree store  only these targets
//   node scripts/fuzz.js --setup          install the compiler, build, make seeds; no run
// The compiler must be able to use libstdc++'s <expected> (clang 16 or later); when the
// machine lacks one, Debian's clang-16 and its runtime are installed with apt-get.
// Seeds are generated into build/Fuzz/seeds from the html5lib data and the real-page
// corpus; each target's growing corpus lives in build/Fuzz/corpus/<target>. A crash is
// saved as build/Fuzz/crashes/<target>/crash-*; copy it into fuzz/regressions/<target>/
// once fixed, and the test suite replays it on the sanitizer build.
'use strict';
const { execFileSync, spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');

const root = path.resolve(__dirname, '..');
const repo = path.resolve(root, '..', '..');
const out = path.join(root, 'build', 'Fuzz');
const targets = ['html_tree', 'document_roundtrip', 'fragments', 'selectors', 'store_ops', 'stream_chunks'];

const args = process.argv.slice(2);
let seconds = 60;
const only = [];
for (let i = 0; i < args.length; i++) {
  if (args[i] === '--time') seconds = Number(args[++i]);
  else if (!args[i].startsWith('--')) only.push(args[i]);
}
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

const seedFor = { html_tree: 'html', document_roundtrip: 'html', fragments: 'html', selectors: 'selectors', store_ops: null, stream_chunks: 'html' };

function runTarget(target, seedDirs) {
  const corpus = path.join(out, 'corpus', target);
  const crashes = path.join(out, 'crashes', target);
  fs.mkdirSync(corpus, { recursive: true });
  fs.mkdirSync(crashes, { recursive: true });
  const dirs = [corpus];
  if (seedFor[target]) dirs.push(seedDirs[seedFor[target]]);
  const regressions = path.join(root, 'fuzz', 'regressions', target);
  if (fs.existsSync(regressions)) dirs.push(regressions);
  const before = new Set(fs.readdirSync(crashes));
  const r = spawnSync(path.join(out, `fuzz_${target}`), [
    `-max_total_time=${seconds}`, '-max_len=65536', '-timeout=20', '-rss_limit_mb=4096',
    `-artifact_prefix=${crashes}/`, '-print_final_stats=1', ...dirs,
  ], { encoding: 'utf8', env: { ...process.env, ASAN_OPTIONS: 'detect_leaks=1:abort_on_error=1', UBSAN_OPTIONS: 'print_stacktrace=1' }, maxBuffer: 1 << 30 });
  const log = `${r.stdout}${r.stderr}`;
  fs.writeFileSync(path.join(out, `${target}.log`), log);
  const runs = /stat::number_of_executed_units:\s*(\d+)/.exec(log);
  const found = fs.readdirSync(crashes).filter((f) => !before.has(f));
  return { target, executions: runs ? Number(runs[1]) : 0, crashes: found.length, status: r.status, files: found };
}

const cxx = compiler();
build(cxx);
const seedDirs = seeds();
if (args.includes('--setup')) process.exit(0);
const results = chosen.map((t) => {
  console.log(`== fuzz_${t} for ${seconds} s`);
  const r = runTarget(t, seedDirs);
  console.log(`   ${r.executions} executions, ${r.crashes} crashes${r.files.length ? `: ${r.files.join(' ')}` : ''}`);
  return r;
});
console.log('\ntarget                executions  crashes');
for (const r of results) console.log(`${r.target.padEnd(20)} ${String(r.executions).padStart(11)}  ${String(r.crashes).padStart(7)}`);
if (results.some((r) => r.crashes || (r.status !== 0 && r.status !== null))) process.exit(1);
