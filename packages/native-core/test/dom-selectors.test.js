'use strict';
// Selectors through native-core/dom: CSS answers whichever engine runs them,
// SyntaxError for invalid CSS, and the scope rules of querySelectorAll, matches and closest.
const test = require('node:test');
const assert = require('node:assert/strict');

const native = require('..');
const { parseHTML } = require('../dom');

// The four queries as the DOM offers them, on a parsed document.
function load(html) {
  const document = parseHTML(html);
  return {
    document,
    byId: (id) => document.getElementById(id),
    all: () => Array.from(document.getElementsByTagName('*')),
    querySelectorAll: (scope, selector) => Array.from(scope.querySelectorAll(selector)),
    querySelector: (scope, selector) => scope.querySelector(selector),
    matches: (element, selector) => element.matches(selector),
    closest: (element, selector) => element.closest(selector),
  };
}

const fixture = `<!DOCTYPE html><html id="root" lang="en"><head><title>t</title></head><body>
<div id="main" class="box wide" data-kind="Alpha">
  <p id="p1" class="note x-y">one</p>
  <p id="p2" class="note"></p>
  <!-- c -->
  <p id="p3"> </p>
  <span id="s1" class="a+b" title="a b"></span>
  <ul id="list"><li id="l1" class="item">1</li><li id="l2">2</li><li id="l3" class="item">3</li><li id="l4" class="item">4</li></ul>
</div>
<form id="f">
  <input id="c1" type="checkbox" checked>
  <input id="c2" type="CHECKBOX">
  <input id="t1" type="text" checked>
  <select id="sel"><option id="o1">a</option><option id="o2" disabled>b</option></select>
  <select id="multi" multiple><option id="o3">a</option><option id="o4" selected>b</option></select>
  <fieldset id="fs" disabled><legend id="lg"><input id="in-legend"></legend><input id="in-fs"><div id="plain" disabled></div></fieldset>
  <button id="b1">go</button>
</form>
<template id="tpl"><p id="in-template"></p></template>
</body></html>`;

// Selector -> ids of the elements it matches in document order (querySelectorAll on
// the document). Every row is also checked through querySelector, matches and closest.
const cases = [
  // Plain selectors the native engine runs.
  ['p', 'p1 p2 p3'],
  ['#main > p.note', 'p1 p2'],
  ['li + li', 'l2 l3 l4'],
  ['li ~ .item', 'l3 l4'],
  [':root', 'root'],
  ['ul > li:nth-child(2n+1)', 'l1 l3'],
  ['li:nth-last-child(-n+2)', 'l3 l4'],
  ['div:has(> ul) > p:first-child', 'p1'],
  ['[data-kind^="Al"]', 'main'],
  ['P#P1', ''],
  // Departures of the native engine, with the CSS answer.
  ['[data-kind="alpha" i]', 'main'],
  ['[data-kind="ALPHA" s]', ''],
  ['[type="checkbox"]', 'c1 c2'],
  ['li:nth-child(2 of .item)', 'l3'],
  ['#a\\+b', ''],
  ['.a\\+b', 's1'],
  ['[title="a b"]', 's1'],
  ['[title~="a"]', 's1'],
  ['[class|="note"]', 'p2'],
  ['[class|=""]', ''],
  ['span[title*="a b"]', 's1'],
  ['[data-kind*="a^=b"]', ''],
  [':FIRST-CHILD#p1', 'p1'],
  ['li:is(.item):is(:last-child)', 'l4'],
  [':checked', 'c1 o1 o4'],
  ['option:checked', 'o1 o4'],
  [':disabled', 'o2 fs in-fs'],
  ['input:enabled', 'c1 c2 t1 in-legend'],
  ['p:empty', 'p2'],
  ['p:not(:empty)', 'p1 p3'],
  ['ul\u00a0li', ''],
  ['li:nth-child(2) /* comment */', 'l2'],
  ['*|li.item', 'l1 l3 l4'],
  ['|li', ''],
  // Only css-select has these.
  ['li:nth-child(odd of .item, #l2)', 'l1 l3'],
  [':is(#main p, ul li:first-child)', 'p1 p2 p3 l1'],
  ['div:has(> p.note, > span)', 'main'],
  ['body :has(p:empty), :has(> li:contains(4))', 'main list'],
  ['div:not(:has(li:empty))', 'main plain'],
  ['p:lang(en)', 'p1 p2 p3'],
  ['li:contains(3)', 'l3'],
  [':checkbox, form :text, :button', 'c1 c2 t1 in-legend in-fs b1'],
  ['p::before, #l1', 'l1'],
  [':is(), li:where(#l1, :unknown)', 'l1'],
  ['form :is(:checked, :disabled)', 'c1 o1 o2 o4 fs in-fs'],
];

test('selectors give the CSS answer through querySelectorAll, querySelector, matches and closest', () => {
  const dom = load(fixture);
  const elements = dom.all();
  for (const [selector, expected] of cases) {
    const got = dom.querySelectorAll(dom.document, selector).map((el) => el.id).join(' ');
    assert.equal(got, expected, selector);
    const first = dom.querySelector(dom.document, selector);
    assert.equal(first === null ? '' : first.id, expected.split(' ')[0], `querySelector ${selector}`);
    const matching = elements.filter((el) => dom.matches(el, selector)).map((el) => el.id).join(' ');
    assert.equal(matching, expected, `matches ${selector}`);
    for (const id of expected ? expected.split(' ') : []) {
      assert.equal(dom.closest(dom.byId(id), selector), dom.byId(id), `closest ${selector}`);
    }
  }
});

test('invalid CSS throws a SyntaxError DOMException from all four, whichever engine would run it', () => {
  const dom = load(fixture);
  const p1 = dom.byId('p1');
  const invalid = [
    '', '   ', 'p >', '> p', 'a >> b', 'p,', ',p', 'a,,b', 'a)', '(a', 'a[', '[a', 'a]', ':is(a', ':not(a',
    '[class= a b ]', '[a=1]', "[a='x'y']", '[a="b" x]', '[a!=b]', 'a < b', 'a || b',
    ':nth-child(+ 1n)', ':nth-child(2n1)', ':nth-child(1 0)', ':nth-child(- n)', ':nth-child(n+)', ':nth-child(2n-+1)',
    ':nth-child(2n+1of .x)', ':nth-of-type(2 of p)', ':nth-child(odd of)',
    ':not()', ':has()', ':has(:has(a))', ':not(::before)', 'p::before.x', '::nonsense', ':hover(x)',
    ':foo', ':first-child(1)', '#1', '.1a', '.-', '#-', 'ns|p', 'a!b', 'a"b', 'a{', '@a', '[a=b]c', 'p.', 'p#',
    ':is(a):', 'a/**/b', 'a\u000bb',
  ];
  for (const selector of invalid) {
    for (const [name, call] of [
      ['querySelector', () => dom.querySelector(dom.document, selector)],
      ['querySelectorAll', () => dom.querySelectorAll(dom.document, selector)],
      ['matches', () => dom.matches(p1, selector)],
      ['closest', () => dom.closest(p1, selector)],
    ]) {
      assert.throws(call, (e) => e instanceof DOMException && e.name === 'SyntaxError' &&
        e.message === `'${selector}' is not a valid selector`, `${name} ${JSON.stringify(selector)}`);
    }
  }
});

test('element-rooted queries: descendants only, ancestors outside the scope still match on the left', () => {
  const dom = load(fixture);
  const main = dom.byId('main');
  const list = dom.byId('list');
  const ids = (nodes) => nodes.map((el) => el.id).join(' ');
  assert.equal(ids(dom.querySelectorAll(main, 'body p')), 'p1 p2 p3');
  assert.equal(ids(dom.querySelectorAll(list, 'div li:first-child')), 'l1');
  assert.equal(ids(dom.querySelectorAll(list, 'div li:nth-child(1 of .item)')), 'l1'); // css-select
  assert.equal(ids(dom.querySelectorAll(main, 'div')), '', 'the scope itself is not a descendant');
  assert.equal(ids(dom.querySelectorAll(main, ':scope > p')), 'p1 p2 p3');
  assert.equal(ids(dom.querySelectorAll(main, ':scope > p:empty')), 'p2');
  assert.equal(ids(dom.querySelectorAll(main, ':scope li:nth-child(odd of .item)')), 'l1 l4');
  assert.equal(dom.querySelector(main, ':scope'), null);
  assert.equal(dom.matches(main, ':scope'), true);
  assert.equal(dom.matches(main, ':scope p'), false);
  assert.equal(dom.closest(dom.byId('l2'), ':scope'), dom.byId('l2'));
  assert.equal(dom.closest(dom.byId('l2'), 'div:not(:scope)'), main);
  // On a document, :scope is the document element.
  assert.deepEqual(dom.querySelectorAll(dom.document, ':scope > body').map((el) => el.localName), ['body']);
  assert.deepEqual(dom.querySelectorAll(dom.document, ':scope').map((el) => el.localName), ['html']);
  assert.equal(ids(dom.querySelectorAll(dom.document, ':scope > html')), '');
  // Inside :has(), :scope still names the query's element, not the one :has() tests.
  assert.equal(ids(dom.querySelectorAll(list, 'li:has(:scope)')), '');
  assert.equal(ids(dom.querySelectorAll(main, 'ul:not(:has(:scope))')), 'list');
  assert.equal(ids(dom.querySelectorAll(dom.byId('l1').parentNode, ':is(body, div):has(:scope) li.item')), 'l1 l3 l4');
  assert.equal(dom.closest(list, ':has(:scope)'), main);
  assert.equal(dom.closest(list, 'ul:has(:scope), div:has(:scope)'), main);
  // Template contents are not children.
  assert.equal(dom.querySelector(dom.document, '#in-template'), null);
  assert.equal(dom.querySelector(dom.document, 'template p:empty'), null);
});

test('names: HTML ones ignore ASCII case, foreign ones compare exactly', () => {
  const dom = load('<p id=p Title=t></p><svg id=s viewBox="0 0 1 1"><foreignObject id=f></foreignObject><clipPath id=c></clipPath></svg>');
  const ids = (selector) => dom.querySelectorAll(dom.document, selector).map((el) => el.id).join(' ');
  for (const [selector, expected] of [
    ['P[TITLE]', 'p'], ['p[title=t]', 'p'],
    ['foreignObject', 'f'], ['foreignobject', ''], ['FOREIGNOBJECT', ''], ['svg > foreignObject:empty', 'f'],
    ['clipPath, foreignObject', 'f c'], ['[viewBox]', 's'], ['[viewbox]', ''], ['svg[viewBox^="0"]:not(p)', 's'],
  ]) {
    assert.equal(ids(selector), expected, selector);
  }
});

test('an element without a parent is its own first and only child, on both engines', () => {
  const dom = load(fixture);
  const top = dom.document.createElement('section');
  const child = top.appendChild(dom.document.createElement('p'));
  for (const selector of [':first-child', ':only-of-type', ':nth-child(1)', ':last-child:empty']) {
    assert.equal(dom.matches(child, selector), true, selector);
    assert.equal(dom.matches(top, selector), selector !== ':last-child:empty', `top ${selector}`);
  }
  assert.equal(dom.matches(top, ':root'), false);
  assert.equal(dom.closest(child, 'section:first-child > p'), child);
  assert.deepEqual(dom.querySelectorAll(top, ':first-child > p'), [child]);
  // In a fragment every element has a parent.
  const fragment = dom.document.createDocumentFragment();
  const a = fragment.appendChild(dom.document.createElement('a'));
  fragment.appendChild(dom.document.createElement('a'));
  assert.deepEqual(dom.querySelectorAll(fragment, 'a:first-child'), [a]);
  assert.deepEqual(dom.querySelectorAll(fragment, ':scope > a:first-child'), [a]);
});

test('compiled fallback selectors see the tree as it is now', () => {
  const dom = load(fixture);
  const main = dom.byId('main');
  const p2 = dom.byId('p2');
  const selector = 'div:has(> p:empty)';
  assert.deepEqual(dom.querySelectorAll(dom.document, selector), [main]);
  assert.deepEqual(dom.querySelectorAll(dom.document, 'body:has(p:empty)').map((el) => el.localName), ['body']);
  main.removeChild(p2);
  assert.deepEqual(dom.querySelectorAll(dom.document, selector), []);
  assert.deepEqual(dom.querySelectorAll(dom.document, 'body:has(p:empty)'), []);
  main.appendChild(p2);
  assert.equal(dom.matches(main, selector), true);
  dom.byId('l2').setAttribute('class', 'item');
  assert.deepEqual(dom.querySelectorAll(dom.document, 'li:nth-child(2 of .item)').map((el) => el.id), ['l2']);
});

test('a selector the native engine reports unsupported is run by css-select, and not sent to it again', () => {
  const dom = load(fixture);
  // Valid CSS the native grammar lacks: an id after a pseudo-class, a list in :has().
  const selectors = ['li:first-child#l1', 'div:has(> p, > span)', 'ul > li'];
  const proto = native.NativeDocument.prototype;
  const original = proto.querySelectorAll;
  const calls = [];
  proto.querySelectorAll = function (root, text) {
    if (selectors.includes(text)) calls.push(text);
    return original.call(this, root, text);
  };
  try {
    for (const selector of selectors) {
      for (let round = 0; round < 3; round++) {
        const got = dom.querySelectorAll(dom.document, selector).map((el) => el.id);
        assert.deepEqual(got, selector === 'ul > li' ? ['l1', 'l2', 'l3', 'l4'] : selector.startsWith('li') ? ['l1'] : ['main']);
      }
    }
  } finally {
    proto.querySelectorAll = original;
  }
  assert.deepEqual(calls, ['li:first-child#l1', 'div:has(> p, > span)', 'ul > li', 'ul > li', 'ul > li']);
});

test('deep trees: fallback queries, matches and closest walk without recursion', () => {
  const depth = 100000;
  const dom = load('<div>'.repeat(depth) + '<p></p>');
  const p = dom.querySelector(dom.document, 'p:empty');
  assert.equal(p.localName, 'p');
  assert.equal(dom.matches(p, 'body div div > p:empty'), true);
  assert.equal(dom.closest(p, 'body > div:not(:empty)').localName, 'div');
  assert.equal(dom.querySelectorAll(dom.document, 'div:has(> p:empty)').length, 1);
  assert.equal(dom.querySelectorAll(dom.document, 'div:has(p:empty)').length, depth);
  assert.equal(dom.querySelectorAll(dom.document, 'div:has(span:empty)').length, 0);
});

test('selector nesting beyond the parser\'s bound is a SyntaxError; long lists run on either engine', () => {
  const dom = load(fixture);
  const deep = ':is('.repeat(5000) + 'p' + ')'.repeat(5000);
  assert.throws(() => dom.querySelector(dom.document, deep), (e) => e.name === 'SyntaxError');
  const fine = ':not('.repeat(10) + 'li' + ')'.repeat(10);
  assert.deepEqual(dom.querySelectorAll(dom.byId('list'), fine).map((el) => el.id), ['l1', 'l2', 'l3', 'l4']);
  const many = 'li:empty, '.repeat(20000);
  assert.deepEqual(dom.querySelectorAll(dom.document, `${many}p:empty`).map((el) => el.id), ['p2']);
  assert.deepEqual(dom.querySelectorAll(dom.document, `:is(${many}p:empty)`).map((el) => el.id), ['p2']);
  assert.equal(dom.querySelectorAll(dom.byId('list'), `:not(${many}li:empty)`).length, 4);
  assert.equal(dom.querySelectorAll(dom.document, `${'li, '.repeat(20000)}p`).length, 7);
});
