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

test('out of memory: every way of parsing a document throws or rejects, and the process goes on', { skip: sanitized }, () => {
  const r = underLimit(600, `
    const native = require(${JSON.stringify(addon)});
    const big = '<b>'.repeat(20e6);
    const said = (e) => console.log(e.message, e.code);
    (async () => {
      // libuv starts its pool threads on first use and aborts when it cannot: start them
      // now, while the limit leaves room, so that only our allocations can fail.
      await native.parseHtmlDocumentAsync('<p>warm</p>');
      for (const [name, parse] of [
        ['parseHtmlDocument', () => native.parseHtmlDocument(big)],
        ['parseHtmlDocument bytes', () => native.parseHtmlDocument(Buffer.from(big))],
        ['parseHtmlDocumentAsync', () => native.parseHtmlDocumentAsync(big)],
        ['createDocumentParser', () => { const p = native.createDocumentParser(); p.write(big); return p.end(); }],
      ]) {
        process.stdout.write(name + ': ');
        try { await parse(); console.log('parsed'); } catch (e) { said(e); }
      }
      // A parser that ran out of memory has dropped its document and says so again.
      const p = native.createDocumentParser();
      try { p.write(big); } catch {}
      try { p.end(); } catch (e) { process.stdout.write('end: '); said(e); }
      // The process goes on: a small parse works, or, where the runtime itself has used up
      // the room left, fails as cleanly as the big ones did.
      try {
        const doc = await native.parseHtmlDocumentAsync('<p>small</p>');
        console.log('after', doc.serializeNode(doc.body()));
      } catch (e) { process.stdout.write('after '); said(e); }
    })();`);
  const lines = r.stdout.split('\n');
  assert.deepEqual(lines.slice(0, 5), [
    'parseHtmlDocument: out of memory GenericFailure',
    'parseHtmlDocument bytes: out of memory GenericFailure',
    'parseHtmlDocumentAsync: out of memory GenericFailure',
    'createDocumentParser: out of memory GenericFailure',
    'end: out of memory GenericFailure',
  ], r.stderr);
  assert.match(lines[5], /^after (<body><p>small<\/p><\/body>|out of memory GenericFailure)$/, r.stderr);
  assert.equal(lines.length, 7, r.stdout);
  assert.equal(r.status, 0, r.stderr);
});
