'use strict';
// Shared test helpers: the module, error matchers and a one-line tree dump.
const assert = require('node:assert/strict');
const native = require('..');

const BASE = 4294967296; // node number of slot 0

// assert.throws matcher for a thrown error's message and code.
function err(message, code = 'GenericFailure') {
  return (e) => {
    assert.ok(e instanceof Error, 'an Error is thrown');
    assert.equal(e.message, message);
    assert.equal(e.code, code);
    return true;
  };
}

const invalid = (index, generation = 1) =>
  err(`invalid node id NodeId { index: ${index}, generation: ${generation} }`);

// One line per tree: NAME(children...) with text as "data" and comments as <!--data-->.
function dump(doc, root) {
  const out = [];
  const stack = [[root, 0]];
  while (stack.length) {
    const [node, state] = stack.pop();
    if (state === 1) {
      out.push(')');
      continue;
    }
    if (state === 2) {
      out.push(' ');
      continue;
    }
    const type = doc.nodeType(node);
    if (type === 3) out.push(JSON.stringify(doc.nodeValue(node)));
    else if (type === 8) out.push(`<!--${doc.nodeValue(node)}-->`);
    else out.push(doc.nodeName(node));
    const kids = doc.childNodes(node);
    if (kids.length) {
      out.push('(');
      stack.push([node, 1]);
      for (let i = kids.length - 1; i >= 0; i--) {
        stack.push([kids[i], 0]);
        if (i > 0) stack.push([null, 2]);
      }
    }
  }
  return out.join('');
}

// Builds a detached tree from a nested description: a string is a text node,
// ['name', {attrs}?, ...children] an element. An attribute named '$' is not set
// but records the element in `refs` under its value. Returns the root.
function build(doc, desc, refs = {}) {
  if (typeof desc === 'string') return doc.createTextNode(desc);
  const [name, ...rest] = desc;
  const node = doc.createElement(name);
  const attrs = rest.length && !Array.isArray(rest[0]) && typeof rest[0] === 'object' ? rest.shift() : {};
  for (const [k, v] of Object.entries(attrs)) {
    if (k === '$') refs[v] = node;
    else doc.setAttribute(node, k, v);
  }
  for (const child of rest) doc.appendChild(node, build(doc, child, refs));
  return node;
}

module.exports = { native, BASE, err, invalid, dump, build };
