#!/usr/bin/env node
// Checks the packed package as a user on a fresh machine gets it: `npm pack`, the symbol
// versions its prebuilt binaries need (at most glibc 2.28, no libstdc++: scripts/glibc-floor.js),
// then `npm install <tarball>` into scratch projects under /tmp and `require('native-core')`:
//   1. prebuilt   PATH holds only node, npm and sh (no cmake, make or compiler): the
//                 shipped linux-x64 binary is used
//   2. source     full PATH, a prebuilt binary that does not load: the add-on is built
//                 with CMake from the shipped sources and the headers of node-api-headers
//   3. no way     --build-from-source without a compiler: the install fails, saying why
// and type-checks a consumer file against the installed package (CommonJS and ESM), and
// runs the installed command (`npx native-core`) and an example from the package.
// Takes a few minutes (one release build for the prebuilt binary, one in the source case).
//   node scripts/pack-check.js [--keep]   --keep leaves the scratch folder in place
'use strict';
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { FLOOR, checkFloor, describe } = require('./glibc-floor.js');
const { npmCli } = require('./system.js');

const root = path.resolve(__dirname, '..');
const keep = process.argv.includes('--keep');
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'nc-pack-check-'));
const started = Date.now();
const failures = [];

// The child npm must not see the npm_* settings of an npm that may have started us.
const baseEnv = Object.fromEntries(Object.entries(process.env).filter(([k]) => !/^npm_/i.test(k)));

function seconds(since) {
  return `${((Date.now() - since) / 1000).toFixed(1)} s`;
}

function run(cmd, args, { cwd = work, env = baseEnv, quiet = false } = {}) {
  const r = spawnSync(cmd, args, { cwd, env, encoding: 'utf8', maxBuffer: 64 << 20 });
  const out = `${r.stdout || ''}${r.stderr || ''}`;
  if (!quiet && r.status !== 0) process.stdout.write(out);
  return { status: r.status, out, stdout: r.stdout || '' };
}

function check(label, ok, detail = '') {
  console.log(`  ${ok ? 'ok  ' : 'FAIL'} ${label}${detail ? `: ${detail}` : ''}`);
  if (!ok) failures.push(label);
  return ok;
}

// A scratch project with the tarball installed; returns the install's output and status.
function installInto(name, tarball, env, extra = []) {
  const dir = path.join(work, name);
  fs.mkdirSync(dir);
  fs.writeFileSync(path.join(dir, 'package.json'), JSON.stringify({ name: `pack-check-${name}`, private: true }));
  const t = Date.now();
  const r = run(process.execPath, [npmCli(), 'install', tarball, '--no-audit', '--no-fund', '--prefer-offline', '--foreground-scripts', ...extra], {
    cwd: dir,
    env,
    quiet: true,
  });
  return { dir, time: seconds(t), ...r };
}

// Loads the package by name in the project and reports the add-on file it loaded.
const SMOKE = `
const native = require('native-core');
const { NativeDocument, parseHtmlDocumentNative } = native;
const loaded = Object.keys(require.cache).find((f) => f.endsWith('.node'));
let doc;
if (typeof parseHtmlDocumentNative === 'function') {
  doc = parseHtmlDocumentNative('<ul><li class="a">one</li><li>two</li></ul>');
} else {
  doc = new NativeDocument();
  const ul = doc.appendChild(doc.body(), doc.createElement('ul'));
  for (const [cls, text] of [['a', 'one'], [null, 'two']]) {
    const li = doc.appendChild(ul, doc.createElement('li'));
    if (cls) doc.setAttribute(li, 'class', cls);
    doc.appendTextChild(li, text);
  }
}
const li = doc.querySelector(doc.documentNode(), 'ul > li.a');
console.log(JSON.stringify({ loaded, html: doc.serializeNode(li), items: doc.querySelectorAll(doc.documentNode(), 'li').length }));
`;

const ESM_SMOKE = `
import native, { NativeDocument } from 'native-core';
console.log(JSON.stringify({ same: native.NativeDocument === NativeDocument, body: new NativeDocument().nodeName(new NativeDocument().body()) }));
`;

function smoke(dir) {
  const r = run(process.execPath, ['-e', SMOKE], { cwd: dir });
  if (r.status !== 0) return null;
  return JSON.parse(r.out.trim().split('\n').pop());
}

function smokeChecks(dir, expectLoaded) {
  const s = smoke(dir);
  if (!check("require('native-core') works", s !== null)) return;
  const rel = path.relative(path.join(dir, 'node_modules', 'native-core'), s.loaded);
  check(`the add-on loaded is ${expectLoaded}`, rel === expectLoaded, rel);
  check('parse/query/serialize', s.html === '<li class="a">one</li>' && s.items === 2, `${s.html}, ${s.items} items`);
  const esm = run(process.execPath, ['--input-type=module', '-e', ESM_SMOKE], { cwd: dir });
  check("import ... from 'native-core' works", esm.status === 0 && JSON.parse(esm.out).same === true && JSON.parse(esm.out).body === 'BODY');
}

console.log(`pack-check in ${work}`);

// 0. pack (prepack builds and checks the prebuilt binary)
let t = Date.now();
console.log('\n== npm pack');
const pack = run(process.execPath, [npmCli(), 'pack', '--json', '--pack-destination', work], { cwd: root, quiet: true });
if (pack.status !== 0) {
  process.stdout.write(pack.out);
  console.error('npm pack failed');
  process.exit(1);
}
// The prepack build prints to the same stdout; the JSON report comes last.
const info = JSON.parse(pack.stdout.slice(pack.stdout.search(/^\[\n\s*\{/m)))[0];
const tarball = path.join(work, info.filename);
const files = info.files.map((f) => f.path);
console.log(`  ${info.filename}: ${info.size} bytes packed, ${info.unpackedSize} unpacked, ${files.length} files (${seconds(t)})`);
const PREBUILT = ['linux-x64', 'linux-arm64'];
for (const p of PREBUILT) check(`ships prebuilds/${p}/native_core.node`, files.includes(`prebuilds/${p}/native_core.node`));
check('ships the sources and CMakeLists.txt', files.includes('CMakeLists.txt') && files.some((f) => f.startsWith('src/lib/')));
check('ships index.js, index.mjs and their types', ['index.js', 'index.mjs', 'index.d.ts', 'index.d.mts'].every((f) => files.includes(f)));
check('ships the command and the examples', files.includes('bin/native-core.js') && files.includes('examples/scrape.js'));
const stray = files.filter((f) => /^(test|bench|tools|build|fuzz)\//.test(f));
check('ships no tests, benchmarks, tools or build output', stray.length === 0, stray.slice(0, 5).join(' '));
check('leaves no prebuilds/ in the checkout', !fs.existsSync(path.join(root, 'prebuilds')));

// The oldest systems the shipped binaries load on, read from the binaries in the tarball.
const unpacked = path.join(work, 'unpacked');
fs.mkdirSync(unpacked);
run('tar', ['xzf', tarball, '-C', unpacked]);
console.log(`\n== symbol versions of the prebuilt binaries (floor: GLIBC_${FLOOR.GLIBC}, GCC_${FLOOR.GCC}, no GLIBCXX)`);
for (const p of PREBUILT) {
  const file = path.join(unpacked, 'package', 'prebuilds', p, 'native_core.node');
  if (!fs.existsSync(file)) continue;
  const { highest, problems } = checkFloor(file);
  check(`${p} needs at most ${describe(highest)}`, problems.length === 0, problems.join('; '));
}

// A PATH with node, npm and a shell only.
const bin = path.join(work, 'bin');
fs.mkdirSync(bin);
fs.symlinkSync(process.execPath, path.join(bin, 'node'));
fs.symlinkSync(npmCli(), path.join(bin, 'npm'));
fs.symlinkSync('/bin/sh', path.join(bin, 'sh'));
const bare = { ...baseEnv, PATH: bin };
const tools = run('/bin/sh', ['-c', 'for t in cmake make g++ c++ gcc cc; do command -v $t; done; true'], { env: bare });

// 1. prebuilt
t = Date.now();
console.log('\n== 1. install without a compiler (PATH holds only node, npm, sh)');
check('no cmake, make or C/C++ compiler on that PATH', tools.out.trim() === '', tools.out.trim());
// With Node's types beside it, as a TypeScript project has them (index.d.ts refers to them).
const nodeTypes = require(path.join(root, '..', '..', 'package.json')).devDependencies['@types/node'];
const a = installInto('prebuilt', tarball, bare, [`@types/node@${nodeTypes}`]);
check('npm install <tarball>', a.status === 0, a.time);
if (a.status === 0) {
  check('install used the prebuilt binary', /using the prebuilt binary for linux-x64/.test(a.out));
  check('nothing was built', !fs.existsSync(path.join(a.dir, 'node_modules', 'native-core', 'build')));
  smokeChecks(a.dir, 'prebuilds/linux-x64/native_core.node');
} else process.stdout.write(a.out);

// Types of the installed package, for a CommonJS and an ES module consumer.
const tsc = path.join(path.dirname(require.resolve('typescript/package.json', { paths: [root] })), 'bin', 'tsc');
fs.writeFileSync(
  path.join(a.dir, 'consumer.ts'),
  "import { parseHtmlDocumentNative, type NodeNumber } from 'native-core';\n" +
    "const doc = parseHtmlDocumentNative('<p>x</p>');\n" +
    "const p: NodeNumber | null = doc.querySelector(doc.documentNode(), 'p');\n" +
    'export const html: string = p === null ? "" : doc.serializeNode(p);\n',
);
fs.writeFileSync(
  path.join(a.dir, 'consumer.mts'),
  "import native, { NativeDocument } from 'native-core';\n" +
    'export const body: number = new native.NativeDocument().body() + new NativeDocument().head();\n',
);
fs.writeFileSync(
  path.join(a.dir, 'tsconfig.json'),
  JSON.stringify({
    compilerOptions: { strict: true, noEmit: true, module: 'node16', moduleResolution: 'node16', types: [] },
    files: ['consumer.ts', 'consumer.mts'],
  }),
);
const types = run(process.execPath, [tsc, '-p', a.dir], { cwd: a.dir });
check('tsc --noEmit of a consumer of the installed package', types.status === 0, types.out.trim());

// The command npm linked into node_modules/.bin, and an example as shipped.
const cmd = path.join(a.dir, 'node_modules', '.bin', 'native-core');
const version = run(cmd, ['--version'], { cwd: a.dir, env: bare });
check('npx native-core --version', version.status === 0 && version.out.trim() === info.version, version.out.trim());
const piped = spawnSync(cmd, ['-', 'li.a'], { cwd: a.dir, env: bare, encoding: 'utf8', input: '<li class=a>x</li><li>y</li>' });
check('npx native-core - "li.a" reads standard input', piped.status === 0 && piped.stdout.endsWith('# 1 match for "li.a"\n<li class="a">x</li>\n'), piped.stdout + piped.stderr);
const missingFile = run(cmd, ['missing.html'], { cwd: a.dir, env: bare, quiet: true });
check('npx native-core missing.html fails with status 3', missingFile.status === 3, missingFile.out.trim());
const example = run(process.execPath, [path.join(a.dir, 'node_modules', 'native-core', 'examples', 'scrape.js')], { cwd: a.dir, env: bare });
check('the shipped examples/scrape.js runs', example.status === 0 && /^title: Corner Shop/.test(example.out), example.out.split('\n')[0]);
console.log(`  (${seconds(t)})`);

// 2. source build: the same package whose prebuilt binary does not load here (as on a
// system with another C library), so the install step falls back to CMake.
t = Date.now();
console.log('\n== 2. install with a compiler, the prebuilt binary unusable');
fs.writeFileSync(path.join(unpacked, 'package', 'prebuilds', 'linux-x64', 'native_core.node'), 'not an ELF file');
const broken = path.join(work, 'native-core-broken-prebuilt.tgz');
run('tar', ['czf', broken, '-C', unpacked, 'package']);
const b = installInto('source', broken, baseEnv);
check('npm install <tarball>', b.status === 0, b.time);
if (b.status === 0) {
  check('install saw the prebuilt fail and built from source', /does not load here .*; building from source/.test(b.out));
  const cache = fs.readFileSync(path.join(b.dir, 'node_modules', 'native-core', 'build', 'Release', 'CMakeCache.txt'), 'utf8');
  const headers = /^NODE_API_INCLUDE_DIR:PATH=(.*)$/m.exec(cache)?.[1] ?? '';
  check('the build used the headers of node-api-headers', headers === path.join(b.dir, 'node_modules', 'node-api-headers', 'include'), headers);
  smokeChecks(b.dir, 'build/Release/native_core.node');
} else process.stdout.write(b.out);
console.log(`  (${seconds(t)})`);

// 3. neither
t = Date.now();
console.log('\n== 3. --build-from-source without a compiler');
const c = installInto('nothing', tarball, bare, ['--build-from-source']);
check('npm install fails', c.status !== 0);
check('and says what the source build needs', /the source build failed\. It needs CMake/.test(c.out));
console.log(`  (${seconds(t)})`);

if (!keep) fs.rmSync(work, { recursive: true, force: true });
console.log(`\n${failures.length ? `FAILED: ${failures.join('; ')}` : 'pack-check passed'} in ${seconds(started)}`);
process.exit(failures.length ? 1 : 0);
