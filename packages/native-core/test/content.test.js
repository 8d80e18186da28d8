'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { native, BASE, err, invalid, dump, build } = require('./helpers');
const { NativeDocument } = native;

const invalidParent = (index) => err(`invalid parent node id NodeId { index: ${index}, generation: 1 }`);
const hierarchy = err('operation would create an invalid DOM hierarchy');

test('setTextContent: replaces children, sets character data, refuses comments and doctypes', () => {
  const doc = new NativeDocument();
  const el = build(doc, ['div', 'a', ['b', 'c'], 'd']);
  const old = doc.childNodes(el);
  doc.setTextContent(el, 'x');
  assert.equal(dump(doc, el), 'DIV("x")');
  for (const child of old) assert.equal(doc.parentNode(child), null, 'old children are detached roots');
  assert.equal(dump(doc, old[1]), 'B("c")', 'and keep their subtrees');
  doc.setTextContent(el, '');
  assert.equal(dump(doc, el), 'DIV');

  const frag = doc.createDocumentFragment();
  doc.appendChild(frag, doc.createComment('c'));
  doc.setTextContent(frag, 'y');
  assert.equal(dump(doc, frag), '#document-fragment("y")');

  const text = doc.createTextNode('t');
  assert.equal(doc.setTextContent(text, ''), undefined);
  assert.equal(doc.nodeValue(text), '');

  const comment = doc.createComment('c');
  const doctype = doc.createDocumentType('html', '', '');
  const next = doc.createTextNode('probe') + 1;
  assert.throws(() => doc.setTextContent(comment, 'z'), invalidParent(comment - BASE));
  assert.throws(() => doc.setTextContent(doctype, 'z'), invalidParent(doctype - BASE));
  assert.throws(() => doc.setTextContent(BASE + 5000, 'z'), invalid(5000));
  assert.equal(doc.nodeValue(comment), 'c');
  assert.equal(doc.createTextNode('probe'), next, 'no node was made by the failed calls');
});

test('appendTextChild: always a new text node, also for the empty string', () => {
  const doc = new NativeDocument();
  const el = build(doc, ['p', 'a']);
  const t = doc.appendTextChild(el, '');
  assert.equal(doc.nodeType(t), 3);
  assert.equal(doc.lastChild(el), t);
  assert.equal(dump(doc, el), 'P("a" "")');
  const text = doc.firstChild(el);
  const next = doc.createTextNode('probe') + 1;
  assert.throws(() => doc.appendTextChild(text, 'x'), invalidParent(text - BASE));
  assert.throws(() => doc.appendTextChild(doc.createComment('c'), 'x'), invalidParent(next - BASE));
  assert.throws(() => doc.appendTextChild(BASE + 5000, 'x'), invalid(5000));
  assert.equal(doc.createTextNode('probe'), next + 1, 'only the comment was made');
});

test('normalizeSubtree: merges runs into their first node, drops empty text, descends', () => {
  const doc = new NativeDocument();
  const el = build(doc, ['div', 'a', '', 'b', ['p', '', 'x', '', 'y', ['i', '']], '']);
  const [a, empty, b, p, trailing] = doc.childNodes(el);
  const pKids = doc.childNodes(p);
  assert.equal(doc.normalizeSubtree(el), true);
  assert.equal(dump(doc, el), 'DIV("ab" P("xy" I))');
  assert.equal(doc.firstChild(el), a, 'the first node of a run survives');
  for (const gone of [empty, b, trailing]) assert.equal(doc.parentNode(gone), null);
  assert.equal(doc.firstChild(p), pKids[0], 'an empty first node takes the joined data');
  assert.equal(doc.nodeValue(b), 'b', 'merged-away nodes keep their data');
  assert.equal(doc.normalizeSubtree(el), false, 'already normal');

  const cases = [
    ['single text', ['div', 'a'], false, 'DIV("a")'],
    ['no children', ['div'], false, 'DIV'],
    ['only empty texts', ['div', '', ''], true, 'DIV'],
    ['one empty text', ['div', ['b'], ''], true, 'DIV(B)'],
    ['empties around text', ['div', '', 'a', ''], true, 'DIV("a")'],
    ['text split by element', ['div', 'a', ['br'], 'b'], false, 'DIV("a" BR "b")'],
  ];
  for (const [name, desc, changed, after] of cases) {
    const root = build(doc, desc);
    assert.equal(doc.normalizeSubtree(root), changed, name);
    assert.equal(dump(doc, root), after, name);
  }
  const text = doc.createTextNode('');
  assert.equal(doc.normalizeSubtree(text), false);
  assert.equal(doc.nodeValue(text), '', 'the node itself is never touched');
  assert.throws(() => doc.normalizeSubtree(BASE + 5000), invalid(5000));
});

test('normalizeSubtree does not enter template contents', () => {
  const doc = new NativeDocument();
  const tpl = doc.createElement('template');
  const content = doc.templateContent(tpl);
  doc.appendChild(content, doc.createTextNode('a'));
  doc.appendChild(content, doc.createTextNode('b'));
  assert.equal(doc.normalizeSubtree(tpl), false);
  assert.equal(doc.childNodes(content).length, 2);
});

test('cloneNode: shallow and deep copies of every kind', () => {
  const doc = new NativeDocument();
  const refs = {};
  const src = build(doc, ['div', { b: '1', a: '2', id: 'c1', class: 'k m' }, 'text', ['p', { x: 'y' }, ['i']]], refs);
  doc.appendChild(doc.body(), src);
  doc.appendChild(src, doc.createComment('note'));

  const shallow = doc.cloneNode(src, false);
  assert.equal(dump(doc, shallow), 'DIV');
  assert.deepEqual(doc.attributeNames(shallow), ['b', 'a', 'id', 'class']);
  assert.equal(doc.parentNode(shallow), null);

  const deep = doc.cloneNode(src, true);
  assert.equal(dump(doc, deep), dump(doc, src));
  assert.equal(doc.parentNode(deep), null);
  const p = doc.childNodes(deep)[1];
  assert.notEqual(p, doc.childNodes(src)[1]);
  assert.equal(doc.getAttribute(p, 'x'), 'y');
  // Clones are indexed at once, before they are inserted anywhere.
  assert.deepEqual(doc.elementsById('c1'), [src, shallow, deep]);
  const holder = doc.createElement('section');
  doc.appendChild(holder, deep);
  assert.deepEqual(doc.elementsByClassName(holder, 'm k'), [deep]);
  // Changing the clone leaves the source alone.
  doc.setAttribute(deep, 'a', 'changed');
  assert.equal(doc.getAttribute(src, 'a'), '2');

  const others = [
    [doc.createTextNode('t'), '"t"'],
    [doc.createComment('c'), '<!--c-->'],
    [doc.createDocumentType('html', 'pub', 'sys'), 'html'],
    [build(doc, ['x-y']), 'X-Y'],
  ];
  for (const [node, shown] of others) {
    const c = doc.cloneNode(node, true);
    assert.notEqual(c, node);
    assert.equal(dump(doc, c), shown);
  }
  const dt = doc.cloneNode(others[2][0], false);
  assert.deepEqual([doc.documentTypeName(dt), doc.documentTypePublicId(dt), doc.documentTypeSystemId(dt)], ['html', 'pub', 'sys']);

  const frag = doc.createDocumentFragment();
  doc.appendChild(frag, build(doc, ['b', 'x']));
  assert.equal(dump(doc, doc.cloneNode(frag, true)), '#document-fragment(B("x"))');
  assert.equal(dump(doc, doc.cloneNode(frag, false)), '#document-fragment');
  assert.equal(dump(doc, doc.cloneNode(doc.documentNode(), true)), '#document(HTML(HEAD BODY(DIV("text" P(I) <!--note-->))))');
  assert.throws(() => doc.cloneNode(BASE + 99999, true), invalid(99999));
});

test('cloneNode: templates get their own content fragment, filled only by a deep clone', () => {
  const doc = new NativeDocument();
  const tpl = doc.createElement('template');
  const content = doc.templateContent(tpl);
  doc.appendChild(content, build(doc, ['b', { id: 'in' }, 'x']));
  doc.appendChild(tpl, doc.createTextNode('child'));

  const shallow = doc.cloneNode(tpl, false);
  const shallowContent = doc.templateContent(shallow);
  assert.equal(shallowContent, shallow + 1);
  assert.notEqual(shallowContent, content);
  assert.deepEqual(doc.childNodes(shallowContent), []);
  assert.deepEqual(doc.childNodes(shallow), []);

  const deep = doc.cloneNode(tpl, true);
  const deepContent = doc.templateContent(deep);
  // Slots in the order of a recursive clone: element, its fragment, the content, the children.
  assert.equal(deepContent, deep + 1);
  assert.equal(dump(doc, deepContent), '#document-fragment(B("x"))');
  assert.equal(doc.firstChild(deepContent), deep + 2);
  assert.equal(dump(doc, deep), 'TEMPLATE("child")');
  assert.equal(doc.firstChild(deep), deep + 4);
  assert.deepEqual(doc.elementsById('in').length, 2);

  // A template nested inside a template's content is cloned with its own content too.
  const outer = doc.createElement('template');
  const inner = doc.createElement('template');
  doc.appendChild(doc.templateContent(inner), doc.createComment('deep'));
  doc.appendChild(doc.templateContent(outer), inner);
  const copy = doc.cloneNode(outer, true);
  const innerCopy = doc.firstChild(doc.templateContent(copy));
  assert.notEqual(innerCopy, inner);
  assert.equal(dump(doc, doc.templateContent(innerCopy)), '#document-fragment(<!--deep-->)');
});

test('cloneNode keeps the index entries of every spelling of id and class', () => {
  const doc = new NativeDocument();
  const el = doc.createElement('div');
  doc.setAttribute(el, 'id', 'x');
  doc.setAttribute(el, 'ID', 'x');
  doc.setAttribute(el, 'Id', 'w');
  doc.setAttribute(el, 'class', 'a');
  doc.setAttribute(el, 'CLASS', 'a');
  const clone = doc.cloneNode(el, false);
  const box = doc.createElement('div');
  doc.appendChild(box, clone);
  assert.deepEqual(doc.elementsById('w'), [el, clone]);
  doc.removeAttribute(clone, 'ID');
  assert.deepEqual(doc.elementsById('x'), [el, clone], 'the clone keeps the entry of its `id`');
  doc.removeAttribute(clone, 'CLASS');
  assert.deepEqual(doc.elementsByClassName(box, 'a'), [clone], 'and of its `class`');
  doc.removeAttribute(clone, 'id');
  assert.deepEqual(doc.elementsById('x'), [el]);
});

test('appendChildWithTextInit: element child only, null keeps children, text replaces them', () => {
  const doc = new NativeDocument();
  const parent = doc.createElement('div');
  const cases = [
    ['null text keeps children', null, 'P("old" B)'],
    ['empty text clears', '', 'P'],
    ['text replaces', 'new', 'P("new")'],
  ];
  for (const [name, text, after] of cases) {
    const child = build(doc, ['p', 'old', ['b']]);
    assert.equal(doc.appendChildWithTextInit(parent, child, text), child, name);
    assert.equal(doc.lastChild(parent), child, name);
    assert.equal(dump(doc, child), after, name);
  }
  const text = doc.createTextNode('t');
  const comment = doc.createComment('c');
  const el = build(doc, ['p', 'keep']);
  assert.throws(() => doc.appendChildWithTextInit(parent, text, 'x'), invalid(text - BASE));
  assert.throws(() => doc.appendChildWithTextInit(text, el, 'x'), invalidParent(text - BASE));
  assert.throws(() => doc.appendChildWithTextInit(comment, el, 'x'), invalidParent(comment - BASE));
  assert.throws(() => doc.appendChildWithTextInit(BASE + 5000, el, 'x'), invalid(5000));
  assert.throws(() => doc.appendChildWithTextInit(parent, BASE + 5000, 'x'), invalid(5000));
  assert.equal(dump(doc, el), 'P("keep")', 'checks come before any change');
  assert.equal(doc.parentNode(el), null);
});

test('appendChildWithTextInit: a failing append keeps the new text, the child stays put', () => {
  const doc = new NativeDocument();
  const refs = {};
  const outer = build(doc, ['div', ['p', { $: 'inner' }, 'old']], refs);
  doc.appendChild(doc.body(), outer);
  // Without text the children stay, so the parent is still inside the child.
  assert.throws(() => doc.appendChildWithTextInit(refs.inner, outer, null), hierarchy);
  assert.equal(dump(doc, outer), 'DIV(P("old"))');
  // With text the old children leave first; appending an element to itself still fails.
  assert.throws(() => doc.appendChildWithTextInit(outer, outer, 'x'), hierarchy);
  assert.equal(dump(doc, outer), 'DIV("x")');
  assert.equal(doc.parentNode(outer), doc.body());
  assert.equal(doc.parentNode(refs.inner), null);
});

test('appendChildWithElementInit: attributes in list order, text, then the append', () => {
  const doc = new NativeDocument();
  const parent = doc.body();
  const child = build(doc, ['p', { a: 'old' }, 'old']);
  assert.equal(doc.appendChildWithElementInit(parent, child, ['id', 'b', 'a', 'class'], ['i1', '2', 'new', 'k'], 'hi'), child);
  assert.deepEqual(doc.attributeNames(child), ['a', 'id', 'b', 'class']);
  assert.equal(doc.getAttribute(child, 'a'), 'new');
  assert.equal(dump(doc, child), 'P("hi")');
  assert.equal(doc.parentNode(child), parent);
  assert.equal(doc.elementById(doc.documentNode(), 'i1'), child);
  assert.deepEqual(doc.elementsByClassName(parent, 'k'), [child]);

  const keep = build(doc, ['p', 'stays']);
  doc.appendChildWithElementInit(parent, keep, [], [], null);
  assert.equal(dump(doc, keep), 'P("stays")');
  const cleared = build(doc, ['p', 'gone']);
  doc.appendChildWithAttributeAndTextInit(parent, cleared, 'id', 'one', '');
  assert.equal(dump(doc, cleared), 'P');
  assert.deepEqual(doc.elementsById('one'), [cleared]);
  doc.appendChildWithAttributeAndTextInit(parent, cleared, 'ID', 'two', null);
  assert.deepEqual(doc.elementsById('two'), [cleared]);
  assert.equal(doc.getAttribute(cleared, 'id'), 'one');
});

test('appendChildWithElementInit: errors, the list lengths first', () => {
  const doc = new NativeDocument();
  const lengths = err('attribute name/value arrays must have the same length');
  assert.throws(() => doc.appendChildWithElementInit(BASE + 5000, BASE + 5001, ['a'], [], null), lengths);
  assert.throws(() => doc.appendChildWithElementInit(doc.body(), doc.createElement('p'), [], ['a'], 'x'), lengths);
  const text = doc.createTextNode('t');
  const el = build(doc, ['p', 'keep']);
  const calls = [
    [() => doc.appendChildWithElementInit(doc.body(), text, ['id'], ['z'], 'x'), invalid(text - BASE)],
    [() => doc.appendChildWithElementInit(text, el, ['id'], ['z'], 'x'), invalidParent(text - BASE)],
    [() => doc.appendChildWithAttributeAndTextInit(BASE + 5000, el, 'id', 'z', 'x'), invalid(5000)],
    [() => doc.appendChildWithAttributeAndTextInit(doc.body(), BASE + 5000, 'id', 'z', 'x'), invalid(5000)],
  ];
  for (const [call, matcher] of calls) assert.throws(call, matcher);
  assert.deepEqual(doc.attributeNames(el), [], 'nothing set before the checks passed');
  assert.deepEqual(doc.elementsById('z'), []);
  // A failing final append keeps the attributes and the text.
  const outer = build(doc, ['div', ['p', 'old']]);
  assert.throws(() => doc.appendChildWithElementInit(doc.firstChild(outer), outer, ['id'], ['kept'], null), hierarchy);
  assert.deepEqual(doc.elementsById('kept'), [outer]);
  assert.equal(dump(doc, outer), 'DIV(P("old"))');
  assert.throws(() => doc.appendChildWithAttributeAndTextInit(outer, outer, 'class', 'c', 'new'), hierarchy);
  assert.equal(doc.getAttribute(outer, 'class'), 'c');
  assert.equal(dump(doc, outer), 'DIV("new")');
  assert.equal(doc.parentNode(outer), null);
});

test('deep clone and normalize of a chain a million elements deep', () => {
  const doc = new NativeDocument();
  const depth = 1_000_000;
  // Built from the leaf up so that every append links under a fresh root.
  let node = doc.createElement('b');
  doc.appendChild(node, doc.createTextNode('x'));
  doc.appendChild(node, doc.createTextNode(''));
  doc.appendChild(node, doc.createTextNode('y'));
  for (let i = 1; i < depth; i++) {
    const parent = doc.createElement('i');
    doc.appendChild(parent, node);
    if (i === 10) doc.appendChild(parent, doc.createTextNode(''));
    node = parent;
  }
  const top = node;
  const clone = doc.cloneNode(top, true);
  let n = clone;
  for (let i = 1; i < depth; i++) n = doc.firstChild(n);
  assert.equal(doc.nodeName(n), 'B');
  assert.deepEqual(doc.childNodes(n).map((t) => doc.nodeValue(t)), ['x', '', 'y']);
  assert.equal(doc.normalizeSubtree(clone), true);
  assert.deepEqual(doc.childNodes(n).map((t) => doc.nodeValue(t)), ['xy']);
  let m = clone;
  for (let i = 1; i < depth - 10; i++) m = doc.firstChild(m);
  assert.equal(doc.childNodes(m).length, 1, 'the empty text at depth 10 from the bottom is gone');
  assert.equal(doc.normalizeSubtree(clone), false);
  assert.equal(doc.normalizeSubtree(top), true);
});

test('cloneNode of a template placed inside its own content ends, the inner copy empty', () => {
  const doc = new NativeDocument();
  const t = doc.createElement('template');
  const p = doc.createElement('p');
  doc.appendChild(doc.templateContent(t), p);
  doc.appendChild(p, t); // t now lies inside its own content
  const copy = doc.cloneNode(t, true);
  const copiedP = doc.firstChild(doc.templateContent(copy));
  assert.equal(doc.nodeName(copiedP), 'P');
  const innerCopy = doc.firstChild(copiedP);
  assert.equal(doc.nodeName(innerCopy), 'TEMPLATE');
  assert.notEqual(innerCopy, t);
  assert.equal(doc.firstChild(doc.templateContent(innerCopy)), null);
  // Nested templates that do not loop are copied whole.
  const outer = doc.createElement('template');
  const inner = doc.createElement('template');
  doc.appendChild(doc.templateContent(outer), inner);
  doc.appendChild(doc.templateContent(inner), doc.createTextNode('x'));
  assert.equal(doc.serializeNode(doc.cloneNode(outer, true)), '<template><template>x</template></template>');
});
