'use strict';
// Streaming parse against the one-shot parse: every html5lib tree-construction document
// and every corpus page, cut into chunks of 1 byte, 7 bytes and seeded random sizes,
// must give the tree parseHtmlDocumentNative gives for the whole text, as string chunks
// and as UTF-8 byte chunks (cut anywhere, also inside a character).
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { native } = require('./helpers');

const { parseHtmlDocumentNative, createDocumentParser } = native;
const sanitizer = process.env.NATIVE_CORE_BUILD === 'Asan';

// What the store holds, in document order: node kinds, names, values and attributes,
// template contents included, and the serialization of the whole document.
function snapshot(doc) {
  const out = [doc.serializeNode(doc.documentNode())];
  const roots = [doc.documentNode()];
  while (roots.length) {
    for (const id of doc.documentOrderIds(roots.pop())) {
      const type = doc.nodeType(id);
      if (type === 1) {
        const attrs = doc.attributeNames(id).map((n) => `${n}=${JSON.stringify(doc.getAttribute(id, n))}`);
        out.push(`${doc.nodeName(id)}[${attrs.join(' ')}]`);
        const content = doc.templateContent(id);
        if (content !== null) roots.push(content);
      } else {
        out.push(`${type}:${doc.nodeName(id)}:${JSON.stringify(doc.nodeValue(id))}`);
      }
    }
  }
  return out.join('\n');
}

// A small seeded generator (mulberry32), so a failing cut can be replayed.
function random(seed) {
  return () => {
    seed = (seed + 0x6d2b79f5) | 0;
    let t = Math.imul(seed ^ (seed >>> 15), 1 | seed);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

// Chunk lengths: all `size`, or random ones below `size` when `seed` is given.
function* cuts(length, size, seed) {
  const next = seed === undefined ? null : random(seed);
  for (let at = 0; at < length; ) {
    const n = next ? 1 + Math.floor(next() * size) : size;
    yield [at, Math.min(length, at + n)];
    at += n;
  }
}

// Bytes are labelled UTF-8: the pages' own <meta> declarations do not count here.
function streamed(input, size, seed) {
  const parser = createDocumentParser(typeof input === 'string' ? {} : { encoding: 'utf-8' });
  for (const [from, to] of cuts(input.length, size, seed)) parser.write(input.subarray ? input.subarray(from, to) : input.slice(from, to));
  return parser.end();
}

function treeConstructionDocuments() {
  const dir = path.join(__dirname, '..', '..', '..', '..', 'shared', 'html5lib-tests', 'tree-construction');
  const root = process.env.NC_HTML5LIB_TESTS ? path.join(process.env.NC_HTML5LIB_TESTS, 'tree-construction') : dir;
  if (!fs.existsSync(root)) return null;
  const docs = [];
  for (const file of fs.readdirSync(root).filter((f) => f.endsWith('.dat')).sort()) {
    const text = fs.readFileSync(path.join(root, file), 'utf8');
    // Tests are separated by a blank line before "#data"; a fragment case is left out
    // (it parses against a context element, not as a document).
    for (const [i, chunk] of text.split(/\n(?=#data\n)/).entries()) {
      if (!chunk.startsWith('#data\n') || /\n#document-fragment\n/.test(chunk)) continue;
      const end = chunk.indexOf('\n#errors');
      docs.push([`${file} #${i}`, chunk.slice('#data\n'.length, end < 0 ? chunk.length : end)]);
    }
  }
  return docs;
}

function corpusPages() {
  try {
    return require('../bench/common.js').corpusFiles().map((f) => [path.basename(f), fs.readFileSync(f, 'utf8')]);
  } catch {
    return null;
  }
}

function compareAll(docs, plans) {
  let compared = 0;
  for (const [name, html] of docs) {
    const expected = snapshot(parseHtmlDocumentNative(html));
    const bytes = Buffer.from(html, 'utf8');
    for (const [label, size, seed] of plans) {
      for (const [form, input] of [['string', html], ['bytes', bytes]]) {
        const actual = snapshot(streamed(input, size, seed));
        if (actual !== expected) assert.fail(`${name}, ${form} chunks of ${label}: the streamed tree differs\n${actual}\n---\n${expected}`);
        compared++;
      }
    }
  }
  return compared;
}

const plans = [['1', 1], ['7', 7], ['random < 64 (seed 1)', 64, 1], ['random < 4096 (seed 2)', 4096, 2]];

test('html5lib tree-construction documents streamed in chunks give the one-shot tree', (t) => {
  const docs = treeConstructionDocuments();
  if (!docs) return t.skip('html5lib-tests not found beside the repository');
  assert.ok(docs.length > 1000, `found ${docs.length} documents`);
  t.diagnostic(`${compareAll(docs, plans)} streamed parses compared`);
});

test('corpus pages streamed in chunks give the one-shot tree', (t) => {
  const pages = corpusPages();
  if (!pages) return t.skip('htmlparser-benchmark is not installed');
  // Under the sanitizer, 1-byte chunks run on every 16th page only.
  const sampled = sanitizer ? pages.filter((_, i) => i % 16 === 0) : pages;
  let compared = compareAll(sampled, plans.slice(0, 1));
  compared += compareAll(pages, plans.slice(1));
  t.diagnostic(`${compared} streamed parses compared${sanitizer ? ' (1-byte chunks on every 16th page)' : ''}`);
});
