'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { native, err, dump } = require('./helpers');
const { NativeDocument, parseHtmlDocumentNative } = native;

const attributes = (doc, node) => doc.attributeNames(node).map((n) => [n, doc.getAttribute(node, n)]);

test('parseHtmlDocumentNative: the result is an ordinary NativeDocument', () => {
  const doc = parseHtmlDocumentNative('<p>x</p>');
  assert.ok(doc instanceof NativeDocument);
  assert.equal(Object.getPrototypeOf(doc), NativeDocument.prototype);
  assert.equal(doc.nodeName(doc.body()), 'BODY');
  // Instances are independent: a second parse shares nothing with the first.
  const other = parseHtmlDocumentNative('<i></i>');
  assert.equal(dump(doc, doc.body()), 'BODY(P("x"))');
  assert.equal(dump(other, other.body()), 'BODY(I)');
});

test('parseHtmlDocumentNative: argument conversion', () => {
  const stringExpected = (e) => e instanceof Error && e.code === 'StringExpected';
  assert.throws(() => parseHtmlDocumentNative(), stringExpected);
  assert.throws(() => parseHtmlDocumentNative(42), stringExpected);
  assert.throws(() => parseHtmlDocumentNative(null), stringExpected);
  assert.throws(() => parseHtmlDocumentNative({ toString: () => '<p>' }), stringExpected);
  assert.ok(parseHtmlDocumentNative('', 'surplus', 1) instanceof NativeDocument);
});

test('the empty text gives html > (head, body) with the pointers on them', () => {
  const doc = parseHtmlDocumentNative('');
  assert.equal(dump(doc, doc.documentNode()), '#document(HTML(HEAD BODY))');
  const [html] = doc.childNodes(doc.documentNode());
  assert.equal(doc.documentElement(), html);
  assert.deepEqual(doc.childNodes(html), [doc.head(), doc.body()]);
  assert.equal(doc.documentType(), null);
});

test('document structure: doctype, comments, pointers', () => {
  let doc = parseHtmlDocumentNative('<!--c--><!DOCTYPE html><p>x');
  assert.equal(dump(doc, doc.documentNode()), '#document(<!--c--> html HTML(HEAD BODY(P("x"))))');
  assert.equal(doc.documentTypeName(doc.documentType()), 'html');

  doc = parseHtmlDocumentNative(
    '<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.01//EN" "http://www.w3.org/TR/html4/strict.dtd"><title>t</title>',
  );
  const dt = doc.documentType();
  assert.equal(doc.documentTypeName(dt), 'html');
  assert.equal(doc.documentTypePublicId(dt), '-//W3C//DTD HTML 4.01//EN');
  assert.equal(doc.documentTypeSystemId(dt), 'http://www.w3.org/TR/html4/strict.dtd');
  assert.equal(dump(doc, doc.head()), 'HEAD(TITLE("t"))');

  // A frameset document has no body: the pointer falls back to the html element.
  doc = parseHtmlDocumentNative('<frameset><frame></frameset>');
  assert.equal(doc.body(), doc.documentElement());
  assert.equal(doc.nodeName(doc.head()), 'HEAD');

  // A byte-order mark at the start is dropped; elsewhere it is text.
  doc = parseHtmlDocumentNative('\ufeff<p>a\ufeff</p>');
  assert.equal(dump(doc, doc.documentNode()), '#document(HTML(HEAD BODY(P("a\ufeff"))))');
});

test('text: adjacent pieces merge into one node, other nodes keep them apart', () => {
  const cases = [
    ['<p>a&amp;b</p>', 'BODY(P("a&b"))'],
    ['<p>a&lt;&gt;&quot;&#65;&#x42;&notin;&noti;b</p>', 'BODY(P("a<>\\"AB∉¬i;b"))'],
    ['<p>a<!--c-->b</p>', 'BODY(P("a" <!--c--> "b"))'],
    ['<p>a<b></b>b</p>', 'BODY(P("a" B "b"))'],
    ['<p>a\0b</p>', 'BODY(P("ab"))'], // U+0000 in body text is dropped
    ['<p>a\r\nb\rc</p>', 'BODY(P("a\\nb\\nc"))'],
    // foster parenting: "x" goes before the table and joins the "b" already there
    ['<p>a</p>b<table>x<tr><td>y</td></tr></table>', 'BODY(P("a") "bx" TABLE(TBODY(TR(TD("y")))))'],
    ['<p>a</p><table>x<tr><td>y</td></tr></table>', 'BODY(P("a") "x" TABLE(TBODY(TR(TD("y")))))'],
    // the comment goes into the table, so "x" and "y" meet before it
    ['<table>x<!--c-->y<tr><td></td></tr></table>', 'BODY("xy" TABLE(<!--c--> TBODY(TR(TD))))'],
    ['<table>a<td>b</td>c</table>', 'BODY("ac" TABLE(TBODY(TR(TD("b")))))'],
  ];
  for (const [html, expected] of cases) {
    const doc = parseHtmlDocumentNative(html);
    assert.equal(dump(doc, doc.body()), expected, html);
  }
});

test('CR LF and lone CR read as LF wherever they fall, next to any character, in small and large pages', () => {
  // The conversion reads eight characters at a time: put the CR at every offset of a block,
  // split CR LF across blocks, end on a CR, and mix in non-ASCII and surrogate pairs.
  const around = ['a', 'é', '€', '😀', '\n', '\r', '<', '&amp;'];
  const texts = [];
  for (let offset = 0; offset < 17; offset++) {
    for (const [i, next] of around.entries()) {
      const pad = 'x'.repeat(offset);
      texts.push(`${pad}\r${next}${around[(i + 3) % around.length]}\r\n${pad}\r`);
    }
  }
  const page = `<p title="a\r\nb\rc">${texts.join('</p><p>')}</p><textarea>\r\nfirst</textarea><pre>\r\n\r\nkept</pre>`;
  // The large page goes through the worker thread's tokenizer, the small one does not.
  const large = `${page}<div>${'<span class=s>filler\r\n</span>'.repeat(3000)}</div>`;
  for (const html of [page, large]) {
    const doc = parseHtmlDocumentNative(html);
    const expected = parseHtmlDocumentNative(html.replace(/\r\n?/g, '\n'));
    assert.equal(doc.serializeNode(doc.documentNode()), expected.serializeNode(expected.documentNode()));
    assert.ok(!doc.serializeNode(doc.documentNode()).includes('\r'));
  }
});

test('repeated texts and values stay separate values: growing or changing one leaves the rest', () => {
  // "x" and the class "c" repeat, so a parse may store them once; the later texts grow
  // after their first piece (a reference, foster parenting) and some are changed after.
  const doc = parseHtmlDocumentNative(
    '<p class=c>x</p><p class=c>x&amp;y</p><p class=c>x</p>b<table>x<tr><td>x</td></tr></table><p class=c>x</p>',
  );
  assert.equal(dump(doc, doc.body()), 'BODY(P("x") P("x&y") P("x") "bx" TABLE(TBODY(TR(TD("x")))) P("x"))');
  const ps = doc.querySelectorAll(doc.body(), 'p');
  doc.setNodeValue(doc.firstChild(ps[0]), 'changed');
  doc.setAttribute(ps[1], 'class', 'd');
  const again = doc.createHtmlFragment('<i class=c>x</i>x', 'div');
  doc.appendDocumentFragment(doc.body(), again);
  assert.equal(dump(doc, doc.body()), 'BODY(P("changed") P("x&y") P("x") "bx" TABLE(TBODY(TR(TD("x")))) P("x") I("x") "x")');
  assert.deepEqual(ps.map((p) => doc.getAttribute(p, 'class')), ['c', 'd', 'c', 'c']);
});

test('attributes: local names only, quotes dropped, first value of a repeat wins', () => {
  let doc = parseHtmlDocumentNative(`<div a"b="1" c="2" d'e="3" C="4" c="5"></div>`);
  assert.deepEqual(attributes(doc, doc.firstChild(doc.body())), [['c', '2']]);

  doc = parseHtmlDocumentNative('<svg viewBox="0 0 1 1"><a xlink:href="#x" href="#y"></a></svg><math definitionURL="u"></math>');
  const [svg, math] = doc.childNodes(doc.body());
  assert.equal(doc.nodeName(svg), 'SVG');
  assert.deepEqual(attributes(doc, svg), [['viewBox', '0 0 1 1']]);
  const a = doc.firstChild(svg);
  assert.equal(doc.nodeName(a), 'A');
  // xlink:href is stored as href; the later plain href replaces its value in place
  assert.deepEqual(attributes(doc, a), [['href', '#y']]);
  assert.deepEqual(attributes(doc, math), [['definitionURL', 'u']]);

  // Adjusted SVG element names are stored lowercased.
  doc = parseHtmlDocumentNative('<svg><foreignObject><p>x</p></foreignObject><clipPath/></svg>');
  assert.equal(dump(doc, doc.body()), 'BODY(SVG(FOREIGNOBJECT(P("x")) CLIPPATH))');
});

test('repeated html and body tags add only the attributes that are missing', () => {
  let doc = parseHtmlDocumentNative('<html lang="en"><body><html lang="fr" class="x" a"b="1">');
  assert.deepEqual(attributes(doc, doc.documentElement()), [['lang', 'en'], ['class', 'x']]);

  doc = parseHtmlDocumentNative(`<body id="a"><p><body id="b" class="c d" it's="1"></body>`);
  assert.deepEqual(attributes(doc, doc.body()), [['id', 'a'], ['class', 'c d']]);
  // The merged class reaches the class index.
  assert.deepEqual(doc.elementsByClassName(doc.documentNode(), 'd'), [doc.body()]);
  assert.equal(doc.elementById(doc.documentNode(), 'a'), doc.body());
});

test('parsed ids and classes are indexed', () => {
  const doc = parseHtmlDocumentNative('<p id="x" class="a b"></p><template><i id="y"></i></template>');
  const p = doc.firstChild(doc.body());
  assert.equal(doc.elementById(doc.documentNode(), 'x'), p);
  assert.deepEqual(doc.elementsByClassName(doc.documentNode(), 'b a'), [p]);
  assert.equal(doc.elementsById('y').length, 1);
});

test('a column group in a template drops other characters one by one and keeps the whitespace between them', () => {
  // "in column group", current node not a colgroup: each non-whitespace character is
  // ignored, each whitespace character inserted, as parse5 does too.
  for (const [html, expected] of [
    ['<template><col>;\n x<col></template>', '#document-fragment(COL "\\n " COL)'],
    ['<template><col> ;\n x</template>', '#document-fragment(COL " \\n ")'],
  ]) {
    const doc = parseHtmlDocumentNative(html);
    assert.equal(dump(doc, doc.templateContent(doc.firstChild(doc.head()))), expected, html);
  }
});

test('template contents go into the content fragment', () => {
  const doc = parseHtmlDocumentNative('<template><p>x</p></template><div><template id=t><td>a</td></template></div>');
  const head = doc.head();
  const template = doc.firstChild(head);
  assert.deepEqual(doc.childNodes(template), []);
  const content = doc.templateContent(template);
  assert.equal(dump(doc, content), '#document-fragment(P("x"))');
  assert.equal(doc.parentNode(content), null);

  const inner = doc.elementById(doc.documentNode(), 't');
  assert.equal(dump(doc, doc.templateContent(inner)), '#document-fragment(TD("a"))');

  // A template outside the HTML namespace takes its children directly, and still has
  // the (empty) content fragment every element named template gets.
  const svg = parseHtmlDocumentNative('<svg><template><g></g></template></svg>');
  const svgTemplate = svg.firstChild(svg.firstChild(svg.body()));
  assert.equal(dump(svg, svgTemplate), 'TEMPLATE(G)');
  assert.equal(dump(svg, svg.templateContent(svgTemplate)), '#document-fragment');

  // A declarative shadow root is declined: the template is an ordinary one.
  const dsd = parseHtmlDocumentNative('<div><template shadowrootmode="open"><b>s</b></template></div>');
  const host = dsd.firstChild(dsd.body());
  const shadowTemplate = dsd.firstChild(host);
  assert.equal(dsd.nodeName(shadowTemplate), 'TEMPLATE');
  assert.deepEqual(attributes(dsd, shadowTemplate), [['shadowrootmode', 'open']]);
  assert.equal(dump(dsd, dsd.templateContent(shadowTemplate)), '#document-fragment(B("s"))');
  // The element made for the declined attempt (and its content fragment) stays behind, detached.
  const attempt = shadowTemplate - 2;
  assert.equal(dsd.nodeName(attempt), 'TEMPLATE');
  assert.equal(dsd.parentNode(attempt), null);
  assert.equal(dsd.templateContent(attempt), attempt + 1);
});

test('noscript content is raw text (scripting on)', () => {
  let doc = parseHtmlDocumentNative('<body><noscript><p>x</p></noscript>');
  assert.equal(dump(doc, doc.body()), 'BODY(NOSCRIPT("<p>x</p>"))');
  doc = parseHtmlDocumentNative('<head><noscript><link rel=x><p>y</p></noscript></head>');
  assert.equal(dump(doc, doc.head()), 'HEAD(NOSCRIPT("<link rel=x><p>y</p>"))');
  doc = parseHtmlDocumentNative('<script>a<b>&amp;</script><textarea>&amp;<b></textarea>');
  assert.equal(dump(doc, doc.documentElement()), 'HTML(HEAD(SCRIPT("a<b>&amp;")) BODY(TEXTAREA("&<b>")))');
});

test('table repair: tables move out of p (quirks) but not in no-quirks mode', () => {
  const html = '<p>a<table><tr><td>x</td></tr></table>b</p>';
  let doc = parseHtmlDocumentNative(html);
  assert.equal(dump(doc, doc.body()), 'BODY(P("a") TABLE(TBODY(TR(TD("x")))) "b")');
  doc = parseHtmlDocumentNative(`<!DOCTYPE html>${html}`);
  assert.equal(dump(doc, doc.body()), 'BODY(P("a") TABLE(TBODY(TR(TD("x")))) "b" P)');
});

test('table repair: the cases', () => {
  const cases = [
    ['caption holding a table', '<table><caption>c<table></table></caption></table>', 'BODY(TABLE(CAPTION("c") TABLE))'],
    [
      'caption holding two tables: they end up reversed',
      '<table><caption><table id=1></table>x<table id=2></table></caption></table>',
      'BODY(TABLE(CAPTION("x") TABLE TABLE))',
    ],
    [
      'the table and everything after it leave the p, before its next sibling',
      '<p>a<table></table><b>c</b>d</p><i></i>',
      'BODY(P("a") TABLE B("c") "d" I)',
    ],
    [
      'a p inside a moved table is repaired too',
      '<p><table><tr><td><p>x<table></table>y</p></td></tr></table></p>',
      'BODY(P TABLE(TBODY(TR(TD(P("x") TABLE "y")))))',
    ],
    ['a p without a table child is left alone', '<p><b><table></table></b></p>', 'BODY(P(B(TABLE)))'],
    ['p inside template content is not visited', '<template><p><table></table></p></template>', 'BODY'],
  ];
  for (const [name, html, expected] of cases) {
    const doc = parseHtmlDocumentNative(html);
    assert.equal(dump(doc, doc.body()), expected, name);
  }
  // The caption case: which table comes first after the caption.
  const doc = parseHtmlDocumentNative('<table><caption><table id=1></table><table id=2></table></caption></table>');
  const [, first, second] = doc.childNodes(doc.firstChild(doc.body()));
  assert.equal(doc.getAttribute(first, 'id'), '2');
  assert.equal(doc.getAttribute(second, 'id'), '1');
  const t = parseHtmlDocumentNative('<template><p><table></table></p></template>');
  assert.equal(dump(t, t.templateContent(t.firstChild(t.head()))), '#document-fragment(P(TABLE))');
});

test('malformed markup never throws', () => {
  const inputs = [
    '</p></div></html></body>',
    '<a><b><c><a>x</b>y</a>',
    '<!DOCTYPE', '<!DOCTYPE html PUBLIC', '<!', '<!-', '<!--', '<!-- -- --!>', '<', '</', '<a', '<a b', '<a b="',
    '<table><tr><td><table><tr>', '<select><option><optgroup><select>', '<frameset><p>',
    '<svg><![CDATA[x]]><foreignObject><math><mi><svg>', '<math><annotation-xml encoding="text/html"><p>',
    '&', '&#', '&#x;', '&#1114112;', '&#xD800;', '&amp', '&unknown;', '\0\0<\0>', '<a\0b c\0="\0">',
    '<template><template></template>', '</template>', '<html><html><body><body><frameset>',
    '<plaintext><p>', '<xmp></xmp>', '<iframe>', '<noframes>', '<script><!--<script>', '<title><title>',
    '\ud800', 'a\udfffb', '<p \ud800="1">',
  ];
  for (const html of inputs) assert.ok(parseHtmlDocumentNative(html) instanceof NativeDocument, JSON.stringify(html));
  const doc = parseHtmlDocumentNative('a\ud800b'); // a lone surrogate arrives as U+FFFD
  assert.equal(doc.textContent(doc.body()), 'a\ufffdb');
});

test('deep nesting: a million elements parse without recursion', () => {
  const depth = 1_000_000;
  let doc = parseHtmlDocumentNative('<div>'.repeat(depth));
  let node = doc.body();
  let levels = 0;
  for (let next = doc.firstChild(node); next !== null; next = doc.firstChild(node)) {
    node = next;
    levels++;
  }
  assert.equal(levels, depth);
  // Deep quirks-mode p > table chains exercise the repair at depth.
  doc = parseHtmlDocumentNative('<p><table><tr><td>'.repeat(5_000));
  assert.equal(doc.nodeName(doc.firstChild(doc.body())), 'P');
  assert.equal(doc.nodeName(doc.nextSibling(doc.firstChild(doc.body()))), 'TABLE');
  // Deep formatting elements with misnesting (the adoption agency at depth).
  doc = parseHtmlDocumentNative(`${'<b><i>'.repeat(50_000)}x${'</b></i>'.repeat(50_000)}`);
  assert.equal(doc.textContent(doc.body()), 'x');
});

test('parse input: every kind of character survives the trip in, at every alignment', () => {
  const samples = ['ş', 'é', '\u00ff', '\u0100', '\u07ff', '\u0800', '月', '\uffff', '😀', '\ud800', '\udc00x'];
  for (const sample of samples) {
    for (let pad = 0; pad < 20; pad++) {
      const text = `${'a'.repeat(pad)}${sample}${'b'.repeat(pad)}${sample}`;
      const doc = parseHtmlDocumentNative(`<p>${text}</p>`);
      const expected = text.replace(/[\ud800-\udbff](?![\udc00-\udfff])|(?<![\ud800-\udbff])[\udc00-\udfff]/g, '\ufffd');
      assert.equal(doc.textContent(doc.body()), expected, JSON.stringify(text));
    }
  }
});

test('id index lists keep entry order when repeated html/body tags add attributes mid-parse', () => {
  const doc = parseHtmlDocumentNative('<div id=a class=c></div><html id=a class=c><p id=a class=c><body id=a class=c>');
  // elementsById copies the index list as entered: html and body join when their
  // repeated tags are merged, after the div and before the p respectively.
  assert.deepEqual(doc.elementsById('a').map((n) => doc.nodeName(n)), ['DIV', 'HTML', 'P', 'BODY']);
  assert.deepEqual(doc.elementsByClassName(doc.documentNode(), 'c').map((n) => doc.nodeName(n)), ['HTML', 'BODY', 'DIV', 'P']);
});

// Found by the differential fuzzer (scripts/fuzz-diff.js) against parse5.
test('column group of a template: other characters are dropped one by one, whitespace after them kept', () => {
  for (const [markup, texts] of [
    ['<template><col>-\n</template>', ['\n']],
    ['<template><col>a b\tc </template>', [' \t ']],
    ['<template><col> x</template>', [' ']],
  ]) {
    const doc = native.parseHtmlDocumentNative(markup);
    const content = doc.templateContent(doc.querySelector(doc.documentNode(), 'template'));
    const kids = doc.childNodes(content);
    assert.equal(doc.nodeName(kids[0]), 'COL', markup);
    assert.deepEqual(kids.slice(1).map((k) => doc.nodeValue(k)), texts, markup);
  }
});

// A large parse tokenizes ahead on a second thread unless NATIVE_CORE_TOKENIZER_THREAD=0
// says not to; the threads of the process show which happened.
test('NATIVE_CORE_TOKENIZER_THREAD=0 keeps large parses on the calling thread', {
  skip: process.platform !== 'linux' || require('node:os').availableParallelism() < 2 ? 'needs Linux and two CPUs' : false,
}, () => {
  const { spawnSync } = require('node:child_process');
  const script = `
    const fs = require('node:fs');
    const core = require(${JSON.stringify(require.resolve('..'))});
    core.parseHtmlDocumentNative('<p>warm');
    const threads = () => fs.readdirSync('/proc/self/task').length;
    const page = '<p>' + 'x '.repeat(50000);
    const before = threads();
    const entry = process.env.NC_TEST_ENTRY; // not argv: runtimes lay out -e's arguments differently
    core[entry](entry === 'parseHtmlDocument' ? Buffer.from(page) : page);
    process.stdout.write(String(threads() - before));`;
  for (const entry of ['parseHtmlDocumentNative', 'parseHtmlDocument']) {
    for (const [setting, started] of [['0', '0'], ['1', '1']]) {
      const env = { ...process.env, NATIVE_CORE_TOKENIZER_THREAD: setting, NC_TEST_ENTRY: entry };
      const r = spawnSync(process.execPath, ['-e', script], { env, encoding: 'utf8' });
      assert.equal(r.status, 0, r.stderr);
      assert.equal(r.stdout, started, `${entry} with the setting ${setting}`);
    }
  }
});
