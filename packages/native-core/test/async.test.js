'use strict';
// parseHtmlDocumentAsync: the same documents as the synchronous parse, off the main
// thread; errors as rejected promises; cancellation; environments that go away with
// parses in flight.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { Worker } = require('node:worker_threads');
const { native } = require('./helpers');
const { declaredMethods } = require('./types/declared');
const { STRING_PIECE, BYTE_PIECE } = require('../js/parse.js');

const { NativeDocument, parseHtmlDocument, parseHtmlDocumentAsync } = native;
const whole = (doc) => doc.serializeNode(doc.documentNode());

function corpus() {
  try {
    const dir = path.join(path.dirname(require.resolve('htmlparser-benchmark/package.json')), 'files');
    return fs.readdirSync(dir).filter((f) => f.endsWith('.html')).sort().map((f) => fs.readFileSync(path.join(dir, f)));
  } catch {
    return null;
  }
}
const pages = corpus();

test('corpus: every page parses asynchronously to the document the synchronous parse makes', { skip: !pages && 'htmlparser-benchmark is not installed' }, async () => {
  // All at once, so that parses overlap on the pool; as text and as bytes.
  const texts = pages.map((b) => b.toString('utf8'));
  const fromText = await Promise.all(texts.map((t) => parseHtmlDocumentAsync(t)));
  const fromBytes = await Promise.all(pages.map((b) => parseHtmlDocumentAsync(b)));
  for (let i = 0; i < pages.length; i++) {
    assert.ok(fromText[i] instanceof NativeDocument);
    assert.equal(whole(fromText[i]), whole(native.parseHtmlDocumentNative(texts[i])), `page ${i} (text)`);
    const sync = parseHtmlDocument(pages[i]);
    assert.equal(whole(fromBytes[i]), whole(sync), `page ${i} (bytes)`);
    assert.equal(fromBytes[i].characterSet(), sync.characterSet());
  }
});

test('input handed over in pieces: no piece boundary splits a surrogate pair, a CR LF or a byte sequence', async () => {
  const piece = STRING_PIECE;
  // A string whose pieces would end inside "\uD83D\uDE00" and inside "\r\n".
  const pad = (n) => 'a'.repeat(n);
  const text = `<p>${pad(piece - 4)}\uD83D\uDE00${pad(piece - 2)}\r\nz\uD800 lone</p>`;
  assert.equal(whole(await parseHtmlDocumentAsync(text)), whole(native.parseHtmlDocumentNative(text)));
  // UTF-8 and Shift_JIS bytes with a character across a piece boundary.
  const bytePiece = BYTE_PIECE;
  for (const [encoding, char] of [['utf-8', Buffer.from('\u00E9\u3042', 'utf8')], ['shift_jis', Buffer.from([0x82, 0xa0])]]) {
    const head = Buffer.from(`<p>${pad(bytePiece - 4)}`, 'latin1');
    const bytes = Buffer.concat([head, char, Buffer.from('\rend\r\n</p>')]);
    const doc = await parseHtmlDocumentAsync(bytes, { encoding });
    assert.equal(whole(doc), whole(parseHtmlDocument(bytes, { encoding })), encoding);
    assert.ok(doc.textContent(doc.body()).endsWith(encoding === 'utf-8' ? '\u00E9\u3042\nend\n' : '\u3042\nend\n'));
  }
});

test('documents from the async parse answer every method as the synchronous parse\'s do', async () => {
  const html = '<!DOCTYPE html><title>t</title><form id=f><label for=q>L</label><input id=q name=q>' +
    '<select><option>a</select></form><ul class="x y"><li id=a>1<li>2</ul><template><b>t</b></template><x-y></x-y>';
  const a = await parseHtmlDocumentAsync(Buffer.from(html));
  const b = parseHtmlDocument(Buffer.from(html));
  // Every declared method, with arguments made from its parameter types, on both
  // documents in the same order: results, or errors, must agree, mutations included.
  const pick = (doc) => {
    const body = doc.body();
    const first = doc.firstElementChild(body);
    return { body, first, li: doc.querySelector(doc.documentNode(), 'li') };
  };
  const args = (doc, signature) => {
    const { body, first, li } = pick(doc);
    const params = /\((.*)\)/.exec(signature)[1].split(/, (?=\w+\??:)/).filter(Boolean);
    return params.map((p, i) => {
      const type = p.split(': ')[1];
      if (type.startsWith('NodeNumber[]')) return [li];
      if (type.startsWith('NodeNumber')) return [body, first, li][i % 3];
      if (type.startsWith('string[]')) return ['data-x'];
      if (type.startsWith('string')) return /selector/.test(p) ? 'li' : /context/.test(p) ? 'div' : /html/.test(p) ? '<i>h</i>' : 'li';
      if (type.startsWith('boolean')) return true;
      if (type.startsWith('number')) return 1;
      return undefined;
    });
  };
  const outcome = (doc, name, signature) => {
    try {
      return { value: doc[name](...args(doc, signature)) };
    } catch (e) {
      return { error: [e.constructor.name, e.message, e.code] };
    }
  };
  const methods = declaredMethods();
  assert.ok(methods.length > 78);
  for (const { name, signature } of methods)
    assert.deepEqual(outcome(a, name, signature), outcome(b, name, signature), `${name}: ${signature}`);
  assert.equal(whole(a), whole(b));
});

test('bad arguments reject the promise; nothing is thrown', async () => {
  const cases = [
    [[42], TypeError, 'parseHtmlDocumentAsync: the input must be a string, a Buffer or a Uint8Array'],
    [[new ArrayBuffer(3)], TypeError, 'parseHtmlDocumentAsync: the input must be a string, a Buffer or a Uint8Array'],
    [['<p>', 'utf-8'], TypeError, 'parseHtmlDocumentAsync: options must be an object'],
    [[Buffer.from('<p>'), { encoding: 'klingon' }], RangeError, 'Unknown encoding label: "klingon"'],
    [['<p>', { contentType: 'text/html; charset=x' }], RangeError, 'Unknown encoding label in contentType: "x"'],
    [['<p>', { signal: {} }], TypeError, 'parseHtmlDocumentAsync: the signal option must be an AbortSignal'],
  ];
  for (const [callArgs, type, message] of cases) {
    let result;
    assert.doesNotThrow(() => (result = parseHtmlDocumentAsync(...callArgs)));
    await assert.rejects(result, (e) => e instanceof type && e.message === message);
  }
});

test('an AbortSignal cancels a parse that has not finished', async () => {
  const big = `<div>${'<p>x</p>'.repeat(200000)}</div>`;
  // Aborted before the call: rejects at once, with the signal's reason.
  await assert.rejects(parseHtmlDocumentAsync('<p>', { signal: AbortSignal.abort() }), { name: 'AbortError' });
  const reason = new Error('stop');
  await assert.rejects(parseHtmlDocumentAsync('<p>', { signal: AbortSignal.abort(reason) }), (e) => e === reason);
  // Aborted in flight, many at once (some queued, some running): each rejects with an
  // AbortError DOMException, and the pool keeps working.
  const controller = new AbortController();
  const inFlight = Array.from({ length: 16 }, () => parseHtmlDocumentAsync(big, { signal: controller.signal }));
  controller.abort();
  for (const p of inFlight)
    await assert.rejects(p, (e) => e instanceof DOMException && e.name === 'AbortError');
  // Aborted while its input is still being handed over in pieces.
  const slow = new AbortController();
  const pieces = parseHtmlDocumentAsync('a'.repeat(5 * STRING_PIECE), { signal: slow.signal });
  setImmediate(() => slow.abort());
  await assert.rejects(pieces, { name: 'AbortError' });
  // A signal aborted after the parse finished changes nothing.
  const late = new AbortController();
  const doc = await parseHtmlDocumentAsync('<p>done', { signal: late.signal });
  late.abort();
  assert.equal(doc.textContent(doc.body()), 'done');
  assert.equal(whole(await parseHtmlDocumentAsync(big)), whole(native.parseHtmlDocumentNative(big)));
});

test('edge inputs: empty, a million levels deep, invalid bytes, a lone BOM', async () => {
  const cases = ['', Buffer.alloc(0), '\uFEFF', Buffer.from([0xef, 0xbb, 0xbf]), Buffer.from([0xff, 0xfe, 0xd8]),
    Buffer.from([0x80, 0xc0, 0xf5, 0xe0, 0x80])];
  for (const input of cases) {
    const sync = typeof input === 'string' ? native.parseHtmlDocumentNative(input) : parseHtmlDocument(input, { encoding: 'utf-8' });
    const doc = await parseHtmlDocumentAsync(input, typeof input === 'string' ? {} : { encoding: 'utf-8' });
    assert.equal(whole(doc), whole(sync), JSON.stringify(input));
  }
  // A <meta> past the prescan changes a guessed encoding here too (a second parse).
  const late = Buffer.from(`<!--${'x'.repeat(2000)}--><meta charset=iso-8859-2><p>\xB1`, 'latin1');
  const redeclared = await parseHtmlDocumentAsync(late);
  assert.equal(redeclared.characterSet(), 'ISO-8859-2');
  assert.equal(redeclared.textContent(redeclared.body()), '\u0105');
  const deep = '<div>'.repeat(1_000_000);
  const doc = await parseHtmlDocumentAsync(deep);
  assert.equal(doc.querySelectorAll(doc.documentNode(), 'div').length, 1_000_000);
});

// Runs `source` in a worker; resolves with its exit code.
function inWorker(source, onOnline) {
  return new Promise((resolve, reject) => {
    const worker = new Worker(source, { eval: true, workerData: { root: path.join(__dirname, '..') } });
    worker.on('error', reject);
    worker.on('message', () => onOnline && onOnline(worker));
    worker.on('exit', resolve);
  });
}

test('parses in flight while a worker exits or is terminated do not crash the process', async () => {
  const start = `
    const { workerData, parentPort } = require('node:worker_threads');
    const { parseHtmlDocumentAsync } = require(workerData.root);
    const page = '<div>' + '<p class=a>x</p>'.repeat(50000) + '</div>';
    for (let i = 0; i < 24; i++) parseHtmlDocumentAsync(i % 2 ? page : Buffer.from(page)).then((d) => d.body());
  `;
  // process.exit() in the worker, right after starting the parses.
  assert.equal(await inWorker(`${start}; process.exit(3);`), 3);
  // process.exit() once some have finished and wrapped.
  assert.equal(await inWorker(`${start}; setTimeout(() => process.exit(4), 20);`), 4);
  // terminate() from outside while they run.
  const code = await inWorker(`${start}; parentPort.postMessage('started'); setInterval(() => {}, 1000);`,
    (worker) => worker.terminate());
  assert.equal(code, 1);
  // The main thread's pool still parses.
  const doc = await parseHtmlDocumentAsync('<p>after');
  assert.equal(doc.textContent(doc.body()), 'after');
});

test('collected large documents: the process and a worker exit while their stores are being freed', () => {
  const { spawnSync } = require('node:child_process');
  // Stores of this size are freed on a thread of their own; each exit below comes while
  // some of them are queued or being freed.
  const drop = `
    const page = '<ul>' + '<li class=a id=i>x</li>'.repeat(60000) + '</ul>';
    const drop = async () => {
      for (let i = 0; i < 8; i++) { nc.parseHtmlDocument(page); await nc.parseHtmlDocumentAsync(page); }
      // Smaller stores parsed on the pool go to that thread as well.
      await Promise.all(Array.from({ length: 64 }, () => nc.parseHtmlDocumentAsync('<p>' + 'x '.repeat(12000))));
      if (globalThis.gc) globalThis.gc(); else globalThis.Bun?.gc(true); // Bun has no --expose-gc
      await new Promise((r) => setImmediate(r));
    };
  `;
  const script = `
    const { Worker } = require('node:worker_threads');
    const root = ${JSON.stringify(path.join(__dirname, '..'))};
    const nc = require(root);
    ${drop}
    const source = \`const nc = require(\${JSON.stringify(root)}); \${${JSON.stringify(drop)}}
      drop().then(() => process.exit(0));\`;
    const worker = new Worker(source, { eval: true });
    worker.on('exit', (code) => drop().then(() => process.exit(code === 0 ? 0 : 5)));
  `;
  const r = spawnSync(process.execPath, ['--expose-gc', '-e', script], { encoding: 'utf8' });
  assert.equal(r.signal, null, r.stderr);
  assert.equal(r.status, 0, r.stderr);
});

test('native-core/dom: parseHTMLAsync gives a Document like parseHTML\'s, characterSet from the bytes', async () => {
  const dom = require('../dom');
  const html = '<title>T</title><ul><li class=a>one<li>two</ul>';
  const doc = await dom.parseHTMLAsync(html);
  assert.ok(doc instanceof dom.Document);
  assert.equal(dom.serialize(doc), dom.serialize(dom.parseHTML(html)));
  assert.equal(doc.querySelector('li.a').textContent, 'one');
  assert.equal(doc.characterSet, 'UTF-8');
  const latin2 = await dom.parseHTMLAsync(Buffer.from('<meta charset=iso-8859-2><p>\xB1', 'latin1'));
  assert.deepEqual([latin2.characterSet, latin2.charset, latin2.inputEncoding], ['ISO-8859-2', 'ISO-8859-2', 'ISO-8859-2']);
  assert.equal(latin2.querySelector('p').textContent, '\u0105');
  await assert.rejects(dom.parseHTMLAsync('<p>', { encoding: 'nope' }), RangeError);
  await assert.rejects(dom.parseHTMLAsync(Symbol('x')), TypeError);
  await assert.rejects(dom.parseHTMLAsync('<p>', { signal: AbortSignal.abort() }), { name: 'AbortError' });
});

test('tampered globals make the parse fail or succeed, never crash', () => {
  const { spawnSync } = require('node:child_process');
  const script = `
    const nc = require(${JSON.stringify(path.join(__dirname, '..'))});
    const { writeSync } = require('node:fs');
    Array.prototype[Symbol.iterator] = function* () { throw new Error('no iteration'); };
    String.prototype.replace = () => { throw new Error('no replace'); };
    Object.defineProperty(Uint8Array.prototype, 'length', { get() { return 1e9; } });
    globalThis.setImmediate = () => { throw new Error('no setImmediate'); };
    const inputs = ['<p>x', Buffer.from('<meta charset=koi8-r><p>\\xC0', 'latin1'), Buffer.from('<p>\\xE9', 'latin1')];
    let out = '';
    for (let i = 0; i < inputs.length; i++) {
      try { out += nc.parseHtmlDocument(inputs[i]).characterSet() + ' '; } catch (e) { out += 'threw '; }
    }
    const settle = (p) => p.then(() => 'resolved', () => 'rejected');
    settle(nc.parseHtmlDocumentAsync('<p>y')).then((a) => settle(nc.parseHtmlDocumentAsync('x'.repeat(3 << 20)))
      .then((b) => writeSync(1, out + a + ' ' + b)));
  `;
  const r = spawnSync(process.execPath, ['-e', script], { encoding: 'utf8' });
  assert.equal(r.signal, null, r.stderr);
  assert.equal(r.status, 0, r.stderr);
  assert.ok(r.stdout.length > 0, r.stderr);
});
