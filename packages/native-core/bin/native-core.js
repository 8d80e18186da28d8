#!/usr/bin/env node
// The native-core command: parses an HTML file (or standard input, or a small embedded
// page), then either prints every match of a selector, serialized, or, without a selector,
// the element outline of the document and its node counts.
//
//   npx native-core page.html "ul > li"
//   curl -s https://example.org/ | npx native-core - a
//   npm start -- page.html "ul > li"        (in a checkout)
'use strict';
const fs = require('node:fs');
const path = require('node:path');

const USAGE = 'usage: native-core [file.html | -] [selector]';
const HELP = `${USAGE}

Parses an HTML document and prints every element that matches the CSS selector,
serialized, one per line; without a selector, the element outline of the document and
its node counts. "-" reads the document from standard input; without a file, a small
sample page is used.

options:
  -h, --help      show this text
  -v, --version   show the version of native-core
  --              end of options (for a file whose name starts with "-")

exit status: 0 done (also when nothing matches), 2 bad usage, 3 the file cannot be
read, 4 the selector is not valid`;
const EXIT = { usage: 2, input: 3, selector: 4 };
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
  const operands = [];
  let options = true;
  for (const arg of argv) {
    if (options && arg === '--') options = false;
    else if (options && (arg === '-h' || arg === '--help')) return print(HELP, 0);
    else if (options && (arg === '-v' || arg === '--version')) return print(require('../package.json').version, 0);
    else if (options && arg.startsWith('-') && arg !== '-') return fail(`unknown option ${arg}\n${USAGE}`, EXIT.usage);
    else operands.push(arg);
  }
  if (operands.length > 2) return fail(USAGE, EXIT.usage);
  const [file, selector] = operands;
  let html = SAMPLE;
  let source = 'embedded sample page';
  if (file !== undefined) {
    source = file === '-' ? 'standard input' : path.basename(file);
    try {
      html = fs.readFileSync(file === '-' ? 0 : file, 'utf8');
    } catch (e) {
      const reason = e.code === 'ENOENT' ? 'no such file' : e.code === 'EISDIR' ? 'is a directory' : e.message;
      return fail(`cannot read ${file === '-' ? 'standard input' : file}: ${reason}`, EXIT.input);
    }
  }

  const { parseHtmlDocumentNative } = require('..');
  const started = process.hrtime.bigint();
  const doc = parseHtmlDocumentNative(html);
  const ms = Number(process.hrtime.bigint() - started) / 1e6;
  const bytes = Buffer.byteLength(html);
  console.log(`# ${source}: ${bytes} bytes parsed in ${ms.toFixed(2)} ms`);

  if (selector !== undefined) {
    let matches;
    try {
      matches = doc.querySelectorAll(doc.documentNode(), selector);
    } catch (e) {
      return fail(`invalid selector ${JSON.stringify(selector)}: ${e.message}`, EXIT.selector);
    }
    console.log(`# ${matches.length} match${matches.length === 1 ? '' : 'es'} for ${JSON.stringify(selector)}`);
    for (const node of matches) console.log(doc.serializeNode(node));
    return 0;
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

function print(text, code) {
  console.log(text);
  return code;
}

function fail(message, code) {
  console.error(`native-core: ${message}`);
  return code;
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

// A reader that stops early (| head) closes the pipe: that ends the output, not in an error.
process.stdout.on('error', (e) => {
  if (e.code !== 'EPIPE') throw e;
  process.exit(process.exitCode ?? 0);
});
process.exitCode = main(process.argv.slice(2));
