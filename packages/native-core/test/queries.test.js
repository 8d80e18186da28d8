'use strict';
// querySelector, querySelectorAll, matchesSelector and closest over parsed markup.
const test = require('node:test');
const assert = require('node:assert/strict');
const { native, err, invalid } = require('./helpers');
const { NativeDocument, parseHtmlDocumentNative } = native;

// An element is named by its id attribute, else by its node name.
const label = (doc, id) => (id === null ? null : doc.getAttribute(id, 'id') ?? doc.nodeName(id));
const labels = (doc, ids) => ids.map((id) => label(doc, id));
const byId = (doc, id) => doc.elementById(doc.documentNode(), id);

// [markup, selector, labels of querySelectorAll on the document]
const cases = [
  // combinators
  ['<ul><li id=a></li></ul><li id=b></li>', 'ul > li', ['a']],
  ['<div><p id=a><span id=b></span></p></div><p id=c></p>', 'div span', ['b']],
  ['<p id=a></p>x<!--c--><span id=b></span><span id=c></span>', 'p + span', ['b']],
  ['<p id=a></p><i></i><span id=b></span><span id=c></span>', 'p ~ span', ['b', 'c']],
  // backtracking: the nearest x-a fails "x-b > x-a", a higher one completes it
  ['<x-b><x-a><x-c><x-a><x-d id=x></x-d></x-a></x-c></x-a></x-b>', 'x-b > x-a x-d', ['x']],
  ['<x-b><x-a><x-c><x-a><x-d id=x></x-d></x-a></x-c></x-a></x-b>', 'x-c > x-a > x-d, x-b > x-c', ['x']],
  ['<div><p></p><p id=a></p><span></span><p id=b></p></div>', 'p + p, span ~ p', ['a', 'b']],
  ['<b id=1></b><a id=2><b id=3></b></a>', 'b, a, b', ['1', '2', '3']],
  ['<div id=a></div>', ':root > body > div', ['a']],
  ['<div id=a></div>', 'a >', []],
  // attributes
  ['<i id=a class="a x-y"></i><i id=b class=x></i><i id=c class=y></i>', '[class|=x]', ['a', 'b']],
  ['<i id=a lang=en></i><i id=b lang=en-US></i><i id=c lang=english></i><i id=d lang="a en"></i>', '[lang|=en]', ['a', 'b']],
  ['<i id=a title="a b"></i>', '[title~="a b"], [a^=""]', []],
  ['<i id=a a=xyz></i><i id=b a=yz></i><i id=c a=xz></i>', '[a^=x], [a$=yz]', ['a', 'b', 'c']],
  ['<i id=a a=xyz></i><i id=b a=xz></i>', '[a*=y]', ['a']],
  ['<i id=a DATA-x=1></i><svg><rect id=b viewBox="0 0 1 1"></rect></svg>', '[data-x], [viewbox]', ['a']],
  ['<i id=a x=Y></i>', '[x=y i], [x="Y" s]', ['a']],
  // an empty operand: "=" compares it, every other operator matches nothing
  ['<i id=a a></i><i id=b a=x></i>', "[a=''], [a~=''], [a|=''], [a^=''], [a$=''], [a*='']", ['a']],
  // pseudo-classes
  ['<div checked id=a></div><select><option selected id=b></option></select><i id=c></i>', ':checked', ['a', 'b']],
  ['<div disabled id=a><input id=b></div>', ':disabled', ['a']],
  ['<div>t<p id=a></p><!--c--><p id=b></p>t</div>', 'p:first-child', ['a']],
  ['<div>t<p id=a></p><!--c--><p id=b></p>t</div>', 'p:last-child, p:nth-child(2)', ['b']],
  ['<div><i id=1></i><i id=2></i><i id=3></i><i id=4></i><i id=5></i></div>', 'i:nth-child(2n+1)', ['1', '3', '5']],
  ['<div><i id=1></i><i id=2></i><i id=3></i><i id=4></i></div>', 'i:nth-child(-n+3)', ['1', '2', '3']],
  ['<div><i id=1></i><i id=2></i></div>', 'i:nth-child(0n+0), i:nth-child(-2)', []],
  ['<div><i id=1></i><i id=2></i></div>', 'i:nth-child(-n-2147483647)', []],
  ['<div><i id=1></i><i id=2></i></div>', 'i:nth-child(n-2147483648)', ['1', '2']],
  ['<div><i id=1></i><i id=2></i></div>', 'i:nth-child(-2147483648n+2147483647)', []],
  ['<div><i id=1></i><i id=2></i></div>', 'i:nth-child(2147483647n-2147483647)', []],
  ['<div><i id=1 class=x></i><i id=2 class=y></i><i id=3 class=x></i></div>', ':nth-child(2 of .x)', ['3']],
  ['<div><i id=1 class=x></i><i id=2 class=x></i><i id=3 class=y></i></div>', ':nth-last-child(1 of .x)', ['2']],
  ['<div><b></b><i id=1></i><b></b><i id=2></i></div>', 'i:nth-of-type(2), i:nth-last-of-type(2)', ['1', '2']],
  ['<div><i id=x></i><p id=a></p><p id=b></p><i id=c></i></div>', 'div > :last-of-type', ['b', 'c']],
  ['<i id=1 class=b></i><i id=2 class=c></i><i id=3></i>', 'i:not(.b, .c)', ['3']],
  ['<i id=1 class=b></i><i id=2 class=c></i><i id=3></i>', 'i:is(.b):is(.c)', ['1', '2']],
  ['<i id=1 class=b></i><i id=2 class=c></i><i id=3></i>', 'i:where(.b, .c)', ['1', '2']],
  // :has
  ['<div id=a><span></span></div><div id=b><p><span></span></p></div>', 'div:has(> span)', ['a']],
  ['<div id=a><span></span></div><div id=b><p><span></span></p></div>', 'div:has(span)', ['a', 'b']],
  ['<div id=a><p id=b><span></span></p></div>', 'p:has(div span)', ['b']],
  ['<p id=a></p><i></i><p id=b></p>', 'p:has(+ i), p:has(~ p)', ['a']],
  ['<p id=a></p>t<!--c--><i></i><p id=b></p>t', 'p:has(+ i)', ['a']],
  ['<div id=a><p id=b></p></div>', ':has(+)', ['HEAD']],
  ['<div id=a><div id=b><i></i></div></div>', 'div:not(:has(div))', ['b']],
];

for (const [markup, selector, expected] of cases) {
  test(`querySelectorAll ${selector} on ${markup}`, () => {
    const doc = parseHtmlDocumentNative(markup);
    assert.deepEqual(labels(doc, doc.querySelectorAll(doc.documentNode(), selector)), expected);
    // The other three methods agree with the full list.
    assert.equal(label(doc, doc.querySelector(doc.documentNode(), selector)), expected[0] ?? null);
    const everything = doc.documentOrderIdsByFilter(doc.documentNode(), 1);
    const matching = everything.filter((id) => doc.matchesSelector(id, selector));
    assert.deepEqual(labels(doc, matching), expected);
    for (const id of everything) {
      const found = doc.closest(id, selector);
      if (doc.matchesSelector(id, selector)) assert.equal(found, id);
    }
  });
}

test('queries: the root is never part of querySelectorAll, closest starts at the node itself', () => {
  const doc = parseHtmlDocumentNative('<div id=a><p id=b></p></div><p id=c></p>');
  const a = byId(doc, 'a');
  const b = byId(doc, 'b');
  assert.deepEqual(labels(doc, doc.querySelectorAll(b, 'p')), []);
  assert.deepEqual(labels(doc, doc.querySelectorAll(a, 'p')), ['b']);
  assert.equal(label(doc, doc.closest(b, 'p')), 'b');
  assert.equal(label(doc, doc.closest(b, 'div')), 'a');
  assert.equal(doc.closest(b, 'section'), null);
  // "div p" below a root also accepts a div above it.
  assert.deepEqual(labels(doc, doc.querySelectorAll(a, 'body p')), ['b']);
});

test('queries: :scope names the node the query runs on', () => {
  const doc = parseHtmlDocumentNative('<ul id=u><li id=1><ul><li id=2></li></ul></li><li id=3></li></ul>');
  const u = byId(doc, 'u');
  assert.equal(label(doc, doc.querySelector(u, ':scope > li')), '1');
  assert.deepEqual(labels(doc, doc.querySelectorAll(u, ':scope > li')), ['1', '3']);
  assert.equal(doc.querySelector(u, ':scope'), null);
  assert.deepEqual(labels(doc, doc.querySelectorAll(doc.documentNode(), ':scope > html')), ['HTML']);
  for (const n of [u, doc.documentNode(), doc.firstChild(byId(doc, '2')) ?? u, 4294967296 + 10 ** 6]) {
    assert.equal(doc.matchesSelector(n, ':scope'), true);
  }
  assert.equal(doc.matchesSelector(4294967296 + 10 ** 6, '*'), false);
  assert.equal(doc.matchesSelector(doc.documentNode(), '*'), false);
  assert.equal(doc.matchesSelector(byId(doc, '2'), 'ul :scope'), true);
  // A fragment is no element, but a lone :scope still names it.
  const fragment = doc.createDocumentFragment();
  const p = doc.createElement('p');
  const inner = doc.createElement('p');
  doc.appendChild(fragment, p);
  doc.appendChild(fragment, doc.createTextNode('t'));
  doc.appendChild(p, inner);
  assert.deepEqual(doc.querySelectorAll(fragment, ':scope > p'), [p]);
  assert.deepEqual(doc.querySelectorAll(fragment, ':scope p'), [p, inner]);
  assert.equal(doc.closest(inner, ':scope'), inner);
});

test('queries: :root is the element the document element pointer names, even once removed', () => {
  const doc = parseHtmlDocumentNative('<p></p>');
  const html = doc.documentElement();
  doc.removeChild(doc.documentNode(), html);
  assert.equal(doc.matchesSelector(html, ':root'), true);
  assert.deepEqual(doc.querySelectorAll(doc.documentNode(), ':root'), []);
  assert.deepEqual(doc.querySelectorAll(html, ':root > body'), [doc.body()]);
});

test('queries: detached subtrees and template contents are never found from the document', () => {
  const doc = parseHtmlDocumentNative('<p id=in class=k></p><template id=t><p id=tpl class=k></p></template>');
  const detached = doc.createElement('p');
  doc.setAttribute(detached, 'id', 'in');
  doc.setAttribute(detached, 'class', 'k');
  const removed = byId(doc, 'in');
  for (const selector of ['p', '.k', '#in', 'p.k', 'body p', '*', 'p:not(.x)', '#tpl', 'template p']) {
    const found = labels(doc, doc.querySelectorAll(doc.documentNode(), selector));
    assert.ok(!found.includes('tpl'), selector);
    assert.equal(found.filter((l) => l === 'in').length, selector.includes('tpl') || selector.includes('template') ? 0 : 1, selector);
  }
  const content = doc.templateContent(byId(doc, 't'));
  assert.deepEqual(labels(doc, doc.querySelectorAll(content, '.k')), ['tpl']);
  doc.removeChild(doc.parentNode(removed), removed);
  assert.deepEqual(labels(doc, doc.querySelectorAll(doc.documentNode(), '#in, .k')), []);
  assert.equal(doc.querySelector(doc.documentNode(), '#in'), null);
});

test('queries: an element listed twice in the id index is returned once', () => {
  const doc = parseHtmlDocumentNative('<b></b>');
  const b = doc.querySelector(doc.documentNode(), 'b');
  doc.setAttribute(b, 'id', 'x');
  doc.setAttribute(b, 'ID', 'x');
  assert.deepEqual(doc.querySelectorAll(doc.documentNode(), '#x'), [b]);
  assert.deepEqual(doc.querySelectorAll(doc.documentNode(), 'b#x'), [b]);
});

test('queries: invalid roots fail unless the index list is empty', () => {
  const doc = parseHtmlDocumentNative('<div id=x><p></p></div>');
  const stale = 4294967296 + 4000000;
  assert.equal(doc.querySelector(stale, '#none'), null);
  assert.deepEqual(doc.querySelectorAll(stale, '.none'), []);
  assert.throws(() => doc.querySelector(stale, '#x'), invalid(4000000));
  assert.throws(() => doc.querySelectorAll(stale, 'p'), invalid(4000000));
  assert.throws(() => doc.querySelector(stale, 'div p'), invalid(4000000));
  assert.throws(() => doc.closest(stale, 'p'), invalid(4000000));
  assert.equal(doc.matchesSelector(stale, 'p'), false);
  // The selector is reported before the node.
  assert.throws(() => doc.querySelector(stale, 'p:hover'), err('unsupported selector `p:hover`'));
  assert.throws(() => doc.querySelector(-1, 'p:hover'), err('node id must be non-negative', 'InvalidArg'));
});

// [selector, message]
const errors = [
  ['', 'selector cannot be empty'],
  [' \t\u3000 ', 'selector cannot be empty'],
  ['a,', 'unsupported selector `a,`'],
  [' a , , b ', 'unsupported selector `a , , b`'],
  ['a)', 'unsupported selector `a)`'],
  ['> a', 'unsupported selector `> a`'],
  ['a, a > > b', 'unsupported selector `a > > b`'],
  ['a:hover', 'unsupported selector `a:hover`'],
  ['a::before', 'unsupported selector `a::before`'],
  ['li:first-child.active', 'unsupported selector `li:first-child.active`'],
  ['#a#b', 'unsupported selector `#a#b`'],
  ['#\\31 23', 'unsupported selector `23`'],
  ['a[]', 'unsupported selector `a[]`'],
  ["[a='b]", "unsupported selector `[a='b]`"],
  ['a:not(.x .y)', 'unsupported selector `.x .y`'],
  ['a:not(a>b)', 'unsupported selector `a>b`'],
  [':has()', 'unsupported selector `:has()`'],
  ['a:has(a b, > c)', 'unsupported selector `a:has(a b, > c)`'],
  [':nth-child(2n+1of .item)', 'unsupported selector `:nth-child(2n+1of .item)`'],
  [':nth-of-type(2 of p)', 'unsupported selector `:nth-of-type(2 of p)`'],
  [':not(', 'unsupported selector `:not(`'],
  ['a\\', 'unsupported selector `a\\`'],
  ['\ud800:hover', 'unsupported selector `\ufffd:hover`'],  // a lone surrogate arrives as U+FFFD
];

test('queries: selector errors carry their exact message, on every method, every time', () => {
  const doc = new NativeDocument();
  const body = doc.body();
  for (const [selector, message] of errors) {
    for (let round = 0; round < 2; round++) {
      assert.throws(() => doc.querySelector(body, selector), err(message), selector);
      assert.throws(() => doc.querySelectorAll(body, selector), err(message), selector);
      assert.throws(() => doc.matchesSelector(body, selector), err(message), selector);
      assert.throws(() => doc.closest(body, selector), err(message), selector);
    }
  }
});

test('queries: hostile selector texts fail cleanly', () => {
  const doc = new NativeDocument();
  const root = doc.documentNode();
  const megabyte = ':not('.repeat(209716);
  for (const selector of [megabyte, megabyte + ')'.repeat(209716), '('.repeat(1 << 20), '[' + "'".repeat(1 << 20), 'a\\']) {
    assert.throws(() => doc.querySelectorAll(root, selector), (e) => e.message.startsWith('unsupported selector `'));
  }
  // Escaped backslashes and lone surrogates make valid names.
  assert.deepEqual(doc.querySelectorAll(root, '\\'.repeat(1 << 20)), []);
  assert.deepEqual(doc.querySelectorAll(root, '\ud800.\udfff'), []);
  // Nesting is bounded: 64 levels parse, 65 fail.
  const nested = (n) => ':not('.repeat(n) + 'p' + ')'.repeat(n);
  assert.equal(doc.querySelectorAll(root, nested(63)).length, 3); // :not(p): html, head, body
  assert.deepEqual(doc.querySelectorAll(root, nested(64)), []); // p
  assert.throws(() => doc.querySelectorAll(root, nested(65)), err('unsupported selector `:not(p)`'));
});

test('queries: a million-deep chain is walked with loops', () => {
  const depth = 1000000;
  const doc = parseHtmlDocumentNative('<div>'.repeat(depth) + '<span id=leaf></span>');
  const root = doc.documentNode();
  const leaf = doc.querySelector(root, '#leaf');
  assert.equal(doc.querySelectorAll(root, 'div > div').length, depth - 1);
  assert.equal(doc.querySelectorAll(root, 'div').length, depth);
  assert.equal(doc.querySelector(root, 'body div span'), leaf);
  assert.equal(doc.matchesSelector(leaf, 'html > body div > span'), true);
  assert.equal(doc.matchesSelector(leaf, 'section span'), false);
  assert.equal(label(doc, doc.closest(leaf, 'body > div')), 'DIV');
  assert.equal(doc.matchesSelector(doc.querySelector(root, 'body > div'), ':has(div > span)'), true);
});
