'use strict';
// Allocation failure, made real: a child process under an address-space limit (ulimit -v)
// parses a document too big for it. A parse fails cleanly (the half-made document is
// dropped, an Error is thrown, the process goes on); a method that runs out of memory ends
// the process with a fatal message, since its document may be half-changed.
const test = require('node:test');
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const path = require('node:path');

const addon = path.resolve(__dirname, '..');
// The sanitizer runtime reserves terabytes of address space: no limit fits beside it.
const sanitized = /asan/.test(process.env.LD_PRELOAD ?? '');

function underLimit(extraMegabytes, script) {
  const base = spawnSync(process.execPath, ['-e', `require(${JSON.stringify(addon)});
    process.stdout.write(/VmSize:\\s+(\\d+)/.exec(require('fs').readFileSync('/proc/self/status', 'utf8'))[1])`], { encoding: 'utf8' });
  const limit = Number(base.stdout) + extraMegabytes * 1024;
  return spawnSync('bash', ['-c', `ulimit -v ${limit} && exec "$0" -e "$1"`, process.execPath, script], { encoding: 'utf8' });
}

test('out of memory: a parse throws and the process goes on; a method ends it with a fatal message', { skip: sanitized }, () => {
  const r = underLimit(600, `
    const { parseHtmlDocumentNative } = require(${JSON.stringify(addon)});
    const big = '<b>'.repeat(20e6);
    try { parseHtmlDocumentNative(big); console.log('parsed'); } catch (e) { console.log('threw', e.message, e.code); }
    const doc = parseHtmlDocumentNative('<p>small</p>');
    console.log('after', doc.serializeNode(doc.body()));
    doc.setInnerHtml(doc.body(), big);
    console.log('not reached');`);
  assert.equal(r.stdout, 'threw out of memory GenericFailure\nafter <body><p>small</p></body>\n', r.stderr);
  assert.notEqual(r.status, 0);
  assert.match(r.stderr, /FATAL ERROR: native-core out of memory in a NativeDocument method; the document may be half-changed/);
});
