'use strict';
// The TreeView cases, run twice: by views.test.js with views over the store's records and
// by views-fallback.test.js with views turned off (NATIVE_CORE_TREE_VIEWS=0, as where the
// runtime refuses external buffers). Either way every read must equal the method's.
const test = require('node:test');
const assert = require('node:assert/strict');

const BASE = 4294967296;

// What a call gives: its value, or its error's code and message.
function outcome(f) {
  try {
    return { value: f() };
  } catch (e) {
    return { error: `${e.code}: ${e.message}` };
  }
}

// The name an element's name id stands for; other nodes named from nodeName.
const expectedName = (doc, n) => {
  if (doc.nodeType(n) !== 1) {
    const localName = doc.nodeName(n).toLowerCase();
    return { namespaceURI: 'http://www.w3.org/1999/xhtml', prefix: null, localName, qualifiedName: localName };
  }
  const [namespaceURI, prefix, localName] = doc.nameInfo(doc.elementNameId(n));
  return { namespaceURI, prefix, localName, qualifiedName: prefix === null ? localName : `${prefix}:${localName}` };
};

// Each read of the view beside the method (or composition of methods) it must equal.
const reads = [
  ['parent', (d, n) => d.parentNode(n)],
  ['firstChild', (d, n) => d.firstChild(n)],
  ['lastChild', (d, n) => d.lastChild(n)],
  ['nextSibling', (d, n) => d.nextSibling(n)],
  ['previousSibling', (d, n) => d.previousSibling(n)],
  ['nodeType', (d, n) => d.nodeType(n)],
  ['hasChildNodes', (d, n) => d.firstChild(n) !== null],
  ['firstElementChild', (d, n) => d.firstElementChild(n)],
  ['lastElementChild', (d, n) => d.lastElementChild(n)],
  ['nextElementSibling', (d, n) => d.nextElementSibling(n)],
  ['previousElementSibling', (d, n) => d.previousElementSibling(n)],
  ['childElementCount', (d, n) => d.childElementCount(n)],
  ['childNodes', (d, n) => d.childNodes(n)],
  ['elementName', (d, n) => expectedName(d, n)],
  ['nameId', (d, n) => (d.nodeType(n) === 1 ? d.elementNameId(n) : null)],
];

// The reads by slot index (node number - 2^32), beside the node-number read they must
// equal; links come back as slot indexes, -1 for none.
const slotReads = [
  ['parentAt', 'parent', true],
  ['firstChildAt', 'firstChild', true],
  ['lastChildAt', 'lastChild', true],
  ['nextSiblingAt', 'nextSibling', true],
  ['previousSiblingAt', 'previousSibling', true],
  ['nodeTypeAt', 'nodeType', false],
  ['elementNameAt', 'elementName', false],
];
const byName = new Map(reads);

// Node numbers of every slot, found by asking nodeType until the first invalid one.
function allNodes(doc) {
  const out = [];
  for (let n = BASE; outcome(() => doc.nodeType(n)).error === undefined; n++) out.push(n);
  return out;
}

// Converted to a number, it would run code of the caller's inside the read.
const ranCode = { valueOf: () => { throw new Error('valueOf ran'); } };

// Every read of every node (and of a few numbers that name none) equals the method's.
function assertSameReads(view, doc, step) {
  const nodes = allNodes(doc);
  const odd = [BASE + nodes.length, BASE + nodes.length + 1000, -1, 0, 5, BASE + 0.5, 2 * BASE, NaN, 2 ** 53, '4294967296', null, undefined, 12n, ranCode];
  for (const n of [...nodes, ...odd]) {
    for (const [name, method] of reads) {
      const got = outcome(() => view[name](n));
      const want = outcome(() => method(doc, n));
      assert.deepStrictEqual(got, want, `${step}: ${name}(${String(n)})`);
      if (name === 'elementName' && got.value) assert.ok(Object.isFrozen(got.value));
    }
    const slot = typeof n === 'number' ? n - BASE : n;
    for (const [name, numbered, link] of slotReads) {
      const got = outcome(() => view[name](slot));
      const want = outcome(() => byName.get(numbered)(doc, n));
      if (link && 'value' in want) want.value = want.value === null ? -1 : want.value - BASE;
      assert.deepStrictEqual(got, want, `${step}: ${name}(${String(slot)})`);
    }
  }
  return nodes.length;
}

module.exports = function viewCases({ TreeView, treeView, NativeDocument, parseHtmlDocumentNative, usesViews }) {
  test('a view says whether it reads the store memory', () => {
    assert.equal(treeView(new NativeDocument()).usesViews, usesViews);
  });

  test('every mutation method: view reads equal the methods after each step', () => {
    const doc = parseHtmlDocumentNative(
      '<!DOCTYPE html><title>t</title><ul id=list><li>one<li class=x>two<!--c--><li>three</ul><template><b>t</b></template><svg><linearGradient/></svg><É>x</É>',
    );
    const view = new TreeView(doc);
    const body = doc.body();
    const list = doc.elementById(doc.documentNode(), 'list');
    const gradient = doc.querySelector(doc.documentNode(), 'svg > *');
    const steps = [
      ['parsed', () => {}],
      ['createElement + appendChild', () => doc.appendChild(body, doc.createElement('DiV'))],
      ['insertBefore', () => doc.insertBefore(list, doc.createTextNode('t'), doc.firstChild(list))],
      ['insertBefore null', () => doc.insertBefore(list, doc.createComment('end'), null)],
      ['removeChild', () => doc.removeChild(list, doc.lastElementChild(list))],
      ['replaceChild', () => doc.replaceChild(list, doc.createElement('p'), doc.firstElementChild(list))],
      ['replaceChildren', () => doc.replaceChildren(body, [list, doc.createElement('section'), doc.createTextNode('x')])],
      ['appendChildren', () => doc.appendChildren(list, [doc.createElement('li'), doc.createElement('li')])],
      ['appendDocumentFragment', () => {
        const f = doc.createDocumentFragment();
        doc.appendChild(f, doc.createElement('em'));
        doc.appendChild(f, doc.createTextNode('y'));
        doc.appendDocumentFragment(list, f);
      }],
      ['insertDocumentFragment', () => {
        const f = doc.createDocumentFragment();
        doc.appendChild(f, doc.createElement('i'));
        doc.insertDocumentFragment(list, f, doc.firstChild(list));
      }],
      ['appendTextChild', () => doc.appendTextChild(list, 'more')],
      ['appendChildWithTextInit', () => doc.appendChildWithTextInit(body, doc.createElement('h1'), 'head')],
      ['appendChildWithElementInit', () => doc.appendChildWithElementInit(body, doc.createElement('a'), ['href'], ['#'], 'link')],
      ['appendChildWithAttributeAndTextInit', () => doc.appendChildWithAttributeAndTextInit(body, doc.createElement('q'), 'cite', 'u', 'said')],
      ['setTextContent', () => doc.setTextContent(doc.lastElementChild(body), 'replaced')],
      ['setNodeValue + normalizeSubtree', () => {
        doc.appendTextChild(list, 'a');
        doc.appendTextChild(list, '');
        doc.normalizeSubtree(list);
      }],
      ['cloneNode deep, appended', () => doc.appendChild(body, doc.cloneNode(list, true))],
      ['cloneNode shallow, detached', () => doc.cloneNode(doc.documentNode(), false)],
      ['clearChildren', () => doc.clearChildren(list)],
      ['createHtmlFragment', () => doc.createHtmlFragment('<tr><td>cell</td></tr>', 'tbody')],
      ['insertHtmlFragment', () => doc.insertHtmlFragment(body, doc.firstChild(body), '<p>a<p>b', 'body')],
      ['replaceWithHtmlFragment', () => doc.replaceWithHtmlFragment(doc.firstChild(body), '<math><mi>x</mi></math>', 'body')],
      ['setInnerHtml', () => doc.setInnerHtml(list, '<li>1</li><li>2</li>'.repeat(50))],
      ['setInnerHtmlWithContext', () => doc.setInnerHtmlWithContext(list, '<td>c', 'tr')],
      ['createElementNS, prefixed', () => doc.appendChild(body, doc.createElementNS('http://www.w3.org/2000/svg', 'svg', 'rect'))],
      ['doctype created and appended', () => doc.appendChild(doc.createDocumentFragment(), doc.createDocumentType('html', '', ''))],
      ['failed hierarchy change', () => assert.throws(() => doc.appendChild(list, doc.documentNode()))],
      ['removed subtree', () => doc.removeChild(doc.parentNode(list), list)],
    ];
    for (const [step, run] of steps) {
      run();
      assertSameReads(view, doc, step);
    }
    // A name read again is the same object; its fields as the DOM reports them.
    const li = doc.createElement('LI');
    assert.equal(view.elementName(li), view.elementName(doc.createElement('li')));
    assert.equal(view.elementName(li).qualifiedName, 'li');
    assert.deepEqual({ ...view.elementName(gradient) }, {
      namespaceURI: 'http://www.w3.org/2000/svg',
      prefix: null,
      localName: 'linearGradient',
      qualifiedName: 'linearGradient',
    });
  });

  test('growth of the tables past many capacity steps, in small and large steps', () => {
    const doc = new NativeDocument();
    const view = treeView(doc);
    let parent = doc.body();
    let total = 0;
    for (let round = 0; round < 12; round++) {
      const n = 2 ** round;
      for (let i = 0; i < n; i++) {
        const e = doc.createElement(i % 3 ? 'span' : `x-${round}`);
        doc.appendChild(parent, e);
        if (i % 7 === 0) parent = e;
        doc.appendChild(e, doc.createTextNode('t'));
      }
      // A read between creations: the view has to follow every table move.
      assert.equal(view.parent(doc.lastChild(parent)), parent);
      total = assertSameReads(view, doc, `round ${round}`);
    }
    doc.setInnerHtml(doc.body(), '<div><p>x</p></div>'.repeat(5000));
    assert.ok(assertSameReads(view, doc, 'setInnerHtml') > total);
  });

  test('many documents, each with its own view and names', () => {
    const docs = [];
    for (let i = 0; i < 200; i++) {
      const doc = parseHtmlDocumentNative(`<div id=d${i}>${'<p>x</p>'.repeat(i % 9)}<t${i}></t${i}></div>`);
      docs.push([doc, treeView(doc)]);
    }
    for (const [i, [doc, view]] of docs.entries()) {
      doc.appendChild(doc.body(), doc.createElement(i % 2 ? 'p' : 'section'));
      assert.equal(view, treeView(doc));
      const custom = doc.querySelector(doc.documentNode(), `t${i}`);
      assert.equal(view.elementName(custom).localName, `t${i}`);
      if (i % 20 === 0) assertSameReads(view, doc, `document ${i}`);
    }
  });

  test('what is not a document is refused as by the methods; replaced methods and globals change nothing', () => {
    const unwrap = (e) => e.message === 'Failed to unwrap exclusive reference of `NativeDocument` type from napi value';
    for (const x of [{}, null, 5, Object.create(NativeDocument.prototype)]) {
      assert.throws(() => treeView(x), unwrap);
      assert.throws(() => new TreeView(x), unwrap);
    }
    const doc = parseHtmlDocumentNative('<p>a</p>');
    const view = new TreeView(doc);
    const saved = [NativeDocument.prototype.parentNode, NativeDocument.prototype.nameInfo, Array.prototype.push, Reflect.apply, Object.freeze];
    const hijacked = () => {
      throw new Error('hijacked');
    };
    NativeDocument.prototype.parentNode = NativeDocument.prototype.nameInfo = hijacked;
    Array.prototype.push = Reflect.apply = Object.freeze = hijacked;
    let results;
    try {
      const p = doc.firstChild(doc.body());
      results = [view.parent(doc.body()), view.childNodes(doc.body()), view.elementName(p).localName, outcome(() => view.parent(BASE + 1e6)).error];
    } finally {
      [NativeDocument.prototype.parentNode, NativeDocument.prototype.nameInfo, Array.prototype.push, Reflect.apply, Object.freeze] = saved;
    }
    assert.deepEqual(results, [doc.documentElement(), doc.childNodes(doc.body()), 'p', 'GenericFailure: invalid node id NodeId { index: 1000000, generation: 1 }']);
  });

  // The DOM's getters read the slot records (or, with views off, the methods): after every
  // step each held node object must report what the node-number methods say, including
  // objects whose node moved to another document's store (adoption copies the subtree),
  // and after the tables grew past several capacity steps.
  test('DOM navigation equals the methods through adoption and table growth', () => {
    const dom = require('../dom');
    const a = dom.parseHTML('<ul><li>1<li><b>2</b><li>3</ul><p>x</p>');
    const b = dom.parseHTML('<div id=t></div>');
    const held = [];
    const hold = (root) => {
      for (let n = root; n; n = n.firstChild ?? n.nextSibling ?? n.parentNode?.nextSibling) {
        held.push(n);
        if (held.length > 5000) break;
      }
    };
    const links = [
      ['parentNode', 'parentNode'], ['firstChild', 'firstChild'], ['lastChild', 'lastChild'],
      ['nextSibling', 'nextSibling'], ['previousSibling', 'previousSibling'],
      ['firstElementChild', 'firstElementChild'], ['nextElementSibling', 'nextElementSibling'],
    ];
    const check = (step) => {
      for (const node of held) {
        const nd = dom.nativeOf(node);
        const id = dom.idOf(node);
        for (const [getter, method] of links) {
          if (node[getter] === undefined) continue; // not on this interface
          assert.equal(node[getter], dom.nodeFor(node, nd[method](id)), `${step}: ${getter} of ${node.nodeName}`);
        }
        assert.equal(node.hasChildNodes(), nd.firstChild(id) !== null, `${step}: hasChildNodes`);
        if (nd.nodeType(id) === 1) assert.equal(node.nodeName, nd.nodeName(id), `${step}: nodeName`);
      }
    };
    hold(a);
    check('parsed');
    const ul = a.querySelector('ul');
    b.getElementById('t').append(ul); // adopted: every held node of the list now lives in b
    assert.equal(ul.ownerDocument, b);
    check('adopted');
    const t = b.getElementById('t');
    for (let round = 0; round < 10; round++) {
      for (let i = 0; i < 2 ** round; i++) t.append(b.createElement(i % 2 ? 'span' : 'svg:x'), 'text');
      check(`growth ${round}`);
    }
    t.innerHTML = '<i>a</i>b'.repeat(300);
    hold(t);
    check('innerHTML');
  });
};
