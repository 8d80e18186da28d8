'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { native, BASE, err, invalid, dump } = require('./helpers');
const { NativeDocument, parseHtmlDocumentNative } = native;

const hierarchy = err('operation would create an invalid DOM hierarchy');
const invalidParent = (index) => err(`invalid parent node id NodeId { index: ${index}, generation: 1 }`);
const negative = err('node id must be non-negative', 'InvalidArg');
const slot = (node) => node - BASE;
// The number the next created node will get: shows whether an operation added nodes.
const nextNumber = (doc) => doc.createComment('probe') + 1;

test('createHtmlFragment: contexts decide how markup is parsed', () => {
  const doc = new NativeDocument();
  const cases = [
    ['<p>a</p>b', 'body', '#document-fragment(P("a") "b")'],
    ['<tr><td>x</td></tr>', 'tbody', '#document-fragment(TR(TD("x")))'],
    ['<tr><td>x</td></tr>', 'TBODY', '#document-fragment(TR(TD("x")))'],
    ['<tr><td>x</td></tr>', 'div', '#document-fragment("x")'],
    ['<td>x</td>', 'tr', '#document-fragment(TD("x"))'],
    ['<tr><td>x', 'table', '#document-fragment(TBODY(TR(TD("x"))))'],
    ['<option>a<option>b', 'select', '#document-fragment(OPTION("a") OPTION("b"))'],
    ['<b>x</b>&amp;', 'title', '#document-fragment("<b>x</b>&")'],
    ['<b>x</b>&amp;', 'textarea', '#document-fragment("<b>x</b>&")'],
    ['<b>x</b>&amp;', 'style', '#document-fragment("<b>x</b>&amp;")'],
    ['<b>x</b>&amp;', 'script', '#document-fragment("<b>x</b>&amp;")'],
    ['<b>x</b>', 'plaintext', '#document-fragment("<b>x</b>")'],
    // A noscript context starts in the data state, while noscript inside stays raw text.
    ['<p>x</p><noscript><b>y</b></noscript>', 'noscript', '#document-fragment(P("x") NOSCRIPT("<b>y</b>"))'],
    ['<td>a</td>', 'template', '#document-fragment(TD("a"))'],
    // the context is an HTML element named svg: circle is an unknown HTML element here
    ['<circle/>x', 'svg', '#document-fragment(CIRCLE("x"))'],
    ['<head><body><p>x', 'html', '#document-fragment(HEAD BODY(P("x")))'],
    ['<frameset></frameset>', 'html', '#document-fragment(HEAD FRAMESET)'],
    // fragments start in no-quirks mode: the table closes the p, the </p> makes an empty one
    ['<p><table></table></p>x', 'unknown-element', '#document-fragment(P TABLE P "x")'],
    // a table inside a caption is moved out next to it
    ['<caption>c<table></table></caption>', 'table', '#document-fragment(CAPTION("c") TABLE)'],
    // no form element pointer, not even for a form context: a form start tag makes a form
    ['<form><input></form>x', 'form', '#document-fragment(FORM(INPUT) "x")'],
    ['', 'div', '#document-fragment'],
    // a byte-order mark is dropped only at the start of the markup
    ['\ufeffa\ufeff', 'div', '#document-fragment("a\ufeff")'],
    ['<!--c-->', 'div', '#document-fragment(<!--c-->)'],
  ];
  for (const [html, context, expected] of cases) {
    const fragment = doc.createHtmlFragment(html, context);
    assert.equal(doc.nodeType(fragment), 11);
    assert.equal(doc.parentNode(fragment), null);
    assert.equal(dump(doc, fragment), expected, `${html} in ${context}`);
  }
});

test('createHtmlFragment: slots used, and the context element left detached', () => {
  const doc = new NativeDocument();
  const first = nextNumber(doc);
  const fragment = doc.createHtmlFragment('<p>a</p>', 'TD');
  // fragment, then the context element, then the parser's html root, then the parsed nodes
  assert.equal(fragment, first);
  assert.equal(doc.nodeName(fragment + 1), 'TD');
  assert.equal(doc.parentNode(fragment + 1), null);
  assert.equal(doc.nodeName(fragment + 2), 'HTML');
  assert.equal(doc.parentNode(fragment + 2), null);
  assert.deepEqual(doc.childNodes(fragment + 2), []);
  assert.deepEqual(doc.childNodes(fragment), [fragment + 3]);
  // A template context element gets a content fragment of its own.
  const withTemplate = doc.createHtmlFragment('x', 'template');
  assert.equal(doc.nodeName(withTemplate + 1), 'TEMPLATE');
  assert.equal(doc.templateContent(withTemplate + 1), withTemplate + 2);
  assert.equal(doc.nodeName(withTemplate + 3), 'HTML');
});

test('createHtmlFragment: argument errors', () => {
  const doc = new NativeDocument();
  const stringExpected = (e) => e.code === 'StringExpected';
  assert.throws(() => doc.createHtmlFragment(1, 'div'), stringExpected);
  assert.throws(() => doc.createHtmlFragment('x'), stringExpected);
  assert.throws(() => NativeDocument.prototype.createHtmlFragment.call({}, 'x', 'div'), (e) => e.code === 'InvalidArg');
});

test('insertHtmlFragment: before a reference, at the end, and nothing for empty markup', () => {
  const doc = parseHtmlDocumentNative('<ul><li>b</li></ul>');
  const ul = doc.firstChild(doc.body());
  const [b] = doc.childNodes(ul);
  assert.equal(doc.insertHtmlFragment(ul, b, '<li>a</li>', 'ul'), true);
  assert.equal(doc.insertHtmlFragment(ul, null, '<li>c</li>x', 'ul'), true);
  assert.equal(doc.insertHtmlFragment(ul, undefined, '<li>d</li>', 'ul'), true);
  assert.equal(dump(doc, ul), 'UL(LI("a") LI("b") LI("c") "x" LI("d"))');

  const before = nextNumber(doc);
  assert.equal(doc.insertHtmlFragment(ul, null, '', 'ul'), false);
  // An empty fragment answers false before the reference is looked at.
  assert.equal(doc.insertHtmlFragment(ul, doc.body(), '', 'ul'), false);
  assert.equal(dump(doc, ul), 'UL(LI("a") LI("b") LI("c") "x" LI("d"))');
  assert.ok(nextNumber(doc) > before + 1); // the parses did add their nodes
});

test('insertHtmlFragment: errors, before and after the parse', () => {
  const doc = parseHtmlDocumentNative('<div><p>x</p></div>');
  const div = doc.firstChild(doc.body());
  const text = doc.createTextNode('t');

  // Invalid parent or reference: nothing changes, nothing is parsed.
  const before = nextNumber(doc);
  assert.throws(() => doc.insertHtmlFragment(BASE + 99999, null, '<i></i>', 'div'), invalid(99999));
  assert.throws(() => doc.insertHtmlFragment(div, BASE + 99999, '<i></i>', 'div'), invalid(99999));
  assert.throws(() => doc.insertHtmlFragment(-1, null, '<i></i>', 'div'), negative);
  assert.throws(() => doc.insertHtmlFragment(div, -5, '<i></i>', 'div'), negative);
  assert.throws(() => doc.insertHtmlFragment(div, 'x', '<i></i>', 'div'), (e) => e.code === 'NumberExpected');
  assert.equal(nextNumber(doc), before + 1);

  // The hierarchy is checked after the parse: the parsed nodes stay in their fragment.
  assert.throws(() => doc.insertHtmlFragment(div, doc.body(), '<i id=z></i>', 'div'), hierarchy);
  const [i] = doc.elementsById('z');
  const holder = doc.parentNode(i);
  assert.equal(doc.nodeType(holder), 11);
  assert.equal(doc.parentNode(holder), null);
  assert.throws(() => doc.insertHtmlFragment(text, null, '<i></i>', 'div'), invalidParent(slot(text)));
  // A kind that cannot have children fails even with empty markup.
  assert.throws(() => doc.insertHtmlFragment(text, null, '', 'div'), invalidParent(slot(text)));
  assert.equal(dump(doc, div), 'DIV(P("x"))');
});

test('fragment operations refresh the document pointers, also when they fail', () => {
  const doc = parseHtmlDocumentNative('<p>x</p>');
  const html = doc.documentElement();
  const body = doc.body();
  doc.removeChild(html, body);
  assert.equal(doc.body(), body); // stale until a parsing operation
  const p = doc.firstChild(body);
  assert.throws(() => doc.insertHtmlFragment(p, doc.head(), '<i></i>', 'p'), hierarchy);
  assert.equal(doc.body(), html);
  // The store is still the document's: it keeps working.
  assert.equal(doc.insertHtmlFragment(html, null, '<body><b>y</b>', 'html'), true);
  const newBody = doc.body();
  assert.notEqual(newBody, html);
  assert.equal(dump(doc, newBody), 'BODY(B("y"))');
  doc.removeChild(html, newBody);
  doc.createHtmlFragment('', 'div');
  assert.equal(doc.body(), html);
});

test('replaceWithHtmlFragment', () => {
  const doc = parseHtmlDocumentNative('<div><span>a</span><i>b</i></div>');
  const div = doc.firstChild(doc.body());
  const [span, i] = doc.childNodes(div);
  assert.equal(doc.replaceWithHtmlFragment(span, '<b>1</b>2', 'div'), true);
  assert.equal(dump(doc, div), 'DIV(B("1") "2" I("b"))');
  assert.equal(doc.parentNode(span), null);
  assert.equal(dump(doc, span), 'SPAN("a")'); // detached with its subtree

  // Without a parent: false, nothing parsed.
  const before = nextNumber(doc);
  assert.equal(doc.replaceWithHtmlFragment(span, '<b>x</b>', 'div'), false);
  assert.equal(nextNumber(doc), before + 1);
  // Empty markup removes the node.
  assert.equal(doc.replaceWithHtmlFragment(i, '', 'div'), true);
  assert.equal(dump(doc, div), 'DIV(B("1") "2")');
  assert.throws(() => doc.replaceWithHtmlFragment(BASE + 99999, 'x', 'div'), invalid(99999));
  assert.throws(() => doc.replaceWithHtmlFragment(-1, 'x', 'div'), negative);
  // A Text node can be replaced too.
  const [, two] = doc.childNodes(div);
  assert.equal(doc.replaceWithHtmlFragment(two, 'x', 'div'), true);
  assert.equal(dump(doc, div), 'DIV(B("1") "x")');
});

test('setInnerHtml on elements: old children detached, context from the element', () => {
  const doc = parseHtmlDocumentNative('<table><tbody id=tb><tr><td>old</td></tr></tbody></table><p id=p>q</p>');
  const tbody = doc.elementById(doc.documentNode(), 'tb');
  const [oldRow] = doc.childNodes(tbody);
  doc.setInnerHtml(tbody, '<tr><td>new</td></tr>');
  assert.equal(dump(doc, tbody), 'TBODY(TR(TD("new")))');
  assert.equal(doc.parentNode(oldRow), null);
  assert.equal(dump(doc, oldRow), 'TR(TD("old"))');

  // The target itself is the root of the repair and is not examined: a table child of
  // the p, or of a caption, stays where it is.
  const p = doc.elementById(doc.documentNode(), 'p');
  doc.setInnerHtml(p, '<table></table>');
  assert.equal(dump(doc, p), 'P(TABLE)');
  const caption = doc.createElement('caption');
  doc.setInnerHtml(caption, 'c<table></table>');
  assert.equal(dump(doc, caption), 'CAPTION("c" TABLE)');
  doc.setInnerHtml(p, '');
  assert.equal(dump(doc, p), 'P');

  doc.setInnerHtmlWithContext(p, '<td>c</td>', 'TR');
  assert.equal(dump(doc, p), 'P(TD("c"))');
  const frag = doc.createDocumentFragment();
  doc.setInnerHtml(frag, '<tr><td>x</td></tr><li>y');
  assert.equal(dump(doc, frag), '#document-fragment("x" LI("y"))'); // context div
});

test('setInnerHtml on a template fills its own children, not its content', () => {
  const doc = parseHtmlDocumentNative('<template id=t><b>content</b></template>');
  const t = doc.elementById(doc.documentNode(), 't');
  doc.setInnerHtml(t, '<td>x</td>'); // context "template": the td is kept
  assert.equal(dump(doc, t), 'TEMPLATE(TD("x"))');
  assert.equal(dump(doc, doc.templateContent(t)), '#document-fragment(B("content"))');
  assert.equal(doc.serializeNode(t), '<template id="t"><b>content</b></template>');
  assert.equal(doc.serializeChildren(t), '<td>x</td>');
});

test('setInnerHtml on the document: context html, root dissolved, pointers recomputed', () => {
  const doc = parseHtmlDocumentNative('<!DOCTYPE html><p>old</p>');
  const oldChildren = doc.childNodes(doc.documentNode());
  doc.setInnerHtml(doc.documentNode(), '<title>t</title><p>new');
  assert.equal(dump(doc, doc.documentNode()), '#document(HEAD(TITLE("t")) BODY(P("new")))');
  for (const c of oldChildren) assert.equal(doc.parentNode(c), null);
  assert.equal(doc.documentElement(), doc.documentNode());
  assert.equal(doc.head(), doc.firstChild(doc.documentNode()));
  assert.equal(doc.body(), doc.lastChild(doc.documentNode()));
  assert.equal(doc.documentType(), null);
});

test('setInnerHtml: node kinds that cannot have children, dead and negative nodes', () => {
  const doc = new NativeDocument();
  const text = doc.createTextNode('t');
  const comment = doc.createComment('c');
  const doctype = doc.createDocumentType('html', '', '');
  const before = nextNumber(doc);
  for (const node of [text, comment, doctype]) {
    assert.throws(() => doc.setInnerHtml(node, '<b></b>'), invalidParent(slot(node)));
    assert.throws(() => doc.setInnerHtmlWithContext(node, '<b></b>', 'div'), invalidParent(slot(node)));
  }
  assert.throws(() => doc.setInnerHtml(BASE + 99999, 'x'), invalid(99999));
  assert.throws(() => doc.setInnerHtml(-1, 'x'), negative);
  assert.throws(() => doc.setInnerHtmlWithContext(-1, 'x', 'div'), negative);
  assert.throws(() => doc.setInnerHtml(doc.body(), 5), (e) => e.code === 'StringExpected');
  assert.equal(nextNumber(doc), before + 1);
  assert.equal(doc.nodeValue(text), 't');
});

test('a million nested elements through setInnerHtml', () => {
  const depth = 1_000_000;
  const doc = new NativeDocument();
  doc.setInnerHtml(doc.body(), '<div>'.repeat(depth));
  let node = doc.body();
  let levels = 0;
  for (let next = doc.firstChild(node); next !== null; next = doc.firstChild(node)) {
    node = next;
    levels++;
  }
  assert.equal(levels, depth);
  const fragment = doc.createHtmlFragment('<span>'.repeat(depth), 'div');
  assert.equal(doc.serializeNode(fragment).length, depth * '<span></span>'.length);
});
