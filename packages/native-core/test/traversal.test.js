'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { native, BASE, err, invalid, dump } = require('./helpers');
const { NativeDocument } = native;

const HIERARCHY = err('operation would create an invalid DOM hierarchy');

// Builds a tree from a nested shape under `parent`: a string is a text node,
// '!x' a comment, ['name', ...children] an element. Returns a name -> id map
// (elements by name, text and comments by their data).
function build(doc, parent, shapes, names = {}) {
  const stack = [[parent, shapes]];
  while (stack.length) {
    const [p, list] = stack.pop();
    for (const shape of list) {
      let node;
      if (typeof shape === 'string') {
        const comment = shape.startsWith('!');
        node = comment ? doc.createComment(shape.slice(1)) : doc.createTextNode(shape);
        names[comment ? shape.slice(1) : shape] = node;
      } else {
        node = doc.createElement(shape[0]);
        names[shape[0]] = node;
        stack.push([node, shape.slice(1)]);
      }
      doc.appendChild(p, node);
    }
  }
  return names;
}

// body > a(a1 "t1" a2(a21 !c)) "t2" b(b1) ; plus a detached tree x(x1)
function fixture() {
  const doc = new NativeDocument();
  const n = build(doc, doc.body(), [
    ['a', ['a1'], 't1', ['a2', ['a21'], '!c']],
    't2',
    ['b', ['b1']],
  ]);
  const x = doc.createElement('x');
  build(doc, x, [['x1']], n);
  n.x = x;
  n.body = doc.body();
  n.doc = doc.documentNode();
  return { doc, n };
}

const label = (doc, id) => (id === null ? null : doc.nodeType(id) === 1 ? doc.nodeName(id).toLowerCase() : doc.nodeValue(id));
const labels = (doc, ids) => ids.map((id) => label(doc, id));

test('fixture builds the expected tree', () => {
  const { doc, n } = fixture();
  assert.equal(dump(doc, n.body), 'BODY(A(A1 "t1" A2(A21 <!--c-->)) "t2" B(B1))');
});

test('navigation by links and element-only navigation', () => {
  const { doc, n } = fixture();
  const cases = [
    // method, node, expected label
    ['parentNode', 'a21', 'a2'],
    ['parentNode', 'x', null],
    ['firstChild', 'a', 'a1'],
    ['lastChild', 'a', 'a2'],
    ['lastChild', 'b1', null],
    ['nextSibling', 'a1', 't1'],
    ['nextSibling', 'b', null],
    ['previousSibling', 'b', 't2'],
    ['previousSibling', 'a', null],
    ['firstElementChild', 'body', 'a'],
    ['firstElementChild', 't1', null],
    ['lastElementChild', 'a2', 'a21'], // element followed by a comment
    ['nextElementSibling', 'a1', 'a2'], // skips the text between
    ['nextElementSibling', 'a', 'b'],
    ['previousElementSibling', 'b', 'a'],
    ['previousElementSibling', 'a1', null],
  ];
  for (const [method, node, expected] of cases) {
    assert.equal(label(doc, doc[method](n[node])), expected, `${method}(${node})`);
  }
  assert.deepEqual(labels(doc, doc.childNodes(n.a)), ['a1', 't1', 'a2']);
  assert.deepEqual(labels(doc, doc.elementChildren(n.a)), ['a1', 'a2']);
  assert.deepEqual(doc.childNodes(n.t1), []);
  assert.equal(doc.childElementCount(n.a), 2);
  assert.equal(doc.childElementCount(n.body), 2);
  assert.equal(doc.childElementCount(n.t1), 0);
});

test('every traversal method rejects an invalid id with that id', () => {
  const doc = new NativeDocument();
  const one = ['parentNode', 'firstChild', 'lastChild', 'nextSibling', 'previousSibling', 'childNodes',
    'elementChildren', 'firstElementChild', 'lastElementChild', 'nextElementSibling', 'previousElementSibling',
    'childElementCount', 'isConnected', 'ancestorPathIds', 'documentOrderIds'];
  for (const m of one) {
    assert.throws(() => doc[m](BASE + 50), invalid(50), m);
    assert.throws(() => doc[m](50), invalid(50, 0), `${m} generation 0`);
    assert.throws(() => doc[m](2 * BASE + 1), invalid(1, 2), `${m} generation 2`);
    assert.throws(() => doc[m](-1), err('node id must be non-negative', 'InvalidArg'), `${m} negative`);
  }
  assert.throws(() => doc.documentOrderIdsByFilter(BASE + 4, 1), invalid(4));
  // contains: the other node is reported before the first; compareDocumentPosition the reverse.
  assert.throws(() => doc.contains(BASE + 7, BASE + 8), invalid(8));
  assert.throws(() => doc.contains(BASE + 7, BASE + 7), invalid(7));
  assert.throws(() => doc.contains(BASE + 7, BASE), invalid(7));
  assert.throws(() => doc.compareDocumentPosition(BASE + 7, BASE + 8), invalid(7));
  assert.throws(() => doc.compareDocumentPosition(BASE, BASE + 8), invalid(8));
  assert.throws(() => doc.compareDocumentPosition(BASE + 7, BASE + 7), invalid(7));
});

test('contains and isConnected', () => {
  const { doc, n } = fixture();
  const cases = [
    ['a', 'a', true],
    ['a', 'a21', true],
    ['a', 'c', true],
    ['a21', 'a', false],
    ['a', 'b1', false],
    ['doc', 'b1', true],
    ['doc', 'x1', false],
    ['x', 'x1', true],
  ];
  for (const [node, other, expected] of cases) assert.equal(doc.contains(n[node], n[other]), expected, `${node} ${other}`);

  assert.equal(doc.isConnected(n.doc), true);
  assert.equal(doc.isConnected(n.c), true);
  assert.equal(doc.isConnected(n.x1), false);
  assert.equal(doc.isConnected(doc.createTextNode('t')), false);
  const t = doc.createElement('template');
  doc.appendChild(n.body, t);
  const inside = doc.createElement('p');
  doc.appendChild(doc.templateContent(t), inside);
  assert.equal(doc.isConnected(t), true);
  assert.equal(doc.isConnected(inside), false, 'template content is its own tree');
  assert.equal(doc.contains(t, inside), false);
  // Template contents are no children: walks, paths and positions treat them as a tree apart.
  assert.deepEqual(doc.documentOrderIds(t), [t]);
  assert.deepEqual(doc.childNodes(t), []);
  assert.deepEqual(doc.ancestorPathIds(inside), [inside, doc.templateContent(t)]);
  assert.equal(doc.compareDocumentPosition(t, inside), 37);
});

test('compareDocumentPosition masks', () => {
  const { doc, n } = fixture();
  const cases = [
    ['a', 'a', 0],
    ['a', 'x', 37], // detached: same answer in both orders
    ['x', 'a', 37],
    ['x1', 'doc', 37],
    ['a', 'a21', 20], // contained by
    ['a21', 'a', 10], // contains
    ['doc', 'c', 20],
    ['a1', 'a2', 4], // siblings
    ['a2', 'a1', 2],
    ['a1', 'a21', 4], // descendant of a later sibling
    ['a21', 'a1', 2],
    ['c', 'b1', 4], // deep left against a later branch
    ['b1', 'c', 2],
    ['t1', 'c', 4],
    ['x', 'x1', 20],
  ];
  for (const [node, other, expected] of cases) {
    assert.equal(doc.compareDocumentPosition(n[node], n[other]), expected, `${node} ${other}`);
  }
});

test('ancestorPathIds runs from the node to its root', () => {
  const { doc, n } = fixture();
  assert.deepEqual(doc.ancestorPathIds(n.a21), [n.a21, n.a2, n.a, n.body, doc.documentElement(), n.doc]);
  assert.deepEqual(doc.ancestorPathIds(n.x), [n.x]);
  assert.deepEqual(doc.ancestorPathIds(n.doc), [n.doc]);
});

test('documentOrderIds and documentOrderIdsByFilter', () => {
  const { doc, n } = fixture();
  assert.deepEqual(labels(doc, doc.documentOrderIds(n.a)), ['a', 'a1', 't1', 'a2', 'a21', 'c']);
  assert.deepEqual(labels(doc, doc.documentOrderIds(n.t1)), ['t1']);
  const dt = doc.createDocumentType('html', '', '');
  doc.insertBefore(n.doc, dt, doc.documentElement());
  const frag = doc.createDocumentFragment();
  doc.appendChild(n.b1, frag); // a fragment linked as a node
  const cases = [
    // root, mask, expected (root always first)
    ['a', 0, ['a']],
    ['t1', 0x1, ['t1']],
    ['a', 0x4, ['a', 't1']],
    ['body', 0x4, ['body', 't1', 't2']],
    ['body', 0x80, ['body', 'c']],
    ['a', 0x1, ['a', 'a1', 'a2', 'a21']],
    ['a', 0x85, ['a', 'a1', 't1', 'a2', 'a21', 'c']],
    ['b', 0x400, ['b', '#document-fragment']],
    ['doc', 0x200, ['#document', 'html']],
    ['doc', 0x100, ['#document']],
    ['a', 0x2 | 0x8 | 0x10 | 0x800 | 0x80000000, ['a']], // bits of no kind select nothing
    ['a', 0xffffffff, ['a', 'a1', 't1', 'a2', 'a21', 'c']],
  ];
  const name = (id) => (doc.nodeType(id) === 10 ? doc.documentTypeName(id) : doc.nodeType(id) === 9 || doc.nodeType(id) === 11 ? doc.nodeName(id) : label(doc, id));
  for (const [root, mask, expected] of cases) {
    assert.deepEqual(doc.documentOrderIdsByFilter(n[root], mask).map(name), expected, `${root} ${mask}`);
  }
  // The whole document: document, doctype, html, head, body and the ten nodes below body.
  const all = doc.documentOrderIds(n.doc);
  assert.equal(all.length, 15);
  assert.deepEqual(all.slice(0, 5), [n.doc, dt, doc.documentElement(), doc.head(), n.body]);
  // A mask is an unsigned 32-bit number; other values are rejected.
  assert.throws(() => doc.documentOrderIdsByFilter(n.a, '1'), (e) => e.code === 'NumberExpected');
});

test('a million nested elements: listing, comparing, containment, paths', () => {
  const doc = new NativeDocument();
  const depth = 1_000_000;
  let parent = doc.body();
  const top = parent;
  for (let i = 0; i < depth; i++) {
    const el = doc.createElement('div');
    doc.appendChild(parent, el);
    parent = el;
  }
  const deepest = parent;
  const leaf = doc.createTextNode('leaf');
  doc.appendChild(deepest, leaf);

  const order = doc.documentOrderIds(top);
  assert.equal(order.length, depth + 2);
  assert.equal(order[0], top);
  assert.equal(order[depth], deepest);
  assert.equal(order[depth + 1], leaf);
  const texts = doc.documentOrderIdsByFilter(doc.documentNode(), 0x4);
  assert.deepEqual(texts, [doc.documentNode(), leaf]);
  assert.equal(doc.documentOrderIdsByFilter(top, 0x1).length, depth + 1);

  assert.equal(doc.compareDocumentPosition(top, leaf), 20);
  assert.equal(doc.compareDocumentPosition(leaf, top), 10);
  assert.equal(doc.compareDocumentPosition(doc.head(), leaf), 4);
  assert.equal(doc.compareDocumentPosition(leaf, doc.head()), 2);
  assert.equal(doc.contains(doc.documentNode(), leaf), true);
  assert.equal(doc.contains(leaf, top), false);
  assert.equal(doc.contains(doc.head(), leaf), false);
  assert.equal(doc.isConnected(leaf), true);

  const path = doc.ancestorPathIds(leaf);
  assert.equal(path.length, depth + 4); // leaf, the chain, body, html, document
  assert.equal(path[0], leaf);
  assert.equal(path[depth + 1], top);
  assert.equal(path[depth + 3], doc.documentNode());

  // Moving the chain out and back works at this depth too.
  const first = doc.firstChild(top);
  doc.removeChild(top, first);
  assert.equal(doc.isConnected(leaf), false);
  assert.throws(() => doc.appendChild(deepest, first), HIERARCHY);
  doc.appendChild(doc.head(), first);
  assert.equal(doc.compareDocumentPosition(leaf, top), 4); // head comes before body
  assert.equal(doc.ancestorPathIds(leaf)[depth + 1], doc.head());
});
