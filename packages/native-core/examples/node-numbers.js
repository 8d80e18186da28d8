// The node-number API under native-core/dom, for code that builds its own layer: a
// NativeDocument answers by node numbers (plain numbers, 4294967296 + slot), and the
// DOM's objects map to them and back.
//   node examples/node-numbers.js
'use strict';
const { parseHtmlDocumentNative } = require('native-core');
const { parseHTML, nativeOf, idOf, nodeFor } = require('native-core/dom');

// Straight on the store: every call takes and gives node numbers.
const doc = parseHtmlDocumentNative('<ul id="list"><li class="a">one</li><li>two</li></ul>');
const list = doc.elementById(doc.documentNode(), 'list');
for (const li of doc.elementChildren(list)) { // slot, name, class, text
  console.log(li - 4294967296, doc.nodeName(li), doc.getAttribute(li, 'class'), doc.textContent(li));
}
const item = doc.createElement('li');
doc.appendChildWithTextInit(list, item, 'three');
console.log(doc.serializeNode(list));

// From the DOM to the store and back: one object per node number.
const document = parseHTML('<p>Hello <b>world</b></p>');
const b = document.querySelector('b');
const store = nativeOf(b);
const parent = store.parentNode(idOf(b));
console.log(store.nodeName(parent), nodeFor(b, parent) === b.parentNode);
