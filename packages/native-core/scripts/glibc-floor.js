#!/usr/bin/env node
// The oldest Linux systems a built add-on loads on: reads the symbol versions the file needs
// from its ELF version-needs section (readelf -V, which reads any architecture) and holds them
// to the floor of the prebuilt binaries: glibc 2.28, no libstdc++ at all (it is linked in),
// libgcc_s of GCC 7.
//   node scripts/glibc-floor.js file.node...   prints the highest versions; exit 1 above the floor
'use strict';
const { execFileSync } = require('node:child_process');

const FLOOR = { GLIBC: '2.28', GCC: '7.0.0' };
// Needing any version of these means the C++ runtime was linked dynamically.
const FORBIDDEN = ['GLIBCXX', 'CXXABI'];

function compareVersions(a, b) {
  const x = a.split('.').map(Number);
  const y = b.split('.').map(Number);
  for (let i = 0; i < Math.max(x.length, y.length); i++) {
    const d = (x[i] || 0) - (y[i] || 0);
    if (d !== 0) return d;
  }
  return 0;
}

// { GLIBC: ['2.2.5', ...], GCC: [...], ... } sorted, from the version-needs entries.
function neededVersions(file) {
  const out = execFileSync('readelf', ['-V', '-W', file], { encoding: 'utf8' });
  const needs = out.slice(out.indexOf('.gnu.version_r'));
  const found = {};
  for (const [, family, version] of needs.matchAll(/Name: ([A-Z]+)_([0-9][0-9.]*)/g)) {
    (found[family] ??= new Set()).add(version);
  }
  return Object.fromEntries(Object.entries(found).map(([k, v]) => [k, [...v].sort(compareVersions)]));
}

// { highest: { GLIBC: '2.25', ... }, problems: [...] } for one file.
function checkFloor(file) {
  const needed = neededVersions(file);
  const highest = Object.fromEntries(Object.entries(needed).map(([k, v]) => [k, v[v.length - 1]]));
  const problems = [];
  for (const [family, max] of Object.entries(FLOOR)) {
    const above = (needed[family] || []).filter((v) => compareVersions(v, max) > 0);
    if (above.length) problems.push(`needs ${above.map((v) => `${family}_${v}`).join(', ')} (floor ${family}_${max})`);
  }
  for (const family of FORBIDDEN) {
    if (needed[family]) problems.push(`needs ${family}_${highest[family]}: the C++ runtime is not linked in`);
  }
  return { highest, problems };
}

function describe(highest) {
  const families = Object.keys(highest).sort();
  return families.length ? families.map((k) => `${k}_${highest[k]}`).join(', ') : 'no versioned symbols';
}

module.exports = { FLOOR, neededVersions, checkFloor, describe };

if (require.main === module) {
  const files = process.argv.slice(2);
  if (!files.length) {
    console.error('usage: node scripts/glibc-floor.js file.node...');
    process.exit(2);
  }
  let bad = 0;
  for (const file of files) {
    const { highest, problems } = checkFloor(file);
    console.log(`${file}: highest ${describe(highest)}${problems.length ? `; ${problems.join('; ')}` : ''}`);
    if (problems.length) bad++;
  }
  process.exit(bad ? 1 : 0);
}
