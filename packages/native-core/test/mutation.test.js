'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { native, BASE, err, invalid, dump } = require('./helpers');
const { NativeDocument } = native;

const HIERARCHY = err('operation would create an invalid DOM hierarchy');
const invalidParent = (index) => err(`invalid parent node id NodeId { index: ${index}, generation: 1 }`);
const NEGATIVE = err('node id must be non-negative', 'InvalidArg');
const MISSING = BASE + 999; // no such slot
const MISSING2 = BASE + 998;

// body > p(a b c) div(d(e)); detached: x(y), fragment f(f1 f2), empty fragment g,
// text "t", comment m, doctype "dt".
function fixture() {
  const doc = new NativeDocument();
  const n = { doc: doc.documentNode(), body: doc.body() };
  const el = (name, parent) => {
    n[name] = doc.createElement(name);
    if (parent !== undefined) doc.appendChild(n[parent], n[name]);
  };
  el('p', 'body');
  for (const c of ['a', 'b', 'c']) el(c, 'p');
  el('div', 'body');
  el('d', 'div');
  el('e', 'd');
  el('x');
  el('y', 'x');
  n.f = doc.createDocumentFragment();
  el('f1', 'f');
  el('f2', 'f');
  n.g = doc.createDocumentFragment();
  n.t = doc.createTextNode('t');
  n.m = doc.createComment('m');
  n.dt = doc.createDocumentType('dt', '', '');
  return { doc, n };
}

// The document, then the detached roots the cases use, as one line.
function snapshot(doc, n) {
  return [n.doc, n.x, n.f, n.g].map((r) => dump(doc, r)).join(' ; ');
}
const BEFORE = '#document(HTML(HEAD BODY(P(A B C) DIV(D(E))))) ; X(Y) ; #document-fragment(F1 F2) ; #document-fragment';

// Every child list is a consistent doubly linked chain whose members name their parent.
function checkLinks(doc, root) {
  const stack = [root];
  while (stack.length) {
    const node = stack.pop();
    const kids = doc.childNodes(node);
    assert.equal(doc.firstChild(node), kids.length ? kids[0] : null);
    assert.equal(doc.lastChild(node), kids.length ? kids[kids.length - 1] : null);
    kids.forEach((k, i) => {
      assert.equal(doc.parentNode(k), node);
      assert.equal(doc.previousSibling(k), i > 0 ? kids[i - 1] : null);
      assert.equal(doc.nextSibling(k), i + 1 < kids.length ? kids[i + 1] : null);
      stack.push(k);
    });
  }
}

// [title, operation, expected result (a fixture name, a literal, or an error
// matcher), expected snapshot after success]. A failing case must leave BEFORE.
const ok = (result, after) => ({ result, after });
const fails = (matcher) => ({ matcher: () => matcher });
const failsAt = (matcherFor) => ({ matcher: matcherFor }); // the matcher depends on the fixture's ids
const cases = [
  // appendChild
  ['append a fresh node', (d, n) => d.appendChild(n.p, n.t), ok('t', '#document(HTML(HEAD BODY(P(A B C "t") DIV(D(E))))) ; X(Y) ; #document-fragment(F1 F2) ; #document-fragment')],
  ['append the last child again', (d, n) => d.appendChild(n.p, n.c), ok('c', BEFORE)],
  ['append an earlier child moves it last', (d, n) => d.appendChild(n.p, n.a), ok('a', '#document(HTML(HEAD BODY(P(B C A) DIV(D(E))))) ; X(Y) ; #document-fragment(F1 F2) ; #document-fragment')],
  ['append moves a subtree across parents', (d, n) => d.appendChild(n.p, n.d), ok('d', '#document(HTML(HEAD BODY(P(A B C D(E)) DIV))) ; X(Y) ; #document-fragment(F1 F2) ; #document-fragment')],
  ['append a fragment links the fragment itself', (d, n) => d.appendChild(n.e, n.f), ok('f', '#document(HTML(HEAD BODY(P(A B C) DIV(D(E(#document-fragment(F1 F2))))))) ; X(Y) ; #document-fragment(F1 F2) ; #document-fragment')],
  ['append a doctype under an element', (d, n) => d.appendChild(n.a, n.dt), ok('dt', '#document(HTML(HEAD BODY(P(A(dt) B C) DIV(D(E))))) ; X(Y) ; #document-fragment(F1 F2) ; #document-fragment')],
  ['append into a fragment', (d, n) => d.appendChild(n.g, n.m), ok('m', BEFORE.replace(/#document-fragment$/, '#document-fragment(<!--m-->)'))],
  ['append to itself (no children)', (d, n) => d.appendChild(n.a, n.a), fails(HIERARCHY)],
  ['append to itself (with children)', (d, n) => d.appendChild(n.d, n.d), fails(HIERARCHY)],
  ['append an ancestor under a descendant', (d, n) => d.appendChild(n.e, n.div), fails(HIERARCHY)],
  ['append the body under a grandchild', (d, n) => d.appendChild(n.e, n.body), fails(HIERARCHY)],
  ['append the document under an element', (d, n) => d.appendChild(n.a, n.doc), fails(HIERARCHY)],
  ['append to a text node', (d, n) => d.appendChild(n.t, n.a), failsAt((n) => invalidParent(n.t - BASE))],
  ['append to a comment', (d, n) => d.appendChild(n.m, n.a), failsAt((n) => invalidParent(n.m - BASE))],
  ['append to a doctype', (d, n) => d.appendChild(n.dt, n.a), failsAt((n) => invalidParent(n.dt - BASE))],
  ['append: parent kind is checked before the child id', (d, n) => d.appendChild(n.t, MISSING), failsAt((n) => invalidParent(n.t - BASE))],
  ['append: invalid parent', (d, n) => d.appendChild(MISSING, MISSING2), fails(invalid(999))],
  ['append: invalid child', (d, n) => d.appendChild(n.p, MISSING), fails(invalid(999))],
  ['append: child of generation 2', (d, n) => d.appendChild(n.p, n.a + BASE), failsAt((n) => invalid(n.a - BASE, 2))],
  // insertBefore
  ['insert without reference appends', (d, n) => d.insertBefore(n.p, n.x, null), ok('x', '#document(HTML(HEAD BODY(P(A B C X(Y)) DIV(D(E))))) ; X(Y) ; #document-fragment(F1 F2) ; #document-fragment')],
  ['insert with undefined reference appends', (d, n) => d.insertBefore(n.p, n.a, undefined), ok('a', '#document(HTML(HEAD BODY(P(B C A) DIV(D(E))))) ; X(Y) ; #document-fragment(F1 F2) ; #document-fragment')],
  ['insert before the first child', (d, n) => d.insertBefore(n.p, n.x, n.a), ok('x', '#document(HTML(HEAD BODY(P(X(Y) A B C) DIV(D(E))))) ; X(Y) ; #document-fragment(F1 F2) ; #document-fragment')],
  ['insert moves a child forward', (d, n) => d.insertBefore(n.p, n.a, n.c), ok('a', '#document(HTML(HEAD BODY(P(B A C) DIV(D(E))))) ; X(Y) ; #document-fragment(F1 F2) ; #document-fragment')],
  ['insert moves a child backward', (d, n) => d.insertBefore(n.p, n.c, n.a), ok('c', '#document(HTML(HEAD BODY(P(C A B) DIV(D(E))))) ; X(Y) ; #document-fragment(F1 F2) ; #document-fragment')],
  ['insert before its own next sibling', (d, n) => d.insertBefore(n.p, n.a, n.b), ok('a', BEFORE)],
  ['insert with itself as reference', (d, n) => d.insertBefore(n.p, n.b, n.b), ok('b', BEFORE)],
  ['insert with itself as reference under another parent', (d, n) => d.insertBefore(n.div, n.b, n.b), fails(HIERARCHY)],
  ['insert before a child of another parent', (d, n) => d.insertBefore(n.div, n.x, n.a), fails(HIERARCHY)],
  ['insert before a root', (d, n) => d.insertBefore(n.p, n.a, n.x), fails(HIERARCHY)],
  ['insert: invalid reference', (d, n) => d.insertBefore(n.p, n.x, MISSING), fails(invalid(999))],
  ['insert: ancestor rule before the reference', (d, n) => d.insertBefore(n.e, n.div, MISSING), fails(HIERARCHY)],
  ['insert: child before the reference', (d, n) => d.insertBefore(n.p, MISSING2, MISSING), fails(invalid(998))],
  ['insert into a text node', (d, n) => d.insertBefore(n.t, n.a, null), failsAt((n) => invalidParent(n.t - BASE))],
  ['insert: negative reference', (d, n) => d.insertBefore(n.p, n.x, -1), fails(NEGATIVE)],
  // removeChild
  ['remove a middle child', (d, n) => d.removeChild(n.p, n.b), ok('b', '#document(HTML(HEAD BODY(P(A C) DIV(D(E))))) ; X(Y) ; #document-fragment(F1 F2) ; #document-fragment')],
  ['remove the only child', (d, n) => d.removeChild(n.d, n.e), ok('e', '#document(HTML(HEAD BODY(P(A B C) DIV(D)))) ; X(Y) ; #document-fragment(F1 F2) ; #document-fragment')],
  ['remove a child of another parent', (d, n) => d.removeChild(n.div, n.a), fails(HIERARCHY)],
  ['remove a root', (d, n) => d.removeChild(n.p, n.x), fails(HIERARCHY)],
  ['remove: the parent is only compared', (d, n) => d.removeChild(MISSING, n.a), fails(HIERARCHY)],
  ['remove: invalid child', (d, n) => d.removeChild(n.p, MISSING), fails(invalid(999))],
  // replaceChild
  ['replace with a detached node', (d, n) => d.replaceChild(n.p, n.x, n.b), ok('b', '#document(HTML(HEAD BODY(P(A X(Y) C) DIV(D(E))))) ; X(Y) ; #document-fragment(F1 F2) ; #document-fragment')],
  ['replace with a later sibling', (d, n) => d.replaceChild(n.p, n.c, n.a), ok('a', '#document(HTML(HEAD BODY(P(C B) DIV(D(E))))) ; X(Y) ; #document-fragment(F1 F2) ; #document-fragment')],
  ['replace with the previous sibling', (d, n) => d.replaceChild(n.p, n.a, n.b), ok('b', '#document(HTML(HEAD BODY(P(A C) DIV(D(E))))) ; X(Y) ; #document-fragment(F1 F2) ; #document-fragment')],
  ['replace with a node from elsewhere', (d, n) => d.replaceChild(n.p, n.e, n.c), ok('c', '#document(HTML(HEAD BODY(P(A B E) DIV(D)))) ; X(Y) ; #document-fragment(F1 F2) ; #document-fragment')],
  ['replace a node with itself', (d, n) => d.replaceChild(n.p, n.b, n.b), ok('b', BEFORE)],
  ['replace itself under another parent', (d, n) => d.replaceChild(n.div, n.b, n.b), fails(HIERARCHY)],
  ['replace itself: invalid', (d, n) => d.replaceChild(n.p, MISSING, MISSING), fails(invalid(999))],
  ['replace a child of another parent', (d, n) => d.replaceChild(n.div, n.x, n.a), fails(HIERARCHY)],
  ['replace: old child checked before the new', (d, n) => d.replaceChild(n.p, MISSING2, MISSING), fails(invalid(999))],
  ['replace: invalid new child', (d, n) => d.replaceChild(n.p, MISSING2, n.b), fails(invalid(998))],
  ['replace: removal rule before the new child', (d, n) => d.replaceChild(n.div, MISSING, n.a), fails(HIERARCHY)],
  ['replace with an ancestor', (d, n) => d.replaceChild(n.d, n.div, n.e), fails(HIERARCHY)],
  ['replace with the parent', (d, n) => d.replaceChild(n.d, n.d, n.e), fails(HIERARCHY)],
  // clearChildren
  ['clear children', (d, n) => d.clearChildren(n.p), ok(undefined, '#document(HTML(HEAD BODY(P DIV(D(E))))) ; X(Y) ; #document-fragment(F1 F2) ; #document-fragment')],
  ['clear a fragment', (d, n) => d.clearChildren(n.f), ok(undefined, BEFORE.replace('#document-fragment(F1 F2)', '#document-fragment'))],
  ['clear an empty node', (d, n) => d.clearChildren(n.a), ok(undefined, BEFORE)],
  ['clear a text node', (d, n) => d.clearChildren(n.t), failsAt((n) => invalidParent(n.t - BASE))],
  ['clear: invalid node', (d, n) => d.clearChildren(MISSING), fails(invalid(999))],
  // appendChildren
  ['append a list', (d, n) => d.appendChildren(n.div, [n.a, n.x, n.c]), ok(true, '#document(HTML(HEAD BODY(P(B) DIV(D(E) A X(Y) C)))) ; X(Y) ; #document-fragment(F1 F2) ; #document-fragment')],
  ['append a list that repeats a node', (d, n) => d.appendChildren(n.div, [n.a, n.b, n.a]), ok(true, '#document(HTML(HEAD BODY(P(C) DIV(D(E) B A)))) ; X(Y) ; #document-fragment(F1 F2) ; #document-fragment')],
  ['append an empty list to an invalid parent', (d, n) => d.appendChildren(MISSING, []), ok(false, BEFORE)],
  ['append an empty list to a text node', (d, n) => d.appendChildren(n.t, []), ok(false, BEFORE)],
  ['append a list with an invalid entry', (d, n) => d.appendChildren(n.div, [n.a, MISSING]), fails(invalid(999))],
  ['append a list with an ancestor', (d, n) => d.appendChildren(n.e, [n.x, n.body]), fails(HIERARCHY)],
  ['append a list: an ancestor before an invalid entry', (d, n) => d.appendChildren(n.e, [n.body, MISSING]), fails(HIERARCHY)],
  ['append a list: an invalid entry before an ancestor', (d, n) => d.appendChildren(n.e, [MISSING, n.body]), fails(invalid(999))],
  ['append a list with the parent', (d, n) => d.appendChildren(n.a, [n.b, n.a]), fails(HIERARCHY)],
  ['append a list to a comment', (d, n) => d.appendChildren(n.m, [n.a]), failsAt((n) => invalidParent(n.m - BASE))],
  ['append a list: negative entry', (d, n) => d.appendChildren(n.div, [n.a, -1]), fails(NEGATIVE)],
  ['append a list: the list is converted before the parent', (d, n) => d.appendChildren(-1, 'a'), fails(err('Failed to get Array length', 'ArrayExpected'))],
  // replaceChildren
  ['replace children by a list', (d, n) => d.replaceChildren(n.p, [n.c, n.x]), ok(true, '#document(HTML(HEAD BODY(P(C X(Y)) DIV(D(E))))) ; X(Y) ; #document-fragment(F1 F2) ; #document-fragment')],
  ['replace children by one current child', (d, n) => d.replaceChildren(n.p, [n.b]), ok(true, '#document(HTML(HEAD BODY(P(B) DIV(D(E))))) ; X(Y) ; #document-fragment(F1 F2) ; #document-fragment')],
  ['replace children re-appends in list order', (d, n) => d.replaceChildren(n.p, [n.c, n.a, n.e]), ok(true, '#document(HTML(HEAD BODY(P(C A E) DIV(D)))) ; X(Y) ; #document-fragment(F1 F2) ; #document-fragment')],
  ['replace children by nothing', (d, n) => d.replaceChildren(n.p, []), ok(true, '#document(HTML(HEAD BODY(P DIV(D(E))))) ; X(Y) ; #document-fragment(F1 F2) ; #document-fragment')],
  ['replace no children by nothing', (d, n) => d.replaceChildren(n.a, []), ok(false, BEFORE)],
  ['replace children with an ancestor', (d, n) => d.replaceChildren(n.p, [n.a, n.body]), fails(HIERARCHY)],
  ['replace children with an invalid entry', (d, n) => d.replaceChildren(n.p, [n.x, MISSING]), fails(invalid(999))],
  ['replace children: an ancestor before an invalid entry', (d, n) => d.replaceChildren(n.e, [n.body, MISSING]), fails(HIERARCHY)],
  ['replace children of a text node', (d, n) => d.replaceChildren(n.t, []), failsAt((n) => invalidParent(n.t - BASE))],
  ['replace children of an invalid node', (d, n) => d.replaceChildren(MISSING, []), fails(invalid(999))],
  // appendDocumentFragment / insertDocumentFragment
  ['append a fragment\'s children', (d, n) => d.appendDocumentFragment(n.div, n.f), ok(true, '#document(HTML(HEAD BODY(P(A B C) DIV(D(E) F1 F2)))) ; X(Y) ; #document-fragment ; #document-fragment')],
  ['insert a fragment\'s children in the middle', (d, n) => d.insertDocumentFragment(n.p, n.f, n.b), ok(true, '#document(HTML(HEAD BODY(P(A F1 F2 B C) DIV(D(E))))) ; X(Y) ; #document-fragment ; #document-fragment')],
  ['insert a fragment\'s children before the last child', (d, n) => d.insertDocumentFragment(n.p, n.f, n.c), ok(true, '#document(HTML(HEAD BODY(P(A B F1 F2 C) DIV(D(E))))) ; X(Y) ; #document-fragment ; #document-fragment')],
  ['insert a fragment\'s children first', (d, n) => d.insertDocumentFragment(n.p, n.f, n.a), ok(true, '#document(HTML(HEAD BODY(P(F1 F2 A B C) DIV(D(E))))) ; X(Y) ; #document-fragment ; #document-fragment')],
  ['insert a fragment\'s children without reference', (d, n) => d.insertDocumentFragment(n.a, n.f, null), ok(true, '#document(HTML(HEAD BODY(P(A(F1 F2) B C) DIV(D(E))))) ; X(Y) ; #document-fragment ; #document-fragment')],
  ['insert an empty fragment', (d, n) => d.insertDocumentFragment(n.p, n.g, null), ok(false, BEFORE)],
  ['insert an empty fragment: reference not looked at', (d, n) => d.insertDocumentFragment(n.p, n.g, MISSING), ok(false, BEFORE)],
  ['insert a fragment: not a fragment', (d, n) => d.appendDocumentFragment(n.p, n.x), failsAt((n) => invalidParent(n.x - BASE))],
  ['insert a fragment: the document is no fragment', (d, n) => d.appendDocumentFragment(n.p, n.doc), fails(invalidParent(0))],
  ['insert a fragment: parent kind first', (d, n) => d.appendDocumentFragment(n.t, n.x), failsAt((n) => invalidParent(n.t - BASE))],
  ['insert a fragment: invalid fragment', (d, n) => d.appendDocumentFragment(n.p, MISSING), fails(invalid(999))],
  ['insert a fragment: reference of another parent', (d, n) => d.insertDocumentFragment(n.p, n.f, n.d), fails(HIERARCHY)],
  ['insert a fragment: invalid reference', (d, n) => d.insertDocumentFragment(n.p, n.f, MISSING), fails(invalid(999))],
  ['insert an empty fragment into itself: ancestor rule first', (d, n) => d.appendDocumentFragment(n.g, n.g), fails(HIERARCHY)],
  ['insert a fragment\'s children before the fragment itself', (d, n) => (d.appendChild(n.p, n.f), d.insertDocumentFragment(n.p, n.f, n.f)), ok(true, '#document(HTML(HEAD BODY(P(A B C F1 F2 #document-fragment) DIV(D(E))))) ; X(Y) ; #document-fragment ; #document-fragment')],
  ['insert a fragment into itself', (d, n) => d.appendDocumentFragment(n.f, n.f), fails(HIERARCHY)],
  ['insert a fragment into its own child', (d, n) => d.appendDocumentFragment(n.f1, n.f), fails(HIERARCHY)],
];

for (const [title, op, expect] of cases) {
  test(`mutation: ${title}`, () => {
    const { doc, n } = fixture();
    assert.equal(snapshot(doc, n), BEFORE);
    if (expect.matcher) {
      assert.throws(() => op(doc, n), expect.matcher(n));
      assert.equal(snapshot(doc, n), BEFORE, 'a failed operation changes nothing');
    } else {
      const result = op(doc, n);
      const expected = typeof expect.result === 'string' ? n[expect.result] : expect.result;
      assert.equal(result, expected);
      assert.equal(snapshot(doc, n), expect.after);
    }
    for (const root of [n.doc, n.x, n.f, n.g, n.a, n.b, n.c, n.d, n.e, n.t]) checkLinks(doc, root);
  });
}

test('a removed node keeps its subtree and can be linked again', () => {
  const { doc, n } = fixture();
  assert.equal(doc.removeChild(n.div, n.d), n.d);
  assert.equal(doc.parentNode(n.d), null);
  assert.equal(doc.nextSibling(n.d), null);
  assert.equal(dump(doc, n.d), 'D(E)');
  assert.equal(doc.isConnected(n.e), false);
  doc.appendChild(n.p, n.d);
  assert.equal(dump(doc, n.p), 'P(A B C D(E))');
  assert.equal(doc.isConnected(n.e), true);
  // A replaced child is a detached root too.
  assert.equal(doc.replaceChild(n.p, n.x, n.a), n.a);
  assert.equal(doc.parentNode(n.a), null);
  assert.equal(doc.previousSibling(n.b), n.x);
});

test('a drained fragment stays a valid, empty fragment and can be filled again', () => {
  const { doc, n } = fixture();
  assert.equal(doc.appendDocumentFragment(n.div, n.f), true);
  assert.equal(doc.parentNode(n.f1), n.div);
  assert.deepEqual(doc.childNodes(n.f), []);
  assert.equal(doc.appendDocumentFragment(n.div, n.f), false);
  doc.appendChild(n.f, n.x);
  assert.equal(doc.insertDocumentFragment(n.div, n.f, n.f1), true);
  assert.equal(dump(doc, n.div), 'DIV(D(E) X(Y) F1 F2)');
});

test('mutation leaves the document pointers and the lookup indexes alone', () => {
  const doc = new NativeDocument();
  const el = doc.createElement('span');
  doc.setAttribute(el, 'class', 'k');
  doc.appendChild(doc.body(), el);
  assert.deepEqual(doc.elementsByClassName(doc.documentNode(), 'k'), [el]);
  doc.removeChild(doc.body(), el);
  assert.deepEqual(doc.elementsByClassName(doc.documentNode(), 'k'), [], 'scope filters the kept entry');
  doc.appendChild(doc.head(), el);
  assert.deepEqual(doc.elementsByClassName(doc.documentNode(), 'k'), [el]);
  const head = doc.head();
  doc.clearChildren(doc.documentElement());
  assert.equal(doc.head(), head);
});

test('appending fresh elements to a million-deep chain and moving a subtree into it', () => {
  const doc = new NativeDocument();
  let parent = doc.body();
  const depth = 1_000_000;
  for (let i = 0; i < depth; i++) parent = doc.appendChild(parent, doc.createElement('i'));
  const deepest = parent;
  // A subtree with children costs one climb from the parent; moving it in is fine,
  // moving an ancestor in is refused.
  const sub = doc.createElement('sub');
  doc.appendChild(sub, doc.createTextNode('s'));
  doc.appendChild(deepest, sub);
  assert.equal(doc.ancestorPathIds(sub).length, depth + 4);
  const top = doc.firstChild(doc.body());
  assert.throws(() => doc.appendChild(sub, top), HIERARCHY);
  assert.throws(() => doc.appendChildren(deepest, [sub, top]), HIERARCHY);
  assert.equal(doc.parentNode(sub), deepest, 'the refused list moved nothing');
  assert.equal(doc.replaceChildren(deepest, [doc.createTextNode('x'), sub]), true);
  assert.equal(dump(doc, deepest), 'I("x" SUB("s"))');
});

// A plain model of the hierarchy rules, run beside the store on random operations:
// results, errors and every child list must agree after each step.
test('random operations agree with a model of the hierarchy rules', () => {
  let seed = 12345; // mulberry32
  const random = (n) => {
    seed = (seed + 0x6d2b79f5) | 0;
    let t = Math.imul(seed ^ (seed >>> 15), 1 | seed);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) % n;
  };
  const doc = new NativeDocument();
  const model = new Map(); // id -> { kind, parent, children }
  const add = (id, kind, parent = null) => {
    model.set(id, { kind, parent, children: [] });
    if (parent !== null) model.get(parent).children.push(id);
  };
  add(doc.documentNode(), 9);
  add(doc.documentElement(), 1, doc.documentNode());
  add(doc.head(), 1, doc.documentElement());
  add(doc.body(), 1, doc.documentElement());
  for (let i = 0; i < 14; i++) add(doc.createElement(`e${i}`), 1);
  for (let i = 0; i < 4; i++) add(doc.createTextNode(`t${i}`), 3);
  for (let i = 0; i < 3; i++) add(doc.createDocumentFragment(), 11);
  add(doc.createComment('c'), 8);
  const ids = [...model.keys()];
  const pick = () => (random(40) === 0 ? MISSING : ids[random(ids.length)]);
  const pickList = () => Array.from({ length: random(4) }, pick);

  const INV = (id) => `invalid node id ${id}`;
  const IP = (id) => `invalid parent ${id}`;
  const HR = 'hierarchy';
  const check = (id) => {
    if (!model.has(id)) throw INV(id);
  };
  const checkParent = (p) => {
    check(p);
    if (![1, 9, 11].includes(model.get(p).kind)) throw IP(p);
  };
  const ancestorRule = (c, p) => {
    for (let a = p; a !== null; a = model.get(a).parent) if (a === c) throw HR;
  };
  const detach = (c) => {
    const node = model.get(c);
    if (node.parent === null) return;
    const list = model.get(node.parent).children;
    list.splice(list.indexOf(c), 1);
    node.parent = null;
  };
  const link = (p, c, before = null) => {
    detach(c);
    const list = model.get(p).children;
    list.splice(before === null ? list.length : list.indexOf(before), 0, c);
    model.get(c).parent = p;
  };
  const insertBefore = (p, c, r) => {
    checkParent(p);
    check(c);
    ancestorRule(c, p);
    if (r === null) return link(p, c), c;
    if (r === c) {
      if (model.get(c).parent === p) return c;
      throw HR;
    }
    check(r);
    if (model.get(r).parent !== p) throw HR;
    link(p, c, r);
    return c;
  };
  const ops = [
    () => {
      const frags = ids.filter((id) => model.get(id).kind === 11);
      const [p, c] = [random(3) ? pick() : frags[random(frags.length)], pick()];
      return ['appendChild', [p, c], () => insertBefore(p, c, null)];
    },
    () => {
      const [p, c] = [pick(), pick()];
      const kids = model.get(p)?.children ?? [];
      const r = random(3) === 0 ? null : random(4) === 0 || !kids.length ? pick() : kids[random(kids.length)];
      return ['insertBefore', [p, c, r], () => insertBefore(p, c, r)];
    },
    () => {
      const c = pick();
      const p = random(4) ? (model.get(c)?.parent ?? pick()) : pick();
      return ['removeChild', [p, c], () => {
        check(c);
        if (model.get(c).parent !== p) throw HR;
        detach(c);
        return c;
      }];
    },
    () => {
      const o = pick();
      const p = random(4) ? (model.get(o)?.parent ?? pick()) : pick();
      const n = random(8) ? pick() : o;
      return ['replaceChild', [p, n, o], () => {
        check(o);
        if (model.get(o).parent !== p) throw HR;
        if (n === o) return o;
        insertBefore(p, n, o);
        detach(o);
        return o;
      }];
    },
    () => { const p = pick(); return ['clearChildren', [p], () => { checkParent(p); [...model.get(p).children].forEach(detach); return undefined; }]; },
    () => {
      const [p, list] = [pick(), pickList()];
      return ['appendChildren', [p, list], () => {
        if (!list.length) return false;
        checkParent(p);
        for (const c of list) check(c), ancestorRule(c, p);
        for (const c of list) link(p, c);
        return true;
      }];
    },
    () => {
      const [p, list] = [pick(), pickList()];
      return ['replaceChildren', [p, list], () => {
        checkParent(p);
        for (const c of list) check(c), ancestorRule(c, p);
        const had = model.get(p).children.length > 0;
        [...model.get(p).children].forEach(detach);
        for (const c of list) link(p, c);
        return list.length ? true : had;
      }];
    },
    () => {
      const [p, g] = [pick(), pick()];
      const kids = model.get(p)?.children ?? [];
      const r = random(3) === 0 ? null : random(4) === 0 || !kids.length ? pick() : kids[random(kids.length)];
      return ['insertDocumentFragment', [p, g, r], () => {
        checkParent(p);
        check(g);
        if (model.get(g).kind !== 11) throw IP(g);
        ancestorRule(g, p);
        if (!model.get(g).children.length) return false;
        if (r !== null) {
          check(r);
          if (model.get(r).parent !== p) throw HR;
        }
        for (const c of [...model.get(g).children]) link(p, c, r);
        return true;
      }];
    },
  ];
  const storeError = (e) => {
    const m = /^invalid (parent )?node id NodeId \{ index: (\d+), generation: 1 \}$/.exec(e.message);
    if (m) return `${m[1] ? 'invalid parent' : 'invalid node id'} ${BASE + Number(m[2])}`;
    if (e.message === 'operation would create an invalid DOM hierarchy') return HR;
    throw e;
  };
  for (let step = 0; step < 4000; step++) {
    const [method, args, run] = ops[random(ops.length)]();
    let expected, actual;
    try { expected = run(); } catch (e) { expected = `error: ${e}`; }
    try { actual = doc[method](...args); } catch (e) { actual = `error: ${storeError(e)}`; }
    assert.equal(actual, expected, `step ${step}: ${method}(${args.map((a) => JSON.stringify(a)).join(', ')})`);
    for (const [id, node] of model) {
      assert.deepEqual(doc.childNodes(id), node.children, `step ${step}: children of ${id}`);
      assert.equal(doc.parentNode(id), node.parent, `step ${step}: parent of ${id}`);
    }
  }
  for (const id of ids) checkLinks(doc, id);
});
