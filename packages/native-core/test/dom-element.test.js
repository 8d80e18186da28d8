'use strict';
// native-core/dom: Element — names, attributes (by qualified name, lowercased on HTML
// elements), Attr and NamedNodeMap, classList, dataset, markup in and out, lookups,
// templates and form controls.
const test = require('node:test');
const assert = require('node:assert/strict');
const { parseHTML, createDocument, serialize, SVGElement, HTMLElement, NodeList, RadioNodeList } = require('../dom');

const domError = (name) => (e) => {
  assert.ok(e instanceof DOMException, `a DOMException, got ${e}`);
  assert.equal(e.name, name);
  return true;
};

test('names of HTML elements', () => {
  const doc = createDocument();
  const el = doc.createElement('My-Widget');
  assert.equal(el.localName, 'my-widget');
  assert.equal(el.tagName, 'MY-WIDGET');
  assert.equal(el.nodeName, 'MY-WIDGET');
  assert.equal(el.namespaceURI, 'http://www.w3.org/1999/xhtml');
  assert.equal(el.prefix, null);
  assert.equal(doc.createElementNS('http://www.w3.org/1999/xhtml', 'p').tagName, 'P');
});

// [name, valid]: the DOM standard's "valid element local name"
const elementNames = [
  ['div', true], ['my-element', true], ['a\u00e9', true], ['_x', true], [':x', true], ['\u00e9t\u00e9', true],
  ['x.y-z_1', true], ['', false], ['1a', false], ['-a', false], ['a b', false], ['a>', false], ['a/b', false],
  ['a\0', false], ['\u00e9 ', false], ['@x', false],
];
test('createElement validates the name (InvalidCharacterError)', () => {
  const doc = createDocument();
  for (const [name, valid] of elementNames) {
    if (valid) assert.equal(doc.createElement(name).localName, name.toLowerCase(), name);
    else assert.throws(() => doc.createElement(name), domError('InvalidCharacterError'), JSON.stringify(name));
  }
});

test('attributes: get, set, remove, has, toggle; HTML elements lowercase the name', () => {
  const doc = parseHTML('<p id=x data-A=1 title=t>');
  const p = doc.getElementById('x');
  assert.equal(p.getAttribute('ID'), 'x');
  assert.equal(p.getAttribute('data-a'), '1');
  assert.equal(p.getAttribute('missing'), null);
  assert.deepEqual(p.getAttributeNames(), ['id', 'data-a', 'title']);
  p.setAttribute('Title', 'new');
  assert.deepEqual(p.getAttributeNames(), ['id', 'data-a', 'title'], 'a set keeps the place');
  assert.equal(p.getAttribute('title'), 'new');
  p.setAttribute('LANG', 'en');
  assert.deepEqual(p.getAttributeNames(), ['id', 'data-a', 'title', 'lang']);
  assert.equal(p.hasAttribute('Lang'), true);
  p.removeAttribute('LANG');
  assert.equal(p.hasAttribute('lang'), false);
  p.removeAttribute('never-there');
  assert.equal(p.toggleAttribute('hidden'), true);
  assert.equal(p.getAttribute('hidden'), '');
  assert.equal(p.toggleAttribute('hidden'), false);
  assert.equal(p.toggleAttribute('hidden', false), false);
  assert.equal(p.toggleAttribute('hidden', true), true);
  assert.equal(p.toggleAttribute('hidden', true), true);
  assert.equal(p.hasAttributes(), true);
  p.setAttribute('n', 5);
  assert.equal(p.getAttribute('n'), '5', 'values are converted to strings');
  for (const bad of ['', 'a b', 'a=b', 'a>', 'a/']) {
    assert.throws(() => p.setAttribute(bad, 'v'), domError('InvalidCharacterError'), JSON.stringify(bad));
    assert.throws(() => p.toggleAttribute(bad), domError('InvalidCharacterError'));
  }
  assert.throws(() => p.setAttribute('x'), TypeError);
  assert.equal(createDocument().createElement('p').hasAttributes(), false);
});

test('id and className reflect their attributes', () => {
  const doc = createDocument();
  const el = doc.createElement('div');
  assert.equal(el.id, '');
  assert.equal(el.className, '');
  el.id = 'main';
  el.className = 'a b';
  assert.equal(el.outerHTML, '<div id="main" class="a b"></div>');
  doc.body.append(el);
  assert.equal(doc.getElementById('main'), el);
  el.id = 'other';
  assert.equal(doc.getElementById('main'), null);
  assert.equal(doc.getElementById('other'), el);
});

test('*NS attribute methods and validate-and-extract', () => {
  const doc = createDocument();
  const el = doc.createElement('div');
  el.setAttributeNS('http://www.w3.org/1999/xlink', 'xlink:href', '#a');
  assert.equal(el.getAttribute('xlink:href'), '#a', 'found by qualified name');
  assert.equal(el.getAttributeNS('http://www.w3.org/1999/xlink', 'href'), '#a');
  assert.equal(el.getAttributeNS(null, 'href'), null);
  const attr = el.getAttributeNodeNS('http://www.w3.org/1999/xlink', 'href');
  assert.deepEqual([attr.namespaceURI, attr.prefix, attr.localName, attr.name], ['http://www.w3.org/1999/xlink', 'xlink', 'href', 'xlink:href']);
  el.setAttributeNS('http://www.w3.org/1999/xlink', 'other:href', '#b');
  assert.deepEqual(el.getAttributeNames(), ['xlink:href'], 'same namespace and local name: the value changes, the prefix stays');
  assert.equal(el.getAttributeNS('http://www.w3.org/1999/xlink', 'href'), '#b');
  el.removeAttributeNS('http://www.w3.org/1999/xlink', 'href');
  assert.equal(el.hasAttributes(), false);
  // getAttribute matches qualified names only, also on elements read before the write
  const parsed = parseHTML('<a href=1 id=x>').getElementById('x');
  assert.equal(parsed.getAttribute('href'), '1');
  parsed.removeAttribute('href');
  parsed.setAttributeNS('http://www.w3.org/1999/xlink', 'xlink:href', '2');
  assert.equal(parsed.getAttribute('href'), null);
  assert.equal(parsed.hasAttribute('href'), false);
  assert.equal(parsed.getAttribute('xlink:href'), '2');
  const sibling = parsed.ownerDocument.createElement('a');
  sibling.setAttributeNS('http://www.w3.org/1999/xlink', 'xlink:href', '3');
  assert.equal(sibling.cloneNode().getAttribute('href'), null);
  el.setAttributeNS(null, 'plain', '1');
  assert.equal(el.getAttribute('plain'), '1');
  assert.equal(el.getAttributeNS('', 'plain'), '1');
  el.removeAttributeNS(null, 'plain');
  assert.equal(el.hasAttribute('plain'), false);
  assert.throws(() => el.setAttributeNS(null, 'a:b', ''), domError('NamespaceError'));
  assert.throws(() => el.getAttributeNS(null), TypeError);
  assert.throws(() => el.setAttributeNS('urn:x', 'xml:b', ''), domError('NamespaceError'));
  assert.throws(() => el.setAttributeNS('urn:x', 'xmlns', ''), domError('NamespaceError'));
  assert.throws(() => el.setAttributeNS('http://www.w3.org/2000/xmlns/', 'a', ''), domError('NamespaceError'));
  assert.throws(() => el.setAttributeNS(null, 'a b', ''), domError('InvalidCharacterError'));
  assert.throws(() => el.setAttributeNS('urn:x', ':a', ''), domError('InvalidCharacterError'));
});

test('Attr and NamedNodeMap: one object per attribute, live values, detached on removal', () => {
  const doc = parseHTML('<p id=x class=c>');
  const p = doc.getElementById('x');
  const map = p.attributes;
  assert.equal(map, p.attributes);
  assert.equal(map.length, 2);
  const id = map[0];
  assert.equal(id, map.item(0));
  assert.equal(id, map.getNamedItem('ID'));
  assert.equal(id, p.getAttributeNode('id'));
  assert.equal(map.id, id, 'named property');
  assert.equal(id.name, 'id');
  assert.equal(id.nodeName, 'id');
  assert.equal(id.nodeType, 2);
  assert.equal(id.ownerElement, p);
  assert.equal(id.ownerDocument, doc);
  assert.equal(id.parentNode, null);
  assert.equal(id.specified, true);
  p.setAttribute('id', 'y');
  assert.equal(id.value, 'y', 'reads through to the element');
  id.value = 'z';
  assert.equal(p.id, 'z');
  assert.deepEqual([...map].map((a) => a.name), ['id', 'class']);
  assert.deepEqual(Object.keys(map), ['0', '1'], 'named properties are not enumerable');
  assert.deepEqual(Object.getOwnPropertyNames(map), ['0', '1', 'id', 'class']);
  p.removeAttribute('id');
  assert.equal(id.ownerElement, null);
  assert.equal(id.value, 'z', 'a removed Attr keeps its last value');
  assert.equal(map.length, 1);
  assert.equal(map[1], undefined);
  // setAttributeNode, removeNamedItem
  const made = doc.createAttribute('DATA-NEW');
  assert.equal(made.name, 'data-new');
  made.value = 'v';
  assert.equal(p.setAttributeNode(made), null);
  assert.equal(p.getAttribute('data-new'), 'v');
  assert.equal(made.ownerElement, p);
  const other = doc.createElement('i');
  assert.throws(() => other.setAttributeNode(made), domError('InUseAttributeError'));
  assert.equal(map.removeNamedItem('data-new'), made);
  assert.equal(made.ownerElement, null);
  assert.throws(() => map.removeNamedItem('data-new'), domError('NotFoundError'));
  assert.throws(() => p.removeAttributeNode(made), domError('NotFoundError'));
  const klass = p.getAttributeNode('class');
  const replacement = doc.createAttribute('class');
  replacement.value = 'new';
  assert.equal(p.setAttributeNode(replacement), klass, 'returns the Attr it replaced');
  assert.equal(klass.ownerElement, null);
  assert.equal(klass.value, 'c');
  assert.equal(p.className, 'new');
});

test('classList: the DOMTokenList over class', () => {
  const doc = parseHTML('<p class="  a b  a ">');
  const p = doc.querySelector('p');
  const list = p.classList;
  assert.equal(list, p.classList);
  assert.equal(list.length, 2, 'duplicates count once');
  assert.equal(list[0], 'a');
  assert.equal(list.item(1), 'b');
  assert.equal(list.item(2), null);
  assert.equal(list[2], undefined);
  assert.deepEqual([...list], ['a', 'b']);
  assert.equal(list.value, '  a b  a ');
  list.add('c', 'a');
  assert.equal(p.className, 'a b c', 'the update steps write the serialized set');
  list.remove('a', 'zz');
  assert.equal(p.className, 'b c');
  assert.equal(list.toggle('b'), false);
  assert.equal(list.toggle('d'), true);
  assert.equal(list.toggle('d', true), true);
  assert.equal(list.toggle('e', false), false);
  assert.equal(p.className, 'c d');
  assert.equal(list.replace('c', 'd'), true);
  assert.equal(p.className, 'd');
  assert.equal(list.replace('missing', 'x'), false);
  assert.equal(list.contains('d'), true);
  assert.equal(String(list), 'd');
  p.classList = 'set whole';
  assert.equal(p.className, 'set whole');
  assert.throws(() => list.add(''), domError('SyntaxError'));
  assert.throws(() => list.add('a b'), domError('InvalidCharacterError'));
  assert.throws(() => list.replace('', 'x'), domError('SyntaxError'));
  assert.throws(() => list.toggle('a\tb'), domError('InvalidCharacterError'));
  assert.throws(() => list.supports('x'), TypeError);
  // no class attribute and nothing to write: none is added
  const q = doc.createElement('q');
  q.classList.remove('x');
  assert.equal(q.hasAttribute('class'), false);
});

test('dataset: data-* attributes by camel-cased name', () => {
  const doc = parseHTML('<p data-user-id=7 data-x=1 data-Upper=u>');
  const p = doc.querySelector('p');
  const ds = p.dataset;
  assert.equal(ds, p.dataset);
  assert.equal(ds.userId, '7');
  assert.equal(ds.upper, 'u', 'parsed names are lowercased');
  assert.equal(ds.missing, undefined);
  assert.deepEqual(Object.keys(ds), ['userId', 'x', 'upper']);
  ds.someValue = 3;
  assert.equal(p.getAttribute('data-some-value'), '3');
  assert.ok('someValue' in ds);
  delete ds.x;
  assert.equal(p.hasAttribute('data-x'), false);
  assert.throws(() => { ds['a-b'] = '1'; }, domError('SyntaxError'));
  assert.deepEqual({ ...ds }, { userId: '7', upper: 'u', someValue: '3' });
});

test('innerHTML and outerHTML, get and set', () => {
  const doc = parseHTML('<div id=d><p>a &amp; b</p></div><table id=t></table>');
  const d = doc.getElementById('d');
  assert.equal(d.innerHTML, '<p>a &amp; b</p>');
  assert.equal(d.outerHTML, '<div id="d"><p>a &amp; b</p></div>');
  d.innerHTML = '<i>x</i><b>y';
  assert.equal(d.innerHTML, '<i>x</i><b>y</b>');
  d.innerHTML = null;
  assert.equal(d.childNodes.length, 0);
  const t = doc.getElementById('t');
  t.innerHTML = '<tr><td>1</td></tr>';
  assert.equal(t.innerHTML, '<tbody><tr><td>1</td></tr></tbody>', 'parsed in the context of the element');
  const p = doc.createElement('p');
  d.append(p);
  p.outerHTML = '<span>1</span>2';
  assert.equal(d.innerHTML, '<span>1</span>2');
  assert.equal(p.parentNode, null);
  const detached = doc.createElement('p');
  detached.outerHTML = '<b></b>';
  assert.equal(detached.outerHTML, '<p></p>', 'no parent: nothing happens');
  assert.throws(() => { doc.documentElement.outerHTML = '<html></html>'; }, domError('NoModificationAllowedError'));
  const f = doc.createDocumentFragment();
  const inF = f.appendChild(doc.createElement('p'));
  inF.outerHTML = '<td>cell</td>';
  assert.equal(serialize(f), 'cell', 'in a fragment the context is body');
});

test('template: innerHTML and serialization use its content', () => {
  const doc = parseHTML('<template id=t><p>in</p></template>');
  const t = doc.getElementById('t');
  assert.equal(t.childNodes.length, 0);
  assert.equal(t.content.nodeType, 11);
  assert.equal(t.content, t.content);
  assert.equal(t.innerHTML, '<p>in</p>');
  t.innerHTML = '<tr><td>x</td></tr>';
  assert.equal(t.childNodes.length, 0, 'the markup goes into the content');
  assert.equal(t.content.firstChild.nodeName, 'TR');
  assert.equal(t.outerHTML, '<template id="t"><tr><td>x</td></tr></template>');
  // a template's ancestors are host-including ancestors of its content
  const outer = t.content.firstChild;
  assert.throws(() => outer.appendChild(t), domError('HierarchyRequestError'));
});

test('insertAdjacentHTML, insertAdjacentElement, insertAdjacentText', () => {
  const doc = parseHTML('<div id=d><p id=p>x</p></div>');
  const p = doc.getElementById('p');
  p.insertAdjacentHTML('beforebegin', '<i>1</i>');
  p.insertAdjacentHTML('AfterBegin', '<i>2</i>');
  p.insertAdjacentHTML('beforeend', '<i>3</i>');
  p.insertAdjacentHTML('afterend', '<i>4</i>');
  assert.equal(doc.getElementById('d').innerHTML, '<i>1</i><p id="p"><i>2</i>x<i>3</i></p><i>4</i>');
  assert.throws(() => p.insertAdjacentHTML('middle', 'x'), domError('SyntaxError'));
  assert.throws(() => doc.documentElement.insertAdjacentHTML('afterend', 'x'), domError('NoModificationAllowedError'));
  const b = doc.createElement('b');
  assert.equal(p.insertAdjacentElement('afterbegin', b), b);
  assert.equal(p.firstChild, b);
  p.insertAdjacentText('beforeend', '<t>');
  assert.equal(p.lastChild.data, '<t>');
  const loose = doc.createElement('q');
  assert.equal(loose.insertAdjacentElement('beforebegin', b), null, 'no parent: null');
  assert.throws(() => p.insertAdjacentElement('afterend', doc.createTextNode('x')), TypeError);
  assert.throws(() => p.insertAdjacentElement('nowhere', b), domError('SyntaxError'));
});

test('matches, closest, querySelector(All): selector errors are SyntaxError', () => {
  const doc = parseHTML('<ul class=menu><li><a href=#>x</a></li><li>y</li></ul>');
  const a = doc.querySelector('a');
  assert.equal(a.matches('ul a[href]'), true);
  assert.equal(a.webkitMatchesSelector('li > a'), true);
  assert.equal(a.closest('ul').className, 'menu');
  assert.equal(a.closest('a'), a);
  assert.equal(a.closest('table'), null);
  const all = doc.querySelectorAll('li');
  assert.equal(all.length, 2);
  assert.deepEqual(Object.keys(all), ['0', '1']);
  doc.querySelector('ul').append(doc.createElement('li'));
  assert.equal(all.length, 2, 'querySelectorAll is static');
  assert.equal(doc.querySelector('ul').querySelector('ul'), null, 'descendants only');
  for (const bad of ['', '[', 'a]', ':::before']) {
    assert.throws(() => doc.querySelector(bad), domError('SyntaxError'), bad);
    assert.throws(() => a.matches(bad), domError('SyntaxError'));
    assert.throws(() => a.closest(bad), domError('SyntaxError'));
  }
  // A pseudo-element is valid CSS that matches no element.
  assert.equal(doc.querySelector('a::before'), null);
  assert.equal(a.matches('::before'), false);
});

test('getElementsByTagName, getElementsByClassName: live collections', () => {
  const doc = parseHTML('<div><p class="a b">1</p><P class=a>2</P><span class=b></span></div>');
  const ps = doc.getElementsByTagName('P');
  assert.equal(ps, doc.getElementsByTagName('P'), 'the same collection for the same name');
  assert.equal(ps.length, 2);
  const all = doc.body.getElementsByTagName('*');
  assert.deepEqual([...all].map((e) => e.localName), ['div', 'p', 'p', 'span']);
  const a = doc.getElementsByClassName('a');
  const ab = doc.getElementsByClassName(' b  a ');
  assert.equal(a.length, 2);
  assert.equal(ab.length, 1);
  doc.querySelector('span').classList.add('a');
  assert.equal(a.length, 3, 'follows attribute changes');
  assert.equal(ab.length, 2);
  doc.querySelector('div').append(doc.createElement('p'));
  assert.equal(ps.length, 3, 'follows tree changes');
  assert.equal(doc.getElementsByClassName('').length, 0);
  assert.equal(doc.getElementsByTagNameNS('http://www.w3.org/1999/xhtml', 'p').length, 3);
  assert.equal(doc.getElementsByTagNameNS('*', 'span').length, 1);
  assert.equal(doc.getElementsByTagNameNS(null, 'p').length, 0);
});

test('forms: elements, labels, control, options', () => {
  const doc = parseHTML(
    '<form id=f><label id=l1 for=q>Q</label><input id=q><input type=image id=img>' +
      '<label id=l2>S <select id=s><option>a<option>b</select></label><input type=hidden id=h></form>' +
      '<input form=f id=outside><label for=h id=l3></label>',
  );
  const form = doc.getElementById('f');
  assert.deepEqual([...form.elements].map((e) => e.id), ['q', 's', 'h', 'outside'], 'image buttons left out');
  assert.equal(form.elements.q, doc.getElementById('q'));
  assert.equal(form.length, 4);
  assert.equal(doc.getElementById('l1').control, doc.getElementById('q'));
  assert.equal(doc.getElementById('l1').htmlFor, 'q');
  assert.equal(doc.getElementById('l2').control, doc.getElementById('s'));
  assert.equal(doc.getElementById('l3').control, null, 'a hidden input is not labelable');
  assert.deepEqual([...doc.getElementById('q').labels].map((l) => l.id), ['l1']);
  assert.equal(doc.getElementById('h').labels, null);
  const select = doc.getElementById('s');
  assert.deepEqual([...select.options].map((o) => o.textContent), ['a', 'b']);
  assert.equal(select.length, 2);
  select.append(doc.createElement('option'));
  assert.equal(select.options.length, 3, 'live');
});

test('form.elements: a RadioNodeList for a name several controls share', () => {
  const doc = parseHTML(
    '<form id=f><input type=radio name=r value=x><input type=radio name=r value=y checked>' +
      '<input type=radio name=r><input name=t id=r2><input id=t></form>',
  );
  const { elements } = doc.getElementById('f');
  assert.equal(Object.prototype.toString.call(elements), '[object HTMLFormControlsCollection]');
  assert.equal(elements.namedItem('nope'), null);
  assert.equal(elements.r2.localName, 'input', 'one control: the element');
  const radios = elements.r;
  assert.ok(radios instanceof RadioNodeList && radios instanceof NodeList);
  assert.equal(elements.namedItem('r'), radios, 'the same list by property and by namedItem');
  assert.equal(radios.length, 3);
  assert.equal(radios.value, 'y', 'the checked radio button');
  radios.value = 'x';
  assert.deepEqual([...doc.querySelectorAll('[checked]')].map((e) => e.getAttribute('value')), ['x']);
  radios.value = 'on';
  assert.equal(radios.value, 'on', 'no value attribute: "on"');
  radios.value = 'missing';
  assert.equal(radios.value, 'on', 'no radio button with that value: nothing changes');
  const shared = elements.t; // by name on one control, by id on another
  assert.equal(shared.length, 2);
  assert.equal(shared.value, '', 'no radio buttons');
  doc.getElementById('t').remove();
  assert.equal(shared.length, 1, 'live');
});

test('foreign elements: SVG and MathML names, namespaces and attributes as the parser adjusts them', () => {
  const doc = parseHTML('<svg viewBox="0 0 1 1"><foreignObject><p>x</p></foreignObject><use xlink:href="#a"/></svg><math><mi>x</mi></math>');
  const svg = doc.querySelector('svg');
  const [foreign, use] = svg.children;
  assert.equal(svg.namespaceURI, 'http://www.w3.org/2000/svg');
  assert.ok(svg instanceof SVGElement && !(svg instanceof HTMLElement));
  assert.equal(foreign.tagName, 'foreignObject', 'no upper-casing outside the HTML namespace');
  assert.equal(foreign.localName, 'foreignObject');
  assert.equal(foreign.firstChild.tagName, 'P');
  assert.equal(svg.getAttribute('viewBox'), '0 0 1 1', 'an SVG element keeps the attribute name case');
  assert.equal(svg.getAttribute('viewbox'), null);
  assert.equal(use.getAttribute('href'), null, 'by qualified name');
  assert.equal(use.getAttribute('xlink:href'), '#a');
  assert.equal(use.getAttributeNS('http://www.w3.org/1999/xlink', 'href'), '#a');
  assert.equal(use.attributes[0].prefix, 'xlink');
  assert.equal(doc.querySelector('mi').namespaceURI, 'http://www.w3.org/1998/Math/MathML');
  assert.equal(doc.getElementsByTagName('foreignObject').length, 1);
  assert.equal(doc.getElementsByTagName('foreignobject').length, 0);
  assert.equal(doc.getElementsByTagNameNS('http://www.w3.org/2000/svg', '*').length, 3);
  const rect = doc.createElementNS('http://www.w3.org/2000/svg', 'svg:Rect');
  assert.deepEqual([rect.namespaceURI, rect.prefix, rect.localName, rect.tagName], ['http://www.w3.org/2000/svg', 'svg', 'Rect', 'svg:Rect']);
  const upper = doc.createElementNS('http://www.w3.org/1999/xhtml', 'DIV');
  assert.equal(upper.localName, 'DIV', 'createElementNS keeps the case');
  svg.append(rect);
  assert.equal(rect.lookupNamespaceURI('svg'), 'http://www.w3.org/2000/svg');
  assert.equal(rect.lookupPrefix('http://www.w3.org/2000/svg'), 'svg');
  assert.ok(rect.isEqualNode(rect.cloneNode()));
  assert.ok(!rect.isEqualNode(doc.createElementNS('http://www.w3.org/2000/svg', 'Rect')), 'prefixes count');
  const moved = createDocument();
  moved.body.append(svg);
  assert.equal(svg.namespaceURI, 'http://www.w3.org/2000/svg', 'adoption keeps namespaces');
  assert.equal(use.getAttributeNS('http://www.w3.org/1999/xlink', 'href'), '#a');
  assert.equal(rect.tagName, 'svg:Rect');
});
