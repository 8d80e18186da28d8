'use strict';
// serializeHtml: the HTML standard's "serializing HTML fragments", against parse5's
// serializer on the same inputs, on trees the DOM builds, and over the corpus.
const test = require('node:test');
const assert = require('node:assert/strict');
const parse5 = require('parse5');
const { native, invalid, err } = require('./helpers');
const { corpus } = require('../bench/common');
const { NativeDocument, parseHtmlDocumentNative } = native;

const SVG = 'http://www.w3.org/2000/svg';
const XLINK = 'http://www.w3.org/1999/xlink';
const XMLNS = 'http://www.w3.org/2000/xmlns/';

const ours = (html) => {
  const doc = parseHtmlDocumentNative(html);
  return doc.serializeHtml(doc.documentNode(), false);
};
const theirs = (html) => parse5.serialize(parse5.parse(html));

test('serializeHtml: parsed documents come out as parse5 writes them', () => {
  const cases = [
    // raw-text elements, noscript with scripting on, and their look-alikes elsewhere
    '<script>a<b && c>"d"</script><style>p > a { content: "&amp;" }</style><noscript><p>&lt;</noscript>',
    '<body><xmp>&<></xmp><iframe><b>&</b></iframe><noembed>&amp;</noembed><noframes><&></noframes>',
    '<body><plaintext>a & <b> </plaintext>',
    '<svg><script>a<b</script><style>&amp;</style></svg><math><mi>&lt;</mi></math>',
    // text and attribute escapes, the no-break space in both
    '<p title="a&amp;b &quot;q&quot; &lt;x&gt; &nbsp;\'">a&amp;b &lt;x&gt; &nbsp; "q" \'</p>',
    // void elements, those the fixed form writes with end tags too
    '<br><img src=x><input><basefont><bgsound><keygen><wbr><param><track><embed><area><hr><col>',
    '<frameset><frame></frameset>',
    // templates write their content
    '<template><p>x</p><template><b>y</b></template></template><table><template><tr></tr></template></table>',
    // foreign names and attributes in their own case, with prefixes
    '<svg viewBox="0 0 1 1" xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink">' +
      '<linearGradient gradientUnits="u"><stop/></linearGradient><foreignObject><p>x</p></foreignObject>' +
      '<use xlink:href="#a" xlink:title="t" xml:lang="en" xml:space="preserve"/><clipPath/></svg>',
    '<math definitionURL="d"><annotation-xml encoding="text/html"><div>h</div></annotation-xml><mi>x</mi></math>',
    // doctypes by name only, comments as they are
    '<!DOCTYPE html PUBLIC "-//W3C//DTD HTML 4.01//EN" "http://www.w3.org/TR/html4/strict.dtd"><!--a--b--><p>x',
    '<!doctype><p>',
    // non-ASCII and an astral character
    '<p data-x="\u00e9\u{1F600}">\u00e9\u4e2d\u{1F600}</p>',
  ];
  for (const html of cases) assert.equal(ours(html), theirs(html), html);
});

test('serializeHtml: includeSelf writes outer or inner HTML; templates, voids and documents', () => {
  const doc = parseHtmlDocumentNative(
    '<!DOCTYPE html><div id=d a="1"><b>x</b></div><template id=t><i>c</i></template><br id=v><script id=s>1<2</script>',
  );
  const root = doc.documentNode();
  const [d, t, v, s] = ['d', 't', 'v', 's'].map((id) => doc.elementById(root, id));
  assert.equal(doc.serializeHtml(d, true), '<div id="d" a="1"><b>x</b></div>');
  assert.equal(doc.serializeHtml(d, false), '<b>x</b>');
  assert.equal(doc.serializeHtml(t, false), '<i>c</i>');
  assert.equal(doc.serializeHtml(t, true), '<template id="t"><i>c</i></template>');
  // An element that serializes as void has no inner HTML, and writes no children, even when given some.
  doc.appendChild(v, doc.createTextNode('kid'));
  assert.equal(doc.serializeHtml(v, false), '');
  assert.equal(doc.serializeHtml(v, true), '<br id="v">');
  // A text node by its own parent: literal below a script, escaped elsewhere.
  const code = doc.firstChild(s);
  assert.equal(doc.serializeHtml(code, true), '1<2');
  assert.equal(doc.serializeHtml(doc.createTextNode('1<2'), true), '1&lt;2');
  assert.equal(doc.serializeHtml(s, false), '1<2');
  // A document writes its children either way; the fixed form is unchanged beside it.
  assert.equal(doc.serializeHtml(root, true), doc.serializeHtml(root, false));
  const page = doc.serializeHtml(root, false);
  assert.ok(page.startsWith('<!DOCTYPE html><html><head></head><body><div'), page);
  assert.ok(page.endsWith('<br id="v"><script id="s">1<2</script></body></html>'), page);
  assert.equal(doc.serializeNode(s), '<script id="s">1&lt;2</script>');
  for (const leaf of [code, doc.createComment('c'), doc.documentType()]) assert.equal(doc.serializeHtml(leaf, false), '');
  assert.equal(doc.serializeHtml(doc.createComment('c'), true), '<!--c-->');
});

test('serializeHtml: names and attributes the DOM creates', () => {
  const doc = new NativeDocument();
  const host = doc.createElement('div');
  const thing = doc.createElementNS('urn:x', 'p', 'Thing');
  doc.setAttributeRecord(thing, 'urn:y', 'q', 'Attr', 'v');
  doc.setAttributeRecord(thing, null, null, 'plainCase', '<>');
  doc.appendChild(host, thing);
  const svg = doc.createElementNS(SVG, 's', 'svg');
  doc.setAttributeRecord(svg, XMLNS, 'xmlns', 'xlink', XLINK);
  doc.setAttributeRecord(svg, XMLNS, null, 'xmlns', SVG);
  doc.setAttributeRecord(svg, XLINK, 'xl', 'href', '#a');
  const img = doc.createElementNS(SVG, null, 'img'); // not an HTML void element
  doc.appendChild(img, doc.createTextNode('<&>'));
  doc.appendChild(svg, img);
  const upper = doc.createElementNS('http://www.w3.org/1999/xhtml', null, 'BR'); // not "br"
  doc.appendChild(host, svg);
  doc.appendChild(host, upper);
  doc.appendChild(host, doc.createElementNS(null, null, 'bare'));
  assert.equal(
    doc.serializeHtml(host, false),
    '<p:Thing q:Attr="v" plainCase="&lt;&gt;"></p:Thing>' +
      `<svg xmlns:xlink="${XLINK}" xmlns="${SVG}" xlink:href="#a"><img>&lt;&amp;&gt;</img></svg>` +
      '<BR></BR><bare></bare>',
  );
  // The 78's fixed form still writes the lowercased local names.
  assert.equal(doc.serializeNode(thing), '<thing Attr="v" plainCase="&lt;>"></thing>');
});

test('serializeHtml: errors, and a deep tree without recursion', () => {
  const doc = new NativeDocument();
  assert.throws(() => doc.serializeHtml(4294967296 + 999, false), invalid(999));
  assert.throws(() => doc.serializeHtml(doc.body(), 1), err('Failed to convert napi value Number into a boolean', 'BooleanExpected'));
  const depth = 200000;
  const deep = parseHtmlDocumentNative('<div>'.repeat(depth) + 'x');
  const html = deep.serializeHtml(deep.body(), false);
  assert.equal(html.length, depth * '<div></div>'.length + 1);
  assert.ok(html.startsWith('<div><div>') && html.includes('x</div></div>'));
});

// parse5's serializer over a parse5 tree built from our store: whatever our parse kept,
// both serializers must write it byte for byte alike.
function parse5TreeOf(doc) {
  const A = parse5.defaultTreeAdapter;
  const out = A.createDocument();
  const stack = [[doc.documentNode(), out]];
  while (stack.length) {
    const [node, into] = stack.pop();
    for (const child of doc.childNodes(node)) {
      const type = doc.nodeType(child);
      if (type === 3) A.insertText(into, doc.nodeValue(child));
      else if (type === 8) A.appendChild(into, A.createCommentNode(doc.nodeValue(child)));
      else if (type === 10) A.setDocumentType(out, doc.documentTypeName(child), '', '');
      else if (type === 1) {
        const [namespaceURI, , localName] = doc.nameInfo(doc.elementNameId(child));
        const flat = doc.attributeRecords(child);
        const attrs = [];
        for (let i = 0; i < flat.length; i += 5) {
          const attr = { name: flat[i + 4], value: flat[i + 1] };
          if (flat[i + 2]) Object.assign(attr, { namespace: flat[i + 2], prefix: flat[i + 3] ?? '' });
          attrs.push(attr);
        }
        const el = A.createElement(localName, namespaceURI, attrs);
        A.appendChild(into, el);
        const content = namespaceURI === 'http://www.w3.org/1999/xhtml' && localName === 'template' && doc.templateContent(child);
        if (content) {
          const fragment = A.createDocumentFragment();
          A.setTemplateContent(el, fragment);
          stack.push([content, fragment]);
        } else stack.push([child, el]);
      }
    }
  }
  return out;
}

test('serializeHtml: every corpus page as parse5 serializes the same tree', () => {
  const pages = corpus();
  assert.ok(pages.length > 200, 'the corpus is installed');
  const differ = [];
  pages.forEach((html, i) => {
    const doc = parseHtmlDocumentNative(html);
    if (doc.serializeHtml(doc.documentNode(), false) !== parse5.serialize(parse5TreeOf(doc))) differ.push(i);
  });
  assert.deepEqual(differ, []);
});
