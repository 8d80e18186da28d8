'use strict';
// A page may replace the globals the engine's own code would reach for: Array, index setters
// on Array.prototype and Object.prototype, a `code` setter, the typed arrays' `length` and
// Symbol.iterator. No call may run such code or return what it made: every list is built
// from what the method found, and errors carry their own `code`.
const test = require('node:test');
const assert = require('node:assert/strict');
const { native } = require('./helpers');
const { parseHtmlDocumentNative } = native;

// Installs the traps, runs `body` synchronously, always takes them away again.
function withHostileGlobals(body) {
  // A string, not an array: pushing onto an array would hit the index traps themselves.
  let log = '';
  const RealArray = Array;
  const typed = Object.getPrototypeOf(Float64Array.prototype);
  const saved = {
    length: Object.getOwnPropertyDescriptor(typed, 'length'),
    typedIterator: typed[Symbol.iterator],
    arrayIterator: Array.prototype[Symbol.iterator],
  };
  const trap = (where) => ({ configurable: true, set() { log += `${where};`; }, get() { log += `${where};`; return 'trap'; } });
  try {
    globalThis.Array = function () { log += 'Array;'; return ['from the page']; };
    for (const key of ['0', '1', '5', '70', '99']) {
      Object.defineProperty(Object.prototype, key, trap(`Object.prototype[${key}]`));
      Object.defineProperty(RealArray.prototype, key, trap(`Array.prototype[${key}]`));
    }
    Object.defineProperty(Object.prototype, 'code', trap('code'));
    Object.defineProperty(typed, 'length', { configurable: true, get() { log += 'length;'; return 1; } });
    typed[Symbol.iterator] = function* () { log += 'typed iterator;'; };
    RealArray.prototype[Symbol.iterator] = function* () { log += 'array iterator;'; };
    const result = body();
    return { result, log };
  } finally {
    // The iterators first: the loop below iterates an array.
    typed[Symbol.iterator] = saved.typedIterator;
    RealArray.prototype[Symbol.iterator] = saved.arrayIterator;
    globalThis.Array = RealArray;
    for (const key of ['0', '1', '5', '70', '99']) {
      delete Object.prototype[key];
      delete RealArray.prototype[key];
    }
    delete Object.prototype.code;
    Object.defineProperty(typed, 'length', saved.length);
  }
}

test('hostile globals: list results are the lists the methods built, with no page code run', () => {
  const attrs = Array.from({ length: 100 }, (_, i) => `a${i}`).join(' ');
  const doc = parseHtmlDocumentNative(`<ul ${attrs}>${'<li class=x>t</li>'.repeat(100)}</ul><p class=x>one</p>`);
  const d = doc.documentNode();
  const ul = doc.querySelector(d, 'ul');
  const p = doc.querySelector(d, 'p');
  // Short (up to 64) and long lists, of node numbers and of strings, and the empty list.
  const calls = {
    'childNodes long': () => doc.childNodes(ul),
    'childNodes short': () => doc.childNodes(doc.documentElement()),
    'childNodes empty': () => doc.childNodes(doc.firstChild(p)),
    'querySelectorAll *': () => doc.querySelectorAll(d, '*'),
    'documentOrderIds': () => doc.documentOrderIds(d),
    'elementsByClassName': () => doc.elementsByClassName(d, 'x'),
    'attributeNames long': () => doc.attributeNames(ul),
    'attributeNames short': () => doc.attributeNames(p),
  };
  for (const [name, call] of Object.entries(calls)) {
    const expected = call();
    const { result, log } = withHostileGlobals(call);
    assert.equal(log, '', name);
    assert.ok(Array.isArray(result) && Object.getPrototypeOf(result) === Array.prototype, name);
    assert.deepEqual(result, expected, name);
  }
});

test('hostile globals: a thrown error keeps its own message and code', () => {
  const doc = parseHtmlDocumentNative('<p>');
  const { result, log } = withHostileGlobals(() => {
    try {
      doc.parentNode(-1);
    } catch (e) {
      return e;
    }
  });
  assert.equal(log, '');
  assert.equal(result.message, 'node id must be non-negative');
  assert.deepEqual(Object.getOwnPropertyDescriptor(result, 'code'), {
    value: 'InvalidArg', writable: true, enumerable: true, configurable: true,
  });
});
