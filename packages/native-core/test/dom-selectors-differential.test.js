'use strict';
// native-core/dom's querySelectorAll against css-select run over parse5's tree of the
// same corpus pages: the same elements, in the same order. The list mixes selectors the
// native engine runs with ones only the JavaScript engine can; both sides use HTML
// rules (caseless values of type, rel, ...; lowercased names).
// Left out, as css-select departs from CSS there and we do not: :empty (css-select
// lets whitespace text count as empty), :disabled (it ignores disabled fieldsets'
// descendants), :scope (for css-select the top-level elements).
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');

const { parseHTML } = require('../dom');
const { corpusFiles } = require('../bench/common.js');

// [ours, css-select's equivalent]; a string stands for itself on both sides.
const selectors = [
  // the native engine
  'div', 'a[href]', 'ul > li', 'li + li', 'li ~ li', 'div p', 'body > div', 'li:nth-child(odd)',
  ':root > body', 'div:has(> img)', 'a:not([href^="#"])', ':is(h1, h2, h3)', 'td:nth-last-of-type(2)',
  'div:not(:has(*))', 'div:has(+ div)', 'ul:has(li a)', '[class|=nav]',
  // css-select over the DOM objects
  '[type=TEXT]', 'input[type="hidden"]', 'a[href$=".HTML" i]', 'link[rel="STYLESHEET" i]', ['*|div > p', 'div > p'],
  ':is(div, span) > a:not([href]) ~ *', 'div:has(> a, > img)', 'li:nth-child(odd of :not([class]))',
  'a:is(:first-child, :last-child)', 'li:first-child#x, li:first-child.x', ':header', ':any-link',
  'input:enabled', 'option:checked', 'ul:has(> li:nth-child(5))', 'meta[charset]:first-child',
  'body :is(ul, ol) li:last-child a', 'span:lang(en)', ':is(div, section):has(~ footer)',
  'div a:where([title], [rel]):not(:nth-child(2n of a))', 'script:contains(function)',
];

// css-select's view of parse5's default tree.
function parse5Adapter() {
  const isTag = (n) => typeof n.tagName === 'string';
  const childrenOf = (n) => n.childNodes ?? [];
  const text = (n) => {
    let out = '';
    const stack = [n];
    while (stack.length) {
      const m = stack.pop();
      if (m.nodeName === '#text') out += m.value;
      const kids = childrenOf(m);
      for (let i = kids.length - 1; i >= 0; i--) stack.push(kids[i]);
    }
    return out;
  };
  return {
    isTag,
    getAttributeValue: (el, name) => el.attrs.find((a) => a.name === name)?.value,
    getChildren: childrenOf,
    getName: (el) => el.tagName,
    getParent: (n) => n.parentNode ?? null,
    getSiblings: (n) => (n.parentNode ? n.parentNode.childNodes : [n]),
    prevElementSibling(n) {
      const siblings = n.parentNode ? n.parentNode.childNodes : [n];
      let prev = null;
      for (const s of siblings) { if (s === n) return prev; if (isTag(s)) prev = s; }
      return null;
    },
    getText: text,
    hasAttrib: (el, name) => el.attrs.some((a) => a.name === name),
    removeSubsets: (nodes) => nodes,
  };
}

function parse5Elements(root) {
  const out = [];
  const stack = [root];
  while (stack.length) {
    const n = stack.pop();
    if (typeof n.tagName === 'string') out.push(n);
    const kids = n.childNodes ?? [];
    for (let i = kids.length - 1; i >= 0; i--) stack.push(kids[i]);
  }
  return out;
}

test('querySelectorAll through the DOM agrees with css-select over parse5 on corpus pages', async () => {
  const parse5 = await import('parse5');
  const CSSselect = await import('css-select');
  const adapter = parse5Adapter();
  // A few pages of different sizes.
  const files = corpusFiles();
  const pages = [0, 40, 90, 150, 220].map((i) => files[i]).filter(Boolean);
  let compared = 0;
  for (const file of pages) {
    const html = fs.readFileSync(file, 'utf8');
    const document = parseHTML(html);
    const ours = Array.from(document.getElementsByTagName('*'));
    const oursIndex = new Map(ours.map((el, i) => [el, i]));
    const tree = parse5.parse(html);
    const theirs = parse5Elements(tree);
    const theirsIndex = new Map(theirs.map((el, i) => [el, i]));
    assert.equal(ours.length, theirs.length, `${file}: element count`);
    for (const entry of selectors) {
      const [selector, theirSelector] = Array.isArray(entry) ? entry : [entry, entry];
      const got = Array.from(document.querySelectorAll(selector), (el) => oursIndex.get(el));
      const want = CSSselect.selectAll(theirSelector, tree, { adapter }).map((el) => theirsIndex.get(el));
      assert.deepEqual(got, want, `${file}: ${selector}`);
      compared++;
    }
  }
  assert.equal(compared, pages.length * selectors.length);
});
