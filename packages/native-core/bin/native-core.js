#!/usr/bin/env node
// native-core demo: parses an HTML file (or a small embedded page), then either prints
// every match of a selector, serialized, or, without a selector, the element outline of
// the document and its node counts.
//
//   node packages/native-core/bin/native-core.js [file.html] [selector]
//   npm start -- page.html "ul > li"
//   npm start -- - "ul > li"          (the embedded page, with a selector)
'use strict';
const fs = require('node:fs');
const path = require('node:path');

const USAGE = 'usage: native-core [file.html | -] [selector]';
const OUTLINE_LINES = 400;

const SAMPLE = `<!DOCTYPE html>
<html lang="en">
<head>
  <meta charset="utf-8">
  <title>native-core sample</title>
</head>
<body>
  <header id="top"><h1>Groceries</h1></header>
  <main>
    <ul class="list">
      <li class="item active">Apples &amp; pears</li>
      <li class="item">Bread</li>
      <li class="item">Cheese <b>(aged)</b></li>
    </ul>
    <p>Paragraph with a <a href="https://example.org/?a=1&amp;b=2">link</a><br>and a line break.</p>
    <table><tr><td>a</td><td>b</td></tr></table>
    <template id="row"><li class="item">template row</li></template>
  </main>
  <!-- footer follows -->
  <footer>&copy; 2024</footer>
</body>
</html>
`;

const KIND_NAMES = { 1: 'element', 3: 'text', 8: 'comment', 9: 'document', 10: 'doctype', 11: 'fragment' };

function main(argv) {
  if (argv.includes('-h') || argv.includes('--help')) {
    console.log(USAGE);
    return 0;
  }
  if (argv.length > 2) {
    console.error(USAGE);
    return 2;
  }
  const [file, selector] = argv;
  let html = SAMPLE;
  let source = 'embedded sample page';
  if (file !== undefined && file !== '-') {
    try {
      html = fs.readFileSync(file, 'utf8');
    } catch (e) {
      console.error(`native-core: cannot read ${file}: ${e.message}`);
      return 1;
    }
    source = path.basename(file);
  }

  const { parseHtmlDocumentNative } = require('..');
  const started = process.hrtime.bigint();
  const doc = parseHtmlDocumentNative(html);
  const ms = Number(process.hrtime.bigint() - started) / 1e6;
  const bytes = Buffer.byteLength(html);
  console.log(`# ${source}: ${bytes} bytes parsed in ${ms.toFixed(2)} ms`);

  if (selector !== undefined) {
    if (typeof doc.querySelectorAll !== 'function') {
      console.error('native-core: this build has no selector engine yet; showing the outline instead');
    } else {
      let matches;
      try {
        matches = doc.querySelectorAll(doc.documentNode(), selector);
      } catch (e) {
        console.error(`native-core: ${e.message}`);
        return 1;
      }
      console.log(`# ${matches.length} match${matches.length === 1 ? '' : 'es'} for ${JSON.stringify(selector)}`);
      for (const node of matches) console.log(doc.serializeNode(node));
      return 0;
    }
  }
  printOutline(doc);
  printCounts(doc);
  return 0;
}

// One line per element, indented by depth, with its id and classes; template contents
// are shown under their template. An explicit stack, so any depth is fine.
function printOutline(doc) {
  const stack = [[doc.documentNode(), -1]];
  let lines = 0;
  let skipped = 0;
  while (stack.length) {
    const [node, depth] = stack.pop();
    if (depth >= 0) {
      if (lines < OUTLINE_LINES) {
        console.log(`${'  '.repeat(depth)}${describe(doc, node)}`);
        lines++;
      } else {
        skipped++;
      }
    }
    const content = doc.nodeType(node) === 1 ? doc.templateContent(node) : null;
    const children = doc.elementChildren(content ?? node);
    for (let i = children.length - 1; i >= 0; i--) stack.push([children[i], depth + 1]);
  }
  if (skipped) console.log(`... ${skipped} more elements`);
}

function describe(doc, element) {
  let text = doc.nodeName(element).toLowerCase();
  const id = doc.getAttribute(element, 'id');
  if (id) text += `#${id}`;
  const cls = doc.getAttribute(element, 'class');
  if (cls) text += cls.trim().split(/[\t\n\f\r ]+/).map((c) => `.${c}`).join('');
  if (doc.templateContent(element) !== null) text += ' (content)';
  return text;
}

function printCounts(doc) {
  const counts = {};
  for (const node of doc.documentOrderIds(doc.documentNode())) {
    const kind = KIND_NAMES[doc.nodeType(node)];
    counts[kind] = (counts[kind] || 0) + 1;
  }
  const total = Object.values(counts).reduce((a, b) => a + b, 0);
  const parts = Object.entries(counts).map(([k, n]) => `${n} ${k}${n === 1 ? '' : 's'}`);
  console.log(`# ${total} nodes in the document tree: ${parts.join(', ')}`);
}

process.exitCode = main(process.argv.slice(2));
