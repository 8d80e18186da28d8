'use strict';
// The package as users get it: how index.js picks the add-on (local build, then the
// prebuilt binary, else a clear error), the ES module entry, and the package.json fields
// that npm and bundlers read. Loader cases run in child processes on copies of index.js.
const test = require('node:test');
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const pkgDir = path.join(__dirname, '..');
const pkg = require('../package.json');
const platform = `${process.platform}-${process.arch}`;
require('..');
const built = Object.keys(require.cache).find((f) => f.endsWith('.node')); // the add-on under test

// A scratch package holding index.js (with js/) and the given add-on files ('good' or 'broken').
function scratch(files) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'nc-loader-'));
  fs.copyFileSync(path.join(pkgDir, 'index.js'), path.join(dir, 'index.js'));
  fs.cpSync(path.join(pkgDir, 'js'), path.join(dir, 'js'), { recursive: true });
  for (const [rel, kind] of Object.entries(files)) {
    fs.mkdirSync(path.join(dir, path.dirname(rel)), { recursive: true });
    if (kind === 'good') fs.copyFileSync(built, path.join(dir, rel));
    else fs.writeFileSync(path.join(dir, rel), 'not an ELF file');
  }
  return dir;
}

// Requires the scratch package; reports the add-on file it loaded, or the error message.
function load(dir, env = {}) {
  const script = `
    try {
      const m = require(${JSON.stringify(path.join(dir, 'index.js'))});
      new m.NativeDocument();
      console.log(JSON.stringify({ loaded: Object.keys(require.cache).find((f) => f.endsWith('.node')) }));
    } catch (e) { console.log(JSON.stringify({ error: e.message })); }`;
  const childEnv = { ...process.env, ...env };
  // Emptied, not deleted: Deno's child_process adds the given env to its own instead of replacing it.
  if (!('NATIVE_CORE_BUILD' in env)) childEnv.NATIVE_CORE_BUILD = '';
  const r = spawnSync(process.execPath, ['-e', script], { encoding: 'utf8', env: childEnv });
  assert.equal(r.status, 0, r.stderr);
  const out = JSON.parse(r.stdout);
  if (out.loaded) out.loaded = path.relative(dir, out.loaded);
  return out;
}

const release = 'build/Release/native_core.node';
const prebuilt = `prebuilds/${platform}/native_core.node`;

test('index.js prefers a local build, then the prebuilt binary', () => {
  const cases = [
    [{ [release]: 'good', [prebuilt]: 'good' }, release],
    [{ [prebuilt]: 'good' }, prebuilt],
    [{ [release]: 'broken', [prebuilt]: 'good' }, prebuilt],
  ];
  for (const [files, expected] of cases) {
    const dir = scratch(files);
    assert.deepEqual(load(dir), { loaded: expected }, JSON.stringify(files));
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('index.js without a loadable add-on throws an error that lists what it tried and how to build', () => {
  const dir = scratch({ [prebuilt]: 'broken' });
  const { error } = load(dir);
  fs.rmSync(dir, { recursive: true, force: true });
  assert.match(error, new RegExp(`^native-core: no loadable add-on for ${platform}\\. Tried:`));
  assert.match(error, /build[/\\]Release[/\\]native_core\.node: not found/);
  assert.match(error, new RegExp(`prebuilds[/\\\\]${platform}[/\\\\]native_core\\.node: (file too short|invalid ELF header)$`, 'm'));
  assert.match(error, /npm rebuild native-core/);
});

test('NATIVE_CORE_BUILD loads that local build only', () => {
  const dir = scratch({ [release]: 'good', [prebuilt]: 'good', 'build/Debug/native_core.node': 'good' });
  assert.deepEqual(load(dir, { NATIVE_CORE_BUILD: 'Debug' }), { loaded: 'build/Debug/native_core.node' });
  const { error } = load(dir, { NATIVE_CORE_BUILD: 'Asan' });
  fs.rmSync(dir, { recursive: true, force: true });
  assert.match(error, /build[/\\]Asan[/\\]native_core\.node: not found/);
  assert.doesNotMatch(error, /prebuilds/);
});

test('the ES module entry re-exports the CommonJS module', async () => {
  const esm = await import(path.join(pkgDir, 'index.mjs'));
  const cjs = require('..');
  assert.equal(esm.default, cjs);
  assert.equal(esm.NativeDocument, cjs.NativeDocument);
  assert.equal(esm.parseHtmlDocumentNative, cjs.parseHtmlDocumentNative);
  assert.equal(esm.parseHtmlDocument, cjs.parseHtmlDocument);
  assert.equal(esm.parseHtmlDocumentAsync, cjs.parseHtmlDocumentAsync);
  assert.equal(esm.treeView, cjs.treeView);
});

test('package.json: entry points exist and are shipped, engines are stated', () => {
  const targets = [pkg.main, pkg.types];
  const walk = (v) => (typeof v === 'string' ? targets.push(v) : Object.values(v).forEach(walk));
  walk(pkg.exports);
  for (const t of new Set(targets)) {
    const rel = path.normalize(t);
    assert.ok(fs.existsSync(path.join(pkgDir, rel)), `${t} exists`);
    assert.ok(rel === 'package.json' || pkg.files.includes(rel), `${t} is in "files"`);
  }
  // "types" must come first in each condition block for TypeScript to pick it.
  for (const condition of ['import', 'require']) {
    assert.equal(Object.keys(pkg.exports['.'][condition])[0], 'types', `exports["."].${condition}`);
  }
  assert.match(pkg.engines.node, /^>=\d+/);
  assert.deepEqual(pkg.binary.napi_versions, [8]);
  assert.equal(pkg.dependencies['node-api-headers'], '1.9.0');
  assert.ok(pkg.files.includes('prebuilds/') && pkg.files.includes('scripts/install.js'));
});
