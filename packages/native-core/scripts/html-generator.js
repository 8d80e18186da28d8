'use strict';
// A structure-aware generator of HTML documents and selectors, for the differential fuzzer
// (scripts/fuzz-diff.js). Documents mix what the tree builder's hard parts are made of:
// nested and misnested formatting elements (the adoption agency, the list of active
// formatting elements and its Noah's Ark clause), tables with text and stray tags (foster
// parenting), SVG and MathML with their integration points and case fixes, templates in
// odd places, raw-text and RCDATA elements, character references of every form, stray end
// tags and repeated html/head/body tags. fuzz/generated_html.cpp is the same grammar in C++.
//
//   const { rng, generateDocument, generateSelector } = require('./html-generator');
//   const r = rng(42); generateDocument(r); generateSelector(r);

// mulberry32: small, fast, reproducible from one 32-bit seed.
function rng(seed) {
  let a = seed >>> 0;
  const next = () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  return {
    below: (n) => Math.floor(next() * n),
    pick(list) { return list[Math.floor(next() * list.length)]; },
    chance: (p) => next() < p,
  };
}

const FORMATTING = ['a', 'b', 'big', 'code', 'em', 'font', 'i', 'nobr', 's', 'small', 'strike', 'strong', 'tt', 'u'];
const BLOCKS = ['div', 'p', 'ul', 'ol', 'li', 'dl', 'dt', 'dd', 'h1', 'h2', 'h3', 'pre', 'listing', 'blockquote',
  'section', 'article', 'aside', 'nav', 'header', 'footer', 'address', 'center', 'details', 'summary', 'figure',
  'main', 'menu', 'form', 'button', 'fieldset', 'dir', 'hgroup', 'search'];
const INLINE = ['span', 'label', 'abbr', 'cite', 'q', 'sub', 'sup', 'var', 'kbd', 'time', 'mark', 'bdi', 'data',
  'custom-el', 'x-y', 'ruby', 'rb', 'rt', 'rp', 'rtc'];
const VOID = ['br', 'img', 'hr', 'input', 'wbr', 'area', 'embed', 'keygen', 'param', 'source', 'track', 'col', 'meta',
  'link', 'base', 'image'];
const TABLE_PARTS = ['caption', 'colgroup', 'col', 'tbody', 'thead', 'tfoot', 'tr', 'td', 'th'];
const RAW = ['script', 'style', 'textarea', 'title', 'xmp', 'iframe', 'noembed', 'noframes', 'noscript'];
const SVG_TAGS = ['svg', 'g', 'path', 'circle', 'foreignObject', 'foreignobject', 'desc', 'title', 'clipPath',
  'linearGradient', 'feBlend', 'textPath', 'altGlyph', 'text', 'tspan', 'font', 'image'];
const MATH_TAGS = ['math', 'mi', 'mo', 'mn', 'ms', 'mtext', 'mglyph', 'malignmark', 'annotation-xml', 'mrow', 'mfrac',
  'semantics', 'annotation'];
const ATTR_NAMES = ['id', 'class', 'title', 'href', 'name', 'type', 'value', 'lang', 'data-x', 'style', 'dir',
  'viewBox', 'definitionURL', 'xlink:href', 'xml:lang', 'xmlns', 'xmlns:xlink', 'encoding', 'color', 'face', 'size',
  'checked', 'selected', 'disabled', 'hidden', 'for', 'rel', 'src', 'alt', 'ID', 'CLASS', 'a', 'b', 'z'];
const ATTR_VALUES = ['', 'x', 'a b', 'text/html', 'application/xhtml+xml', 'TEXT/HTML', 'hidden', 'HIDDEN',
  'checkbox', 'en', 'en-US', 'row col', 'c1', 'c2', '#', 'http://x/y?a=1&b=2', 'red', '1', '+2', '7'];
const NAMED_REFS = ['&amp;', '&lt;', '&gt;', '&quot;', '&nbsp;', '&copy;', '&notin;', '&noti', '&not', '&amp',
  '&lt', '&AMP;', '&Aacute;', '&aacute', '&fjlig;', '&NotEqualTilde;', '&acE;', '&zwnj;', '&xxx;', '&;', '&',
  '&#', '&#x', '&#65;', '&#x41;', '&#0;', '&#x0;', '&#128;', '&#x80;', '&#x9F;', '&#xD800;', '&#xDFFF;',
  '&#x110000;', '&#1114111;', '&#99999999999;', '&#x1F600;', '&#13;', '&#xFFFE;', '&#x10FFFF;', '&#65', '&#x41'];
const TEXTS = ['x', 'hello', ' ', '\n', '\t', '  a  ', 'A', '\u00e9', '\u4e2d', '\ud83d\ude00', '<', '>', '=', '"',
  "'", '/', '-', '--', '\r\n', '\r', '\f', '\u0000', '\u00a0', 'ö'];

function text(r) {
  let out = '';
  const n = 1 + r.below(3);
  for (let i = 0; i < n; i++) out += r.chance(0.3) ? r.pick(NAMED_REFS) : r.pick(TEXTS);
  return out;
}

function attributes(r) {
  let out = '';
  const n = r.chance(0.5) ? 0 : 1 + r.below(3);
  for (let i = 0; i < n; i++) {
    const name = r.pick(ATTR_NAMES);
    const value = r.chance(0.2) ? r.pick(NAMED_REFS) + r.pick(ATTR_VALUES) : r.pick(ATTR_VALUES);
    const quote = r.pick(['"', "'", '', '"']);
    out += ` ${name}`;
    if (r.chance(0.85)) out += quote === '' && /^[^\s"'=<>`]+$/.test(value) ? `=${value}` : `=${quote || '"'}${value.replace(quote || '"', '')}${quote || '"'}`;
  }
  if (r.chance(0.05)) out += ' /';
  return out;
}

const open = (r, name) => `<${r.chance(0.1) ? name.toUpperCase() : name}${attributes(r)}>`;
const close = (name) => `</${name}>`;

// Markup of about `budget` pieces; `depth` bounds the nesting of the generator itself.
function content(r, budget, depth) {
  let out = '';
  while (budget-- > 0) {
    const k = r.below(100);
    const inner = () => (depth < 8 ? content(r, r.below(4), depth + 1) : text(r));
    if (k < 14) out += text(r);
    else if (k < 30) {  // formatting, closed in order, out of order or not at all
      const a = r.pick(FORMATTING);
      const b = r.pick(FORMATTING);
      const shape = r.below(4);
      if (shape === 0) out += open(r, a) + inner() + close(a);
      else if (shape === 1) out += open(r, a) + open(r, b) + inner() + close(a) + inner() + close(b);
      else if (shape === 2) out += open(r, a) + inner();
      else out += open(r, a) + open(r, a) + open(r, a) + open(r, a) + inner() + close(a);
    } else if (k < 44) {
      const t = r.pick(BLOCKS);
      out += open(r, t) + inner() + (r.chance(0.7) ? close(t) : '');
    } else if (k < 50) out += open(r, r.pick(INLINE)) + inner() + (r.chance(0.7) ? close('span') : '');
    else if (k < 56) out += open(r, r.pick(VOID)) + (r.chance(0.1) ? close(r.pick(VOID)) : '');
    else if (k < 66) out += table(r, depth);
    else if (k < 72) out += foreign(r, depth);
    else if (k < 76) out += `<template${attributes(r)}>` + (r.chance(0.5) ? table(r, depth) : inner()) + (r.chance(0.8) ? '</template>' : '');
    else if (k < 81) {
      const t = r.pick(RAW);
      out += open(r, t) + r.pick(['x', '</', `</${t}`, '<!--', '-->', '<script>', '&amp;', '</p>', 'a<b>c']) + (r.chance(0.8) ? close(t) : '');
    } else if (k < 84) out += `<select${attributes(r)}>` + r.pick(['<option>a', '<option>a<option>b', '<optgroup><option>x</optgroup>', '<input>', '<select>', 'text']) + (r.chance(0.7) ? '</select>' : '');
    else if (k < 87) out += r.pick(['<!--c-->', '<!---->', '<!-- a -- b -->', '<!--->', '<!-->', '<!', '<?pi?>', '</ x>', '<!DOCTYPE html>', '<![CDATA[x]]>']);
    else if (k < 94) out += close(r.pick([...FORMATTING, ...BLOCKS, 'br', 'p', 'table', 'tr', 'td', 'html', 'body', 'head', 'template', 'svg', 'math', 'select', 'form']));
    else if (k < 97) out += open(r, r.pick(['html', 'body', 'head', 'frameset', 'frame', 'noframes', 'plaintext', 'isindex', 'marquee', 'object', 'applet']));
    else out += r.pick(['<a href=x>', '<p><table>', '<li><ul><li>', '<dd><dt>', '<button><button>', '<form><form>', '<h1><h2>', '<nobr><nobr>', '<pre>\n', '<textarea>\n']);
  }
  return out;
}

function table(r, depth) {
  let out = `<table${attributes(r)}>`;
  const n = r.below(5);
  for (let i = 0; i < n; i++) {
    const k = r.below(10);
    if (k < 3) out += open(r, r.pick(TABLE_PARTS));
    else if (k < 5) out += `<tr><td>${depth < 8 ? content(r, r.below(3), depth + 1) : 'x'}`;
    else if (k < 6) out += text(r);
    else if (k < 7) out += close(r.pick(TABLE_PARTS));
    else if (k < 8) out += open(r, r.pick([...FORMATTING, 'div', 'input', 'form', 'style', 'script', 'template', 'select']));
    else if (k < 9) out += `<caption>${text(r)}`;
    else out += '<tr><th>h</th><td>d</td></tr>';
  }
  return out + (r.chance(0.8) ? '</table>' : '');
}

function foreign(r, depth) {
  const root = r.chance(0.6) ? 'svg' : 'math';
  const tags = root === 'svg' ? SVG_TAGS : MATH_TAGS;
  let out = open(r, root);
  const n = r.below(5);
  for (let i = 0; i < n; i++) {
    const k = r.below(10);
    const t = r.pick(tags);
    if (k < 4) out += open(r, t) + (r.chance(0.5) ? text(r) : '') + (r.chance(0.6) ? close(t) : '');
    else if (k < 5) out += `<${t}${attributes(r)}/>`;
    else if (k < 6) out += '<![CDATA[' + r.pick(['x', ']]', '<b>', '']) + ']]>';
    else if (k < 8) out += open(r, r.pick(['b', 'p', 'div', 'table', 'font', 'br', 'span', 'ul', 'img']));
    else if (k < 9 && depth < 8) out += content(r, r.below(3), depth + 1);
    else out += close(r.pick([...tags, 'p', 'br', 'b']));
  }
  return out + (r.chance(0.7) ? close(root) : '');
}

function generateDocument(r) {
  let out = '';
  if (r.chance(0.6)) out += r.pick(['<!DOCTYPE html>', '<!doctype html>', '<!DOCTYPE html PUBLIC "-//W3C//DTD HTML 4.01 Transitional//EN">', '<!DOCTYPE html SYSTEM "about:legacy-compat">', '<!DOCTYPE>', '<!DOCTYPE html PUBLIC "-//W3O//DTD W3 HTML Strict 3.0//EN//">']);
  if (r.chance(0.3)) out += `<html${attributes(r)}>`;
  if (r.chance(0.3)) out += `<head>${r.chance(0.5) ? '<title>t</title>' : ''}${r.chance(0.3) ? '<meta charset=utf-8>' : ''}${r.chance(0.2) ? '<template>x</template>' : ''}${r.chance(0.5) ? '</head>' : ''}`;
  if (r.chance(0.3)) out += `<body${attributes(r)}>`;
  return out + content(r, 1 + r.below(12), 0);
}

// Selectors inside the part of the grammar where both engines agree: type, universal, #id,
// .class, attribute tests (no `i` flag, no `|=` on class, which we test per token, no
// empty value with `~=` or `|=`), the
// four combinators, structural pseudo-classes, :not/:is/:where of compounds (at most one
// :is or :where per compound: several are merged into one list of alternatives), :has of
// "> complex", "+ compound", "~ compound" or compounds (":has(div span)" also holds for us
// when the div is the element or above it; inside :has no :is, :where or :not, which
// css-select 7 gets wrong there with structural pseudo-classes: "li:has(~ :is(:nth-child(2)))"
// finds nothing in <li><li>, "head:has(+ :nth-child(2):not(:only-of-type))" finds the head,
// and ":has(> *:where(*:only-of-type) …)" finds more than ":has(> *:only-of-type …)") and
// selector lists. Names are lowercase
// (css-select compares names case-sensitively in xmlMode).
const SEL_TAGS = ['div', 'p', 'b', 'i', 'a', 'span', 'li', 'ul', 'table', 'tr', 'td', 'em', 'font', 'form', 'select', 'option', 'template', 'svg', 'math', 'body', 'head', 'html', 'title', 'mi', 'path', 'foreignobject', '*'];
const SEL_CLASSES = ['c1', 'c2', 'row', 'col', 'a', 'b'];
const SEL_IDS = ['x', 'c1', 'a'];
const SEL_ATTRS = ['id', 'class', 'title', 'href', 'name', 'type', 'lang', 'data-x', 'dir', 'color', 'a', 'z'];
const SEL_VALUES = ['', 'x', 'a b', 'c1', 'en', 'hidden', 'red', '1', 'row col', 'http', 'text/html'];

// Ids, classes and attribute tests come before the pseudo-classes ("." and "#" after a
// pseudo-class are outside our grammar).
function compound(r, nested) {
  let out = r.chance(0.6) ? r.pick(SEL_TAGS) : '';
  const heads = out === '' ? r.below(2) : r.below(3);
  let ids = 0;
  for (let i = 0; i < heads; i++) {
    const k = r.below(6);
    if (k < 2) out += `.${r.pick(SEL_CLASSES)}`;
    else if (k < 3 && ids++ === 0) out += `#${r.pick(SEL_IDS)}`;
    else {
      const name = r.pick(SEL_ATTRS);
      const op = r.pick(name === 'class' ? ['', '=', '~=', '^=', '$=', '*='] : ['', '=', '~=', '^=', '$=', '*=', '|=']);
      // An empty value with "~=" or "|=": css-select matches whitespace or empty values
      // with "~=" (the standard: nothing), we match nothing with "|=" (the standard: "" or "-…").
      const value = op === '~=' || op === '|=' ? r.pick(SEL_VALUES.slice(1)) : r.pick(SEL_VALUES);
      out += op === '' ? `[${name}]` : `[${name}${op}"${value}"]`;
    }
  }
  const pseudos = out === '' ? 1 + r.below(2) : r.below(2);
  let alternatives = false;
  for (let i = 0; i < pseudos; i++) {
    if (r.chance(0.5) || nested >= 2) {
      out += r.pick([':first-child', ':last-child', ':only-child', ':first-of-type', ':last-of-type', ':only-of-type',
        ':nth-child(2)', ':nth-child(odd)', ':nth-child(2n+1)', ':nth-last-child(-n+2)', ':nth-of-type(even)',
        ':nth-last-of-type(1)', ':root', ':nth-child(3n-1)']);
      continue;
    }
    const list = () => Array.from({ length: 1 + r.below(2) }, () => compound(r, nested + 1)).join(', ');
    const p = r.below(3);
    if (p === 0) out += `:not(${list()})`;
    else if (p === 1 && !alternatives) {
      alternatives = true;
      out += `${r.pick([':is', ':where'])}(${list()})`;
    } else if (p === 2 && nested === 0) {
      const q = r.below(4);
      const plain = () => Array.from({ length: 1 + r.below(2) }, () => compound(r, 2)).join(', ');
      if (q === 0) out += `:has(> ${complex(r, 2, false)})`;
      else if (q === 1) out += `:has(${r.pick(['+', '~'])} ${compound(r, 2)})`;
      else out += `:has(${plain()})`;
    }
  }
  return out || '*';
}

function complex(r, nested, top = true) {
  let out = compound(r, nested);
  const n = r.below(3);
  for (let i = 0; i < n; i++) out += r.pick([' ', ' > ', ' + ', ' ~ ']) + compound(r, nested);
  return top && r.chance(0.15) ? `${out}, ${compound(r, nested)}` : out;
}

function generateSelector(r) {
  return complex(r, 0);
}

module.exports = { rng, generateDocument, generateSelector };
