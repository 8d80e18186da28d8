'use strict';
// native-core/dom: Document and the ways to make one (parseHTML, DOMParser, createDocument,
// createHTMLDocument, new Document), its element getters and title, factories, lookups,
// serialize and the window object.
const test = require('node:test');
const assert = require('node:assert/strict');
const dom = require('../dom');

const { parseHTML, createDocument, DOMParser, Document, serialize, createWindow } = dom;

test('parseHTML repairs markup as browsers do and never throws', () => {
  const doc = parseHTML('<title>T</title><p>one<p>two<table><td>cell');
  assert.equal(doc.documentElement.outerHTML,
    '<html><head><title>T</title></head><body><p>one</p><p>two</p><table><tbody><tr><td>cell</td></tr></tbody></table></body></html>');
  assert.equal(parseHTML('').documentElement.innerHTML, '<head></head><body></body>');
  assert.equal(parseHTML(42).body.textContent, '42', 'the argument is converted to a string');
  assert.equal(doc.characterSet, 'UTF-8');
  assert.equal(doc.contentType, 'text/html');
  assert.equal(doc.URL, 'about:blank');
});

test('DOMParser: text/html parses, the XML types are not supported, others are a TypeError', () => {
  const doc = new DOMParser().parseFromString('<p id=x>hi', 'text/html');
  assert.ok(doc instanceof Document);
  assert.equal(doc.getElementById('x').textContent, 'hi');
  assert.throws(() => new DOMParser().parseFromString('<a/>', 'application/xml'), (e) => e instanceof DOMException && e.name === 'NotSupportedError');
  assert.throws(() => new DOMParser().parseFromString('x', 'text/plain'), TypeError);
});

test('createDocument, new Document, createHTMLDocument', () => {
  const fresh = createDocument();
  assert.equal(serialize(fresh), '<html><head></head><body></body></html>');
  assert.equal(fresh.doctype, null);
  const empty = new Document();
  assert.equal(empty.childNodes.length, 0);
  assert.equal(empty.documentElement, null);
  assert.equal(empty.body, null);
  assert.equal(empty.title, '');
  const html = fresh.implementation.createHTMLDocument('Hello & bye');
  assert.equal(serialize(html), '<!DOCTYPE html><html><head><title>Hello &amp; bye</title></head><body></body></html>');
  assert.equal(html.title, 'Hello & bye');
  assert.equal(fresh.implementation, fresh.implementation);
  assert.equal(fresh.implementation.createHTMLDocument().head.childNodes.length, 0, 'no title without an argument');
  const dt = fresh.implementation.createDocumentType('svg', '-//W3C//DTD SVG 1.1//EN', 'http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd');
  assert.deepEqual([dt.name, dt.publicId, dt.systemId, dt.nodeName, dt.nodeType], [
    'svg', '-//W3C//DTD SVG 1.1//EN', 'http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd', 'svg', 10,
  ]);
  assert.throws(() => fresh.implementation.createDocumentType('a b', '', ''), (e) => e.name === 'InvalidCharacterError');
  const made = fresh.implementation.createDocument(null, '', dt);
  assert.equal(made.doctype, dt);
  assert.equal(fresh.implementation.hasFeature(), true);
});

test('documentElement, head, body, doctype follow the tree', () => {
  const doc = parseHTML('<!DOCTYPE html><html><head></head><body><p>x</p></body></html>');
  const { head, body } = doc;
  assert.equal(head.localName, 'head');
  assert.equal(doc.doctype.name, 'html');
  assert.equal(doc.compatMode, 'CSS1Compat');
  assert.equal(parseHTML('<p>').compatMode, 'BackCompat');
  body.remove();
  assert.equal(doc.body, null, 'computed from the tree, not remembered');
  const newBody = doc.createElement('body');
  doc.body = newBody;
  assert.equal(doc.body, newBody);
  assert.equal(newBody.parentNode, doc.documentElement);
  const frameset = doc.createElement('frameset');
  doc.body = frameset;
  assert.equal(doc.body, frameset);
  assert.equal(newBody.parentNode, null, 'the old body was replaced');
  assert.throws(() => { doc.body = doc.createElement('div'); }, (e) => e.name === 'HierarchyRequestError');
  doc.removeChild(doc.documentElement);
  assert.equal(doc.documentElement, null);
  assert.equal(doc.head, null);
  assert.equal(doc.body, null);
});

test('title: first title element, whitespace collapsed; setting creates one in head', () => {
  const doc = parseHTML('<title>\n  A \t  B  </title><title>second</title>');
  assert.equal(doc.title, 'A B');
  doc.title = 'New <title>';
  assert.equal(doc.head.innerHTML, '<title>New &lt;title&gt;</title><title>second</title>');
  const none = parseHTML('<p>');
  assert.equal(none.title, '');
  none.title = 'made';
  assert.equal(none.head.innerHTML, '<title>made</title>');
  const headless = new Document();
  headless.title = 'nowhere';
  assert.equal(headless.childNodes.length, 0);
});

test('factories and their name checks', () => {
  const doc = createDocument();
  assert.equal(doc.createElement('DIV').localName, 'div');
  assert.equal(doc.createElement('template').content.nodeType, 11);
  assert.equal(doc.createTextNode('<&>').data, '<&>');
  assert.equal(doc.createComment('c').data, 'c');
  assert.equal(doc.createDocumentFragment().nodeName, '#document-fragment');
  assert.equal(doc.createAttribute('X').name, 'x');
  assert.throws(() => doc.createElement(''), (e) => e.name === 'InvalidCharacterError');
  assert.throws(() => doc.createAttribute('a=b'), (e) => e.name === 'InvalidCharacterError');
  assert.throws(() => doc.createElementNS(null, 'a:b'), (e) => e.name === 'NamespaceError');
  assert.throws(() => doc.createElementNS('http://www.w3.org/1999/xhtml', '1a'), (e) => e.name === 'InvalidCharacterError');
  assert.throws(() => doc.createCDATASection('x'), (e) => e.name === 'NotSupportedError');
  assert.equal(doc.createProcessingInstruction('t', 'd').target, 't');
  assert.throws(() => doc.createElement(), TypeError);
  const attr = doc.createAttributeNS('urn:x', 'p:local');
  assert.deepEqual([attr.namespaceURI, attr.prefix, attr.localName, attr.name], ['urn:x', 'p', 'local', 'p:local']);
});

test('document.forms, images, scripts, embeds, links: live', () => {
  const doc = parseHTML('<form></form><img><a href=x>1</a><a>2</a><map><area href=y></map><script></script><embed><svg><a href=z></a></svg>');
  assert.equal(doc.forms.length, 1);
  assert.equal(doc.images.length, 1);
  assert.equal(doc.scripts.length, 1);
  assert.equal(doc.embeds.length, 1);
  assert.deepEqual([...doc.links].map((a) => a.getAttribute('href')), ['x', 'y'], 'HTML a and area with href');
  assert.equal(doc.forms, doc.forms);
  doc.body.append(doc.createElement('form'));
  assert.equal(doc.forms.length, 2);
  assert.equal(doc.readyState, 'complete');
  assert.equal(doc.defaultView, null);
  const window = createWindow('');
  assert.equal(window.document.defaultView, window);
});

test('getElementById, getElementsByName; fragments have getElementById too', () => {
  const doc = parseHTML('<p id=a name=n></p><input name=n><p id=a>second</p>');
  assert.equal(doc.getElementById('a'), doc.body.firstChild);
  assert.equal(doc.getElementById(''), null);
  assert.equal(doc.getElementById('none'), null);
  const named = doc.getElementsByName('n');
  assert.equal(named.length, 2);
  doc.body.append(doc.createElement('b'));
  doc.body.lastChild.setAttribute('name', 'n');
  assert.equal(named.length, 3, 'live');
  const f = doc.createDocumentFragment();
  f.append(doc.createElement('i'));
  f.firstChild.id = 'inside';
  assert.equal(f.getElementById('inside'), f.firstChild);
  assert.equal(doc.getElementById('inside'), null, 'a fragment is not in the document');
});

test('serialize: a document with its doctype, script and style text as written', () => {
  const page = '<!DOCTYPE html><html><head><style>a > b { content: "&" }</style></head>' +
    '<body><script>if (a < b && c > d) go("&amp;")</script><p title="a&quot;b">x &amp; y</p></body></html>';
  const doc = parseHTML(page);
  assert.equal(serialize(doc), page);
  assert.equal(doc.querySelector('script').innerHTML, 'if (a < b && c > d) go("&amp;")');
});

test('serialize: a node with itself, a fragment without', () => {
  const doc = parseHTML('<p title="a&quot;b">x &amp; y</p>');
  assert.equal(serialize(doc.body.lastChild), '<p title="a&quot;b">x &amp; y</p>');
  const f = doc.createDocumentFragment();
  assert.equal(serialize(f), '');
  f.append(doc.createElement('i'), 'x');
  assert.equal(serialize(f), '<i></i>x');
  assert.throws(() => serialize({}), TypeError);
});

test('createWindow: a document and the interfaces by their global names', () => {
  const window = createWindow('<p id=x>hi</p>');
  assert.equal(window.window, window);
  assert.equal(window.self, window);
  assert.equal(window.document.getElementById('x').textContent, 'hi');
  for (const name of ['Node', 'Element', 'HTMLElement', 'Text', 'Comment', 'CharacterData', 'Document', 'DocumentFragment',
    'DocumentType', 'Attr', 'NamedNodeMap', 'NodeList', 'HTMLCollection', 'DOMTokenList', 'DOMException', 'DOMParser',
    'HTMLDivElement', 'HTMLTemplateElement', 'HTMLDocument', 'DOMImplementation']) {
    assert.equal(typeof window[name], 'function', name);
  }
  const p = window.document.getElementById('x');
  assert.ok(p instanceof window.HTMLParagraphElement);
  assert.ok(window.document.childNodes instanceof window.NodeList);
  assert.ok(window.document.body.children instanceof window.HTMLCollection);
  assert.equal(window.DOMException, globalThis.DOMException);
});

test('nativeOf, idOf, nodeFor: from DOM objects to node numbers and back', () => {
  const doc = parseHTML('<ul><li>a</li></ul>');
  const li = doc.querySelector('li');
  const nd = dom.nativeOf(li);
  const id = dom.idOf(li);
  assert.equal(nd.nodeName(id), 'LI');
  assert.equal(dom.nodeFor(doc, nd.parentNode(id)), li.parentNode);
  assert.equal(dom.idOf(doc), nd.documentNode());
});

test('createWindow: a script run with the window as its global sees a browser-shaped DOM', () => {
  const vm = require('node:vm');
  const window = createWindow('<!DOCTYPE html><div id=log></div>');
  const context = vm.createContext(window);
  const result = vm.runInContext(`
    const p = document.createElement('p');
    p.append(new Text('made here'));
    document.getElementById('log').appendChild(p);
    let error;
    try { document.appendChild(document.createElement('x')); } catch (e) { error = e; }
    [
      document.body.innerHTML,
      p instanceof HTMLParagraphElement && p instanceof HTMLElement && p instanceof Node,
      error instanceof DOMException && error.name,
      error.code === DOMException.HIERARCHY_REQUEST_ERR,
      Object.prototype.toString.call(document.body.childNodes),
      'nodeType' in p && Object.getOwnPropertyDescriptor(Node.prototype, 'parentNode').enumerable,
    ];
  `, context);
  assert.deepEqual([...result], ['<div id="log"><p>made here</p></div>', true, 'HierarchyRequestError', true, '[object NodeList]', true]);
});
