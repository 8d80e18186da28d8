'use strict';
// scripts/glibc-floor.js, the check that holds the prebuilt binaries to glibc 2.28 and a
// linked-in C++ runtime: it must see what a binary needs and refuse what is above the floor.
// The add-on under test is a plain local build (libstdc++ shared, the build machine's glibc).
const test = require('node:test');
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const path = require('node:path');
const { neededVersions, checkFloor } = require('../scripts/glibc-floor.js');

require('..');
const built = Object.keys(require.cache).find((f) => f.endsWith('.node'));
const readelf = spawnSync('readelf', ['--version']).status === 0;
const skip = process.platform !== 'linux' ? 'ELF binaries only' : !readelf ? 'readelf (binutils) is not installed' : false;

test('versions are read from the binary and ordered as versions, not as text', { skip }, () => {
  const needed = neededVersions(built);
  assert.ok(needed.GLIBC.includes('2.2.5') || needed.GLIBC.includes('2.17'), JSON.stringify(needed.GLIBC));
  for (const list of Object.values(needed)) {
    const parts = list.map((v) => v.split('.').map(Number));
    for (let i = 1; i < parts.length; i++) {
      const [a, b] = [parts[i - 1], parts[i]];
      const d = a.map((x, k) => x - (b[k] || 0)).find((x) => x !== 0) ?? a.length - b.length;
      assert.ok(d < 0, `${list[i - 1]} before ${list[i]}`);
    }
  }
});

// test:runtimes loads the prebuilt binary (build/Prebuild-*): that one must be within the floor.
const prebuilt = /[/\\]Prebuild-[^/\\]+[/\\]native_core\.node$/.test(built);

test('the prebuilt binary passes the floor', { skip: skip || (!prebuilt && 'the add-on under test is a local build') }, () => {
  const { highest, problems } = checkFloor(built);
  assert.deepEqual(problems, []);
  assert.equal(highest.GLIBCXX, undefined);
});

test('a binary with the shared C++ runtime is refused, and so is a glibc above 2.28', { skip: skip || (prebuilt && 'the add-on under test is the prebuilt one') }, () => {
  const { highest, problems } = checkFloor(built);
  assert.ok(highest.GLIBCXX, 'a local build links libstdc++ dynamically');
  assert.ok(problems.some((p) => /^needs GLIBCXX_[\d.]+: the C\+\+ runtime is not linked in$/.test(p)), problems.join('; '));
  const glibc = neededVersions(built).GLIBC.filter((v) => v.startsWith('2.') && Number(v.split('.')[1]) > 28);
  if (glibc.length) assert.ok(problems.some((p) => p.includes(`GLIBC_${glibc[glibc.length - 1]}`) && p.endsWith('(floor GLIBC_2.28)')));
  const cli = spawnSync(process.execPath, [path.join(__dirname, '..', 'scripts', 'glibc-floor.js'), built], { encoding: 'utf8' });
  assert.equal(cli.status, 1);
  assert.match(cli.stdout, /: highest .*GLIBCXX_/);
});
