'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { native, BASE, invalid, build } = require('./helpers');
const { NativeDocument } = native;

const names = (doc, ids) => ids.map((id) => doc.getAttribute(id, 'title') ?? doc.nodeName(id));

test('attributes: set replaces in place, new names append, remove closes the gap', () => {
  const doc = new NativeDocument();
  const el = doc.createElement('div');
  assert.equal(doc.setAttribute(el, 'b', '1'), undefined);
  doc.setAttribute(el, 'a', '2');
  doc.setAttribute(el, 'c', '3');
  doc.setAttribute(el, 'b', '4');
  assert.deepEqual(doc.attributeNames(el), ['b', 'a', 'c']);
  assert.equal(doc.getAttribute(el, 'b'), '4');
  assert.equal(doc.removeAttribute(el, 'a'), undefined);
  assert.deepEqual(doc.attributeNames(el), ['b', 'c']);
  assert.equal(doc.getAttribute(el, 'a'), null);
  doc.removeAttribute(el, 'missing');
  assert.deepEqual(doc.attributeNames(el), ['b', 'c']);
  // Names are case-sensitive in the list; values are kept byte for byte.
  doc.setAttribute(el, 'B', ' \u00e9 ');
  assert.deepEqual(doc.attributeNames(el), ['b', 'c', 'B']);
  assert.equal(doc.getAttribute(el, 'B'), ' \u00e9 ');
  assert.equal(doc.getAttribute(el, 'b'), '4');
  doc.setAttribute(el, '', '');
  assert.equal(doc.getAttribute(el, ''), '');
});

test('attributes: every attribute operation fails with InvalidNode on a non-element', () => {
  const doc = new NativeDocument();
  const el = doc.createElement('p');
  doc.setAttribute(el, 'id', 'keep');
  const nodes = [
    doc.createTextNode('t'),
    doc.createComment('c'),
    doc.createDocumentFragment(),
    doc.createDocumentType('html', '', ''),
    doc.documentNode(),
    BASE + 1000,
  ];
  const calls = [
    (n) => doc.getAttribute(n, 'id'),
    (n) => doc.setAttribute(n, 'id', 'x'),
    (n) => doc.removeAttribute(n, 'id'),
    (n) => doc.attributeNames(n),
  ];
  for (const n of nodes) for (const call of calls) assert.throws(() => call(n), invalid(n - BASE));
  // Nothing was indexed by the failed calls.
  assert.deepEqual(doc.elementsById('x'), []);
  assert.deepEqual(doc.elementsById('keep'), [el]);
});

test('elementById: first in document order inside the scope, the scope itself included', () => {
  const doc = new NativeDocument();
  const refs = {};
  // The later element in document order is created (and indexed) first.
  const late = doc.createElement('span');
  doc.setAttribute(late, 'id', 'x');
  doc.setAttribute(late, 'title', 'late');
  const root = build(doc, ['div', { $: 'root' }, ['p', ['b', { id: 'x', title: 'early', $: 'early' }]], ['i', { id: '', $: 'empty' }]], refs);
  doc.appendChild(root, late);
  const outside = build(doc, ['em', { id: 'x', title: 'outside' }]);
  doc.appendChild(doc.body(), outside);
  doc.appendChild(doc.body(), root);
  const cases = [
    ['earlier in document order wins', root, 'x', refs.early],
    ['whole document', doc.documentNode(), 'x', outside],
    ['empty id is a key', root, '', refs.empty],
    ['absent id', root, 'nope', null],
    ['scope that carries the id', refs.early, 'x', refs.early],
    ['scope below every hit', doc.createElement('q'), 'x', null],
    ['scope that is a text node', doc.createTextNode('t'), 'x', null],
  ];
  for (const [name, scope, id, expected] of cases) assert.equal(doc.elementById(scope, id), expected, name);
  assert.throws(() => doc.elementById(BASE + 999, 'x'), invalid(999));
});

test('elementsById: entry order, detached elements included, moves to the end on change', () => {
  const doc = new NativeDocument();
  const [a, b, c] = ['a', 'b', 'c'].map((t) => doc.createElement(t));
  doc.setAttribute(b, 'id', 'k');
  doc.setAttribute(a, 'id', 'k');
  doc.appendChild(doc.body(), a);
  assert.deepEqual(doc.elementsById('k'), [b, a]);
  doc.setAttribute(b, 'id', 'k'); // same value: no change of position
  assert.deepEqual(doc.elementsById('k'), [b, a]);
  doc.setAttribute(b, 'id', 'm');
  doc.setAttribute(b, 'id', 'k');
  assert.deepEqual(doc.elementsById('k'), [a, b]);
  doc.setAttribute(c, 'id', 'k');
  doc.setAttribute(a, 'id', 'z');
  assert.deepEqual(doc.elementsById('k'), [b, c]);
  assert.deepEqual(doc.elementsById('z'), [a]);
  doc.removeAttribute(c, 'id');
  assert.deepEqual(doc.elementsById('k'), [b]);
  doc.removeAttribute(b, 'id');
  assert.deepEqual(doc.elementsById('k'), []);
  assert.deepEqual(doc.elementsById(''), []);
});

test('id and class index upkeep ignores case; lookups read exact names', () => {
  const doc = new NativeDocument();
  const el = doc.createElement('div');
  doc.appendChild(doc.body(), el);
  doc.setAttribute(el, 'ID', 'x');
  assert.equal(doc.getAttribute(el, 'id'), null);
  assert.equal(doc.elementById(doc.documentNode(), 'x'), el);
  // `id` and `ID` are two attributes with an entry each: dropping one keeps the other's.
  doc.setAttribute(el, 'id', 'x');
  assert.deepEqual(doc.elementsById('x'), [el], 'no repeats');
  doc.removeAttribute(el, 'ID');
  assert.deepEqual(doc.elementsById('x'), [el]);
  assert.equal(doc.elementById(doc.documentNode(), 'x'), el);
  doc.removeAttribute(el, 'id');
  assert.deepEqual(doc.elementsById('x'), []);
  doc.setAttribute(el, 'Id', 'y');
  doc.setAttribute(el, 'iD', 'y');
  doc.setAttribute(el, 'iD', 'w');
  assert.deepEqual(doc.elementsById('y'), [el]);
  assert.deepEqual(doc.elementsById('w'), [el]);

  // Class: both spellings indexed, but only the exact `class` attribute matches a lookup.
  const body = doc.body();
  doc.setAttribute(el, 'CLASS', 'a');
  assert.deepEqual(doc.elementsByClassName(body, 'a'), []);
  doc.setAttribute(el, 'class', 'a b');
  assert.deepEqual(doc.elementsByClassName(body, 'a'), [el], 'no repeats');
  doc.removeAttribute(el, 'CLASS');
  assert.deepEqual(doc.elementsByClassName(body, 'a'), [el]);
  doc.setAttribute(el, 'Class', 'b');
  doc.setAttribute(el, 'Class', 'c');
  assert.deepEqual(doc.elementsByClassName(body, 'b'), [el]);
  doc.setAttribute(el, 'class', 'c');
  assert.deepEqual(doc.elementsByClassName(body, 'a'), []);
  assert.deepEqual(doc.elementsByClassName(body, 'b'), []);
  assert.deepEqual(doc.elementsByClassName(body, 'c'), [el]);
});

test('elementsByClassName: all tokens, any order, document order, root excluded', () => {
  const doc = new NativeDocument();
  const refs = {};
  const root = build(
    doc,
    ['div', { class: 'a b', $: 'root' },
      ['p', { class: 'b', title: 'p1' }],
      ['section', { class: 'a c b', title: 's1' }, ['i', { class: '\tb\n\fa\r', title: 'i1' }]],
      ['p', { class: 'A', title: 'upper' }],
      ['p', { class: 'ab', title: 'joined' }],
      ['p', { class: 'a', title: 'a-only' }]],
    refs,
  );
  // Created after the others but placed first: the result is sorted.
  const first = build(doc, ['em', { class: 'b a', title: 'em' }]);
  doc.insertBefore(root, first, doc.firstChild(root));
  doc.appendChild(doc.body(), root);
  const outside = build(doc, ['p', { class: 'a b', title: 'outside' }]);
  doc.appendChild(doc.body(), outside);
  const cases = [
    ['b a', ['em', 's1', 'i1']],
    ['a a', ['em', 's1', 'i1', 'a-only']],
    ['  a\t', ['em', 's1', 'i1', 'a-only']],
    ['b', ['em', 'p1', 's1', 'i1']],
    ['A', ['upper']],
    ['a c b', ['s1']],
    ['a missing', []],
    [' \t\n', []],
    ['', []],
  ];
  for (const [query, expected] of cases)
    assert.deepEqual(names(doc, doc.elementsByClassName(root, query)), expected, query);
  assert.deepEqual(names(doc, doc.elementsByClassName(doc.body(), 'a b')), ['DIV', 'em', 's1', 'i1', 'outside']);
  assert.deepEqual(doc.elementsByClassName(doc.createTextNode('x'), 'a'), []);
  assert.throws(() => doc.elementsByClassName(BASE + 999, 'a'), invalid(999));
  assert.throws(() => doc.elementsByClassName(BASE + 999, ''), invalid(999));
});

test('elementsByClassName follows class changes and counts only the root subtree', () => {
  const doc = new NativeDocument();
  const root = doc.createElement('div');
  const el = doc.createElement('p');
  doc.appendChild(root, el);
  doc.setAttribute(el, 'class', 'x y');
  assert.deepEqual(doc.elementsByClassName(root, 'x'), [el]);
  doc.setAttribute(el, 'class', 'y z');
  assert.deepEqual(doc.elementsByClassName(root, 'x'), []);
  assert.deepEqual(doc.elementsByClassName(root, 'y'), [el]);
  assert.deepEqual(doc.elementsByClassName(root, 'z y'), [el]);
  doc.setAttribute(el, 'class', '');
  assert.deepEqual(doc.elementsByClassName(root, 'y'), []);
  doc.setAttribute(el, 'class', 'y');
  doc.removeChild(root, el);
  assert.deepEqual(doc.elementsByClassName(root, 'y'), [], 'removed from the tree, still indexed, out of scope');
  assert.deepEqual(doc.elementsByClassName(el, 'y'), [], 'never the root itself');
  doc.removeAttribute(el, 'class');
  doc.appendChild(root, el);
  assert.deepEqual(doc.elementsByClassName(root, 'y'), []);
});

test('elementsByName: exact first `name` attribute, document order, root excluded', () => {
  const doc = new NativeDocument();
  const root = build(doc, ['form', { name: 'n' },
    ['input', { name: 'n', title: 'a' }],
    ['div', ['input', { name: 'n', title: 'b' }], ['input', { name: 'N', title: 'other value' }]],
    ['input', { NAME: 'n', title: 'other name' }],
    ['template', { name: 'n', title: 'c' }]]);
  // Template contents are not descendants.
  const content = doc.templateContent(doc.lastChild(root));
  doc.appendChild(content, build(doc, ['input', { name: 'n', title: 'inside template' }]));
  assert.deepEqual(names(doc, doc.elementsByName(root, 'n')), ['a', 'b', 'c']);
  assert.deepEqual(doc.elementsByName(root, 'none'), []);
  assert.deepEqual(doc.elementsByName(doc.createComment('x'), 'n'), []);
  assert.throws(() => doc.elementsByName(BASE + 999, 'n'), invalid(999));
});

// Mulberry32: a small PRNG with a fixed seed, so failures reproduce.
function prng(seed) {
  return () => {
    seed = (seed + 0x6d2b79f5) | 0;
    let t = Math.imul(seed ^ (seed >>> 15), 1 | seed);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

test('indexes agree with a scan of the attributes under random changes and clones', () => {
  const rand = prng(20240611);
  const pick = (list) => list[Math.floor(rand() * list.length)];
  const doc = new NativeDocument();
  const body = doc.body();
  const attrNames = ['id', 'ID', 'Id', 'class', 'CLASS', 'cLaSs', 'title', 'name'];
  const idValues = ['x', 'y', 'z', '', 'x y'];
  const classValues = ['a', 'b', 'a b', ' b  a ', 'c\ta', '', 'a a', 'c', 'b c d'];
  const classQueries = ['a', 'b', 'c', 'd', 'a b', 'c a', 'b d c'];
  const elements = [];
  const connected = [body];
  const clones = doc.createElement('section');
  doc.appendChild(body, clones);
  for (let i = 0; i < 40; i++) {
    const el = doc.createElement(pick(['div', 'p', 'span']));
    doc.appendChild(pick(connected), el);
    connected.push(el);
    elements.push(el);
  }
  // Every element in the store: elements are the only nodes made after the first four.
  const allElements = () => {
    const out = [];
    for (let i = 0; ; i++) {
      let type;
      try {
        type = doc.nodeType(BASE + i);
      } catch {
        return out;
      }
      if (type === 1) out.push(BASE + i);
    }
  };
  const byIdScan = (all, value) =>
    all.filter((el) => doc.attributeNames(el).some((n) => n.toLowerCase() === 'id' && doc.getAttribute(el, n) === value));
  const tokens = (v) => v.split(/[\t\n\f\r ]+/).filter(Boolean);
  const byClassScan = (order, query) => {
    const want = tokens(query);
    return order.filter((n) => {
      if (doc.nodeType(n) !== 1) return false;
      const v = doc.getAttribute(n, 'class');
      return v !== null && want.every((t) => tokens(v).includes(t));
    });
  };
  const sorted = (list) => [...list].sort((p, q) => p - q);

  let checks = 0;
  for (let batch = 0; batch < 40; batch++) {
    for (let op = 0; op < 100; op++) {
      const r = rand();
      const el = pick(elements);
      const name = pick(attrNames);
      if (r < 0.55) {
        const lower = name.toLowerCase();
        const value = lower === 'class' ? pick(classValues) : pick(idValues);
        doc.setAttribute(el, name, value);
      } else if (r < 0.9) {
        doc.removeAttribute(el, name);
      } else {
        const clone = doc.cloneNode(el, rand() < 0.5);
        elements.push(clone);
        // Most clones join the document, in a box outside the cloned trees so
        // that deep clones do not snowball; the rest stay detached roots.
        if (rand() < 0.7) doc.appendChild(clones, clone);
      }
    }
    const all = allElements();
    for (const value of idValues) {
      const listed = doc.elementsById(value);
      assert.equal(new Set(listed).size, listed.length, `elementsById(${value}) repeats`);
      assert.deepEqual(sorted(listed), sorted(byIdScan(all, value)), `elementsById(${JSON.stringify(value)})`);
      const first = byIdScan(all, value).length ? doc.documentOrderIds(doc.documentNode()).find((n) => listed.includes(n)) : undefined;
      assert.equal(doc.elementById(doc.documentNode(), value), first ?? null);
      checks++;
    }
    const order = doc.documentOrderIds(doc.documentNode());
    for (const query of classQueries) {
      assert.deepEqual(doc.elementsByClassName(doc.documentNode(), query), byClassScan(order, query), `class ${query}`);
      checks++;
    }
  }
  assert.equal(checks, 40 * (idValues.length + classQueries.length));
});

test('many hits in a deep chain give the same answers as a scan', () => {
  // Every hit's parent walk is long here, so the lookups switch to one walk of the scope.
  const doc = new NativeDocument();
  const chain = [];
  let node = doc.body();
  for (let i = 0; i < 600; i++) {
    const el = doc.createElement('p');
    doc.appendChild(node, el);
    if (i % 3 !== 1) doc.setAttribute(el, 'class', i % 2 ? 'k odd' : 'k');
    if (i % 5 === 4) doc.setAttribute(el, 'id', 'same');
    chain.push(el);
    node = el;
  }
  const sideways = doc.createElement('p');
  doc.setAttribute(sideways, 'class', 'k');
  doc.setAttribute(sideways, 'id', 'same');
  doc.appendChild(chain[100], sideways);
  const detached = doc.cloneNode(chain[599], false);
  for (const scope of [doc.documentNode(), chain[0], chain[250], chain[597], chain[599], sideways]) {
    const order = doc.documentOrderIds(scope);
    const below = order.slice(1);
    for (const query of ['k', 'odd k', 'odd']) {
      const want = below.filter((n) => {
        const have = (doc.getAttribute(n, 'class') ?? '').split(' ');
        return query.split(' ').every((t) => have.includes(t));
      });
      assert.deepEqual(doc.elementsByClassName(scope, query), want, `${query} below ${scope}`);
    }
    const firstHit = order.find((n) => doc.nodeType(n) === 1 && doc.getAttribute(n, 'id') === 'same');
    assert.equal(doc.elementById(scope, 'same'), firstHit ?? null);
  }
  assert.equal(doc.elementsById('same').length, 122); // 120 in the chain, sideways, the clone
  assert.equal(doc.elementsById('same').at(-1), detached);
});

test('lookups on a chain a million elements deep', () => {
  const doc = new NativeDocument();
  const depth = 1_000_000;
  // Built from the leaf up so every append links under a fresh root.
  let node = doc.createElement('b');
  const leaf = node;
  doc.setAttribute(leaf, 'id', 'deep');
  doc.setAttribute(leaf, 'class', 'k');
  doc.setAttribute(leaf, 'name', 'n');
  let middle = null;
  for (let i = 1; i < depth; i++) {
    const parent = doc.createElement('i');
    doc.appendChild(parent, node);
    node = parent;
    if (i === depth / 2) {
      middle = parent;
      doc.setAttribute(middle, 'id', 'deep');
      doc.setAttribute(middle, 'class', 'k');
      doc.setAttribute(middle, 'name', 'n');
    }
  }
  const top = node;
  doc.appendChild(doc.body(), top);
  const d = doc.documentNode();
  assert.equal(doc.elementById(d, 'deep'), middle);
  assert.equal(doc.elementById(doc.firstChild(middle), 'deep'), leaf);
  assert.deepEqual(doc.elementsById('deep'), [leaf, middle]);
  assert.deepEqual(doc.elementsByClassName(d, 'k'), [middle, leaf]);
  assert.deepEqual(doc.elementsByClassName(middle, 'k'), [leaf]);
  assert.deepEqual(doc.elementsByName(top, 'n'), [middle, leaf]);
});

// Past a few entries an element's names are found through a map beside the list: the list's
// order, values and index entries must come out as with a short list.
test('attributes: long lists keep order and values through random sets, removals and clones', () => {
  let seed = 7;
  const rand = (n) => ((seed = (seed * 1103515245 + 12345) >>> 0) >>> 8) % n;
  const doc = new NativeDocument();
  const el = doc.createElement('div');
  doc.appendChild(doc.body(), el);
  const model = new Map();
  for (let step = 0; step < 3000; step++) {
    const name = `n${rand(60)}`;
    if (rand(4) === 0) {
      doc.removeAttribute(el, name);
      model.delete(name);
    } else {
      const value = String(step);
      doc.setAttribute(el, name, value);
      model.set(name, value);
    }
    if (step % 97 === 0 || step === 2999) {
      assert.deepEqual(doc.attributeNames(el), [...model.keys()], `names at step ${step}`);
      for (let k = 0; k < 60; k++) assert.equal(doc.getAttribute(el, `n${k}`), model.get(`n${k}`) ?? null);
      const copy = doc.cloneNode(el, false);
      assert.deepEqual(doc.attributeNames(copy), [...model.keys()]);
      doc.setAttribute(copy, 'n0', 'copy');  // the copy's map is its own
      assert.equal(doc.getAttribute(el, 'n0'), model.get('n0') ?? null);
    }
  }
  // The map serves the selector engine and the form lookups too.
  doc.setAttribute(el, 'name', 'x');
  assert.deepEqual(doc.querySelectorAll(doc.documentNode(), '[name=x]'), [el]);
  assert.deepEqual(doc.elementsByName(doc.documentNode(), 'x'), [el]);
});

test('attributes: long start tags keep the first of repeated names, also on foreign and merged elements', () => {
  const list = Array.from({ length: 40 }, (_, i) => `a${i}="${i}"`).join(' ');
  for (const [markup, tag] of [
    [`<div ${list} a3="again" a39="again">`, 'div'],
    [`<svg ${list} a3="again" a39="again"></svg>`, 'svg'],
    [`<math ${list} a3="again"><mi ${list} a3="again"></mi></math>`, 'mi'],
  ]) {
    const doc = native.parseHtmlDocumentNative(markup);
    const [el] = doc.querySelectorAll(doc.documentNode(), tag);
    assert.equal(doc.attributeNames(el).length, 40, markup.slice(0, 12));
    assert.equal(doc.getAttribute(el, 'a3'), '3');
    assert.equal(doc.getAttribute(el, 'a39'), '39');
  }
  // A second <body> adds only the names the body lacks, keeping the first values.
  const doc = native.parseHtmlDocumentNative(`<body a0="first" ${Array.from({ length: 20 }, (_, i) => `b${i}`).join(' ')}><body ${list}>`);
  const names = doc.attributeNames(doc.body());
  assert.equal(names.length, 60);
  assert.deepEqual(names.slice(0, 3), ['a0', 'b0', 'b1']);
  assert.equal(doc.getAttribute(doc.body(), 'a0'), 'first');
  assert.equal(doc.getAttribute(doc.body(), 'a1'), '1');
});

test('attributes: class values of many tokens, repeats included, index each token once', () => {
  const tokens = Array.from({ length: 50 }, (_, i) => `c${i}`);
  const value = [...tokens, ...tokens.slice(0, 30)].join('  ');
  const doc = native.parseHtmlDocumentNative(`<p class="${value}"></p><p class="c49 c7"></p>`);
  const d = doc.documentNode();
  const [first, second] = doc.querySelectorAll(d, 'p');
  assert.deepEqual(doc.elementsByClassName(d, 'c0'), [first]);
  assert.deepEqual(doc.elementsByClassName(d, 'c49 c7'), [first, second]);
  // A query of many tokens, each one required.
  assert.deepEqual(doc.elementsByClassName(d, tokens.join(' ')), [first]);
  assert.deepEqual(doc.elementsByClassName(d, `${tokens.join(' ')} missing`), []);
  doc.setAttribute(first, 'class', tokens.slice(25).join(' '));
  assert.deepEqual(doc.elementsByClassName(d, 'c0'), []);
  assert.deepEqual(doc.elementsByClassName(d, 'c30'), [first]);
  doc.removeAttribute(first, 'class');
  assert.deepEqual(doc.elementsByClassName(d, 'c49'), [second]);
});

test('attributes: a class of thousands of tokens, repeats and other whitespace included, indexes each once', () => {
  const tokens = Array.from({ length: 5000 }, (_, i) => `t${i}`);
  // Every token twice, the second time in reverse order, after each a different ASCII whitespace.
  const ws = [' ', '\t', '\n', '\f', '\r  '];
  const value = [...tokens, ...tokens.slice().reverse()].map((t, i) => t + ws[i % 5]).join('');
  const doc = native.parseHtmlDocumentNative(`<p class="${value}"></p><p class="t4999 t0"></p>`);
  const d = doc.documentNode();
  const [first, second] = doc.querySelectorAll(d, 'p');
  for (const t of ['t0', 't17', 't4999']) assert.deepEqual(doc.elementsByClassName(d, t), t === 't17' ? [first] : [first, second], t);
  assert.deepEqual(doc.elementsByClassName(d, value), [first]);
  assert.deepEqual(doc.elementsByClassName(d, `${value} t5000`), []);
  doc.setAttribute(second, 'class', value);
  assert.deepEqual(doc.elementsByClassName(d, tokens.slice(2500).join(' ')), [first, second]);
  doc.setAttribute(first, 'class', tokens.slice(0, 2500).join(' '));
  assert.deepEqual(doc.elementsByClassName(d, 't2500'), [second]);
  assert.deepEqual(doc.elementsByClassName(d, 't2499 t0'), [first, second]);
  doc.removeAttribute(second, 'class');
  assert.deepEqual(doc.elementsByClassName(d, 't4000'), []);
  assert.equal(doc.elementsByClassName(d, 't1').length, 1);
});

test('attributes: many elements sharing an id or a class lose it one by one, the rest keep their order', () => {
  const n = 200;
  const doc = native.parseHtmlDocumentNative('<p id=x class=c>'.repeat(n));
  const d = doc.documentNode();
  const items = doc.elementsById('x');
  assert.equal(items.length, n);
  assert.deepEqual(doc.elementsByClassName(d, 'c'), items);
  // Every other one loses both, back to front and front to back.
  for (let i = n - 2; i >= 0; i -= 4) doc.removeAttribute(items[i], 'id');
  for (let i = 0; i < n; i += 2) if (doc.getAttribute(items[i], 'id') !== null) doc.removeAttribute(items[i], 'id');
  for (let i = 0; i < n; i += 2) doc.setAttribute(items[i], 'class', 'other');
  const odd = items.filter((_, i) => i % 2 === 1);
  assert.deepEqual(doc.elementsById('x'), odd);
  assert.deepEqual(doc.elementsByClassName(d, 'c'), odd);
  assert.deepEqual(doc.querySelectorAll(d, '.c'), odd);
  // An element that gets the id again comes last, in the order ids were received.
  doc.setAttribute(items[0], 'id', 'x');
  doc.setAttribute(items[n - 1], 'id', 'y');
  doc.setAttribute(items[n - 1], 'id', 'x');
  assert.deepEqual(doc.elementsById('x'), [...odd.slice(0, -1), items[0], items[n - 1]]);
  assert.equal(doc.elementById(d, 'x'), items[0]);
  for (const p of odd) doc.removeAttribute(p, 'class');
  assert.deepEqual(doc.elementsByClassName(d, 'c'), []);
  assert.equal(doc.elementsByClassName(d, 'other').length, n / 2);
});
