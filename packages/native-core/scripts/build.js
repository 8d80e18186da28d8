#!/usr/bin/env node
// Configures and builds the add-on with CMake, offline.
//   node scripts/build.js            Release (-O2)
//   node scripts/build.js --debug    Debug (-O0 -g)
//   node scripts/build.js --asan     Debug + AddressSanitizer/UBSan
//   node scripts/build.js --all      also the native test and benchmark programs
// NATIVE_CORE_BUILD=Debug|Asan selects the same variants; NATIVE_CORE_JOBS=N sets the number
// of compiler jobs (default: the machine's cores, at most 8).
'use strict';
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

// Compiler jobs for a build: NATIVE_CORE_JOBS, else one per core up to 8 (each g++ job on
// these sources takes up to ~1 GB, and more jobs gain little on a build of ~40 files).
function buildJobs() {
  const asked = Number.parseInt(process.env.NATIVE_CORE_JOBS || '', 10);
  if (asked > 0) return asked;
  const cores = typeof os.availableParallelism === 'function' ? os.availableParallelism() : os.cpus().length;
  return Math.max(1, Math.min(cores, 8));
}

if (require.main !== module) {
  module.exports = { buildJobs };
  return;
}

const root = path.resolve(__dirname, '..');
const arg = process.argv.slice(2);
let variant = process.env.NATIVE_CORE_BUILD || 'Release';
if (arg.includes('--debug')) variant = 'Debug';
if (arg.includes('--asan')) variant = 'Asan';
if (!['Release', 'Debug', 'Asan'].includes(variant)) {
  console.error(`unknown build variant ${variant} (Release, Debug or Asan)`);
  process.exit(2);
}

function nodeApiIncludeDir() {
  try {
    const pkg = require.resolve('node-api-headers/package.json', { paths: [root] });
    const dir = path.join(path.dirname(pkg), 'include');
    if (fs.existsSync(path.join(dir, 'node_api.h'))) return dir;
  } catch {}
  const own = path.resolve(path.dirname(process.execPath), '..', 'include', 'node');
  if (fs.existsSync(path.join(own, 'node_api.h'))) return own;
  console.error('node_api.h not found: run npm install (node-api-headers) first');
  process.exit(1);
}

function have(cmd) {
  try {
    execFileSync(cmd, ['--version'], { stdio: 'ignore' });
    return true;
  } catch {
    return false;
  }
}

if (!have('cmake')) {
  console.error('cmake is required to build native-core (apt-get install cmake g++)');
  process.exit(1);
}

const buildDir = path.join(root, 'build', variant);
const configure = [
  '-S', root, '-B', buildDir,
  `-DCMAKE_BUILD_TYPE=${variant === 'Release' ? 'Release' : 'Debug'}`,
  `-DNC_SANITIZE=${variant === 'Asan' ? 'ON' : 'OFF'}`,
  `-DNODE_API_INCLUDE_DIR=${nodeApiIncludeDir()}`,
];
if (process.env.CXX) configure.push(`-DCMAKE_CXX_COMPILER=${process.env.CXX}`);
const run = (args) => execFileSync('cmake', args, { stdio: 'inherit' });
run(configure);
const jobs = String(buildJobs());
console.log(`native-core: building the ${variant} add-on with ${jobs} parallel jobs`);
// `npm install` builds the add-on only; `--all` (used by the test script) adds the
// native test and benchmark programs.
const targets = arg.includes('--all') ? [] : ['--target', 'native_core'];
// --config picks the configuration of multi-config generators (Visual Studio, Xcode).
const config = variant === 'Release' ? 'Release' : 'Debug';
run(['--build', buildDir, '--config', config, '--parallel', jobs, ...targets]);
