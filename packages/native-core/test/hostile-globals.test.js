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

// One document with every kind of list a method gives: short (up to 64) and long lists of
// node numbers and of strings, form and label lookups, a template, foreign attributes.
const fixtureHtml =
  `<!DOCTYPE html><title>t</title><ul ${Array.from({ length: 100 }, (_, i) => `a${i}`).join(' ')}>` +
  `${'<li class=x>t</li>'.repeat(100)}</ul><p class=x id=p name=n>one</p>` +
  '<form id=f><input name=q id=q><select id=s><option>1<option>2</select><label id=l for=q>L</label></form>' +
  '<template id=t><b>x</b></template><x-custom></x-custom><img name=pic><svg><a xlink:href=#x></a></svg>';

function fixture() {
  const doc = parseHtmlDocumentNative(fixtureHtml);
  const d = doc.documentNode();
  const q = (s) => doc.querySelector(d, s);
  return {
    doc, d, body: doc.body(), ul: q('ul'), li: q('li'), p: q('p'), form: q('form'), input: q('input'),
    select: q('select'), label: q('label'), template: q('template'), a: q('a'),
  };
}

// A call of every method, extension methods included; the mutations leave a document to compare.
const calls = {
  ancestorPathIds: (f) => f.doc.ancestorPathIds(f.li),
  appendChild: (f) => f.doc.appendChild(f.body, f.doc.createElement('div')),
  appendChildWithAttributeAndTextInit: (f) => f.doc.appendChildWithAttributeAndTextInit(f.body, f.doc.createElement('i'), 'n', 'v', 't'),
  appendChildWithElementInit: (f) => f.doc.appendChildWithElementInit(f.body, f.doc.createElement('i'), ['a', 'b'], ['1', '2'], 't'),
  appendChildWithTextInit: (f) => f.doc.appendChildWithTextInit(f.body, f.doc.createElement('i'), 't'),
  appendChildren: (f) => f.doc.appendChildren(f.body, [f.doc.createElement('i'), f.doc.createTextNode('x')]),
  appendDocumentFragment: (f) => f.doc.appendDocumentFragment(f.body, f.doc.createHtmlFragment('<i>a</i><b>b</b>', 'div')),
  appendTextChild: (f) => f.doc.appendTextChild(f.p, 'more'),
  attributeNames: (f) => f.doc.attributeNames(f.ul),
  body: (f) => f.doc.body(),
  childElementCount: (f) => f.doc.childElementCount(f.ul),
  childNodes: (f) => f.doc.childNodes(f.ul),
  clearChildren: (f) => f.doc.clearChildren(f.ul),
  cloneNode: (f) => f.doc.cloneNode(f.ul, true),
  closest: (f) => f.doc.closest(f.li, 'ul'),
  compareDocumentPosition: (f) => f.doc.compareDocumentPosition(f.li, f.p),
  contains: (f) => f.doc.contains(f.ul, f.li),
  createComment: (f) => f.doc.createComment('c'),
  createDocumentFragment: (f) => f.doc.createDocumentFragment(),
  createDocumentType: (f) => f.doc.createDocumentType('html', 'p', 's'),
  createElement: (f) => f.doc.createElement('div'),
  createHtmlFragment: (f) => f.doc.childNodes(f.doc.createHtmlFragment('<i>a</i>'.repeat(70), 'div')),
  createTextNode: (f) => f.doc.createTextNode('t'),
  customElementCandidateIds: (f) => f.doc.customElementCandidateIds(f.d),
  documentElement: (f) => f.doc.documentElement(),
  documentNode: (f) => f.doc.documentNode(),
  documentOrderIds: (f) => f.doc.documentOrderIds(f.d),
  documentOrderIdsByFilter: (f) => f.doc.documentOrderIdsByFilter(f.d, 0xffffffff),
  documentType: (f) => f.doc.documentType(),
  documentTypeName: (f) => f.doc.documentTypeName(f.doc.documentType()),
  documentTypePublicId: (f) => f.doc.documentTypePublicId(f.doc.documentType()),
  documentTypeSystemId: (f) => f.doc.documentTypeSystemId(f.doc.documentType()),
  elementById: (f) => f.doc.elementById(f.d, 'p'),
  elementChildren: (f) => f.doc.elementChildren(f.ul),
  elementsByClassName: (f) => f.doc.elementsByClassName(f.d, 'x'),
  elementsById: (f) => f.doc.elementsById('p'),
  elementsByName: (f) => f.doc.elementsByName(f.d, 'q'),
  firstChild: (f) => f.doc.firstChild(f.ul),
  firstElementChild: (f) => f.doc.firstElementChild(f.ul),
  formControlIds: (f) => f.doc.formControlIds(f.form),
  getAttribute: (f) => f.doc.getAttribute(f.ul, 'a70'),
  head: (f) => f.doc.head(),
  insertBefore: (f) => f.doc.insertBefore(f.ul, f.doc.createElement('li'), f.li),
  insertDocumentFragment: (f) => f.doc.insertDocumentFragment(f.ul, f.doc.createHtmlFragment('<li>a', 'ul'), f.li),
  insertHtmlFragment: (f) => f.doc.insertHtmlFragment(f.ul, f.li, '<li>a<li>b', 'ul'),
  isConnected: (f) => f.doc.isConnected(f.li),
  labelControlId: (f) => f.doc.labelControlId(f.label),
  labelIdsForControl: (f) => f.doc.labelIdsForControl(f.input),
  lastChild: (f) => f.doc.lastChild(f.ul),
  lastElementChild: (f) => f.doc.lastElementChild(f.ul),
  matchesSelector: (f) => f.doc.matchesSelector(f.li, 'ul > li.x'),
  nextElementSibling: (f) => f.doc.nextElementSibling(f.li),
  nextSibling: (f) => f.doc.nextSibling(f.li),
  nodeName: (f) => f.doc.nodeName(f.li),
  nodeType: (f) => f.doc.nodeType(f.li),
  nodeValue: (f) => f.doc.nodeValue(f.doc.firstChild(f.li)),
  normalizeSubtree: (f) => f.doc.normalizeSubtree(f.d),
  optionElementIds: (f) => f.doc.optionElementIds(f.select),
  parentNode: (f) => f.doc.parentNode(f.li),
  previousElementSibling: (f) => f.doc.previousElementSibling(f.p),
  previousSibling: (f) => f.doc.previousSibling(f.p),
  querySelector: (f) => f.doc.querySelector(f.d, 'li:nth-child(70)'),
  querySelectorAll: (f) => f.doc.querySelectorAll(f.d, '*'),
  removeAttribute: (f) => f.doc.removeAttribute(f.ul, 'a5'),
  removeChild: (f) => f.doc.removeChild(f.ul, f.li),
  replaceChild: (f) => f.doc.replaceChild(f.ul, f.doc.createElement('li'), f.li),
  replaceChildren: (f) => f.doc.replaceChildren(f.ul, [f.doc.createElement('li'), f.doc.createElement('li')]),
  replaceWithHtmlFragment: (f) => f.doc.replaceWithHtmlFragment(f.li, '<li>n', 'ul'),
  serializeChildren: (f) => f.doc.serializeChildren(f.ul),
  serializeNode: (f) => f.doc.serializeNode(f.ul),
  setAttribute: (f) => f.doc.setAttribute(f.ul, 'a99', 'v'),
  setInnerHtml: (f) => f.doc.setInnerHtml(f.ul, '<li>n'),
  setInnerHtmlWithContext: (f) => f.doc.setInnerHtmlWithContext(f.ul, '<li>n', 'ul'),
  setNodeValue: (f) => f.doc.setNodeValue(f.doc.firstChild(f.li), 'v'),
  setTextContent: (f) => f.doc.setTextContent(f.ul, 'v'),
  templateContent: (f) => f.doc.templateContent(f.template),
  textContent: (f) => f.doc.textContent(f.ul),
  windowNamedPropertyCandidateIds: (f) => f.doc.windowNamedPropertyCandidateIds(f.d),
  attributeRecords: (f) => f.doc.attributeRecords(f.ul),
  characterSet: (f) => f.doc.characterSet(),
  createElementNS: (f) => f.doc.createElementNS('http://www.w3.org/2000/svg', 's', 'g'),
  elementNameId: (f) => f.doc.elementNameId(f.a),
  nameInfo: (f) => f.doc.nameInfo(f.doc.elementNameId(f.a)),
  noop: (f) => f.doc.noop(),
  removeAttributeRecord: (f) => f.doc.removeAttributeRecord(f.a, 'http://www.w3.org/1999/xlink', 'href'),
  serializeHtml: (f) => f.doc.serializeHtml(f.ul, true),
  setAttributeRecord: (f) => f.doc.setAttributeRecord(f.a, 'http://www.w3.org/1999/xlink', 'xlink', 'title', 'v'),
};


test('hostile globals: every method returns what it built and changes what it should, with no page code run', () => {
  const methods = Object.getOwnPropertyNames(native.NativeDocument.prototype).filter((n) => n !== 'constructor');
  assert.deepEqual(methods.filter((n) => !calls[n]), [], 'every method has a call here');
  for (const [name, call] of Object.entries(calls)) {
    const plain = fixture();
    const expected = call(plain);
    const hostile = fixture();
    const { result, log } = withHostileGlobals(() => call(hostile));
    assert.equal(log, '', name);
    if (Array.isArray(expected)) assert.equal(Object.getPrototypeOf(result), Array.prototype, name);
    assert.deepEqual(result, expected, name);
    assert.equal(hostile.doc.serializeNode(hostile.d), plain.doc.serializeNode(plain.d), name);
  }
});

test('hostile globals: arrays given to a method are read without the prototypes\' getters', () => {
  // A hole reads as undefined, as it does without the traps; a page's getter for the index
  // never supplies the element.
  const cases = {
    appendChildren: (doc) => doc.appendChildren(doc.body(), [, doc.createElement('i')]), // eslint-disable-line no-sparse-arrays
    replaceChildren: (doc) => doc.replaceChildren(doc.body(), [doc.createElement('i'), , doc.createElement('b')]), // eslint-disable-line no-sparse-arrays
    appendChildWithElementInit: (doc) =>
      doc.appendChildWithElementInit(doc.body(), doc.createElement('i'), [, 'b'], ['1', '2']), // eslint-disable-line no-sparse-arrays
  };
  for (const [name, call] of Object.entries(cases)) {
    let expected;
    assert.throws(() => call(new native.NativeDocument()), (e) => ((expected = e), true));
    const doc = new native.NativeDocument();
    const { result, log } = withHostileGlobals(() => {
      try {
        call(doc);
      } catch (e) {
        return e;
      }
    });
    assert.equal(log, '', name);
    assert.equal(result.message, expected.message, name);
    assert.equal(result.code, expected.code, name);
    assert.deepEqual(doc.childNodes(doc.body()), [], name);
  }
});

test('hostile globals: the add-on\'s own exports behind parsing, streams and tree views', () => {
  const addon = require(Object.keys(require.cache).find((f) => f.endsWith('native_core.node')));
  const bytes = Buffer.from(`<meta charset=utf-8><meta http-equiv=content-type content="text/html">${fixtureHtml}`);
  const calls = {
    // [document, meta declarations] of a parse with a tentative encoding.
    _parseDocument: () => {
      // Indexed, not destructured: the array iterator is one of the traps.
      const pair = addon._parseDocument(bytes, false, 'windows-1252', true);
      return [pair[0].querySelectorAll(pair[0].documentNode(), 'li').length, pair[1]];
    },
    _treeViewBuffers: () => addon._treeViewBuffers(parseHtmlDocumentNative(fixtureHtml)).map((b) => b.constructor.name),
    _DocumentParser: () => {
      const parser = new addon._DocumentParser(true);
      parser.write(fixtureHtml.slice(0, 100));
      parser.write(fixtureHtml.slice(100));
      const doc = parser.end();
      return doc.querySelectorAll(doc.documentNode(), 'li').length;
    },
  };
  for (const [name, call] of Object.entries(calls)) {
    const expected = call();
    const { result, log } = withHostileGlobals(call);
    assert.equal(log, '', name);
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

// native-core/dom is ordinary JavaScript and may go wrong when a page breaks the globals it
// uses, but only as JavaScript goes wrong: with an exception, never a crash, and with
// a document whose tree still reads back as it serializes.
test('hostile globals: DOM entry points throw at worst, and leave a sound document', () => {
  const dom = require('../dom');
  const document = dom.parseHTML(fixtureHtml);
  const ul = document.querySelector('ul');
  const calls = [
    () => document.querySelectorAll('li').length,
    () => [...ul.children].length,
    () => ul.childNodes.item(5),
    () => ul.getAttributeNames(),
    () => document.querySelector('p').classList.add('y', 'z'),
    () => { document.body.innerHTML += '<i>more</i>'; },
    () => ul.append(document.createElement('li'), 'text'),
    () => ul.replaceChildren(...ul.children),
    () => document.forms[0].elements.length,
    () => document.getElementsByClassName('x').length,
    () => ul.cloneNode(true).outerHTML.length,
    () => dom.parseHTML(fixtureHtml).body.textContent,
  ];
  for (const call of calls) {
    const { error } = withHostileGlobals(() => {
      try {
        call();
        return {};
      } catch (e) {
        return { error: e };
      }
    }).result;
    if (error) assert.ok(error instanceof Error, String(error));
  }
  const html = dom.serialize(document);
  assert.equal(dom.serialize(dom.parseHTML(html)), html);
  assert.equal(document.querySelectorAll('*').length, dom.parseHTML(html).querySelectorAll('*').length);
});
