#!/usr/bin/env node
// Install step of the package: keep the prebuilt binary for this platform when it loads,
// otherwise build the add-on from the shipped sources with CMake (scripts/build.js).
//   npm install native-core --build-from-source   always build (npm_config_build_from_source)
'use strict';
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');

const root = path.resolve(__dirname, '..');
const platform = `${process.platform}-${process.arch}`;
const prebuilt = path.join(root, 'prebuilds', platform, 'native_core.node');
const fromSource =
  /^(1|true)$/i.test(process.env.npm_config_build_from_source || '') || process.argv.includes('--build-from-source');

// Loads the file in a child process, so that a binary that does not fit this system
// (another libc, an older libstdc++) fails there and not here.
function loads(file) {
  const r = spawnSync(process.execPath, ['-e', `new (require(${JSON.stringify(file)}).NativeDocument)()`], {
    encoding: 'utf8',
  });
  if (r.status === 0) return { ok: true };
  const line = (r.stderr || '').split('\n').find((l) => /error/i.test(l)) || `exit status ${r.status}`;
  return { ok: false, reason: line.trim() };
}

if (!fromSource) {
  if (fs.existsSync(prebuilt)) {
    const r = loads(prebuilt);
    if (r.ok) {
      console.log(`native-core: using the prebuilt binary for ${platform}`);
      process.exit(0);
    }
    console.log(`native-core: the prebuilt binary for ${platform} does not load here (${r.reason}); building from source`);
  } else {
    console.log(`native-core: no prebuilt binary for ${platform}; building from source`);
  }
} else {
  console.log('native-core: building from source (--build-from-source)');
}

const build = spawnSync(process.execPath, [path.join(__dirname, 'build.js')], { stdio: 'inherit', cwd: root });
if (build.status !== 0) {
  console.error(
    'native-core: the source build failed. It needs CMake >= 3.20, make and g++ >= 12 on PATH ' +
      '(Debian/Ubuntu: apt-get install cmake make g++); the Node-API headers come from node-api-headers.',
  );
  process.exit(build.status || 1);
}
