'use strict';
// native-core/dom: Node — navigation and identity, the mutation algorithms with the DOM
// standard's exceptions, cloning, equality, document position, adoption across documents.
const test = require('node:test');
const assert = require('node:assert/strict');
const dom = require('../dom');

const { parseHTML, createDocument, Node } = dom;

const domError = (name) => (e) => {
  assert.ok(e instanceof DOMException, `a DOMException, got ${e}`);
  assert.equal(e.name, name);
  return true;
};

// A small tree: body > (p#a > (text "one", b > "two"), !--c--, p#b > "three")
function fixture() {
  const doc = parseHTML('<!DOCTYPE html><p id=a>one<b>two</b></p><!--c--><p id=b>three</p>');
  const [a, comment, b] = doc.body.childNodes;
  return { doc, a, comment, b, bold: a.lastChild };
}

test('navigation: links, kinds, names, one object per node', () => {
  const { doc, a, comment, b, bold } = fixture();
  assert.equal(doc.nodeType, Node.DOCUMENT_NODE);
  assert.equal(doc.nodeName, '#document');
  assert.equal(doc.firstChild.nodeType, Node.DOCUMENT_TYPE_NODE);
  assert.equal(doc.firstChild.nodeName, 'html');
  assert.equal(doc.documentElement.nodeName, 'HTML');
  assert.equal(a.nodeName, 'P');
  assert.equal(a.firstChild.nodeName, '#text');
  assert.equal(comment.nodeName, '#comment');
  assert.equal(comment.nodeValue, 'c');
  assert.equal(a.nodeValue, null);
  // identity
  assert.equal(a.parentNode, doc.body);
  assert.equal(a.parentNode, a.parentNode);
  assert.equal(a.nextSibling, comment);
  assert.equal(b.previousSibling, comment);
  assert.equal(bold.parentElement, a);
  assert.equal(doc.documentElement.parentElement, null);
  assert.equal(doc.documentElement.parentNode, doc);
  assert.equal(a.childNodes, a.childNodes);
  assert.equal(a.ownerDocument, doc);
  assert.equal(doc.ownerDocument, null);
  assert.equal(doc.parentNode, null);
  assert.ok(a.hasChildNodes());
  assert.ok(!comment.hasChildNodes());
  // internals are out of sight
  assert.deepEqual(Object.keys(a), []);
  assert.deepEqual(Object.getOwnPropertyNames(a), []);
});

test('objects are made only for the nodes JavaScript reaches, and one per node whatever the path', () => {
  const { ST } = require('../dom/internal');
  const made = (doc) => doc[ST].nodes.filter((n) => n !== null).length;
  const doc = parseHTML(`<ul>${'<li><a href=#>x</a> y</li>'.repeat(500)}</ul>`);
  assert.equal(made(doc), 1, 'the document alone');
  const links = doc.querySelectorAll('a');
  assert.equal(made(doc), 501, 'the document and the 500 links found, nothing around them');
  const li = links[7].parentNode;
  assert.equal(made(doc), 502);
  // the same object by navigation, by query, by live collection and from the node number
  assert.equal(doc.querySelector('li:nth-child(8)'), li);
  assert.equal(li.parentNode.children[7], li);
  assert.equal(li.firstChild, links[7]);
  assert.equal(dom.nodeFor(doc, dom.idOf(li)), li);
  assert.equal(doc.querySelectorAll('a')[7], links[7]);
});

test('isConnected, getRootNode, contains', () => {
  const { doc, a, bold, b } = fixture();
  const loose = doc.createElement('div');
  const inner = loose.appendChild(doc.createElement('span'));
  assert.equal(a.isConnected, true);
  assert.equal(loose.isConnected, false);
  assert.equal(inner.getRootNode(), loose);
  assert.equal(bold.getRootNode(), doc);
  assert.equal(a.contains(bold), true);
  assert.equal(a.contains(a), true);
  assert.equal(bold.contains(a), false);
  assert.equal(a.contains(b), false);
  assert.equal(a.contains(null), false);
  assert.equal(a.contains(createDocument().body), false);
});

test('compareDocumentPosition: the DOM bits, consistent for disconnected nodes both ways', () => {
  const { doc, a, bold, b } = fixture();
  assert.equal(a.compareDocumentPosition(a), 0);
  assert.equal(a.compareDocumentPosition(bold), Node.DOCUMENT_POSITION_CONTAINED_BY | Node.DOCUMENT_POSITION_FOLLOWING);
  assert.equal(bold.compareDocumentPosition(a), Node.DOCUMENT_POSITION_CONTAINS | Node.DOCUMENT_POSITION_PRECEDING);
  assert.equal(a.compareDocumentPosition(b), Node.DOCUMENT_POSITION_FOLLOWING);
  assert.equal(b.compareDocumentPosition(a), Node.DOCUMENT_POSITION_PRECEDING);
  const loose = doc.createElement('div');
  const other = createDocument().body;
  for (const x of [loose, other]) {
    const ab = a.compareDocumentPosition(x);
    const ba = x.compareDocumentPosition(a);
    assert.equal(ab & 0b100001, 0b100001, 'disconnected + implementation specific');
    assert.equal(ba & 0b100001, 0b100001);
    assert.notEqual(ab & 6, ba & 6, 'preceding one way, following the other');
  }
  // attributes: after their element, in attribute order
  a.setAttribute('x', '1');
  a.setAttribute('y', '2');
  const [id, x] = a.attributes;
  assert.equal(a.compareDocumentPosition(x), Node.DOCUMENT_POSITION_CONTAINED_BY | Node.DOCUMENT_POSITION_FOLLOWING);
  assert.equal(x.compareDocumentPosition(a), Node.DOCUMENT_POSITION_CONTAINS | Node.DOCUMENT_POSITION_PRECEDING);
  assert.equal(id.compareDocumentPosition(x), Node.DOCUMENT_POSITION_IMPLEMENTATION_SPECIFIC | Node.DOCUMENT_POSITION_FOLLOWING);
  assert.equal(x.compareDocumentPosition(id), Node.DOCUMENT_POSITION_IMPLEMENTATION_SPECIFIC | Node.DOCUMENT_POSITION_PRECEDING);
  assert.throws(() => a.compareDocumentPosition(null), TypeError);
});

// [description, build(doc) -> () => call, expected exception name]
const insertionErrors = [
  ['a child of a text node', (d) => () => d.createTextNode('x').appendChild(d.createElement('p')), 'HierarchyRequestError'],
  ['a node into itself', (d) => { const p = d.body; return () => p.appendChild(p); }, 'HierarchyRequestError'],
  ['an ancestor into its descendant', (d) => () => d.body.appendChild(d.documentElement), 'HierarchyRequestError'],
  ['a document into an element', (d) => () => d.body.appendChild(createDocument()), 'HierarchyRequestError'],
  ['text into a document', (d) => () => d.appendChild(d.createTextNode('x')), 'HierarchyRequestError'],
  ['a second element into a document', (d) => () => d.appendChild(d.createElement('p')), 'HierarchyRequestError'],
  ['a doctype into an element', (d) => () => d.body.appendChild(d.implementation.createDocumentType('html', '', '')), 'HierarchyRequestError'],
  ['a second doctype', (d) => () => d.insertBefore(d.implementation.createDocumentType('x', '', ''), d.documentElement), 'HierarchyRequestError'],
  ['a fragment with two elements into a document', (d) => {
    d.removeChild(d.documentElement);
    const f = d.createDocumentFragment();
    f.append(d.createElement('a'), d.createElement('b'));
    return () => d.appendChild(f);
  }, 'HierarchyRequestError'],
  ['a fragment holding text into a document', (d) => {
    d.removeChild(d.documentElement);
    const f = d.createDocumentFragment();
    f.append('text');
    return () => d.appendChild(f);
  }, 'HierarchyRequestError'],
  ['an element before the doctype', (d) => {
    d.removeChild(d.documentElement);
    return () => d.insertBefore(d.createElement('html'), d.doctype);
  }, 'HierarchyRequestError'],
  ['a doctype after the element', (d) => {
    d.removeChild(d.doctype);
    return () => d.appendChild(d.implementation.createDocumentType('html', '', ''));
  }, 'HierarchyRequestError'],
  ['a reference that is not a child', (d) => () => d.body.insertBefore(d.createElement('p'), d.head), 'NotFoundError'],
  ['a reference in another document', (d) => () => d.body.insertBefore(d.createElement('p'), createDocument().body), 'NotFoundError'],
  ['removing a non-child', (d) => () => d.body.removeChild(d.head), 'NotFoundError'],
  ['replacing a non-child', (d) => () => d.body.replaceChild(d.createElement('p'), d.head), 'NotFoundError'],
  ['replacing with an ancestor', (d) => { const p = d.body.appendChild(d.createElement('p')); return () => d.body.replaceChild(d.documentElement, p); }, 'HierarchyRequestError'],
  ['replacing the doctype with a second element', (d) => () => d.replaceChild(d.createElement('x'), d.doctype), 'HierarchyRequestError'],
  ['an Attr as a child', (d) => () => d.body.appendChild(d.createAttribute('x')), 'HierarchyRequestError'],
  ['a child of an Attr', (d) => () => d.createAttribute('x').appendChild(d.createElement('p')), 'HierarchyRequestError'],
];

for (const [description, build, name] of insertionErrors) {
  test(`mutation throws ${name}: ${description}, and changes nothing`, () => {
    const doc = parseHTML('<!DOCTYPE html><p>x</p>');
    const call = build(doc);
    const before = dom.serialize(doc);
    assert.throws(call, domError(name));
    assert.equal(dom.serialize(doc), before);
  });
}

test('mutation: argument conversion throws TypeError before anything else', () => {
  const { doc, a } = fixture();
  assert.throws(() => a.appendChild('text'), TypeError);
  assert.throws(() => a.appendChild({}), TypeError);
  assert.throws(() => a.insertBefore(doc.createElement('i')), TypeError, 'two arguments required');
  assert.throws(() => a.removeChild(null), TypeError);
  assert.throws(() => a.replaceChild(doc.createElement('i'), undefined), TypeError);
});

test('appendChild / insertBefore / replaceChild / removeChild move nodes and return the standard value', () => {
  const { doc, a, comment, b, bold } = fixture();
  const body = doc.body;
  assert.equal(body.appendChild(a), a, 'moves to the end');
  assert.deepEqual([...body.childNodes], [comment, b, a]);
  assert.equal(body.insertBefore(a, comment), a);
  assert.deepEqual([...body.childNodes], [a, comment, b]);
  assert.equal(body.insertBefore(a, a), a, 'before itself: stays');
  assert.deepEqual([...body.childNodes], [a, comment, b]);
  assert.equal(body.insertBefore(bold, null), bold);
  assert.equal(body.lastChild, bold);
  assert.equal(body.replaceChild(bold, comment), comment, 'returns the replaced child');
  assert.deepEqual([...body.childNodes], [a, bold, b]);
  assert.equal(comment.parentNode, null);
  assert.equal(body.replaceChild(b, b), b, 'a node replacing itself stays');
  assert.deepEqual([...body.childNodes], [a, bold, b]);
  assert.equal(body.removeChild(bold), bold);
  assert.equal(bold.parentNode, null);
  assert.equal(bold.textContent, 'two', 'a removed node keeps its subtree');
});

test('a fragment inserts its children and is left empty', () => {
  const { doc, a, b } = fixture();
  const f = doc.createDocumentFragment();
  const x = doc.createElement('x');
  f.append(x, 'y');
  doc.body.insertBefore(f, b);
  assert.equal(f.childNodes.length, 0);
  assert.equal(x.parentNode, doc.body);
  assert.equal(x.previousSibling.previousSibling, a);
  assert.equal(x.nextSibling.data, 'y');
  const g = doc.createDocumentFragment();
  g.append(doc.createElement('z'));
  doc.body.replaceChild(g, x);
  assert.equal(doc.body.innerHTML, '<p id="a">one<b>two</b></p><!--c--><z></z>y<p id="b">three</p>');
});

test('ParentNode and ChildNode: append, prepend, replaceChildren, before, after, replaceWith, remove', () => {
  const doc = parseHTML('<div id=d><i>1</i><i>2</i><i>3</i></div>');
  const d = doc.getElementById('d');
  const [one, two, three] = d.children;
  d.prepend('a', doc.createElement('u'));
  assert.equal(d.innerHTML, 'a<u></u><i>1</i><i>2</i><i>3</i>');
  d.append('z');
  assert.equal(d.lastChild.data, 'z');
  // before/after with the node itself among the arguments: the viable sibling is found first
  two.before(one, 'x');
  assert.equal(d.innerHTML, 'a<u></u><i>1</i>x<i>2</i><i>3</i>z');
  two.after(three, two);
  assert.equal(d.innerHTML, 'a<u></u><i>1</i>x<i>3</i><i>2</i>z');
  two.replaceWith('b', two, 'c');
  assert.equal(d.innerHTML, 'a<u></u><i>1</i>x<i>3</i>b<i>2</i>cz');
  three.remove();
  three.remove();
  assert.equal(three.parentNode, null);
  d.replaceChildren(three, 'end');
  assert.equal(d.innerHTML, '<i>3</i>end');
  d.replaceChildren();
  assert.equal(d.childNodes.length, 0);
  // detached nodes: before/after/replaceWith do nothing
  one.remove();
  one.before('x');
  one.after('x');
  one.replaceWith('x');
  assert.equal(one.parentNode, null);
  assert.equal(new Function('d', "const append = 'outer'; with (d) { return append; }")(d), 'outer', 'the mixins\' members are unscopable');
  assert.throws(() => d.append(doc), domError('HierarchyRequestError'));
  assert.throws(() => doc.replaceChildren('text'), domError('HierarchyRequestError'));
  assert.equal(doc.documentElement.nodeName, 'HTML', 'a failed replaceChildren changed nothing');
});

test('textContent and nodeValue per node kind', () => {
  const { doc, a, comment } = fixture();
  assert.equal(a.textContent, 'onetwo');
  assert.equal(doc.textContent, null);
  assert.equal(doc.doctype.textContent, null);
  a.textContent = '<b>';
  assert.equal(a.innerHTML, '&lt;b&gt;');
  a.textContent = null;
  assert.equal(a.childNodes.length, 0);
  comment.textContent = 'new';
  assert.equal(comment.data, 'new');
  comment.nodeValue = null;
  assert.equal(comment.data, '');
  a.nodeValue = 'ignored';
  assert.equal(a.nodeValue, null);
  doc.textContent = 'ignored';
  assert.ok(doc.documentElement !== null);
});

test('cloneNode and isEqualNode', () => {
  const { doc, a } = fixture();
  const shallow = a.cloneNode();
  assert.equal(shallow.outerHTML, '<p id="a"></p>');
  assert.equal(shallow.parentNode, null);
  assert.equal(shallow.ownerDocument, doc);
  const deep = a.cloneNode(true);
  assert.equal(deep.outerHTML, a.outerHTML);
  assert.notEqual(deep, a);
  assert.ok(deep.isEqualNode(a));
  assert.ok(!shallow.isEqualNode(a));
  deep.setAttribute('x', '');
  assert.ok(!deep.isEqualNode(a));
  assert.ok(a.isEqualNode(a) && a.isSameNode(a) && !a.isSameNode(deep));
  assert.ok(!a.isEqualNode(null));
  // attribute order does not matter, values do
  const x = parseHTML('<p a=1 b=2>').body.firstChild;
  const y = parseHTML('<p b=2 a=1>').body.firstChild;
  assert.ok(x.isEqualNode(y), 'across documents too');
  const copy = doc.cloneNode(true);
  assert.equal(copy.nodeType, 9);
  assert.notEqual(copy, doc);
  assert.ok(copy.isEqualNode(doc));
  assert.equal(copy.getElementById('a').textContent, 'onetwo');
  assert.equal(doc.cloneNode(false).childNodes.length, 0);
  const template = parseHTML('<template><p>in</p></template>').querySelector('template');
  assert.equal(template.cloneNode(true).content.firstChild.outerHTML, '<p>in</p>');
});

test('normalize merges adjacent text and drops empty text', () => {
  const doc = createDocument();
  const p = doc.body.appendChild(doc.createElement('p'));
  const first = doc.createTextNode('a');
  p.append(first, doc.createTextNode(''), doc.createTextNode('b'), doc.createElement('br'), doc.createTextNode(''));
  p.normalize();
  assert.equal(p.childNodes.length, 2);
  assert.equal(p.firstChild, first, 'the first node of a run keeps the text');
  assert.equal(first.data, 'ab');
});

test('adoption: nodes from another document keep their objects and move with their subtree', () => {
  const source = parseHTML('<div id=s class=k data-x=1><p>one</p><template><i>t</i></template></div>');
  const div = source.getElementById('s');
  const p = div.firstChild;
  const text = p.firstChild;
  const attr = div.getAttributeNode('class');
  const target = createDocument();
  target.body.appendChild(div);
  assert.equal(div.ownerDocument, target);
  assert.equal(div.parentNode, target.body);
  assert.equal(div.firstChild, p, 'the same objects, now in the other document');
  assert.equal(p.firstChild, text);
  assert.equal(text.ownerDocument, target);
  assert.equal(attr.ownerElement, div);
  assert.equal(attr.value, 'k');
  assert.equal(source.getElementById('s'), null, 'gone from the old document');
  assert.equal(target.getElementById('s'), div);
  assert.equal(div.outerHTML, '<div id="s" class="k" data-x="1"><p>one</p><template><i>t</i></template></div>');
  assert.equal(div.querySelector('template').content.firstChild.outerHTML, '<i>t</i>');
  // adoptNode and importNode
  const lone = source.createElement('span');
  assert.equal(target.adoptNode(lone), lone);
  assert.equal(lone.ownerDocument, target);
  const imported = target.importNode(source.body, true);
  assert.equal(imported.ownerDocument, target);
  assert.equal(source.body.parentNode, source.documentElement, 'importNode copies');
  assert.throws(() => target.adoptNode(source), domError('NotSupportedError'));
  assert.throws(() => target.importNode(source), domError('NotSupportedError'));
});

test('lookupNamespaceURI, lookupPrefix, isDefaultNamespace on HTML elements', () => {
  const { doc, a } = fixture();
  assert.equal(a.lookupNamespaceURI(null), 'http://www.w3.org/1999/xhtml');
  assert.equal(a.lookupNamespaceURI('xml'), 'http://www.w3.org/XML/1998/namespace');
  assert.equal(a.isDefaultNamespace('http://www.w3.org/1999/xhtml'), true);
  assert.equal(a.lookupPrefix('http://www.w3.org/1999/xhtml'), null);
  assert.equal(doc.doctype.lookupNamespaceURI(null), null);
  assert.equal(doc.lookupNamespaceURI(null), 'http://www.w3.org/1999/xhtml');
});

test('Node constants on the interface and on nodes; interfaces not constructible', () => {
  const { a } = fixture();
  assert.equal(Node.ELEMENT_NODE, 1);
  assert.equal(a.TEXT_NODE, 3);
  assert.equal(Node.DOCUMENT_POSITION_IMPLEMENTATION_SPECIFIC, 32);
  assert.throws(() => new Node(), TypeError);
  assert.throws(() => new dom.Element(), TypeError);
  assert.ok(a instanceof dom.HTMLElement && a instanceof dom.Element && a instanceof Node);
  assert.ok(a instanceof dom.HTMLParagraphElement);
});

test('util.inspect shows a node or a list briefly, not the document behind it', () => {
  const { inspect } = require('node:util');
  const doc = parseHTML('<ul id=x><li>one</li></ul>');
  const ul = doc.getElementById('x');
  assert.equal(inspect(ul), 'HTMLUListElement <ul id="x">');
  assert.equal(inspect(ul.firstChild.firstChild), 'Text "one"');
  assert.equal(inspect(ul.childNodes), 'NodeList(1) [ HTMLLIElement <li> ]');
  assert.equal(inspect(ul.attributes), 'NamedNodeMap(1) [ Attr id="x" ]');
  assert.equal(inspect(doc), 'Document #document');
});
