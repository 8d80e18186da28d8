'use strict';
// internal.js: what every DOM file shares and user code never sees: the per-document
// state, the table of node objects, WebIDL argument conversion, the standard's
// exceptions and name checks, and the one place serialization and selectors are asked.
const { TreeReader, HTML_NS, slotRecords } = require('./tree');
const { createSelectors } = require('./selectors');

// Captured once: a page script replacing the global later changes nothing here.
const DOMException = globalThis.DOMException;

const BASE = 4294967296; // node number of slot 0
const ST = Symbol('document state');
const ID = Symbol('node number');
const TOKEN = Symbol('internal construction'); // only DOM code can make node objects
const NAME = Symbol('element name'); // an element's name record: names never change
// A node's place in one record, { slots, st, slot }: the navigation getters are
// called on objects of some fifty classes, so every property read of `this` in them is
// a megamorphic load; with this, they make one, reach the rest monomorphically and read
// the link straight from the store's slot records (linkOf).
const PLACE = Symbol('document state and slot');
const MEMBERS = Symbol('[SameObject] members'); // made on first read

const SVG_NS = 'http://www.w3.org/2000/svg';
const MATHML_NS = 'http://www.w3.org/1998/Math/MathML';
const XML_NS = 'http://www.w3.org/XML/1998/namespace';
const XMLNS_NS = 'http://www.w3.org/2000/xmlns/';

// Filled by the interface files, so that nodeOf can make the right kind of object
// without this file depending on them.
const classes = {};

// One per NativeDocument: its reader, its node objects by slot, and the mutation
// counter live collections compare against.
class DocState {
  constructor(nd) {
    this.nd = nd;
    this.reader = new TreeReader(nd);
    this.nodes = [];
    this.version = 0;
    this.templateHosts = new Map(); // content fragment number -> template element number
    // The core has no processing instructions: they are comments in the store, with
    // their targets here (node number -> target).
    this.instructions = new Map();
    this.document = null;
    this.window = null; // set by createWindow
  }
}

class Place {
  constructor(st, slot) {
    this.slots = slotRecords(st.reader); // the store's slot records (see linkOf)
    this.st = st;
    // Node number - 2^32, kept as an int32 (`| 0` at every store) so the field holds a
    // small integer rather than a boxed double; a store has far fewer than 2^31 slots.
    this.slot = slot;
  }
}

// The object of slot `slot` (null for -1), made on first use.
function nodeAt(st, slot) {
  if (slot < 0) return null;
  const nodes = st.nodes;
  if (slot < nodes.length) {
    const node = nodes[slot];
    if (node !== null) return node;
  }
  return make(st, slot + BASE);
}

// The node object that word `field` of p's slot record links to (0 parent, 1 first
// child, 2 last child, 3 previous sibling, 4 next sibling), null for none. The slot
// exists (p.slot is below the slot count), so only a detached array reads undefined.
function linkOf(p, field) {
  const link = p.slots[p.slot * 6 + field];
  if (link === undefined) return relink(p, field);
  if (link < 0) return null;
  const nodes = p.st.nodes;
  if (link < nodes.length) {
    const node = nodes[link];
    if (node !== null) return node;
  }
  return make(p.st, link + BASE);
}

// The array was detached (a call moved a table) or views are refused: take the current
// one; where there is none, the reader answers (through the methods).
function relink(p, field) {
  const st = p.st;
  const reader = st.reader;
  p.slots = slotRecords(reader);
  const link = p.slots[p.slot * 6 + field];
  if (link !== undefined) return nodeAt(st, link);
  const slot = p.slot;
  switch (field) {
    case 0: return nodeAt(st, reader.parentAt(slot));
    case 1: return nodeAt(st, reader.firstChildAt(slot));
    case 2: return nodeAt(st, reader.lastChildAt(slot));
    case 3: return nodeAt(st, reader.previousSiblingAt(slot));
    default: return nodeAt(st, reader.nextSiblingAt(slot));
  }
}

// The object of node number `id` (null for null), made on first use.
function nodeOf(st, id) {
  if (id === null) return null;
  const slot = id - BASE;
  const nodes = st.nodes;
  if (slot < nodes.length) {
    const node = nodes[slot];
    if (node !== null) return node;
  }
  return make(st, id);
}

function make(st, id) {
  const reader = st.reader;
  let node;
  switch (reader.nodeType(id)) {
    case 1: {
      const name = reader.elementName(id);
      node = new (classes.elementClass(name))(TOKEN, st, id, name);
      break;
    }
    case 3: node = new classes.Text(TOKEN, st, id); break;
    case 8: node = st.instructions.has(id) ? new classes.ProcessingInstruction(TOKEN, st, id) : new classes.Comment(TOKEN, st, id); break;
    case 9: node = new classes.Document(TOKEN, st, id); break;
    case 10: node = new classes.DocumentType(TOKEN, st, id); break;
    default: node = new classes.DocumentFragment(TOKEN, st, id); break;
  }
  return register(st, id, node);
}

function register(st, id, node) {
  const slot = id - BASE;
  const nodes = st.nodes;
  if (slot >= nodes.length) {
    // Grow by doubling, filled with null, so the table stays a packed array.
    const target = Math.max(slot + 1, nodes.length * 2, 64);
    for (let i = nodes.length; i < target; i++) nodes.push(null);
  }
  nodes[slot] = node;
  return node;
}

function unregister(st, id) {
  const slot = id - BASE;
  if (slot < st.nodes.length) st.nodes[slot] = null;
}

// After every change of the tree made through the NativeDocument.
function treeChanged(st) {
  st.version++;
  st.reader.changed();
}

// ---- WebIDL argument conversion -------------------------------------------------

function str(v) {
  if (typeof v === 'string') return v;
  if (typeof v === 'symbol') throw new TypeError('Cannot convert a Symbol value to a string');
  return String(v);
}

// DOMString? : null and undefined are null.
function nullableStr(v) {
  return v === null || v === undefined ? null : str(v);
}

// [LegacyNullToEmptyString] DOMString
function nullToEmpty(v) {
  return v === null ? '' : str(v);
}

// unsigned long: ToNumber, truncated, modulo 2^32.
function ulong(v) {
  const n = Number(v);
  if (!Number.isFinite(n)) return 0;
  const t = Math.trunc(n) % 4294967296;
  return t < 0 ? t + 4294967296 : t;
}

function isNode(v) {
  return typeof v === 'object' && v !== null && ID in v;
}

function toNode(v, where) {
  if (!isNode(v)) throw new TypeError(`Failed to execute '${where}': parameter is not of type 'Node'.`);
  return v;
}

function toNullableNode(v, where) {
  return v === null || v === undefined ? null : toNode(v, where);
}

function needArgs(args, count, where) {
  if (args.length < count) {
    throw new TypeError(`Failed to execute '${where}': ${count} argument${count > 1 ? 's' : ''} required, but only ${args.length} present.`);
  }
}

// ---- exceptions ---------------------------------------------------------------

function domError(name, message) {
  return new DOMException(message, name);
}

// ---- names (DOM standard, "valid element local name" and friends) ---------------

const ASCII_WS = /[\t\n\f\r ]/;
const ASCII_ALPHA = /^[A-Za-z]/;
const ELEMENT_REST = /^[A-Za-z0-9\-.:_\u0080-\uffff]*$/;

function isValidElementLocalName(name) {
  if (name.length === 0) return false;
  if (ASCII_ALPHA.test(name)) return !/[\t\n\f\r \0/>]/.test(name);
  const c = name.charCodeAt(0);
  if (c !== 0x3a && c !== 0x5f && c < 0x80) return false;
  return ELEMENT_REST.test(name.slice(1));
}

function isValidAttributeLocalName(name) {
  return name.length > 0 && !/[\t\n\f\r \0/=>]/.test(name);
}

function isValidNamespacePrefix(prefix) {
  return prefix.length > 0 && !/[\t\n\f\r \0/>]/.test(prefix);
}

function isValidDoctypeName(name) {
  return !/[\t\n\f\r \0>]/.test(name);
}

// "validate and extract": [namespace, prefix, localName] or a DOMException.
function validateAndExtract(namespace, qualifiedName, context) {
  if (namespace === '') namespace = null;
  let prefix = null;
  let localName = qualifiedName;
  const colon = qualifiedName.indexOf(':');
  if (colon >= 0) {
    prefix = qualifiedName.slice(0, colon);
    localName = qualifiedName.slice(colon + 1);
  }
  if (prefix !== null && !isValidNamespacePrefix(prefix)) throw domError('InvalidCharacterError', `"${qualifiedName}" has an invalid prefix`);
  const valid = context === 'attribute' ? isValidAttributeLocalName(localName) : isValidElementLocalName(localName);
  if (!valid) throw domError('InvalidCharacterError', `"${qualifiedName}" is not a valid ${context} name`);
  if (prefix !== null && namespace === null) throw domError('NamespaceError', 'a prefix needs a namespace');
  if (prefix === 'xml' && namespace !== XML_NS) throw domError('NamespaceError', 'the xml prefix needs the XML namespace');
  if ((qualifiedName === 'xmlns' || prefix === 'xmlns') !== (namespace === XMLNS_NS)) {
    throw domError('NamespaceError', 'xmlns names go with the XMLNS namespace and only they');
  }
  return [namespace, prefix, localName];
}

// Names are short: a scan of their code units beats a regular expression there.
function asciiLower(s) {
  if (s.length > 32) return /[A-Z]/.test(s) ? s.replace(/[A-Z]+/g, (m) => m.toLowerCase()) : s;
  for (let i = 0; i < s.length; i++) {
    const c = s.charCodeAt(i);
    if (c >= 65 && c <= 90) return s.replace(/[A-Z]+/g, (m) => m.toLowerCase());
  }
  return s;
}

// createElement's name, checked and lowercased, for names seen before: a page builds
// with a handful of names, and the checks cost more than the lookup.
const elementNames = new Map();
function htmlElementName(name) {
  let lower = elementNames.get(name);
  if (lower !== undefined) return lower;
  lower = isValidElementLocalName(name) ? asciiLower(name) : null;
  if (name.length <= 64) {
    if (elementNames.size >= 1024) elementNames.clear();
    elementNames.set(name, lower);
  }
  return lower;
}

function asciiUpper(s) {
  return /[a-z]/.test(s) ? s.replace(/[a-z]+/g, (m) => m.toUpperCase()) : s;
}

// ---- serialization and selectors: the one place each is asked ----------------------

// The HTML standard's fragment serialization (the core's serializeHtml), not the
// fixed-escaping serializer of the 78 methods.
function serializeHtml(st, id, includeSelf) {
  return st.nd.serializeHtml(id, includeSelf);
}

// Selectors (dom/selectors.js): the native engine where it answers as CSS does,
// css-select over these objects elsewhere.
const selectors = createSelectors({
  nativeOf: (node) => node[ST].nd,
  idOf: (node) => node[ID],
  nodeOf: (node, id) => nodeOf(node[ST], id),
});

module.exports = {
  DOMException,
  BASE,
  ST,
  ID,
  TOKEN,
  NAME,
  PLACE,
  Place,
  MEMBERS,
  HTML_NS,
  SVG_NS,
  MATHML_NS,
  XML_NS,
  XMLNS_NS,
  ASCII_WS,
  classes,
  DocState,
  nodeOf,
  nodeAt,
  linkOf,
  register,
  unregister,
  treeChanged,
  str,
  nullableStr,
  nullToEmpty,
  ulong,
  isNode,
  toNode,
  toNullableNode,
  needArgs,
  domError,
  isValidElementLocalName,
  isValidAttributeLocalName,
  isValidDoctypeName,
  validateAndExtract,
  asciiLower,
  asciiUpper,
  htmlElementName,
  serializeHtml,
  selectors,
};
