'use strict';
// What the differential tests and the differential fuzzer (scripts/fuzz-diff.js) share:
// parse5's tree in the html5lib format that bench_tree_dump prints for ours, and a
// domhandler copy of our parsed tree for css-select.

const NS = {
  'http://www.w3.org/2000/svg': 'svg ',
  'http://www.w3.org/1998/Math/MathML': 'math ',
  'http://www.w3.org/1999/xlink': 'xlink ',
  'http://www.w3.org/XML/1998/namespace': 'xml ',
  'http://www.w3.org/2000/xmlns/': 'xmlns ',
};

// parse5's default tree in the html5lib format, with an explicit stack.
function html5libDump(document) {
  const lines = [];
  const stack = [];
  const pushChildren = (nodes, depth) => {
    for (let i = nodes.length - 1; i >= 0; i--) stack.push([nodes[i], depth, false]);
  };
  pushChildren(document.childNodes, 0);
  while (stack.length) {
    const [node, depth, contentsLabel] = stack.pop();
    const indent = '| ' + '  '.repeat(depth);
    if (contentsLabel) {
      lines.push(indent + 'content');
      pushChildren(node.childNodes, depth + 1);
      continue;
    }
    switch (node.nodeName) {
      case '#documentType': {
        const ids = node.publicId || node.systemId ? ` "${node.publicId}" "${node.systemId}"` : '';
        lines.push(`${indent}<!DOCTYPE ${node.name}${ids}>`);
        break;
      }
      case '#comment':
        lines.push(`${indent}<!-- ${node.data} -->`);
        break;
      case '#text':
        lines.push(`${indent}"${node.value}"`);
        break;
      default: {
        const prefix = node.namespaceURI === 'http://www.w3.org/1999/xhtml' ? '' : NS[node.namespaceURI] || '';
        lines.push(`${indent}<${prefix}${node.tagName}>`);
        const attrs = node.attrs
          .map((a) => [(a.namespace ? NS[a.namespace] || '' : '') + a.name, a.value])
          .sort((a, b) => (a[0] < b[0] ? -1 : a[0] > b[0] ? 1 : 0));
        for (const [name, value] of attrs) lines.push(`${indent}  ${name}="${value}"`);
        if (node.content) stack.push([node.content, depth + 1, true]);
        pushChildren(node.childNodes, depth + 1);
      }
    }
  }
  return lines.length ? lines.join('\n') + '\n' : '';
}

// A domhandler tree mirroring ours; `ids` maps its elements to our node numbers.
function mirror(doc) {
  const { Document, Element, Text, Comment, ProcessingInstruction } = require('domhandler');
  const root = new Document([]);
  const ids = new Map();
  const lower = (s) => s.replace(/[A-Z]/g, (c) => c.toLowerCase());
  const stack = [[doc.documentNode(), root]];
  while (stack.length) {
    const [node, parent] = stack.pop();
    let prev = null;
    for (const child of doc.childNodes(node)) {
      let made;
      switch (doc.nodeType(child)) {
        case 1: {
          const attribs = {};
          for (const name of doc.attributeNames(child)) attribs[name] = doc.getAttribute(child, name);
          made = new Element(lower(doc.nodeName(child)), attribs, []);
          ids.set(made, child);
          stack.push([child, made]);
          break;
        }
        case 3: made = new Text(doc.nodeValue(child)); break;
        case 8: made = new Comment(doc.nodeValue(child)); break;
        default: made = new ProcessingInstruction('!doctype', '!doctype'); break;
      }
      made.parent = parent;
      made.prev = prev;
      if (prev) prev.next = made;
      parent.children.push(made);
      prev = made;
    }
  }
  return { root, ids };
}

module.exports = { html5libDump, mirror };
