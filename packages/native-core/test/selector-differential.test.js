'use strict';
// Differential test of querySelectorAll against css-select over real pages.
//
// css-select runs on a domhandler tree built node for node from our own parsed
// tree, so both engines see exactly the same elements, names and attributes and
// the comparison isolates selector matching from HTML parsing. Results must be
// the same elements in the same order.
//
// Deliberate differences, and how the run accounts for them:
// - Attribute values: in HTML mode css-select compares the values of some
//   attributes (type, lang, rel, ...) ignoring case; we compare bytes for every
//   attribute. The run uses css-select's xmlMode, which compares bytes too. Our
//   element and attribute names are stored lowercase and selectors are
//   lowercased when parsed, so xmlMode's case-sensitive names agree with ours
//   as long as a selector names no mixed-case attribute (SVG's viewBox is never
//   matched by us, since "[viewBox]" is read as "[viewbox]").
// - ":checked" holds for any element with a "checked" or "selected" attribute,
//   and ":disabled" for any element with "disabled", whatever the element and
//   ancestors; css-select applies the HTML form-control rules. The run compares
//   ours with css-select's "[checked], [selected]" and "[disabled]".
// - "[class|=x]" tests each class token for x or x-…; css-select tests the
//   whole value. Not compared here (covered by queries.test.js).
// - ":scope" names the node the query runs on (the document here); css-select
//   without a context element means the top-level elements. Not compared.
// - Liberties of our grammar (a trailing combinator, "type.class" with an
//   unchecked type part, "of" selectors limited to one compound) and its
//   rejections (":hover", pseudo-elements, namespaces, ":empty", ...) lie
//   outside the compared list by construction.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');

const native = require('..');
const corpusDir = path.join(__dirname, '..', '..', '..', 'node_modules', 'htmlparser-benchmark', 'files');

const skip = typeof native.parseHtmlDocumentNative !== 'function'
  ? 'parseHtmlDocumentNative is not built yet'
  : !fs.existsSync(corpusDir) ? `corpus not found at ${corpusDir} (npm install)` : false;

// [ours, css-select's equivalent]; a string stands for itself on both sides.
const selectors = [
  'div', 'a', 'p', 'span', 'li', 'img', 'script', 'meta', 'link', '*',
  'a[href]', 'a[href^="http"]', 'a[href$=".html"]', 'a[href*="google"]', 'a[href="#"]',
  'img[alt]', 'img[src$=".png"]', 'meta[name]', 'link[rel="stylesheet"]', 'input[type="hidden"]',
  '[class]', '[id]', '[style]', 'div[class~="row"]', '[data-id]', '[lang|=en]', '[title=""]',
  'div > p', 'ul > li', 'ul li a', 'li + li', 'li ~ li', 'h1 + p', 'div p', 'body > div',
  'table tr td', 'head > meta', 'html > body > *', 'div span a', 'form input', 'a + a', 'body *',
  'div > div > div', 'p ~ *', 'ul > li > a', 'li a + a',
  'li:first-child', 'li:last-child', 'li:only-child', 'p:first-of-type', 'p:last-of-type',
  'td:nth-of-type(2)', 'li:nth-last-child(2)', 'li:nth-child(-n+3)', 'li:nth-child(odd)',
  'tr:nth-child(2n+1) td', 'tr > td:first-child', '*:only-of-type', 'p:nth-last-of-type(1)',
  'li:nth-child(2n+1 of [class])', 'a:nth-last-child(1 of [href])', 'div:nth-child(n+2):nth-last-child(n+2)', ':root', ':root > head',
  'div:not([class])', 'a:not([href^="#"])', 'li:not(:first-child):not(:last-child)',
  ':is(h1, h2, h3)', 'div:where(.row, .col)', ':is(ul, ol) > li:is(:first-child, :last-child)',
  'div:has(> img)', 'li:has(a)', 'a:has(img)', 'div:has(+ div)', 'li:has(~ li)', 'ul:has(li a)',
  'div:not(:has(*))', 'p:has(> a:first-child)',
  [':checked', '[checked], [selected]'],
  [':disabled', '[disabled]'],
  ['input:checked, option:checked', 'input[checked], input[selected], option[checked], option[selected]'],
];

const ident = /^[A-Za-z_][A-Za-z0-9_-]*$/;

// Page-specific selectors: its first usable class and id, in a few forms, and the first
// element's tag with two of its classes (answered from the shorter class list).
function pageSelectors(doc) {
  const out = [];
  let classes = false, id = false, pair = false;
  for (const el of doc.documentOrderIdsByFilter(doc.documentNode(), 1).slice(1)) {
    const tokens = (doc.getAttribute(el, 'class') ?? '').split(/[ \t\n\f\r]+/).filter((c) => ident.test(c));
    if (tokens.length && !classes) {
      classes = true;
      const cls = tokens[0];
      out.push(`.${cls}`, `div.${cls}`, `.${cls} a`, `*.${cls}:not(p)`);
    }
    const name = doc.nodeName(el).toLowerCase();
    if (tokens.length >= 2 && !pair && ident.test(name)) {
      pair = true;
      out.push(`${name}.${tokens[0]}.${tokens[1]}`, `${name}.${tokens[1]}:not(.${tokens[0]})`);
    }
    const value = doc.getAttribute(el, 'id');
    if (value && ident.test(value) && !id) {
      id = true;
      out.push(`#${value}`, `#${value} > *`, `div#${value}`);
    }
    if (classes && id && pair) break;
  }
  return out;
}

const { mirror } = require('./differential');

test('querySelectorAll and querySelector agree with css-select over the real-page corpus', { skip }, () => {
  const CSSselect = require('css-select');
  const files = fs.readdirSync(corpusDir).filter((f) => f.endsWith('.html')).sort();
  let compared = 0;
  const failures = [];
  for (const file of files) {
    const html = fs.readFileSync(path.join(corpusDir, file), 'utf8');
    const doc = native.parseHtmlDocumentNative(html);
    const { root, ids } = mirror(doc);
    for (const entry of [...selectors, ...pageSelectors(doc)]) {
      const [ours, theirs] = Array.isArray(entry) ? entry : [entry, entry];
      const got = doc.querySelectorAll(doc.documentNode(), ours);
      const want = CSSselect.selectAll(theirs, root, { xmlMode: true }).map((el) => ids.get(el));
      compared++;
      if (got.length !== want.length || got.some((id, i) => id !== want[i])) {
        failures.push(`${file}: ${ours}: ours ${got.length}, css-select ${want.length}`);
      }
      // querySelector takes its own ways (a walk that stops early, a shorter list).
      const first = doc.querySelector(doc.documentNode(), ours);
      if (first !== (want[0] ?? null)) failures.push(`${file}: ${ours}: querySelector ${first}, css-select ${want[0]}`);
    }
  }
  assert.deepEqual(failures, [], `${failures.length} of ${compared} comparisons differ`);
  assert.ok(compared >= files.length * selectors.length);
});

test('the other three methods agree with querySelectorAll on one page', { skip }, () => {
  const files = fs.readdirSync(corpusDir).filter((f) => f.endsWith('.html')).sort();
  const doc = native.parseHtmlDocumentNative(fs.readFileSync(path.join(corpusDir, files[0]), 'utf8'));
  const all = doc.documentOrderIdsByFilter(doc.documentNode(), 1).slice(1); // the root comes first
  for (const selector of selectors.filter((s) => typeof s === 'string')) {
    const found = doc.querySelectorAll(doc.documentNode(), selector);
    assert.equal(doc.querySelector(doc.documentNode(), selector), found[0] ?? null, selector);
    assert.deepEqual(all.filter((id) => doc.matchesSelector(id, selector)), found, selector);
    const set = new Set(found);
    for (const id of all) {
      const c = doc.closest(id, selector);
      let n = id;
      while (n !== null && !(doc.nodeType(n) === 1 && set.has(n))) n = doc.parentNode(n);
      assert.equal(c, n, `closest ${selector}`);
    }
  }
});
