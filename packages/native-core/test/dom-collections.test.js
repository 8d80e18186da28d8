'use strict';
// native-core/dom: NodeList and HTMLCollection — live views recomputed only after a
// change, indexed and named properties, iteration; querySelectorAll's static list.
const test = require('node:test');
const assert = require('node:assert/strict');
const { parseHTML, NodeList, HTMLCollection } = require('../dom');

test('childNodes and children are live and the same object each time', () => {
  const doc = parseHTML('<div id=d>a<i id=x name=n>1</i><!--c--><b>2</b></div>');
  const d = doc.getElementById('d');
  const nodes = d.childNodes;
  const kids = d.children;
  assert.ok(nodes instanceof NodeList && kids instanceof HTMLCollection);
  assert.equal(nodes, d.childNodes);
  assert.equal(kids, d.children);
  assert.equal(nodes.length, 4);
  assert.equal(kids.length, 2);
  assert.equal(nodes[0].data, 'a');
  assert.equal(nodes.item(1), kids[0]);
  assert.equal(nodes[4], undefined);
  assert.equal(nodes.item(4), null);
  assert.equal(nodes.item(-1), null, '-1 is 4294967295');
  assert.equal(kids.x, kids[0], 'named by id');
  assert.equal(kids.n, kids[0], 'named by name');
  assert.equal(kids.namedItem('x'), kids[0]);
  assert.equal(kids.namedItem('none'), null);
  assert.equal('1' in kids, true);
  assert.equal('2' in kids, false);
  assert.deepEqual(Object.keys(nodes), ['0', '1', '2', '3']);
  assert.deepEqual([...kids].map((e) => e.tagName), ['I', 'B']);
  const seen = [];
  nodes.forEach((n, i, list) => seen.push([n.nodeType, i, list === nodes]));
  assert.deepEqual(seen, [[3, 0, true], [1, 1, true], [8, 2, true], [1, 3, true]]);
  assert.deepEqual([...nodes.keys()], [0, 1, 2, 3]);
  assert.equal([...nodes.entries()][2][1].data, 'c');
  // changes show at the next read
  d.append(doc.createElement('u'));
  d.firstChild.remove();
  assert.equal(nodes.length, 4);
  assert.equal(kids.length, 3);
  assert.equal(kids[2].tagName, 'U');
  d.textContent = '';
  assert.equal(nodes.length, 0);
  assert.equal(kids.length, 0);
  assert.equal(kids.x, undefined);
  // indexed properties cannot be written
  assert.throws(() => { 'use strict'; nodes[0] = 1; }, TypeError);
});

test('querySelectorAll is a static NodeList; a live list follows changes made through other nodes', () => {
  const doc = parseHTML('<ul><li>1</li><li>2</li></ul>');
  const ul = doc.querySelector('ul');
  const found = doc.querySelectorAll('li');
  const live = ul.getElementsByTagName('li');
  assert.ok(found instanceof NodeList);
  const [first] = found;
  first.after(doc.createElement('li'));
  doc.body.append(doc.createElement('li'));
  assert.equal(found.length, 2);
  assert.equal(live.length, 3, 'descendants of the ul only');
  ul.innerHTML = '';
  assert.equal(found[0], first, 'the static list keeps its nodes');
  assert.equal(live.length, 0);
});

test('collections cannot be constructed', () => {
  assert.throws(() => new NodeList(), TypeError);
  assert.throws(() => new HTMLCollection(), TypeError);
});
