'use strict';
// native-core/dom under hostile input: a million levels of nesting, invalid UTF-16,
// nodes used after removal or adoption, and globals replaced by page code.
const test = require('node:test');
const assert = require('node:assert/strict');
const dom = require('../dom');

const { parseHTML, createDocument } = dom;

test('a million levels deep: navigation, text, serialization, cloning without recursion', () => {
  const depth = 1e6;
  const doc = parseHTML(`${'<div>'.repeat(depth)}x`);
  let deepest = doc.body;
  let levels = 0;
  while (deepest.firstElementChild !== null) {
    deepest = deepest.firstElementChild;
    levels++;
  }
  assert.equal(levels, depth);
  assert.equal(deepest.textContent, 'x');
  assert.equal(deepest.getRootNode(), doc);
  assert.equal(deepest.isConnected, true);
  assert.equal(doc.body.contains(deepest), true);
  assert.equal(doc.body.compareDocumentPosition(deepest), 20);
  assert.equal(doc.body.textContent, 'x');
  const top = doc.body.firstChild;
  assert.equal(top.outerHTML.length, depth * '<div></div>'.length + 1);
  const copy = top.cloneNode(true);
  assert.equal(copy.outerHTML.length, top.outerHTML.length);
  assert.equal(deepest.closest('body'), doc.body);
  top.remove();
  assert.equal(deepest.isConnected, false);
  assert.equal(deepest.getRootNode(), top);
});

test('deep subtrees compare, move between documents and take markup without recursion', () => {
  const depth = 1e5;
  const doc = parseHTML(`${'<p>'.repeat(2)}${'<span>'.repeat(depth)}z`);
  const span = doc.querySelector('span');
  const copy = span.cloneNode(true);
  assert.ok(copy.isEqualNode(span));
  const inner = span.getElementsByTagName('span');
  inner[inner.length - 1].append('y');
  assert.ok(!copy.isEqualNode(span));
  const other = createDocument();
  other.body.append(span);
  assert.equal(span.ownerDocument, other);
  assert.equal(span.textContent, 'zy');
  assert.equal(other.querySelectorAll('span').length, depth);
  span.innerHTML = '<b>'.repeat(depth);
  assert.equal(span.getElementsByTagName('b').length, depth);
  other.body.normalize();
  assert.equal(other.body.innerHTML.length, '<span></span>'.length + depth * '<b></b>'.length);
});

test('lone surrogates from JavaScript never crash a call', () => {
  const doc = createDocument();
  const lone = ['\ud800', '\udfff', 'a\ud800b', '\udc00\ud800'];
  for (const s of lone) {
    const t = doc.createTextNode(s);
    doc.body.append(t);
    t.appendData(s);
    t.insertData(1, s);
    assert.equal(typeof t.data, 'string');
    const el = doc.createElement(`x${s}`);
    el.setAttribute(`a${s}`, s);
    el.id = s;
    el.className = s;
    el.classList.add(`c${s}`);
    el.dataset.k = s;
    el.textContent = s;
    el.innerHTML = `<i title="${s}">${s}</i>`;
    el.insertAdjacentHTML('beforeend', s);
    doc.body.append(el);
    assert.equal(typeof el.outerHTML, 'string');
    doc.title = s;
    doc.getElementById(s);
    doc.getElementsByClassName(s).length;
    doc.getElementsByTagName(s).length;
    assert.throws(() => doc.querySelector(`${s}[`), (e) => e.name === 'SyntaxError');
    doc.querySelectorAll(`[title="${s}"]`);
    parseHTML(s).body.textContent;
  }
  assert.equal(typeof dom.serialize(doc), 'string');
});

test('node objects stay usable after removal, replacement and adoption', () => {
  const doc = parseHTML('<ul><li id=a>1</li><li id=b>2</li></ul>');
  const a = doc.getElementById('a');
  const b = doc.getElementById('b');
  const ul = a.parentNode;
  ul.innerHTML = '<li>new</li>';
  assert.equal(a.parentNode, null, 'replaced children are detached, still alive');
  assert.equal(a.textContent, '1');
  a.setAttribute('x', '1');
  a.append(b);
  assert.equal(a.outerHTML, '<li id="a" x="1">1<li id="b">2</li></li>');
  const other = createDocument();
  other.body.append(a);
  assert.equal(b.parentNode, a);
  assert.equal(b.ownerDocument, other);
  doc.body.append(a);
  assert.equal(a.ownerDocument, doc, 'and back again');
  assert.equal(b.parentNode, a);
  assert.equal(doc.getElementById('b'), b);
});

test('page code replacing globals changes nothing inside the DOM', (t) => {
  const saved = { DOMException: globalThis.DOMException };
  t.after(() => {
    globalThis.DOMException = saved.DOMException;
  });
  const doc = parseHTML('<p class=a>x</p>');
  const p = doc.querySelector('p');
  globalThis.DOMException = function Fake() {};
  let caught;
  try {
    doc.appendChild(doc.createElement('x'));
  } catch (e) {
    caught = e;
  }
  assert.ok(caught instanceof saved.DOMException, 'the DOMException captured at load');
  assert.equal(caught.name, 'HierarchyRequestError');
  // a value whose conversion runs page code: it runs before any native call
  let converted = 0;
  const tricky = { toString() { converted++; p.remove(); return 'v'; } };
  p.setAttribute('t', tricky);
  assert.equal(converted, 1);
  assert.equal(p.getAttribute('t'), 'v');
  assert.throws(() => p.setAttribute('t', { toString() { throw new Error('boom'); } }), /boom/);
  assert.throws(() => p.setAttribute(Symbol('s'), 'v'), TypeError);
});
