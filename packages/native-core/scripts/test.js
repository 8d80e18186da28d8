#!/usr/bin/env node
// The test command: builds everything (add-on and native test programs), runs the
// C++ unit tests, the html5lib conformance suites and the JavaScript tests.
// Exits non-zero when anything fails.
//   --native-only   skip the JavaScript tests
//   --asan          the same on the sanitizer build
'use strict';
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');

const root = path.resolve(__dirname, '..');
const args = process.argv.slice(2);
const variant = args.includes('--asan') ? 'Asan' : process.env.NATIVE_CORE_BUILD || 'Release';
const env = { ...process.env, NATIVE_CORE_BUILD: variant };
let failed = [];

function step(name, cmd, cmdArgs, options = {}) {
  console.log(`\n== ${name}`);
  const r = spawnSync(cmd, cmdArgs, { stdio: 'inherit', env: { ...env, ...options.env }, cwd: options.cwd || root });
  if (r.status !== 0) failed.push(name);
  return r.status === 0;
}

const buildArgs = [path.join(__dirname, 'build.js'), '--all'];
if (variant === 'Asan') buildArgs.push('--asan');
if (variant === 'Debug') buildArgs.push('--debug');
if (!step('build', process.execPath, buildArgs)) process.exit(1);

const bin = path.join(root, 'build', variant);
const unit = path.join(bin, 'nc_unit_tests');
if (fs.existsSync(unit)) step('C++ unit tests', unit, ['--gtest_brief=1']);
// Node with the add-on of the sanitizer build (the conformance script's encoding suite and
// the JavaScript tests load it).
const asanEnv = {};
if (variant === 'Asan') {
  // The add-on is loaded into a Node binary built without the sanitizer runtime.
  const lib = spawnSync(process.env.CXX || 'g++', ['-print-file-name=libasan.so'], { encoding: 'utf8' }).stdout.trim();
  asanEnv.LD_PRELOAD = lib;
  // Leaks are checked at exit too: the add-on's allocations are reachable from Node's own
  // heap only while their objects live, so a store that is never freed shows up. Node and
  // V8 leave their own memory to the exit (child processes such as tsc show it), so a leak
  // whose allocating function lies in the Node binary is not reported; the allocation
  // stack is cut to that one caller so that code of ours called from Node still counts.
  // (For a readable leak report, rerun with malloc_context_size=30 and no suppressions.)
  const suppressions = path.join(bin, 'lsan-node.supp');
  fs.writeFileSync(suppressions, `leak:^${fs.realpathSync(process.execPath)}$\n`);
  asanEnv.ASAN_OPTIONS = 'detect_leaks=1:abort_on_error=1:malloc_context_size=2';
  asanEnv.LSAN_OPTIONS = `suppressions=${suppressions}:print_suppressions=0`;
  asanEnv.UBSAN_OPTIONS = 'print_stacktrace=1:halt_on_error=1';
}

step('html5lib conformance', process.execPath, [path.join(__dirname, 'conformance.js'), '--build', variant], { env: asanEnv });

// Saved fuzz crash cases, replayed through the fuzz targets (a plain main instead of libFuzzer).
const regressions = path.join(root, 'fuzz', 'regressions');
for (const target of fs.existsSync(regressions) ? fs.readdirSync(regressions).sort() : []) {
  const program = path.join(bin, `fuzz_replay_${target}`);
  if (!fs.existsSync(program)) {
    console.error(`no replay program for fuzz regressions of ${target}`);
    failed.push(`fuzz regressions ${target}`);
    continue;
  }
  step(`fuzz regressions: ${target}`, program, [path.join(regressions, target)]);
}

if (!args.includes('--native-only')) {
  const testDir = path.join(root, 'test');
  const files = fs.readdirSync(testDir).filter((f) => f.endsWith('.test.js')).map((f) => path.join(testDir, f));
  step('JavaScript tests', process.execPath, ['--test', '--test-reporter=dot', ...files], { env: asanEnv });
}

if (failed.length) {
  console.error(`\nFAILED: ${failed.join(', ')}`);
  process.exit(1);
}
console.log('\nall tests passed');
