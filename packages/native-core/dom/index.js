'use strict';
// native-core/dom: a DOM with the WHATWG standard's interfaces over native-core's
// documents. Node objects are made lazily, one per node, for the nodes JavaScript
// touches; the NativeDocument stays the one owner of the tree.
const { DOMException, ST, ID, nodeOf, serializeHtml, toNode } = require('./internal');
const { Node } = require('./node');
const { CharacterData, Text, Comment, ProcessingInstruction } = require('./character-data');
const element = require('./element');
const { NodeList, HTMLCollection, HTMLFormControlsCollection, RadioNodeList, DOMTokenList, NamedNodeMap, DOMStringMap } = require('./collections');
const { Document, DocumentType, DocumentFragment, DOMImplementation, DOMParser, parseHTML, parseHTMLAsync, createDocument } = require('./document');
const { createWindow } = require('./window');

// The HTML of a document (its children), or of any other node with the node itself.
function serialize(node) {
  node = toNode(node, 'serialize');
  if (node[ID] === null) throw new TypeError('an Attr has no HTML form');
  const st = node[ST];
  return serializeHtml(st, node[ID], st.reader.nodeType(node[ID]) !== 9 && st.reader.nodeType(node[ID]) !== 11);
}

// For code that mixes the DOM with the node-number API: the NativeDocument and node
// number behind a node, and the node object of a number.
function nativeOf(node) { return toNode(node, 'nativeOf')[ST].nd; }
function idOf(node) { return toNode(node, 'idOf')[ID]; }
function nodeFor(node, id) { return nodeOf(toNode(node, 'nodeFor')[ST], id); }

const interfaces = {
  DOMParser,
  DOMImplementation,
  Node,
  CharacterData,
  Text,
  Comment,
  ProcessingInstruction,
  Document,
  DocumentType,
  DocumentFragment,
  Element: element.Element,
  Attr: element.Attr,
  HTMLElement: element.HTMLElement,
  SVGElement: element.SVGElement,
  MathMLElement: element.MathMLElement,
  ...element.htmlInterfaces,
  NodeList,
  HTMLCollection,
  HTMLFormControlsCollection,
  RadioNodeList,
  DOMTokenList,
  NamedNodeMap,
  DOMStringMap,
};

// As WebIDL has them: members enumerable, and the interface's name as the class string
// (Object.prototype.toString gives "[object HTMLDivElement]").
for (const [name, c] of Object.entries(interfaces)) {
  for (const key of Object.getOwnPropertyNames(c.prototype)) {
    if (key === 'constructor') continue;
    const d = Object.getOwnPropertyDescriptor(c.prototype, key);
    if (!d.enumerable) Object.defineProperty(c.prototype, key, { ...d, enumerable: true });
  }
  Object.defineProperty(c.prototype, Symbol.toStringTag, { value: name, configurable: true });
}

// [Unscopable] members of the mixins, so `with (node)` blocks keep their outer names.
const unscopable = (c, names) => {
  Object.defineProperty(c.prototype, Symbol.unscopables, {
    value: Object.assign(Object.create(null), Object.fromEntries(names.map((n) => [n, true]))),
    configurable: true,
  });
};
unscopable(element.Element, ['after', 'append', 'before', 'prepend', 'remove', 'replaceChildren', 'replaceWith']);
unscopable(Document, ['append', 'prepend', 'replaceChildren']);
unscopable(DocumentFragment, ['append', 'prepend', 'replaceChildren']);
unscopable(CharacterData, ['after', 'before', 'remove', 'replaceWith']);
unscopable(DocumentType, ['after', 'before', 'remove', 'replaceWith']);

module.exports = {
  parseHTML,
  parseHTMLAsync,
  createDocument,
  createWindow,
  serialize,
  nativeOf,
  idOf,
  nodeFor,
  DOMException,
  ...interfaces,
};
