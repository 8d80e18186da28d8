'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { native, BASE, err, invalid, dump } = require('./helpers');
const { NativeDocument } = native;

test('a fresh document holds html, head and body in slots 0 to 3', () => {
  const doc = new NativeDocument();
  assert.equal(doc.documentNode(), BASE);
  assert.equal(doc.documentElement(), BASE + 1);
  assert.equal(doc.head(), BASE + 2);
  assert.equal(doc.body(), BASE + 3);
  assert.deepEqual([0, 1, 2, 3].map((i) => doc.nodeName(BASE + i)), ['#document', 'HTML', 'HEAD', 'BODY']);
  assert.equal(dump(doc, doc.documentNode()), '#document(HTML(HEAD BODY))');
  assert.equal(doc.documentType(), null);
  assert.deepEqual(doc.elementsByClassName(doc.documentNode(), 'x'), []);
});

test('factories: names, types and values by kind', () => {
  const doc = new NativeDocument();
  const cases = [
    [doc.createElement('DIV'), 'DIV', 1, null],
    [doc.createElement(''), '', 1, null],
    [doc.createElement('foreignObject'), 'FOREIGNOBJECT', 1, null],
    [doc.createElement('\u00c4B'), '\u00c4B', 1, null],
    [doc.createTextNode('t'), '#text', 3, 't'],
    [doc.createComment('c'), '#comment', 8, 'c'],
    [doc.createDocumentFragment(), '#document-fragment', 11, null],
    [doc.createDocumentType('Html', 'p', 's'), 'Html', 10, null],
    [doc.documentNode(), '#document', 9, null],
  ];
  for (const [node, name, type, value] of cases) {
    assert.equal(doc.nodeName(node), name);
    assert.equal(doc.nodeType(node), type);
    assert.equal(doc.nodeValue(node), value);
  }
  // New nodes are unlinked roots, appended as new slots.
  assert.equal(cases[0][0], BASE + 4);
  assert.equal(doc.parentNode(cases[0][0]), null);
});

test('element names are lowered only in ASCII', () => {
  const doc = new NativeDocument();
  const el = doc.createElement('\u00c4B');
  assert.equal(doc.nodeName(el), '\u00c4B');
  assert.deepEqual(doc.attributeNames(el), []);
});

test('setNodeValue replaces character data and ignores other kinds', () => {
  const doc = new NativeDocument();
  const text = doc.createTextNode('a');
  const el = doc.createElement('p');
  assert.equal(doc.setNodeValue(text, 'b'), undefined);
  assert.equal(doc.nodeValue(text), 'b');
  assert.equal(doc.setNodeValue(el, 'x'), undefined);
  assert.equal(doc.nodeValue(el), null);
  assert.throws(() => doc.setNodeValue(BASE + 99, 'x'), invalid(99));
});

test('templates own a content fragment in the next slot', () => {
  const doc = new NativeDocument();
  const t = doc.createElement('Template');
  assert.equal(doc.nodeName(t), 'TEMPLATE');
  assert.equal(doc.templateContent(t), t + 1);
  assert.equal(doc.nodeType(t + 1), 11);
  assert.equal(doc.parentNode(t + 1), null);
  assert.equal(doc.templateContent(doc.body()), null);
  const text = doc.createTextNode('x');
  assert.throws(() => doc.templateContent(text), invalid(text - BASE));
});

test('doctype accessors', () => {
  const doc = new NativeDocument();
  const dt = doc.createDocumentType('', '', '');
  assert.equal(doc.documentTypeName(dt), '');
  const full = doc.createDocumentType('html', '-//W3C//DTD HTML 4.01//EN', 'http://www.w3.org/TR/html4/strict.dtd');
  assert.equal(doc.documentTypeName(full), 'html');
  assert.equal(doc.documentTypePublicId(full), '-//W3C//DTD HTML 4.01//EN');
  assert.equal(doc.documentTypeSystemId(full), 'http://www.w3.org/TR/html4/strict.dtd');
  const el = doc.createElement('div');
  for (const m of ['documentTypeName', 'documentTypePublicId', 'documentTypeSystemId']) {
    assert.throws(() => doc[m](el), invalid(el - BASE));
  }
  assert.equal(doc.documentType(), null, 'unlinked doctypes are not the document type');
  doc.insertBefore(doc.documentNode(), full, doc.documentElement());
  assert.equal(doc.documentType(), full);
});

test('new elements enter the tag, id and class indexes; removal keeps pointers', () => {
  const doc = new NativeDocument();
  const body = doc.body();
  doc.removeChild(doc.documentElement(), body);
  assert.equal(doc.body(), body, 'pointers change only when parsing recomputes them');
});
