'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { Worker } = require('node:worker_threads');
const { native, BASE, err, invalid } = require('./helpers');
const { NativeDocument, parseHtmlDocumentNative } = native;

const numberError = (type, integer = 'i64') =>
  err(`Failed to convert napi value ${type} into type \`${integer}\``, 'NumberExpected');

test('node arguments: decoding and rejection', () => {
  const doc = new NativeDocument();
  const cases = [
    // [argument, expected matcher or result]
    [-1, err('node id must be non-negative', 'InvalidArg')],
    [-0.5, invalid(0, 0)], // truncated towards zero: 0 is non-negative, then generation 0
    [0, invalid(0, 0)],
    [NaN, invalid(0, 0)],
    [Infinity, invalid(0, 0)],
    [BASE + 0.9, '#document'],
    [BASE + 1, 'HTML'],
    [BASE + 5, invalid(5)],
    [2 * BASE + 1, invalid(1, 2)],
    [2 ** 53, invalid(0, 2097152)],
    [2 ** 64, invalid(4294967295, 2147483647)], // int64 saturation
    [undefined, numberError('Undefined')],
    [null, numberError('Null')],
    [true, numberError('Boolean')],
    ['4294967296', numberError('String')],
    [Symbol('x'), numberError('Symbol')],
    [{}, numberError('Object')],
    [() => 1, numberError('Function')],
    [4294967296n, numberError('BigInt')],
  ];
  for (const [arg, expected] of cases) {
    if (typeof expected === 'function') assert.throws(() => doc.nodeName(arg), expected, String(arg));
    else assert.equal(doc.nodeName(arg), expected, String(arg));
  }
});

test('missing and surplus arguments', () => {
  const doc = new NativeDocument();
  assert.throws(() => doc.nodeName(), numberError('Undefined'));
  assert.equal(doc.nodeName(BASE, 'surplus', 7), '#document');
  assert.equal(doc.documentNode(1, 2, 3), BASE);
});

test('string, boolean, unsigned and list arguments are not coerced', () => {
  const doc = new NativeDocument();
  const el = doc.createElement('p');
  for (const bad of [5, undefined, null, true, {}]) {
    assert.throws(() => doc.createElement(bad), (e) => e.code === 'StringExpected' && /into a string/.test(e.message));
  }
  assert.throws(() => doc.setNodeValue(el, 5), (e) => e.code === 'StringExpected');
  assert.throws(() => doc.createDocumentType('a', 'b'), (e) => e.code === 'StringExpected');
});

test('arguments convert left to right before the negative check', () => {
  const doc = new NativeDocument();
  // The string conversion fails before the negative node is looked at.
  assert.throws(() => doc.setNodeValue(-1, 5), (e) => e.code === 'StringExpected');
  assert.throws(() => doc.setNodeValue(-1, 'x'), err('node id must be non-negative', 'InvalidArg'));
  assert.throws(() => doc.setNodeValue('x', -1), numberError('String'));
});

test('this must wrap a NativeDocument', () => {
  const doc = new NativeDocument();
  const unwrap = 'Failed to unwrap exclusive reference of `NativeDocument` type from napi value';
  for (const self of [{}, Object.create(NativeDocument.prototype)]) {
    assert.throws(() => doc.documentNode.call(self), err(unwrap, 'InvalidArg'));
  }
  assert.throws(() => doc.nodeName.call(undefined, BASE), (e) => e.message === unwrap);
});

test('calls that switch between instances and foreign receivers reach the right store', () => {
  const a = new NativeDocument();
  const b = parseHtmlDocumentNative('<div id=x></div>');
  const node = b.querySelector(b.documentNode(), '#x');
  const unwrap = 'Failed to unwrap exclusive reference of `NativeDocument` type from napi value';
  for (let i = 0; i < 3; i++) {
    assert.equal(b.nodeName(node), 'DIV');
    assert.throws(() => a.nodeName.call(Object.create(NativeDocument.prototype), node), err(unwrap, 'InvalidArg'));
    assert.throws(() => a.nodeName(node), invalid(node - BASE));
    assert.equal(b.nodeName.call(b, node), 'DIV');
    assert.equal(a.nodeName.call(b, node), 'DIV');
  }
});

test('string arguments convert whole at every length, lone surrogates as U+FFFD', () => {
  const doc = new NativeDocument();
  for (const piece of ['a', '\u00e9', '\u20ac', '\u{1f600}', '\ud800', 'a\udc00']) {
    for (let n = 20; n <= 70; n++) {
      const text = 'x'.repeat(n) + piece.repeat(2) + 'y'.repeat(n);
      const expected = text.replace(/[\ud800-\udbff](?![\udc00-\udfff])|(?<![\ud800-\udbff])[\udc00-\udfff]/g, '\ufffd');
      assert.equal(doc.nodeValue(doc.createTextNode(text)), expected, `${JSON.stringify(piece)} at ${n}`);
    }
  }
});

test('node numbers are decoded against the receiving instance', () => {
  const a = new NativeDocument();
  const b = new NativeDocument();
  const p = a.createElement('p');
  assert.equal(b.nodeName(a.documentNode()), '#document');
  assert.throws(() => b.nodeName(p), invalid(p - BASE));
});

test('the prototype lists its 78 methods in ascending code-unit order, enumerable', () => {
  const doc = new NativeDocument();
  const names = [];
  for (const k in doc) names.push(k);
  assert.equal(names.length, 78);
  assert.ok(!names.includes('constructor'));
  assert.deepEqual(names, [...names].sort((x, y) => (x < y ? -1 : x > y ? 1 : 0)));
  const d = Object.getOwnPropertyDescriptor(NativeDocument.prototype, 'nodeName');
  assert.deepEqual([d.writable, d.enumerable, d.configurable], [true, true, true]);
  assert.equal(typeof d.value, 'function');
});

test('calling the class without new throws instead of wrapping the receiver', () => {
  assert.throws(() => NativeDocument(), Error);
});

test('a worker thread loads the module and uses NativeDocument alongside the main thread', async () => {
  const main = new NativeDocument();
  const source = `
    const { parentPort } = require('node:worker_threads');
    const { NativeDocument } = require(${JSON.stringify(require.resolve('..'))});
    const doc = new NativeDocument();
    const el = doc.createElement('SPAN');
    parentPort.postMessage([doc.body(), doc.nodeName(el), el]);
  `;
  const result = await new Promise((resolve, reject) => {
    const w = new Worker(source, { eval: true });
    w.once('message', resolve);
    w.once('error', reject);
  });
  assert.deepEqual(result, [BASE + 3, 'SPAN', BASE + 4]);
  assert.equal(main.nodeName(main.createElement('b')), 'B');
});

test('parseHtmlDocumentNative: string argument, instances of the class', () => {
  const { parseHtmlDocumentNative } = native;
  for (const bad of [[], [42]]) {
    assert.throws(() => parseHtmlDocumentNative(...bad), (e) => e.code === 'StringExpected' && /into a string/.test(e.message));
  }
  const doc = parseHtmlDocumentNative('<p>x');
  assert.ok(doc instanceof NativeDocument);
  assert.equal(doc.nodeName(doc.body()), 'BODY');
  // An instance made natively still constructs nothing extra when called again.
  const again = new NativeDocument();
  assert.equal(again.documentElement(), BASE + 1);
});
