'use strict';
// native-core/dom: CharacterData, Text and Comment — offsets in UTF-16 code units,
// IndexSizeError past the end, splitText and wholeText.
const test = require('node:test');
const assert = require('node:assert/strict');
const { createDocument, createWindow, Text, Comment, DocumentFragment, ProcessingInstruction } = require('../dom');

const indexSize = (e) => e instanceof DOMException && e.name === 'IndexSizeError';

// [call, data before, result or 'IndexSizeError', data after]; '😀' is two code units.
const cases = [
  [(t) => t.substringData(1, 2), 'abcd', 'bc', 'abcd'],
  [(t) => t.substringData(2, 100), 'abcd', 'cd', 'abcd'],
  [(t) => t.substringData(4, 1), 'abcd', '', 'abcd'],
  [(t) => t.substringData(5, 0), 'abcd', 'IndexSizeError', 'abcd'],
  [(t) => t.substringData(-1, 1), 'abcd', 'IndexSizeError', 'abcd'], // -1 is 2^32 - 1 as unsigned long
  [(t) => t.substringData(0, -1), 'abcd', 'abcd', 'abcd'],
  [(t) => t.substringData(1, 1), 'a😀b', '\ud83d', 'a😀b'],
  [(t) => t.appendData('ef'), 'abcd', undefined, 'abcdef'],
  [(t) => t.insertData(0, 'x'), 'abcd', undefined, 'xabcd'],
  [(t) => t.insertData(4, 'x'), 'abcd', undefined, 'abcdx'],
  [(t) => t.insertData(5, 'x'), 'abcd', 'IndexSizeError', 'abcd'],
  [(t) => t.deleteData(1, 2), 'abcd', undefined, 'ad'],
  [(t) => t.deleteData(1, 1e9), 'abcd', undefined, 'a'],
  [(t) => t.deleteData(9, 1), 'abcd', 'IndexSizeError', 'abcd'],
  [(t) => t.replaceData(1, 2, 'XYZ'), 'abcd', undefined, 'aXYZd'],
  [(t) => t.replaceData(0, 0, '<'), 'abcd', undefined, '<abcd'],
  [(t) => t.replaceData(1, 2, '😀'), 'a😀b', undefined, 'a😀b'],
  [(t) => t.replaceData(5, 0, ''), 'abcd', 'IndexSizeError', 'abcd'],
];

test('CharacterData operations on Text and Comment', () => {
  const doc = createDocument();
  const makers = [(d) => doc.createTextNode(d), (d) => doc.createComment(d), (d) => doc.createProcessingInstruction('pi', d)];
  for (const make of makers) {
    for (const [call, before, expected, after] of cases) {
      const node = make(before);
      const where = `${call} on ${JSON.stringify(before)}`;
      if (expected === 'IndexSizeError') assert.throws(() => call(node), indexSize, where);
      else assert.equal(call(node), expected, where);
      assert.equal(node.data, after, where);
      assert.equal(node.length, after.length);
    }
  }
});

test('data, nodeValue and textContent read and write the same string', () => {
  const doc = createDocument();
  const t = doc.createTextNode('a');
  t.data = 'b';
  assert.equal(t.nodeValue, 'b');
  t.nodeValue = 'c';
  assert.equal(t.textContent, 'c');
  t.textContent = 'd';
  assert.equal(t.data, 'd');
  t.data = null;
  assert.equal(t.data, '', 'data treats null as the empty string');
  t.data = 5;
  assert.equal(t.data, '5');
  assert.throws(() => t.appendData(), TypeError);
});

test('splitText: the rest goes into a new node after this one', () => {
  const doc = createDocument();
  const p = doc.body.appendChild(doc.createElement('p'));
  const t = p.appendChild(doc.createTextNode('hello world'));
  p.append(doc.createElement('br'));
  const rest = t.splitText(5);
  assert.equal(t.data, 'hello');
  assert.equal(rest.data, ' world');
  assert.equal(t.nextSibling, rest);
  assert.equal(rest.nextSibling.nodeName, 'BR');
  assert.equal(t.wholeText, 'hello world');
  assert.equal(rest.wholeText, 'hello world');
  const end = rest.splitText(rest.length);
  assert.equal(end.data, '');
  assert.throws(() => t.splitText(6), indexSize);
  const loose = doc.createTextNode('ab');
  assert.equal(loose.splitText(1).parentNode, null, 'a detached node: the new one is detached too');
  assert.equal(loose.data, 'a');
});

test('wholeText stops at the first non-text sibling', () => {
  const doc = createDocument();
  const p = doc.body.appendChild(doc.createElement('p'));
  p.append('a', doc.createComment('c'), 'b', 'c', doc.createElement('i'), 'd');
  assert.equal(p.childNodes[2].wholeText, 'bc');
  assert.equal(p.childNodes[0].wholeText, 'a');
  assert.equal(p.lastChild.wholeText, 'd');
});

test('constructors: Text, Comment, DocumentFragment belong to the current window document', () => {
  const window = createWindow('<p>x</p>');
  const text = new Text('hi');
  const comment = new Comment();
  const fragment = new DocumentFragment();
  assert.equal(text.data, 'hi');
  assert.equal(comment.data, '');
  assert.equal(text.ownerDocument, window.document);
  assert.equal(fragment.ownerDocument, window.document);
  assert.equal(new window.Text().data, '');
  fragment.append(text, comment);
  window.document.body.append(fragment);
  assert.equal(window.document.body.innerHTML, '<p>x</p>hi<!---->');
  assert.equal(text.nodeType, 3);
  assert.equal(comment.nodeName, '#comment');
});

test('processing instructions: target, name checks, and kept through insertion, cloning and adoption', () => {
  const doc = createDocument();
  const pi = doc.createProcessingInstruction('xml-stylesheet', 'href="a.css"');
  assert.ok(pi instanceof ProcessingInstruction);
  assert.deepEqual([pi.nodeType, pi.nodeName, pi.target, pi.data], [7, 'xml-stylesheet', 'xml-stylesheet', 'href="a.css"']);
  doc.insertBefore(pi, doc.documentElement);
  assert.equal(doc.firstChild, pi, 'a document takes processing instructions');
  const clone = doc.cloneNode(true).firstChild;
  assert.equal(clone.nodeType, 7);
  assert.ok(clone.isEqualNode(pi));
  assert.ok(!doc.createComment(pi.data).isEqualNode(pi), 'not equal to a comment of the same data');
  assert.ok(!doc.createProcessingInstruction('other', pi.data).isEqualNode(pi));
  const fragment = doc.createDocumentFragment();
  fragment.append(doc.createProcessingInstruction('t', 'x'));
  assert.equal(fragment.cloneNode(true).firstChild.target, 't');
  const other = createDocument();
  other.body.append(pi);
  assert.equal(pi.target, 'xml-stylesheet');
  assert.equal(other.body.firstChild.nodeType, 7);
  for (const bad of ['', '1a', 'a b', '-x']) {
    assert.throws(() => doc.createProcessingInstruction(bad, ''), (e) => e.name === 'InvalidCharacterError', bad);
  }
  assert.throws(() => doc.createProcessingInstruction('a', 'x?>y'), (e) => e.name === 'InvalidCharacterError');
});
