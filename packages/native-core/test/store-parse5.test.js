'use strict';
// Differential test over real pages: our parse against parse5's, compared on what the
// store keeps (local names, lowercased element names, attributes merged by local name,
// quoted attribute names dropped, the table repair applied to both), and a round-trip
// report: which pages give the same tree again through serializeNode, and why not.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const parse5 = require('parse5');
const { native } = require('./helpers');
const { parseHtmlDocumentNative } = native;

const CORPUS = path.join(path.dirname(require.resolve('htmlparser-benchmark/package.json')), 'files');
const pages = fs
  .readdirSync(CORPUS)
  .filter((f) => f.endsWith('.html'))
  .sort()
  .map((f) => ({ name: f.slice(0, 12), html: fs.readFileSync(path.join(CORPUS, f), 'utf8') }));

const asciiLower = (s) => s.replace(/[A-Z]+/g, (m) => m.toLowerCase());
const hasQuote = (name) => name.includes('"') || name.includes("'");
const ELEMENT = 1, TEXT = 3, COMMENT = 8, DOCUMENT = 9, DOCTYPE = 10, FRAGMENT = 11;

// ---- the store's tree as lines ---------------------------------------------------------

function storeLines(doc, root = doc.documentNode()) {
  const lines = [];
  const stack = [[root, 0]];
  while (stack.length) {
    const [node, depth] = stack.pop();
    const pad = '  '.repeat(depth);
    if (node === 'content') {
      lines.push(`${pad}content`);
      continue;
    }
    const type = doc.nodeType(node);
    let children = [];
    if (type === DOCUMENT || type === FRAGMENT) {
      lines.push(`${pad}${doc.nodeName(node)}`);
      children = doc.childNodes(node);
    } else if (type === DOCTYPE) {
      lines.push(`${pad}<!DOCTYPE ${doc.documentTypeName(node)} "${doc.documentTypePublicId(node)}" "${doc.documentTypeSystemId(node)}">`);
    } else if (type === TEXT) {
      lines.push(pad + JSON.stringify(doc.nodeValue(node)));
    } else if (type === COMMENT) {
      lines.push(`${pad}<!--${doc.nodeValue(node)}-->`);
    } else {
      lines.push(`${pad}<${asciiLower(doc.nodeName(node))}>`);
      for (const name of doc.attributeNames(node)) lines.push(`${pad}  @${name}=${JSON.stringify(doc.getAttribute(node, name))}`);
      children = doc.childNodes(node);
      const content = doc.templateContent(node);
      // own children after the content, both one level down
      for (let i = children.length - 1; i >= 0; i--) stack.push([children[i], depth + 1]);
      children = [];
      if (content !== null) {
        const inner = doc.childNodes(content);
        for (let i = inner.length - 1; i >= 0; i--) stack.push([inner[i], depth + 2]);
        stack.push(['content', depth + 1]);
      }
    }
    for (let i = children.length - 1; i >= 0; i--) stack.push([children[i], depth + 1]);
  }
  return lines;
}

// ---- parse5's tree, reduced to what the store keeps ---------------------------------------

const isP5Element = (n) => n.tagName !== undefined;
const p5Name = (n) => asciiLower(n.tagName);

// The table repair, on a parse5 tree: the same rule, written independently.
function repairTables(root) {
  const candidates = [];
  const stack = [root];
  while (stack.length) {
    const node = stack.pop();
    if (node !== root && isP5Element(node) && (p5Name(node) === 'p' || p5Name(node) === 'caption')) candidates.push(node);
    const kids = node.childNodes || [];
    for (let i = kids.length - 1; i >= 0; i--) stack.push(kids[i]);
  }
  const isTable = (n) => isP5Element(n) && p5Name(n) === 'table';
  const insertAfter = (anchor, node) => {
    const siblings = anchor.parentNode.childNodes;
    siblings.splice(siblings.indexOf(anchor) + 1, 0, node);
    node.parentNode = anchor.parentNode;
  };
  for (const x of candidates) {
    if (!x.parentNode || x.childNodes.length === 0) continue;
    if (p5Name(x) === 'p') {
      const at = x.childNodes.findIndex(isTable);
      if (at < 0) continue;
      const moved = x.childNodes.splice(at);
      for (let i = moved.length - 1; i >= 0; i--) insertAfter(x, moved[i]);
    } else {
      for (const child of [...x.childNodes]) {
        if (!isTable(child)) continue;
        x.childNodes.splice(x.childNodes.indexOf(child), 1);
        insertAfter(x, child);
      }
    }
  }
  return root;
}

function p5Attributes(attrs) {
  const out = [];
  for (const a of attrs) {
    if (hasQuote(a.name)) continue;
    const same = out.find((o) => o.name === a.name);
    if (same) same.value = a.value;
    else out.push({ name: a.name, value: a.value });
  }
  return out;
}

function p5Lines(root) {
  const lines = [];
  const stack = [[root, 0]];
  while (stack.length) {
    const [node, depth] = stack.pop();
    const pad = '  '.repeat(depth);
    if (node === 'content') {
      lines.push(`${pad}content`);
      continue;
    }
    if (node.nodeName === '#document' || node.nodeName === '#document-fragment') lines.push(pad + node.nodeName);
    else if (node.nodeName === '#documentType') lines.push(`${pad}<!DOCTYPE ${node.name} "${node.publicId ?? ''}" "${node.systemId ?? ''}">`);
    else if (node.nodeName === '#text') lines.push(pad + JSON.stringify(node.value));
    else if (node.nodeName === '#comment') lines.push(`${pad}<!--${node.data}-->`);
    else {
      lines.push(`${pad}<${p5Name(node)}>`);
      for (const a of p5Attributes(node.attrs)) lines.push(`${pad}  @${a.name}=${JSON.stringify(a.value)}`);
      const kids = node.childNodes || [];
      for (let i = kids.length - 1; i >= 0; i--) stack.push([kids[i], depth + 1]);
      // Every element named template gets a content fragment in the store; only the HTML
      // one has parse5 content.
      if (p5Name(node) === 'template') {
        const inner = node.content ? node.content.childNodes : [];
        for (let i = inner.length - 1; i >= 0; i--) stack.push([inner[i], depth + 2]);
        stack.push(['content', depth + 1]);
      }
      continue;
    }
    const kids = node.childNodes || [];
    for (let i = kids.length - 1; i >= 0; i--) stack.push([kids[i], depth + 1]);
  }
  return lines;
}

// A decoder drops a byte-order mark before parse5 sees the text; ours drops it itself.
const p5Tree = (html) => p5Lines(repairTables(parse5.parse(html.replace(/^\ufeff/, ''))));

// First differing line, with a little context, or null when equal.
function firstDifference(a, b) {
  const n = Math.max(a.length, b.length);
  for (let i = 0; i < n; i++) {
    if (a[i] !== b[i]) {
      const show = (lines) => lines.slice(Math.max(0, i - 2), i + 3).join('\n');
      return { line: i, ours: a[i], theirs: b[i], text: `line ${i}:\n  ours:\n${show(a)}\n  theirs:\n${show(b)}` };
    }
  }
  return null;
}

test('real pages: our tree equals parse5\'s on what the store keeps', () => {
  const failures = [];
  for (const page of pages) {
    const ours = storeLines(parseHtmlDocumentNative(page.html));
    const diff = firstDifference(ours, p5Tree(page.html));
    if (diff) failures.push(`${page.name}: ${diff.text}`);
  }
  assert.equal(failures.length, 0, `${failures.length} of ${pages.length} pages differ:\n${failures.slice(0, 5).join('\n\n')}`);
  assert.ok(pages.length > 200, 'the corpus is there');
});

// ---- round trip ---------------------------------------------------------------------------

// Our serialized form, except that text inside raw-text elements is written raw: the one
// place where the fixed escaping changes what a reparse sees.
const RAW_TEXT = new Set(['script', 'style', 'xmp', 'iframe', 'noembed', 'noframes', 'noscript', 'plaintext']);
function serializeWithRawText(doc) {
  const out = [];
  const stack = [[doc.documentNode(), false]];
  while (stack.length) {
    const [node, raw] = stack.pop();
    if (typeof node === 'string') {
      out.push(node);
      continue;
    }
    const type = doc.nodeType(node);
    if (type === TEXT) {
      out.push(raw ? doc.nodeValue(node) : doc.serializeNode(node));
      continue;
    }
    if (type !== ELEMENT && type !== DOCUMENT && type !== FRAGMENT) {
      out.push(doc.serializeNode(node));
      continue;
    }
    let kids = doc.childNodes(node);
    let childRaw = false;
    if (type === ELEMENT) {
      const shallow = doc.serializeNode(doc.cloneNode(node, false));
      const name = asciiLower(doc.nodeName(node));
      const end = `</${name}>`;
      if (!shallow.endsWith(end)) {
        out.push(shallow); // void
        continue;
      }
      out.push(shallow.slice(0, -end.length));
      stack.push([end, false]);
      const content = doc.templateContent(node);
      if (content !== null) kids = doc.childNodes(content);
      childRaw = RAW_TEXT.has(name);
    }
    for (let i = kids.length - 1; i >= 0; i--) stack.push([kids[i], childRaw]);
  }
  return out.join('');
}

test('round trip: serializeNode of a parsed page parses to the same tree, or a known reason says why not', (t) => {
  const same = [];
  const rawText = [];
  const structural = [];
  const unexplained = [];
  for (const page of pages) {
    const doc = parseHtmlDocumentNative(page.html);
    const tree = storeLines(doc);
    const again = storeLines(parseHtmlDocumentNative(doc.serializeNode(doc.documentNode())));
    const diff = firstDifference(tree, again);
    if (!diff) {
      same.push(page.name);
      continue;
    }
    const rawDiff = firstDifference(tree, storeLines(parseHtmlDocumentNative(serializeWithRawText(doc))));
    if (!rawDiff) {
      rawText.push(`${page.name}: raw-text content escaped (first change: ${JSON.stringify(diff.ours).slice(0, 80)})`);
      continue;
    }
    // Markup cannot express every parsed structure; parse5's own serializer meets the same
    // wall on the same (repaired) tree when that is the cause.
    const p5 = repairTables(parse5.parse(page.html.replace(/^\ufeff/, '')));
    const p5Again = p5Lines(repairTables(parse5.parse(parse5.serialize(p5))));
    const p5Diff = firstDifference(p5Lines(p5), p5Again);
    if (p5Diff) {
      const where = (line) => JSON.stringify((line ?? '(end)').trim()).slice(0, 70);
      // A carriage return that came from a character reference is written as itself and
      // read back as a line feed: markup cannot carry it.
      const cr = rawDiff.ours !== undefined && rawDiff.ours.replace(/\\r(\\n)?/g, '\\n') === rawDiff.theirs;
      const why = cr ? 'a carriage return in character data or a value reads back as a line feed' : 'structure not expressible as markup';
      structural.push(`${page.name}: ${why} (also for parse5): ${where(rawDiff.ours)} comes back as ${where(rawDiff.theirs)}`);
    } else {
      unexplained.push(`${page.name}: ${diff.text}`);
    }
  }
  const report = [
    `round trip over ${pages.length} pages: ${same.length} give the same tree again, ` +
      `${rawText.length} differ by the escaping of raw-text content, ${structural.length} by structures markup cannot express, ` +
      `${unexplained.length} unexplained`,
    ...rawText,
    ...structural,
    ...unexplained,
  ];
  for (const line of report) t.diagnostic(line);
  assert.deepEqual(unexplained, []);
});
