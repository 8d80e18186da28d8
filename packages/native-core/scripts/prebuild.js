#!/usr/bin/env node
// Builds the binary that the package ships (prepack): a release build of the add-on in
// build/Prebuild, copied to prebuilds/<platform>-<arch>/native_core.node and checked to load.
// libstdc++ stays a shared library: linked statically, g++ 12's archives pull in symbols of
// glibc 2.35/2.36 (the unwinder, std::random_device), which would shut out more systems than
// needing the libstdc++ of g++ >= 11 does. Where the binary does not load, the package's
// install step builds from source.
//   node scripts/prebuild.js           build and copy
//   node scripts/prebuild.js --clean   remove prebuilds/ again (postpack)
'use strict';
const { execFileSync, spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');

const root = path.resolve(__dirname, '..');
const prebuilds = path.join(root, 'prebuilds');

if (process.argv.includes('--clean')) {
  fs.rmSync(prebuilds, { recursive: true, force: true });
  process.exit(0);
}

if (process.platform !== 'linux') {
  console.error(`prebuild: only linux binaries are built here, not ${process.platform}`);
  process.exit(1);
}

function nodeApiIncludeDir() {
  const pkg = require.resolve('node-api-headers/package.json', { paths: [root] });
  return path.join(path.dirname(pkg), 'include');
}

const buildDir = path.join(root, 'build', 'Prebuild');
const run = (args) => execFileSync('cmake', args, { stdio: 'inherit' });
run([
  '-S', root, '-B', buildDir,
  '-DCMAKE_BUILD_TYPE=Release',
  '-DNC_SANITIZE=OFF',
  '-DNC_BUILD_TESTS=OFF',
  `-DNODE_API_INCLUDE_DIR=${nodeApiIncludeDir()}`,
  '-DCMAKE_MODULE_LINKER_FLAGS=-s',
]);
run(['--build', buildDir, '--parallel', process.env.NATIVE_CORE_JOBS || '2', '--target', 'native_core']);

const target = path.join(prebuilds, `${process.platform}-${process.arch}`);
fs.rmSync(prebuilds, { recursive: true, force: true });
fs.mkdirSync(target, { recursive: true });
const file = path.join(target, 'native_core.node');
fs.copyFileSync(path.join(buildDir, 'native_core.node'), file);

// The shipped file must load in a plain Node process and make a document.
const check = spawnSync(process.execPath, ['-e', `new (require(${JSON.stringify(file)}).NativeDocument)()`], {
  encoding: 'utf8',
});
if (check.status !== 0) {
  console.error(`prebuild: ${file} does not load:\n${check.stderr}`);
  process.exit(1);
}
console.log(`prebuild: ${path.relative(root, file)} (${fs.statSync(file).size} bytes)`);
