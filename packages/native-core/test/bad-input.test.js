'use strict';
// Every method with every wrong kind of JavaScript value in every argument position:
// the thrown message and code (or the result where a value is legitimately absent or a
// number is decoded to something), and the store left exactly as it was.
const test = require('node:test');
const assert = require('node:assert/strict');
const { native, BASE } = require('./helpers');
const { NativeDocument, parseHtmlDocumentNative } = native;

const FIXTURE =
  '<!DOCTYPE html><html><head><title>t</title></head><body>' +
  '<form id=f name=f><label id=l for=i>L</label><input id=i name=n class=c></form>' +
  '<select id=s><option>o</option></select><template id=t><b>x</b></template>' +
  '<div id=d class="c e"><p>a</p>text<!--c--><span class=c>b</span></div></body></html>';

function fixture() {
  const doc = parseHtmlDocumentNative(FIXTURE);
  const id = (x) => doc.elementById(doc.documentNode(), x);
  const f = {
    doc,
    document: doc.documentNode(),
    doctype: doc.documentType(),
    body: doc.body(),
    form: id('f'),
    label: id('l'),
    input: id('i'),
    select: id('s'),
    template: id('t'),
    div: id('d'),
  };
  f.p = doc.firstChild(f.div);
  f.text = doc.nextSibling(f.p);
  f.comment = doc.nextSibling(f.text);
  f.span = doc.nextSibling(f.comment);
  f.fresh = doc.createElement('em'); // detached
  f.fragment = doc.createDocumentFragment();
  doc.appendChild(f.fragment, doc.createElement('i'));
  return f;
}

// Everything the store holds that the API can read: every slot's kind, name, value,
// links, attributes, template content and doctype fields, the index lookups for the
// fixture's keys and the document pointers.
function fullDump(doc) {
  const out = [];
  for (let n = BASE; ; n++) {
    let type;
    try {
      type = doc.nodeType(n);
    } catch {
      break;
    }
    const row = [type, doc.nodeName(n), doc.nodeValue(n), doc.parentNode(n), doc.childNodes(n)];
    if (type === 1) {
      row.push(doc.attributeNames(n).map((a) => [a, doc.getAttribute(n, a)]), doc.templateContent(n));
    }
    if (type === 10) row.push(doc.documentTypePublicId(n), doc.documentTypeSystemId(n));
    out.push(row);
  }
  const d = doc.documentNode();
  for (const key of ['f', 'l', 'i', 's', 't', 'd', 'x', '']) out.push(['id', key, doc.elementsById(key)]);
  for (const key of ['c', 'e', 'x']) out.push(['class', key, doc.elementsByClassName(d, key)]);
  out.push(['name', doc.elementsByName(d, 'n'), doc.elementsByName(d, 'f')]);
  out.push(['pointers', doc.documentElement(), doc.head(), doc.body(), doc.documentType()]);
  return out;
}

// The methods: argument kinds and a valid call on the fixture. Kinds: node, node? (optional),
// string, string? (optional), bool, u32, nodes (list), strings (list).
const methods = {
  ancestorPathIds: [['node'], (f) => [f.span]],
  appendChild: [['node', 'node'], (f) => [f.body, f.fresh]],
  appendChildWithAttributeAndTextInit: [['node', 'node', 'string', 'string', 'string?'], (f) => [f.body, f.fresh, 'a', 'b', 'c']],
  appendChildWithElementInit: [['node', 'node', 'strings', 'strings', 'string?'], (f) => [f.body, f.fresh, ['a'], ['b'], 'c']],
  appendChildWithTextInit: [['node', 'node', 'string?'], (f) => [f.body, f.fresh, 'x']],
  appendChildren: [['node', 'nodes'], (f) => [f.body, [f.fresh]]],
  appendDocumentFragment: [['node', 'node'], (f) => [f.body, f.fragment]],
  appendTextChild: [['node', 'string'], (f) => [f.body, 'x']],
  attributeNames: [['node'], (f) => [f.div]],
  body: [[], () => []],
  childElementCount: [['node'], (f) => [f.div]],
  childNodes: [['node'], (f) => [f.div]],
  clearChildren: [['node'], (f) => [f.div]],
  cloneNode: [['node', 'bool'], (f) => [f.div, true]],
  closest: [['node', 'string'], (f) => [f.span, 'div']],
  compareDocumentPosition: [['node', 'node'], (f) => [f.p, f.span]],
  contains: [['node', 'node'], (f) => [f.div, f.span]],
  createComment: [['string'], () => ['x']],
  createDocumentFragment: [[], () => []],
  createDocumentType: [['string', 'string', 'string'], () => ['html', '', '']],
  createElement: [['string'], () => ['div']],
  createHtmlFragment: [['string', 'string'], () => ['<p>x', 'div']],
  createTextNode: [['string'], () => ['x']],
  customElementCandidateIds: [['node'], (f) => [f.document]],
  documentElement: [[], () => []],
  documentNode: [[], () => []],
  documentOrderIds: [['node'], (f) => [f.div]],
  documentOrderIdsByFilter: [['node', 'u32'], (f) => [f.div, 0xffffffff]],
  documentType: [[], () => []],
  documentTypeName: [['node'], (f) => [f.doctype]],
  documentTypePublicId: [['node'], (f) => [f.doctype]],
  documentTypeSystemId: [['node'], (f) => [f.doctype]],
  elementById: [['node', 'string'], (f) => [f.document, 'd']],
  elementChildren: [['node'], (f) => [f.div]],
  elementsByClassName: [['node', 'string'], (f) => [f.document, 'c']],
  elementsById: [['string'], () => ['d']],
  elementsByName: [['node', 'string'], (f) => [f.document, 'n']],
  firstChild: [['node'], (f) => [f.div]],
  firstElementChild: [['node'], (f) => [f.div]],
  formControlIds: [['node'], (f) => [f.form]],
  getAttribute: [['node', 'string'], (f) => [f.div, 'id']],
  head: [[], () => []],
  insertBefore: [['node', 'node', 'node?'], (f) => [f.div, f.fresh, f.span]],
  insertDocumentFragment: [['node', 'node', 'node?'], (f) => [f.div, f.fragment, f.span]],
  insertHtmlFragment: [['node', 'node?', 'string', 'string'], (f) => [f.div, f.span, '<i>x</i>', 'div']],
  isConnected: [['node'], (f) => [f.span]],
  labelControlId: [['node'], (f) => [f.label]],
  labelIdsForControl: [['node'], (f) => [f.input]],
  lastChild: [['node'], (f) => [f.div]],
  lastElementChild: [['node'], (f) => [f.div]],
  matchesSelector: [['node', 'string'], (f) => [f.span, 'div > span']],
  nextElementSibling: [['node'], (f) => [f.p]],
  nextSibling: [['node'], (f) => [f.p]],
  nodeName: [['node'], (f) => [f.div]],
  nodeType: [['node'], (f) => [f.div]],
  nodeValue: [['node'], (f) => [f.text]],
  normalizeSubtree: [['node'], (f) => [f.div]],
  optionElementIds: [['node'], (f) => [f.select]],
  parentNode: [['node'], (f) => [f.span]],
  previousElementSibling: [['node'], (f) => [f.span]],
  previousSibling: [['node'], (f) => [f.span]],
  querySelector: [['node', 'string'], (f) => [f.document, 'div span']],
  querySelectorAll: [['node', 'string'], (f) => [f.document, 'div span']],
  removeAttribute: [['node', 'string'], (f) => [f.div, 'class']],
  removeChild: [['node', 'node'], (f) => [f.div, f.span]],
  replaceChild: [['node', 'node', 'node'], (f) => [f.div, f.fresh, f.span]],
  replaceChildren: [['node', 'nodes'], (f) => [f.div, [f.fresh]]],
  replaceWithHtmlFragment: [['node', 'string', 'string'], (f) => [f.span, '<i>x</i>', 'div']],
  serializeChildren: [['node'], (f) => [f.div]],
  serializeNode: [['node'], (f) => [f.div]],
  setAttribute: [['node', 'string', 'string'], (f) => [f.div, 'class', 'z']],
  setInnerHtml: [['node', 'string'], (f) => [f.div, '<i>x</i>']],
  setInnerHtmlWithContext: [['node', 'string', 'string'], (f) => [f.div, '<i>x</i>', 'td']],
  setNodeValue: [['node', 'string'], (f) => [f.text, 'y']],
  setTextContent: [['node', 'string'], (f) => [f.div, 'y']],
  templateContent: [['node'], (f) => [f.template]],
  textContent: [['node'], (f) => [f.div]],
  windowNamedPropertyCandidateIds: [['node'], (f) => [f.document]],
};

// A document with more slots than the fixture, for numbers issued by another instance.
const other = parseHtmlDocumentNative(`${FIXTURE}${'<p>'.repeat(200)}`);
const foreign = other.documentOrderIds(other.documentNode()).at(-1);

// The wrong values. A number is a valid JavaScript type for a node, so it is decoded:
// `slot` is the NodeId it decodes to (index, generation), or 'negative'.
const values = [
  ['undefined', undefined, 'Undefined'],
  ['null', null, 'Null'],
  ['boolean', true, 'Boolean'],
  ['string', '4294967297', 'String'],
  ['symbol', Symbol('s'), 'Symbol'],
  ['object', { valueOf: () => BASE }, 'Object'],
  ['array', [BASE], 'Object'],
  ['function', () => BASE, 'Function'],
  ['bigint', 4294967297n, 'BigInt'],
  ['negative', -1, 'Number', 'negative'],
  ['negative fraction', -0.5, 'Number', [0, 0]], // cut towards zero: 0 is not negative
  ['NaN', NaN, 'Number', [0, 0]],
  ['Infinity', Infinity, 'Number', [0, 0]],
  ['2^53', 2 ** 53, 'Number', [0, 2 ** 21]],
  ['generation 2', 2 * BASE + 1, 'Number', [1, 2]],
  ['beyond the slots', BASE + 100000, 'Number', [100000, 1]],
  ['from another instance', foreign, 'Number', [foreign - BASE, 1]],
];

// How the string conversion renders a rejected value in its message.
const rendered = {
  undefined: 'undefined', null: 'null', boolean: 'true', symbol: 'Symbol()', object: '[object Object]',
  array: '[object Object]', function: '[function]', bigint: '[bigint]', negative: '-1',
  'negative fraction': '-0.5', NaN: 'NaN', Infinity: 'Infinity', '2^53': '9007199254740992',
  'generation 2': String(2 * BASE + 1), 'beyond the slots': String(BASE + 100000), 'from another instance': String(foreign),
};

const error = (message, code = 'GenericFailure') => ({ message, code });
const invalidNode = ([index, generation]) => error(`invalid node id NodeId { index: ${index}, generation: ${generation} }`);
const HIERARCHY = error('operation would create an invalid DOM hierarchy');

// Expected outcome of one bad value in an argument of the given kind, before any
// method-specific rule: { error } or { decoded } (a node number reaching the store),
// { absent } (an optional argument left out) or { same: value } (a number the unsigned
// conversion turns into that value).
function conversionOutcome(kind, [name, value, type, slot]) {
  const base = kind.replace('?', '');
  if (kind.endsWith('?') && (value === undefined || value === null)) return { absent: true };
  if (base === 'node') {
    if (type !== 'Number') return { error: error(`Failed to convert napi value ${type} into type \`i64\``, 'NumberExpected') };
    if (slot === 'negative') return { error: error('node id must be non-negative', 'InvalidArg') };
    return { decoded: slot };
  }
  if (base === 'u32') {
    if (type !== 'Number') return { error: error(`Failed to convert napi value ${type} into type \`u32\``, 'NumberExpected') };
    // Node-API's uint32 conversion: modulo 2^32, NaN and the infinities 0.
    return { same: Number.isFinite(value) ? Math.trunc(value) >>> 0 : 0 };
  }
  if (base === 'string') {
    if (type === 'String') return { ok: true };
    return { error: error(`Failed to convert napi \`${type}\` value \`${rendered[name]}\` into a string`, 'StringExpected') };
  }
  if (base === 'bool') {
    if (type === 'Boolean') return { ok: true };
    return { error: error(`Failed to convert napi value ${type} into a boolean`, 'BooleanExpected') };
  }
  if (base === 'nodes' || base === 'strings') {
    if (!Array.isArray(value)) return { error: error('Failed to get Array length', 'ArrayExpected') };
    // The array [BASE] is a list: a node list naming the document, or a number among strings.
    if (base === 'nodes') return { ok: true };
    return { error: error(`Failed to convert napi \`Number\` value \`${BASE}\` into a string`, 'StringExpected') };
  }
  throw new Error(`unknown kind ${kind}`);
}

// A node number that names no live node (or a foreign node out of range) reaching the
// store: most methods fail with InvalidNode of exactly that id; these do otherwise.
function decodedOutcome(method, position, slot, f) {
  const e = { error: invalidNode(slot) };
  switch (method) {
    case 'matchesSelector':
      return { result: false }; // the node is not validated: no element, no match
    case 'removeChild':
      // The parent is only compared with the child's parent.
      return position === 0 ? { error: HIERARCHY } : e;
    case 'replaceChild':
      // The old child's parent must be the given parent before anything else is checked.
      return position === 0 ? { error: HIERARCHY } : e;
    default:
      return e;
  }
}

function call(doc, method, args) {
  try {
    return { result: doc[method](...args) };
  } catch (e) {
    assert.ok(e instanceof Error, 'an Error object is thrown');
    assert.deepEqual(Object.keys(e).sort(), ['code'], 'the error carries code and nothing else');
    return { error: { message: e.message, code: e.code } };
  }
}

test('the table covers all 78 methods', () => {
  const registered = Object.keys(NativeDocument.prototype).sort();
  assert.equal(registered.length, 78);
  assert.deepEqual(Object.keys(methods).sort(), registered);
});

test('every valid base call succeeds, so each bad argument is the only fault', () => {
  for (const [method, [, args]] of Object.entries(methods)) {
    const f = fixture();
    const r = call(f.doc, method, args(f));
    assert.equal(r.error, undefined, `${method}: ${r.error && r.error.message}`);
  }
});

for (const [method, [kinds, args]] of Object.entries(methods)) {
  test(`bad input: ${method}`, () => {
    let cases = 0;
    for (let position = 0; position < kinds.length; position++) {
      const kind = kinds[position];
      const variants = values.map((v) => [v[0], v, kind]);
      // Inside a list, an element fails like a single argument of the element's kind.
      if (kind === 'nodes' || kind === 'strings') {
        for (const v of values) variants.push([`[${v[0]}]`, v, kind === 'nodes' ? 'node' : 'string', true]);
      }
      for (const [label, v, elementKind, inList] of variants) {
        const f = fixture();
        const good = args(f);
        const callArgs = [...good];
        callArgs[position] = inList ? [v[1]] : v[1];
        let expected = conversionOutcome(elementKind, v);
        if (inList && expected.absent) expected = conversionOutcome(elementKind.replace('?', ''), v);
        if (expected.decoded) expected = decodedOutcome(method, position, expected.decoded, f);
        const where = `${method} argument ${position} (${kind}) = ${label}`;
        const before = fullDump(f.doc);
        const actual = call(f.doc, method, callArgs);
        cases++;
        if (expected.error) {
          assert.deepEqual(actual, { error: expected.error }, where);
          assert.deepEqual(fullDump(f.doc), before, `${where}: the store is unchanged`);
        } else if ('result' in expected) {
          assert.deepEqual(actual, { result: expected.result }, where);
          assert.deepEqual(fullDump(f.doc), before, `${where}: the store is unchanged`);
        } else if (expected.absent || expected.same !== undefined || expected.ok) {
          // The same call with the value the argument stands for, on a second fixture.
          const g = fixture();
          const twin = [...args(g)];
          if (expected.absent) twin[position] = null;
          else if (expected.same !== undefined) twin[position] = expected.same;
          else twin[position] = inList ? [v[1]] : v[1];
          const reference = call(g.doc, method, twin);
          assert.deepEqual(actual, reference, where);
          assert.deepEqual(fullDump(f.doc), fullDump(g.doc), `${where}: same effect as the plain value`);
        } else {
          assert.fail(`${where}: no expectation`);
        }
      }
    }
    assert.equal(cases > 0 || kinds.length === 0, true);
  });
}

test('this must wrap a NativeDocument, for every method', () => {
  const unwrap = 'Failed to unwrap exclusive reference of `NativeDocument` type from napi value';
  const selves = [undefined, null, 42, 'doc', {}, [], Object.create(NativeDocument.prototype), () => 1, new Map()];
  const f = fixture();
  const before = fullDump(f.doc);
  for (const [method, [, args]] of Object.entries(methods)) {
    for (const self of selves) {
      assert.throws(
        () => NativeDocument.prototype[method].apply(self, args(f)),
        (e) => e.message === unwrap && e.code === 'InvalidArg',
        `${method} with this = ${String(self)}`,
      );
    }
  }
  assert.deepEqual(fullDump(f.doc), before);
});

test('the first failing argument is reported, later ones are not looked at', () => {
  const f = fixture();
  const before = fullDump(f.doc);
  const cases = [
    ['setAttribute', [-1, 5, Symbol('x')], error('Failed to convert napi `Number` value `5` into a string', 'StringExpected')],
    ['setAttribute', [{}, 5, 5], error('Failed to convert napi value Object into type `i64`', 'NumberExpected')],
    ['replaceChild', [f.div, -1, 'x'], error('Failed to convert napi value String into type `i64`', 'NumberExpected')],
    ['replaceChild', [BASE + 100000, -1, f.span], error('node id must be non-negative', 'InvalidArg')],
    ['appendChildren', [f.body, [f.fresh, -1, 'x']], error('Failed to convert napi value String into type `i64`', 'NumberExpected')],
    ['appendChildren', [f.body, [BASE + 100000, -1]], error('node id must be non-negative', 'InvalidArg')],
    ['appendChildWithElementInit', [f.body, f.fresh, ['a', 'b'], ['c'], 5], error('Failed to convert napi `Number` value `5` into a string', 'StringExpected')],
    // The length check comes after conversion and before any node number is looked at.
    ['appendChildWithElementInit', [-1, BASE + 100000, ['a', 'b'], ['c'], null], error('attribute name/value arrays must have the same length')],
    ['insertHtmlFragment', [f.div, 'x', 5, 'div'], error('Failed to convert napi value String into type `i64`', 'NumberExpected')],
    ['documentOrderIdsByFilter', [-1, 'x'], error('Failed to convert napi value String into type `u32`', 'NumberExpected')],
  ];
  for (const [method, args, expected] of cases) {
    assert.deepEqual(call(f.doc, method, args), { error: expected }, `${method}(${args.map(String)})`);
  }
  assert.deepEqual(fullDump(f.doc), before);
});

test('a node number from another instance is decoded against the receiving store', () => {
  const a = new NativeDocument();
  const b = parseHtmlDocumentNative('<p id=x>');
  const p = b.elementById(b.documentNode(), 'x');
  // Slot 4 of b is the p; in a it does not exist yet, then names a's own new element.
  assert.deepEqual(call(a, 'nodeName', [p]), { error: invalidNode([p - BASE, 1]) });
  while (a.createElement('q') < p);
  assert.equal(a.nodeName(p), 'Q');
});

test('parseHtmlDocumentNative rejects every value that is not a string', () => {
  for (const [name, value, type] of values) {
    if (type === 'String') continue;
    assert.deepEqual(
      call({ parse: parseHtmlDocumentNative }, 'parse', [value]),
      { error: error(`Failed to convert napi \`${type}\` value \`${rendered[name]}\` into a string`, 'StringExpected') },
      name,
    );
  }
});
