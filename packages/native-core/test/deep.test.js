'use strict';
// A million nested elements through everything that walks a tree, where the other test
// files do not already: walks and positions, serialization, text content, queries whose
// every candidate lies on the chain (each element carries class c and id x), index
// lookups with a million hits. The chain is parsed once; the tests only read it, except
// the last ones, which change it. Costs are measured in bench/deep.js, not here.
const test = require('node:test');
const assert = require('node:assert/strict');
const { native } = require('./helpers');
const { parseHtmlDocumentNative } = native;

const DEPTH = 1_000_000;
const doc = parseHtmlDocumentNative('<div class=c id=x>'.repeat(DEPTH) + 'leaf');
const d = doc.documentNode();
const body = doc.body();
const chain = doc.documentOrderIdsByFilter(body, 1).slice(1); // the divs, outermost first
const top = chain[0];
const bottom = chain.at(-1);
const leafText = doc.firstChild(bottom);
const middle = chain[DEPTH / 2];

const isDocumentOrder = (list) => list.every((n, i) => i === 0 || n > list[i - 1]); // parse order is document order here

test('the chain is as deep as the markup', () => {
  assert.equal(chain.length, DEPTH);
  assert.equal(doc.nodeValue(leafText), 'leaf');
  assert.equal(doc.parentNode(top), body);
  assert.ok(isDocumentOrder(chain));
});

test('walks and positions at depth', () => {
  const all = doc.documentOrderIds(d);
  assert.equal(all.length, DEPTH + 5); // document, html, head, body, the divs, the text
  assert.deepEqual(all.slice(-2), [bottom, leafText]);
  assert.deepEqual(doc.documentOrderIdsByFilter(top, 4), [top, leafText]); // the root, then text nodes only
  const path = doc.ancestorPathIds(leafText);
  assert.equal(path.length, DEPTH + 4);
  assert.deepEqual(path.slice(0, 3), [leafText, bottom, chain.at(-2)]);
  assert.equal(path.at(-1), d);
  assert.equal(doc.compareDocumentPosition(top, leafText), 20); // contained by + following
  assert.equal(doc.compareDocumentPosition(leafText, top), 10); // contains + preceding
  assert.equal(doc.contains(top, leafText), true);
  assert.equal(doc.contains(leafText, top), false);
  assert.equal(doc.isConnected(leafText), true);
  assert.equal(doc.nextSibling(top), null);
  assert.equal(doc.childElementCount(middle), 1);
});

test('serialization and text content at depth', () => {
  const open = '<div class="c" id="x">';
  assert.equal(doc.serializeNode(top), `${open.repeat(DEPTH)}leaf${'</div>'.repeat(DEPTH)}`);
  assert.equal(doc.serializeChildren(middle).length, (DEPTH / 2 - 1) * (open.length + 6) + 4);
  assert.equal(doc.textContent(d), 'leaf');
  assert.equal(doc.textContent(top), 'leaf');
  assert.equal(doc.textContent(middle), 'leaf');
});

test('queries where every element of the chain is a candidate', () => {
  const below = (n) => chain.slice(chain.indexOf(n) + 1);
  const cases = [
    ['div > div', d, chain.slice(1)],
    ['div div', d, chain.slice(1)],
    ['.c', d, chain],
    ['div.c', d, chain],
    ['#x', d, chain],
    ['div#x.c', d, chain],
    [':has(> div)', d, [body, ...chain.slice(0, -1)]],
    ['.c', middle, below(middle)],
    ['#x', middle, below(middle)],
    ['div div', middle, below(middle)],
  ];
  for (const [selector, root, expected] of cases) {
    const got = doc.querySelectorAll(root, selector);
    assert.equal(got.length, expected.length, `${selector} below ${root}`);
    assert.deepEqual(got, expected, `${selector} below ${root}`);
    assert.equal(doc.querySelector(root, selector), expected[0], `querySelector ${selector}`);
  }
  assert.equal(doc.matchesSelector(bottom, 'body > div div.c#x'), true);
  assert.equal(doc.matchesSelector(bottom, ':has(> div)'), false);
  assert.equal(doc.matchesSelector(top, ':has(> div)'), true);
  assert.equal(doc.closest(leafText, 'body > .c'), top);
  assert.equal(doc.closest(leafText, '#x'), bottom);
  assert.equal(doc.closest(leafText, 'section'), null);
});

// A descendant combinator whose left side matches only far up (body, html): each
// candidate's ancestor walk would reach it, depth x hits, unless the query remembers
// what the walks below it found.
test('queries whose descendant combinator reaches up to the body', () => {
  const cases = [ // selector, number of hits, first and last hit
    ['body div div', DEPTH - 1, chain[1], bottom],
    ['body div', DEPTH, top, bottom],
    ['html .c', DEPTH, top, bottom],
    ['body #x', DEPTH, top, bottom],
    ['body :has(> div)', DEPTH - 1, top, chain.at(-2)],
    ['body > div div.c#x', DEPTH - 1, chain[1], bottom],
    ['section div', 0],
    ['div:has(:not(div))', 0], // each :has walks the chain below its element
  ];
  for (const [selector, count, first, last] of cases) {
    const got = doc.querySelectorAll(d, selector);
    assert.equal(got.length, count, selector);
    if (count) assert.deepEqual([got[0], got.at(-1)], [first, last], selector);
  }
  // closest tries every ancestor, each asking the same question as the one below it.
  assert.equal(doc.closest(leafText, 'section div, body > div > div'), chain[1]);
  assert.equal(doc.closest(leafText, 'section div'), null);
  assert.equal(doc.querySelector(d, 'html div span'), null);
});

// Structural pseudo-classes and `~` count siblings; numbered once per parent and query,
// 200,000 children cost a pass each, not a pass per child.
test('queries over a parent with 200,000 children', () => {
  const WIDTH = 200_000;
  const wide = parseHtmlDocumentNative(`<ul>${'<li>'.repeat(WIDTH)}</ul><p>`);
  const items = wide.documentOrderIdsByFilter(wide.body(), 1).slice(2, -1);
  assert.equal(items.length, WIDTH);
  const all = (selector) => wide.querySelectorAll(wide.documentNode(), selector);
  assert.deepEqual(all('li:nth-child(2n+1)'), items.filter((_, i) => i % 2 === 0));
  assert.deepEqual(all('li:nth-last-of-type(3)'), [items.at(-3)]);
  assert.deepEqual(all('li ~ li'), items.slice(1));
  assert.deepEqual(all('li:last-of-type'), [items.at(-1)]);
  assert.deepEqual(all('p ~ li, li:has(~ p), li:only-of-type'), []);
  assert.equal(wide.querySelector(wide.documentNode(), 'li:nth-last-child(2)'), items.at(-2));
});

// Far siblings are ordered by positions counted once per change of the links: every way
// of changing a child chain must make them count again.
test('sibling order in a long child chain through every kind of change', () => {
  let seed = 11;
  const rand = (n) => ((seed = (seed * 1103515245 + 12345) >>> 0) >>> 8) % n;
  const wide = parseHtmlDocumentNative(`<ul>${'<li>x</li>'.repeat(400)}</ul>`);
  const ul = wide.querySelector(wide.documentNode(), 'ul');
  const some = () => wide.childNodes(ul)[rand(wide.childNodes(ul).length)];
  const element = () => wide.createElement('li');
  const fragment = () => wide.createHtmlFragment('<li>a</li>'.repeat(1 + rand(150)), 'ul');
  // Each change is made ready (its new nodes created) before the positions are counted,
  // so that the change itself is all that happens to the links in between.
  const changes = [
    () => { const e = element(); return () => wide.appendChild(ul, e); },
    () => { const c = some(); return () => wide.appendChild(ul, c); }, // a move to the end
    () => { const e = element(), r = some(); return () => wide.insertBefore(ul, e, r); },
    () => { const c = some(), r = some(); return () => wide.insertBefore(ul, c, r); },
    () => { const c = some(); return () => wide.removeChild(ul, c); },
    () => { const e = element(), c = some(); return () => wide.replaceChild(ul, e, c); },
    () => { const list = [element(), some()]; return () => wide.appendChildren(ul, list); },
    () => { const f = fragment(); return () => wide.appendDocumentFragment(ul, f); },
    () => { const f = fragment(), r = some(); return () => wide.insertDocumentFragment(ul, f, r); },
    () => { const r = some(); return () => wide.insertHtmlFragment(ul, r, '<li>b</li>'.repeat(100), 'ul'); },
    () => { const c = some(); return () => wide.replaceWithHtmlFragment(c, '<li>c</li>'.repeat(100), 'ul'); },
    () => () => wide.appendTextChild(ul, 't'),
    () => () => wide.normalizeSubtree(ul),
    () => { const list = wide.childNodes(ul).reverse(); return () => wide.replaceChildren(ul, list); },
    () => () => rand(8) === 0 && wide.setInnerHtml(ul, '<li>d</li>'.repeat(300)),
    () => () => rand(8) === 0 && wide.clearChildren(ul),
  ];
  const check = (step) => {
    const now = wide.childNodes(ul);
    for (let k = 0; k < 8 && now.length; k++) {
      const i = rand(now.length);
      const j = rand(now.length);
      const expected = i === j ? 0 : i < j ? 4 : 2; // following : preceding
      assert.equal(wide.compareDocumentPosition(now[i], now[j]), expected, `step ${step}: ${i} vs ${j}`);
    }
  };
  for (let step = 0; step < 600; step++) {
    if (wide.childNodes(ul).length < 200) wide.appendDocumentFragment(ul, wide.createHtmlFragment('<li>e</li>'.repeat(300), 'ul'));
    const change = changes[step % changes.length]();
    check(step);
    change();
    check(step);
  }
});

test('index lookups with a million hits', () => {
  assert.deepEqual(doc.elementsByClassName(d, 'c'), chain);
  assert.deepEqual(doc.elementsByClassName(middle, 'c'), chain.slice(DEPTH / 2 + 1));
  assert.deepEqual(doc.elementsByClassName(bottom, 'c'), []);
  assert.equal(doc.elementById(d, 'x'), top);
  assert.equal(doc.elementById(middle, 'x'), middle); // the scope itself counts
  assert.equal(doc.elementById(leafText, 'x'), null);
  assert.equal(doc.elementsById('x').length, DEPTH);
  assert.deepEqual(doc.elementsByName(d, 'n'), []);
});

test('clone, normalize and inner HTML of the chain', () => {
  const copy = doc.cloneNode(top, true);
  const copies = doc.documentOrderIdsByFilter(copy, 1);
  assert.equal(copies.length, DEPTH);
  assert.equal(doc.textContent(copy), 'leaf');
  // The clones are indexed but detached: lookups in the document still see the chain only.
  assert.equal(doc.elementsById('x').length, 2 * DEPTH);
  assert.equal(doc.querySelectorAll(d, '.c').length, DEPTH);
  assert.equal(doc.elementsByClassName(d, 'c').length, DEPTH);
  // An empty text at the bottom and a split one: normalize merges and drops, at depth.
  const deepest = copies.at(-1);
  doc.appendChild(deepest, doc.createTextNode(''));
  doc.appendChild(deepest, doc.createTextNode('!'));
  assert.equal(doc.normalizeSubtree(copy), true);
  assert.deepEqual(doc.childNodes(deepest).map((n) => doc.nodeValue(n)), ['leaf!']);
  assert.equal(doc.normalizeSubtree(copy), false);
  doc.setInnerHtml(middle, '<p class=c>'.repeat(1000));
  assert.equal(doc.querySelectorAll(d, 'div').length, DEPTH / 2 + 1);
  assert.equal(doc.querySelectorAll(d, 'p.c').length, 1000);
  assert.equal(doc.elementsByClassName(d, 'c').length, DEPTH / 2 + 1 + 1000);
});
