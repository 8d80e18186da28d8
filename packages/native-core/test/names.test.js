'use strict';
// Qualified names beside the lowercased ones: nameInfo, elementNameId, attributeRecords,
// setAttributeRecord, removeAttributeRecord, createElementNS.
const test = require('node:test');
const assert = require('node:assert/strict');
const { native, err, invalid } = require('./helpers');
const { NativeDocument, parseHtmlDocumentNative } = native;

const HTML = 'http://www.w3.org/1999/xhtml';
const SVG = 'http://www.w3.org/2000/svg';
const MATHML = 'http://www.w3.org/1998/Math/MathML';
const XLINK = 'http://www.w3.org/1999/xlink';
const XML = 'http://www.w3.org/XML/1998/namespace';
const XMLNS = 'http://www.w3.org/2000/xmlns/';

const all = (doc) => doc.querySelectorAll(doc.documentNode(), '*');
const info = (doc, node) => doc.nameInfo(doc.elementNameId(node));
// attributeRecords as objects, for comparisons.
function records(doc, node) {
  const flat = doc.attributeRecords(node);
  const out = [];
  for (let i = 0; i < flat.length; i += 5) out.push(flat.slice(i, i + 5));
  return out;
}

test('names: parsed elements report namespace and adjusted local name; the 78 still see lowercase', () => {
  const doc = parseHtmlDocumentNative(
    '<svg><linearGradient></linearGradient><foreignObject><a>h</a></foreignObject><a></a><clipPath/></svg>' +
      '<math><mi></mi><annotation-xml></annotation-xml></math><a></a><custom-el></custom-el>',
  );
  const got = all(doc).slice(3).map((n) => [doc.nodeName(n), ...info(doc, n)]);
  assert.deepEqual(got, [
    ['SVG', SVG, null, 'svg'],
    ['LINEARGRADIENT', SVG, null, 'linearGradient'],
    ['FOREIGNOBJECT', SVG, null, 'foreignObject'],
    ['A', HTML, null, 'a'],
    ['A', SVG, null, 'a'],
    ['CLIPPATH', SVG, null, 'clipPath'],
    ['MATH', MATHML, null, 'math'],
    ['MI', MATHML, null, 'mi'],
    ['ANNOTATION-XML', MATHML, null, 'annotation-xml'],
    ['A', HTML, null, 'a'],
    ['CUSTOM-EL', HTML, null, 'custom-el'],
  ]);
  // One number per qualified name: both HTML `a` share one, the SVG `a` has its own.
  const as = doc.querySelectorAll(doc.documentNode(), 'a');
  assert.equal(as.length, 3);
  const ids = as.map((n) => doc.elementNameId(n));
  assert.equal(ids[0], ids[2]);
  assert.notEqual(ids[0], ids[1]);
  // Selectors, tag lookups and of-type counts go by the lowercased name, as before.
  assert.equal(doc.querySelectorAll(doc.documentNode(), 'lineargradient').length, 1);
  assert.equal(doc.querySelectorAll(doc.documentNode(), 'svg > a:first-of-type').length, 1);
});

test('names: attribute records carry the xlink, xml and xmlns namespaces; the 78 see local names', () => {
  const doc = parseHtmlDocumentNative(
    '<svg viewBox="0 0 2 2" xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink">' +
      '<use xlink:href="#i" xml:lang="en" class="c"></use></svg><p xml:lang="x" xlink:href="y"></p>' +
      '<math><mi definitionurl="u"></mi></math>',
  );
  const [svg, use] = doc.querySelectorAll(doc.documentNode(), 'svg, use');
  assert.deepEqual(records(doc, svg), [
    ['viewBox', '0 0 2 2', null, null, 'viewBox'],
    ['xmlns', SVG, XMLNS, null, 'xmlns'],
    ['xmlns:xlink', XLINK, XMLNS, 'xmlns', 'xlink'],
  ]);
  assert.deepEqual(records(doc, use), [
    ['xlink:href', '#i', XLINK, 'xlink', 'href'],
    ['xml:lang', 'en', XML, 'xml', 'lang'],
    ['class', 'c', null, null, 'class'],
  ]);
  assert.deepEqual(doc.attributeNames(use), ['href', 'lang', 'class']);
  assert.equal(doc.getAttribute(use, 'href'), '#i');
  // Outside foreign content these are plain attributes with a colon in the name.
  const p = doc.querySelector(doc.documentNode(), 'p');
  assert.deepEqual(records(doc, p), [
    ['xml:lang', 'x', null, null, 'xml:lang'],
    ['xlink:href', 'y', null, null, 'xlink:href'],
  ]);
  const mi = doc.querySelector(doc.documentNode(), 'mi');
  assert.deepEqual(records(doc, mi), [['definitionURL', 'u', null, null, 'definitionURL']]);
  // The 78's own writes keep an attribute's namespace: only the value changes.
  doc.setAttribute(use, 'href', '#j');
  assert.deepEqual(records(doc, use)[0], ['xlink:href', '#j', XLINK, 'xlink', 'href']);
  doc.removeAttribute(use, 'href');
  assert.deepEqual(records(doc, use).map((r) => r[0]), ['xml:lang', 'class']);
});

test('names: errors for unknown name numbers and non-elements', () => {
  const doc = new NativeDocument();
  const text = doc.createTextNode('t');
  assert.throws(() => doc.nameInfo(1e6), err('invalid name id 1000000', 'InvalidArg'));
  assert.throws(() => doc.nameInfo(-1), err('invalid name id 4294967295', 'InvalidArg'));
  for (const call of [
    () => doc.elementNameId(text),
    () => doc.attributeRecords(text),
    () => doc.setAttributeRecord(text, null, null, 'a', 'b'),
    () => doc.removeAttributeRecord(text, null, 'a'),
  ])
    assert.throws(call, invalid(text - 4294967296));
  assert.throws(() => doc.elementNameId(4294967296 + 999), invalid(999));
  assert.throws(() => doc.elementNameId(-1), err('node id must be non-negative', 'InvalidArg'));
});

test('names: createElementNS keeps namespace, prefix and case; the 78 see the lowercased local name', () => {
  const doc = new NativeDocument();
  const cases = [
    [[SVG, null, 'linearGradient'], [SVG, null, 'linearGradient'], 'LINEARGRADIENT'],
    [[HTML, null, 'div'], [HTML, null, 'div'], 'DIV'],
    [[HTML, null, 'DIV'], [HTML, null, 'DIV'], 'DIV'],
    [[null, null, 'item'], [null, null, 'item'], 'ITEM'],
    [['', '', 'item'], [null, null, 'item'], 'ITEM'],
    [['urn:x', 'p', 'Thing'], ['urn:x', 'p', 'Thing'], 'THING'],
    [[MATHML, 'm', 'mi'], [MATHML, 'm', 'mi'], 'MI'],
  ];
  const made = cases.map(([args, expected, nodeName]) => {
    const el = doc.createElementNS(...args);
    assert.deepEqual(info(doc, el), expected, String(args));
    assert.equal(doc.nodeName(el), nodeName);
    doc.appendChild(doc.body(), el);
    return el;
  });
  // Plain HTML names share the parser's numbers; every other qualified name has its own.
  assert.equal(doc.elementNameId(made[1]), doc.elementNameId(doc.createElement('div')));
  assert.equal(doc.elementNameId(doc.createElementNS(SVG, null, 'linearGradient')), doc.elementNameId(made[0]));
  assert.equal(new Set(made.map((n) => doc.elementNameId(n))).size, 6);
  assert.equal(doc.querySelectorAll(doc.body(), 'div').length, 2);
  // A template in any namespace gets a content fragment, as createElement gives one.
  assert.notEqual(doc.templateContent(doc.createElementNS(SVG, null, 'template')), null);
});

test('names: set/removeAttributeRecord go by namespace and local name and keep the indexes', () => {
  const doc = new NativeDocument();
  const el = doc.createElementNS(SVG, null, 'a');
  doc.appendChild(doc.body(), el);
  doc.setAttributeRecord(el, null, null, 'href', 'plain');
  doc.setAttributeRecord(el, XLINK, 'xlink', 'href', 'linked');
  doc.setAttributeRecord(el, 'urn:x', 'p', 'id', 'nsid');
  doc.setAttributeRecord(el, null, null, 'class', 'a b');
  doc.setAttributeRecord(el, XLINK, 'other', 'href', 'again'); // in place: prefix stays
  assert.deepEqual(records(doc, el), [
    ['href', 'plain', null, null, 'href'],
    ['xlink:href', 'again', XLINK, 'xlink', 'href'],
    ['p:id', 'nsid', 'urn:x', 'p', 'id'],
    ['class', 'a b', null, null, 'class'],
  ]);
  assert.deepEqual(doc.elementsByClassName(doc.documentNode(), 'b'), [el]);
  assert.equal(doc.elementById(doc.documentNode(), 'nsid'), el);
  doc.setAttributeRecord(el, null, '', 'class', 'c');
  assert.deepEqual(doc.elementsByClassName(doc.documentNode(), 'b'), []);
  assert.deepEqual(doc.elementsByClassName(doc.documentNode(), 'c'), [el]);
  assert.equal(doc.removeAttributeRecord(el, 'urn:x', 'id'), true);
  assert.equal(doc.elementById(doc.documentNode(), 'nsid'), null);
  assert.equal(doc.removeAttributeRecord(el, 'urn:none', 'href'), false);
  assert.equal(doc.removeAttributeRecord(el, XLINK, 'missing'), false);
  assert.equal(doc.removeAttributeRecord(el, XLINK, 'href'), true);
  assert.equal(doc.removeAttributeRecord(el, '', 'class'), true);
  assert.deepEqual(records(doc, el), [['href', 'plain', null, null, 'href']]);
  assert.deepEqual(doc.elementsByClassName(doc.documentNode(), 'c'), []);
});

test('names: clones, fragments and inner HTML carry namespaces and prefixes', () => {
  const doc = parseHtmlDocumentNative('<div id=host><svg><use xlink:href="#a"/></svg></div>');
  const host = doc.elementById(doc.documentNode(), 'host');
  const expectUse = (use) => {
    assert.deepEqual(info(doc, use), [SVG, null, 'use']);
    assert.deepEqual(records(doc, use), [['xlink:href', '#a', XLINK, 'xlink', 'href']]);
  };
  const clone = doc.cloneNode(host, true);
  expectUse(doc.querySelector(clone, 'use'));
  const custom = doc.createElementNS('urn:x', 'p', 'Thing');
  doc.setAttributeRecord(custom, 'urn:y', 'q', 'Attr', 'v');
  const copy = doc.cloneNode(custom, false);
  assert.deepEqual(info(doc, copy), ['urn:x', 'p', 'Thing']);
  assert.deepEqual(records(doc, copy), [['q:Attr', 'v', 'urn:y', 'q', 'Attr']]);
  const fragment = doc.createHtmlFragment('<svg><use xlink:href="#a"></use></svg>', 'div');
  expectUse(doc.querySelector(fragment, 'use'));
  doc.setInnerHtml(host, '<math><mi></mi></math><svg><use xlink:href="#a"></svg>');
  expectUse(doc.querySelector(host, 'use'));
  assert.deepEqual(info(doc, doc.querySelector(host, 'mi')), [MATHML, null, 'mi']);
});

test('names: the additions are on the prototype but not enumerable', () => {
  const doc = new NativeDocument();
  const listed = [];
  for (const key in doc) listed.push(key);
  for (const name of ['nameInfo', 'elementNameId', 'attributeRecords', 'setAttributeRecord', 'removeAttributeRecord', 'createElementNS']) {
    assert.equal(typeof doc[name], 'function', name);
    assert.ok(!listed.includes(name), name);
  }
  assert.equal(listed.length, 78);
});
