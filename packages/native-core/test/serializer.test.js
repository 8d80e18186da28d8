'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { native, BASE, err, invalid } = require('./helpers');
const { NativeDocument, parseHtmlDocumentNative } = native;

const NBSP = '\u00a0';

function element(doc, name, attributes = {}, ...children) {
  const e = doc.createElement(name);
  for (const [k, v] of Object.entries(attributes)) doc.setAttribute(e, k, v);
  for (const c of children) doc.appendChild(e, typeof c === 'string' ? doc.createTextNode(c) : c);
  return e;
}

test('serializeNode: escaping of text and attribute values', () => {
  const doc = new NativeDocument();
  const cases = [
    [element(doc, 'div', { title: 'a"b&c<d>e' }), '<div title="a&quot;b&amp;c&lt;d>e"></div>'],
    [doc.createTextNode(`a<b>&c${NBSP}`), 'a&lt;b&gt;&amp;c&nbsp;'],
    // > and no-break space stay raw in attribute values
    [element(doc, 'p', { 'data-x': `>${NBSP}'` }), `<p data-x=">${NBSP}'"></p>`],
    // empty values are written out; names are written as stored
    [element(doc, 'input', { hidden: '', 'a"b': 'x' }), '<input hidden="" a"b="x">'],
    // no raw-text exception: script, style, textarea text is escaped like any text
    [element(doc, 'script', {}, 'if (a < b) {}'), '<script>if (a &lt; b) {}</script>'],
    [element(doc, 'style', {}, 'a > b { }'), '<style>a &gt; b { }</style>'],
    [element(doc, 'textarea', {}, '&amp;'), '<textarea>&amp;amp;</textarea>'],
    // multi-byte text next to the escapes is untouched: é, Â (C3 82), €, an emoji
    [doc.createTextNode(`é${NBSP}Â €😀&`), 'é&nbsp;Â €😀&amp;'],
    [doc.createTextNode(''), ''],
    [doc.createComment('a-->b'), '<!--a-->b-->'],
    [doc.createComment('<&>'), '<!--<&>-->'],
    [element(doc, 'DIV', { Class: 'A' }), '<div Class="A"></div>'],
  ];
  for (const [node, expected] of cases) assert.equal(doc.serializeNode(node), expected);
});

test('serializeNode: doctype forms, written without escaping', () => {
  const doc = new NativeDocument();
  const cases = [
    [['html', '', ''], '<!DOCTYPE html>'],
    [['html', 'p', ''], '<!DOCTYPE html PUBLIC "p">'],
    [['html', 'p', 's'], '<!DOCTYPE html PUBLIC "p" "s">'],
    [['html', '', 's'], '<!DOCTYPE html SYSTEM "s">'],
    [['', '', ''], '<!DOCTYPE >'],
    [['a&b', '"', '<'], '<!DOCTYPE a&b PUBLIC """ "<">'],
  ];
  for (const [args, expected] of cases) assert.equal(doc.serializeNode(doc.createDocumentType(...args)), expected);
});

test('serializeNode: void elements are exactly the fixed list', () => {
  const doc = new NativeDocument();
  const voids = ['area', 'base', 'br', 'col', 'embed', 'hr', 'img', 'input', 'link', 'meta', 'param', 'source', 'track', 'wbr'];
  for (const name of voids) {
    // children appended to a void element are not shown
    const e = element(doc, name, {}, 'x', doc.createElement('b'));
    assert.equal(doc.serializeNode(e), `<${name}>`);
  }
  assert.equal(doc.serializeNode(element(doc, 'img', { src: 'x' })), '<img src="x">');
  for (const name of ['frame', 'keygen', 'basefont', 'bgsound', 'menuitem', 'image', 'brx', 'b', '']) {
    assert.equal(doc.serializeNode(doc.createElement(name)), `<${name}></${name}>`);
  }
});

test('serializeNode: containers, documents and fragments', () => {
  const fresh = new NativeDocument();
  assert.equal(fresh.serializeNode(fresh.documentNode()), '<html><head></head><body></body></html>');
  assert.equal(fresh.serializeNode(fresh.createDocumentFragment()), '');

  const frag = fresh.createDocumentFragment();
  fresh.appendChild(frag, element(fresh, 'a', { href: '?a=1&b=2' }, 'x'));
  fresh.appendChild(frag, fresh.createTextNode('y'));
  fresh.appendChild(frag, fresh.createComment('z'));
  assert.equal(fresh.serializeNode(frag), '<a href="?a=1&amp;b=2">x</a>y<!--z-->');
  assert.equal(fresh.serializeChildren(frag), '<a href="?a=1&amp;b=2">x</a>y<!--z-->');

  const doc = parseHtmlDocumentNative('<!DOCTYPE html><title>t</title><p id=a>x<br>y</p><!--c-->');
  assert.equal(
    doc.serializeNode(doc.documentNode()),
    '<!DOCTYPE html><html><head><title>t</title></head><body><p id="a">x<br>y</p><!--c--></body></html>',
  );
  assert.equal(doc.serializeChildren(doc.body()), '<p id="a">x<br>y</p><!--c-->');
  assert.equal(doc.serializeChildren(doc.createTextNode('x')), '');
});

test('templates: serializeNode shows the content fragment, serializeChildren the own children', () => {
  const doc = parseHtmlDocumentNative('<template><p></p></template>');
  const template = doc.firstChild(doc.head());
  assert.equal(doc.serializeNode(template), '<template><p></p></template>');
  assert.equal(doc.serializeChildren(template), '');

  // Own children never show once a template has content, even an empty one.
  doc.appendChild(template, doc.createTextNode('own'));
  assert.equal(doc.serializeNode(template), '<template><p></p></template>');
  assert.equal(doc.serializeChildren(template), 'own');
  const empty = doc.createElement('template');
  doc.appendChild(empty, doc.createElement('b'));
  assert.equal(doc.serializeNode(empty), '<template></template>');
  // Nested templates show each content in turn.
  const nested = parseHtmlDocumentNative('<template><template>a</template>b</template>');
  assert.equal(nested.serializeNode(nested.firstChild(nested.head())), '<template><template>a</template>b</template>');
});

test('templates moved into their own content are written once, not forever', () => {
  // The store allows this (the content fragment is no ancestor of its template); a
  // naive walk would loop without end.
  const doc = new NativeDocument();
  const t = doc.createElement('template');
  const content = doc.templateContent(t);
  const div = element(doc, 'div', {}, 'x');
  doc.appendChild(content, div);
  doc.appendChild(div, t);
  assert.equal(doc.serializeNode(t), '<template><div>x<template></template></div></template>');
  assert.equal(doc.serializeNode(div), '<div>x<template><div>x<template></template></div></template></div>');

  // Two templates holding each other.
  const a = doc.createElement('template');
  const b = doc.createElement('template');
  doc.appendChild(doc.templateContent(a), b);
  doc.appendChild(doc.templateContent(b), a);
  assert.equal(doc.serializeNode(a), '<template><template><template></template></template></template>');
  assert.equal(doc.textContent(a), '');
});

test('textContent', () => {
  const doc = parseHtmlDocumentNative('<div>a<!--x--><b>c</b></div><template>t</template><p>&lt;&nbsp;</p>');
  const div = doc.firstChild(doc.body());
  assert.equal(doc.textContent(div), 'ac');
  assert.equal(doc.textContent(doc.firstChild(div)), 'a');
  assert.equal(doc.textContent(doc.childNodes(div)[1]), '');
  assert.equal(doc.textContent(doc.documentNode()), `ac<${NBSP}`); // template contents are not children
  assert.equal(doc.textContent(doc.createDocumentType('html', 'p', 's')), '');
  assert.equal(doc.textContent(doc.createDocumentFragment()), '');
});

test('serializer methods: invalid and negative nodes', () => {
  const doc = new NativeDocument();
  for (const method of ['serializeNode', 'serializeChildren', 'textContent']) {
    assert.throws(() => doc[method](BASE + 99), invalid(99));
    assert.throws(() => doc[method](0), invalid(0, 0));
    assert.throws(() => doc[method](-1), err('node id must be non-negative', 'InvalidArg'));
    assert.throws(() => doc[method]('x'), (e) => e.code === 'NumberExpected');
  }
});

test('a million nested elements serialize and give their text without recursion', () => {
  const depth = 1_000_000;
  const doc = parseHtmlDocumentNative(`${'<div>'.repeat(depth)}x`);
  const html = doc.serializeNode(doc.body());
  assert.equal(html.length, '<body></body>'.length + depth * '<div></div>'.length + 1);
  assert.ok(html.startsWith('<body><div><div>'));
  assert.equal(html.indexOf('x'), '<body>'.length + depth * '<div>'.length);
  assert.ok(html.endsWith('</div></div></body>'));
  assert.equal(doc.textContent(doc.documentNode()), 'x');
  assert.equal(doc.serializeChildren(doc.body()).length, html.length - '<body></body>'.length);

  // The same depth built by hand, through template contents at every level.
  const built = new NativeDocument();
  let parent = built.body();
  for (let i = 0; i < 100_000; i++) {
    const t = built.createElement('template');
    built.appendChild(parent, t);
    parent = built.templateContent(t);
  }
  built.appendChild(parent, built.createTextNode('<'));
  const out = built.serializeNode(built.body());
  assert.equal(out.indexOf('&lt;'), '<body>'.length + 100_000 * '<template>'.length);
  assert.ok(out.endsWith('</template></template></body>'));
  assert.equal(out.length, '<body></body>'.length + 100_000 * '<template></template>'.length + 4);
});

test('strings come back exactly: ASCII, Latin-1, BMP and astral text at every alignment', () => {
  const doc = new NativeDocument();
  const samples = ['', 'a', 'é', 'ÿ\u0080', '€', '😀', '\u00a0', '\ufffd', '\u0000x', 'a\u07ff\u0800\uffff'];
  for (const sample of samples) {
    for (let pad = 0; pad < 34; pad += 3) {
      const text = `${'x'.repeat(pad)}${sample}${'y'.repeat(pad % 17)}`;
      const node = doc.createTextNode(text);
      assert.equal(doc.textContent(node), text);
      assert.equal(doc.nodeValue(node), text);
    }
  }
  const big = `${'a'.repeat(100_000)}é${'b'.repeat(100_000)}😀`;
  assert.equal(doc.textContent(doc.createTextNode(big)), big);
});

test('large results in each string form stay intact while later ones are made and collected', () => {
  // From 8 KiB on a result is handed to the engine without a copy; each form is checked,
  // and the first results are read again after enough others to force collections.
  const doc = new NativeDocument();
  const escape = (t) => t.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/\u00a0/g, '&nbsp;');
  const forms = [
    ['ascii', 'a<b'.repeat(60_000)],
    ['latin-1', `é${NBSP}x`.repeat(60_000)],
    ['utf-16', '€😀&'.repeat(40_000)],
  ];
  const held = [];
  for (const [form, text] of forms) {
    const p = doc.appendChild(doc.body(), element(doc, 'p', { title: 'x&"<' }, text));
    const expected = [`<p title="x&amp;&quot;&lt;">${escape(text)}</p>`, escape(text), text];
    const results = [doc.serializeNode(p), doc.serializeChildren(p), doc.textContent(p)];
    // Plain comparisons: a failing deepEqual would print megabytes.
    results.forEach((r, i) => assert.ok(r === expected[i], `${form} result ${i}`));
    held.push([form, results, expected]);
  }
  for (let i = 0; i < 600; i++) assert.ok(doc.serializeNode(doc.body()).length > 1_000_000);
  global.gc?.();
  for (const [form, results, expected] of held)
    results.forEach((r, i) => assert.ok(r === expected[i], `${form} result ${i} after collections`));
});

test('every place a character can come from decides the string form, small and large', () => {
  // The result's form (one byte per character or two) follows the largest character
  // written, wherever it comes from; a miss would garble the result.
  const places = [
    (c) => [`<p>${c}</p>`, `<p>${c}</p>`],
    (c) => [`<p title="${c}"></p>`, `<p title="${c}"></p>`],
    (c) => [`<p d${c}="v"></p>`, `<p d${c}="v"></p>`],
    (c) => [`<x${c}>t</x${c}>`, `<x${c}>t</x${c}>`],
    (c) => [`<!--${c}-->`, `<!--${c}-->`],
    (c) => [`<p>${'a'.repeat(40)}${c}${'b'.repeat(30)}</p>`, `<p>${'a'.repeat(40)}${c}${'b'.repeat(30)}</p>`],
  ];
  for (const c of ['é', 'ÿ', '\u0080', 'Ā', '€', '😀']) {
    for (const place of places) {
      for (const pad of [0, 140_000]) {
        const [html, serialized] = place(c);
        const filler = pad ? `<div>${'z'.repeat(pad)}</div>` : '';
        const doc = parseHtmlDocumentNative(`<!DOCTYPE html><body>${filler}${html}</body>`);
        const expected = `<!DOCTYPE html><html><head></head><body>${filler}${serialized}</body></html>`;
        const out = doc.serializeNode(doc.documentNode());
        assert.ok(out === expected, `${JSON.stringify(c)} in ${html.slice(0, 20)}, pad ${pad}`);
        assert.equal(doc.serializeChildren(doc.body()), filler + serialized);
      }
    }
  }
  const doc = parseHtmlDocumentNative(`<!DOCTYPE \u00e9t\u00e9><p>x</p>`);
  assert.equal(doc.serializeNode(doc.documentNode()), '<!DOCTYPE \u00e9t\u00e9><html><head></head><body><p>x</p></body></html>');
});
