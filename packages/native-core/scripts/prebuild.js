#!/usr/bin/env node
// Builds the binaries that the package ships (prepack): release builds of the add-on in
// build/Prebuild-<platform>, copied to prebuilds/<platform>/native_core.node.
//   linux-x64     built with the machine's g++
//   linux-arm64   cross-compiled with Debian's aarch64 toolchain (g++-aarch64-linux-gnu,
//                 installed with apt-get when missing)
// Both are linked for glibc 2.28 and later with the C++ runtime inside (NC_GLIBC_FLOOR in
// CMakeLists.txt) and checked against that floor (scripts/glibc-floor.js); the x64 one must
// also load here and make a document. The arm64 one is run under qemu by test:runtimes.
//   node scripts/prebuild.js                    build both and copy them to prebuilds/
//   node scripts/prebuild.js --only linux-x64   one of them (to build/ only, with --no-copy)
//   node scripts/prebuild.js --clean            remove prebuilds/ again (postpack)
// NATIVE_CORE_PREBUILDS=linux-x64 limits `npm pack` (prepack) to the targets named.
'use strict';
const { execFileSync, spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { buildJobs } = require('./build.js');
const { checkFloor, describe } = require('./glibc-floor.js');
const { ensureCommand } = require('./system.js');

const root = path.resolve(__dirname, '..');
const prebuilds = path.join(root, 'prebuilds');

// The prebuilt platforms: how to compile for each and which ELF machine the result is.
const TARGETS = {
  'linux-x64': { arch: 'x64', processor: 'x86_64', cxx: 'g++', apt: 'g++', machine: 'X86-64' },
  'linux-arm64': {
    arch: 'arm64',
    processor: 'aarch64',
    cxx: 'aarch64-linux-gnu-g++',
    apt: 'g++-aarch64-linux-gnu',
    machine: 'AArch64',
  },
};

const args = process.argv.slice(2);
if (args.includes('--clean')) {
  fs.rmSync(prebuilds, { recursive: true, force: true });
  process.exit(0);
}
if (process.platform !== 'linux' || process.arch !== 'x64') {
  console.error(`prebuild: the prebuilt binaries are made on linux-x64, not ${process.platform}-${process.arch}`);
  process.exit(1);
}
const onlyAt = args.indexOf('--only');
const named = onlyAt >= 0 ? args[onlyAt + 1] : process.env.NATIVE_CORE_PREBUILDS;
const chosen = named ? named.split(',') : Object.keys(TARGETS);
for (const name of chosen) {
  if (!TARGETS[name]) {
    console.error(`prebuild: unknown target ${name} (${Object.keys(TARGETS).join(', ')})`);
    process.exit(2);
  }
}

function nodeApiIncludeDir() {
  const pkg = require.resolve('node-api-headers/package.json', { paths: [root] });
  return path.join(path.dirname(pkg), 'include');
}

function elfMachine(file) {
  const out = execFileSync('readelf', ['-h', file], { encoding: 'utf8' });
  return /Machine:\s+(.*)/.exec(out)?.[1].trim() ?? '';
}

// Builds one target; returns the built file, checked.
function build(name) {
  const t = TARGETS[name];
  ensureCommand(t.cxx, t.apt, 'prebuild');
  const buildDir = path.join(root, 'build', `Prebuild-${name}`);
  const run = (a) => execFileSync('cmake', a, { stdio: 'inherit' });
  const configure = [
    '-S', root, '-B', buildDir,
    '-DCMAKE_BUILD_TYPE=Release',
    '-DNC_SANITIZE=OFF',
    '-DNC_BUILD_TESTS=OFF',
    '-DNC_GLIBC_FLOOR=ON',
    `-DCMAKE_CXX_COMPILER=${t.cxx}`,
    `-DNODE_API_INCLUDE_DIR=${nodeApiIncludeDir()}`,
    '-DCMAKE_MODULE_LINKER_FLAGS=-s',
  ];
  if (t.arch !== process.arch) configure.push('-DCMAKE_SYSTEM_NAME=Linux', `-DCMAKE_SYSTEM_PROCESSOR=${t.processor}`);
  run(configure);
  run(['--build', buildDir, '--parallel', String(buildJobs()), '--target', 'native_core']);
  const file = path.join(buildDir, 'native_core.node');

  const machine = elfMachine(file);
  if (!machine.includes(t.machine)) fail(`${file} is built for ${machine}, not ${t.machine}`);
  const { highest, problems } = checkFloor(file);
  if (problems.length) fail(`${file} ${problems.join('; ')}`);
  if (t.arch === process.arch) {
    // The binary must load in a plain Node process and make a document.
    const check = spawnSync(process.execPath, ['-e', `new (require(${JSON.stringify(file)}).NativeDocument)()`], {
      encoding: 'utf8',
    });
    if (check.status !== 0) fail(`${file} does not load:\n${check.stderr}`);
  }
  console.log(`prebuild: ${name}: ${fs.statSync(file).size} bytes, needs ${describe(highest)}`);
  return file;
}

function fail(message) {
  console.error(`prebuild: ${message}`);
  process.exit(1);
}

const built = chosen.map((name) => [name, build(name)]);
if (!args.includes('--no-copy')) {
  fs.rmSync(prebuilds, { recursive: true, force: true });
  for (const [name, file] of built) {
    fs.mkdirSync(path.join(prebuilds, name), { recursive: true });
    fs.copyFileSync(file, path.join(prebuilds, name, 'native_core.node'));
  }
  console.log(`prebuild: ${built.map(([name]) => `prebuilds/${name}/native_core.node`).join(', ')}`);
}
