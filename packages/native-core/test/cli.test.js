'use strict';
// The native-core command (bin/native-core.js, the package's "bin"): its options, standard
// input, and the message and exit status of each way it can fail.
const test = require('node:test');
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const pkg = require('../package.json');

const cli = path.join(__dirname, '..', 'bin', 'native-core.js');

function run(args, input) {
  const r = spawnSync(process.execPath, [cli, ...args], { encoding: 'utf8', input });
  return { status: r.status, stdout: r.stdout, stderr: r.stderr };
}

test('the package names the command, and --help and --version answer without parsing', () => {
  assert.deepEqual(pkg.bin, { 'native-core': 'bin/native-core.js' });
  assert.match(fs.readFileSync(cli, 'utf8'), /^#!\/usr\/bin\/env node\n/);
  for (const flag of ['-h', '--help']) {
    const r = run([flag, 'missing.html']);
    assert.equal(r.status, 0);
    assert.match(r.stdout, /^usage: native-core \[file\.html \| -\] \[selector\]\n/);
    assert.match(r.stdout, /exit status: 0 done/);
  }
  for (const flag of ['-v', '--version']) assert.deepEqual(run([flag]), { status: 0, stdout: `${pkg.version}\n`, stderr: '' });
});

test('a selector prints every match, serialized; "-" reads standard input', () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'nc-cli-'));
  const page = path.join(dir, '-page.html');
  const html = '<ul><li class="a">one &amp; two</li><li>three</li></ul>';
  fs.writeFileSync(page, html);
  const fromFile = run(['--', page, 'li']);
  const fromStdin = run(['-', 'li'], html);
  fs.rmSync(dir, { recursive: true, force: true });
  for (const r of [fromFile, fromStdin]) {
    assert.equal(r.status, 0, r.stderr);
    assert.deepEqual(r.stdout.split('\n').slice(1), ['# 2 matches for "li"', '<li class="a">one &amp; two</li>', '<li>three</li>', '']);
  }
  assert.match(fromFile.stdout, /^# -page\.html: 55 bytes parsed in /);
  assert.match(fromStdin.stdout, /^# standard input: 55 bytes parsed in /);
  assert.match(run(['-', 'p'], html).stdout, /# 0 matches for "p"\n$/);
});

test('without a selector: the outline and node counts; without a file: the sample page', () => {
  const r = run(['-'], '<!DOCTYPE html><div id="x" class="a b"><p>t</p></div><!--c-->');
  assert.equal(r.status, 0, r.stderr);
  assert.deepEqual(r.stdout.split('\n').slice(1), [
    'html',
    '  head',
    '  body',
    '    div#x.a.b',
    '      p',
    '# 9 nodes in the document tree: 1 document, 1 doctype, 5 elements, 1 text, 1 comment',
    '',
  ]);
  assert.match(run([]).stdout, /^# embedded sample page: /);
});

test('failures: a message on stderr and an exit status per kind', () => {
  const cases = [
    [['missing.html'], 3, 'native-core: cannot read missing.html: no such file\n'],
    [[os.tmpdir()], 3, `native-core: cannot read ${os.tmpdir()}: is a directory\n`],
    [['-', 'li['], 4, 'native-core: invalid selector "li[": unsupported selector `li[`\n'],
    [['--frobnicate'], 2, 'native-core: unknown option --frobnicate\nusage: native-core [file.html | -] [selector]\n'],
    [['a', 'b', 'c'], 2, 'native-core: usage: native-core [file.html | -] [selector]\n'],
  ];
  for (const [args, status, stderr] of cases) {
    const r = run(args, '<li>x</li>');
    assert.equal(r.status, status, args.join(' '));
    assert.equal(r.stderr, stderr, args.join(' '));
    assert.doesNotMatch(r.stdout, /match/, args.join(' '));
  }
});
