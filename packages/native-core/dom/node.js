'use strict';
// node.js: the Node interface and the DOM standard's mutation algorithms ("pre-insert",
// "ensure pre-insertion validity", "replace", "remove", "adopt", "convert nodes into a
// node"), plus the ParentNode / ChildNode / NonDocumentTypeChildNode mixins.
//
// The core already keeps the tree a tree (no cycles, only documents, fragments and
// elements take children); the checks here add what it leaves to the caller (the
// document's one element and doctype, NotFoundError for a foreign reference child)
// and run before the first change, so a throwing call changed nothing.
const {
  BASE, ST, ID, PLACE, Place, TOKEN, XML_NS, XMLNS_NS, classes,
  DocState, nodeOf, nodeAt, linkOf, register, unregister, treeChanged,
  str, isNode, toNode, toNullableNode, needArgs, domError, selectors,
} = require('./internal');

// Kind of a node object: 2 for an Attr (which has no node number), else typeOf's.
function kind(node) {
  const id = node[ID];
  return id === null ? 2 : typeOf(node[ST], id);
}

// The DOM's node type of a node number: the core's, 7 for a processing instruction.
function typeOf(st, id) {
  const t = st.reader.nodeType(id);
  return t === 8 && st.instructions.size !== 0 && st.instructions.has(id) ? 7 : t;
}

class Node {
  constructor(token, st, id) {
    if (token !== TOKEN) throw new TypeError('Illegal constructor');
    // First, so that a megamorphic load of it finds it first among the own properties.
    this[PLACE] = id === null ? null : new Place(st, (id - BASE) | 0);
    this[ST] = st;
    // null first, so that the field holds any value rather than unboxed doubles: read
    // through a megamorphic load (every getter's `this` is one of many classes), a double
    // field is copied into a new heap number on every read.
    this[ID] = null;
    this[ID] = id;
  }

  get ownerDocument() { return this[ST].document; }
  get baseURI() { return 'about:blank'; }

  // Each interface answers these with a constant; here for code reading them off Node.prototype.
  get nodeType() { return kind(this); }
  get nodeName() {
    switch (kind(this)) {
      case 1: return this.tagName;
      case 2: return this.name;
      case 3: return '#text';
      case 7: return this.target;
      case 8: return '#comment';
      case 9: return '#document';
      case 10: return this.name;
      default: return '#document-fragment';
    }
  }

  // The navigation getters read `this` once (PLACE) and work in slot indexes; the link
  // getters read the store's slot records themselves (linkOf).
  get parentNode() { return linkOf(this[PLACE], 0); }

  get parentElement() {
    const p = this[PLACE];
    const st = p.st;
    const parent = st.reader.parentAt(p.slot);
    return parent >= 0 && st.reader.nodeTypeAt(parent) === 1 ? nodeAt(st, parent) : null;
  }

  hasChildNodes() { const p = this[PLACE]; return p.st.reader.firstChildAt(p.slot) >= 0; }

  get childNodes() {
    let list = childNodeLists.get(this);
    if (list === undefined) {
      list = classes.liveNodeList(this);
      childNodeLists.set(this, list);
    }
    return list;
  }

  get firstChild() { return linkOf(this[PLACE], 1); }
  get lastChild() { return linkOf(this[PLACE], 2); }
  get previousSibling() { return linkOf(this[PLACE], 3); }
  get nextSibling() { return linkOf(this[PLACE], 4); }

  // Overridden by CharacterData, Attr, Element and DocumentFragment.
  get nodeValue() { return null; }
  set nodeValue(_) {}
  get textContent() { return null; }
  set textContent(_) {}

  get isConnected() {
    const r = this[ST].reader;
    return r.nodeType(rootId(r, this[ID])) === 9;
  }

  getRootNode(_options) {
    const st = this[ST];
    return nodeOf(st, rootId(st.reader, this[ID]));
  }

  normalize() {
    const st = this[ST];
    if (st.nd.normalizeSubtree(this[ID])) treeChanged(st);
  }

  cloneNode(deep = false) { return cloneNode(this, Boolean(deep)); }

  isEqualNode(other) {
    other = toNullableNode(other, 'isEqualNode');
    return other !== null && equalTrees(this, other);
  }

  isSameNode(other) { return this === other; }

  compareDocumentPosition(other) {
    return compareDocumentPosition(this, toNode(other, 'compareDocumentPosition'));
  }

  contains(other) {
    other = toNullableNode(other, 'contains');
    if (other === null || other[ST] !== this[ST]) return false;
    if (other[ID] === null || this[ID] === null) return other === this;
    const r = this[ST].reader;
    for (let id = other[ID]; id !== null; id = r.parent(id)) if (id === this[ID]) return true;
    return false;
  }

  lookupPrefix(namespace) {
    namespace = namespace === null || namespace === undefined ? null : str(namespace);
    if (namespace === null || namespace === '') return null;
    const element = namespaceElement(this);
    return element === null ? null : locatePrefix(element, namespace);
  }

  lookupNamespaceURI(prefix) {
    prefix = prefix === null || prefix === undefined ? null : str(prefix);
    if (prefix === '') prefix = null;
    return locateNamespace(this, prefix);
  }

  isDefaultNamespace(namespace) {
    namespace = namespace === null || namespace === undefined || namespace === '' ? null : str(namespace);
    return locateNamespace(this, null) === namespace;
  }

  insertBefore(node, child) {
    needArgs(arguments, 2, 'insertBefore');
    return preInsert(toNode(node, 'insertBefore'), this, toNullableNode(child, 'insertBefore'));
  }

  appendChild(node) {
    return preInsert(toNode(node, 'appendChild'), this, null);
  }

  replaceChild(node, child) {
    needArgs(arguments, 2, 'replaceChild');
    return replace(toNode(child, 'replaceChild'), toNode(node, 'replaceChild'), this);
  }

  removeChild(child) {
    return preRemove(toNode(child, 'removeChild'), this);
  }
}

// util.inspect and console.log: a short form, not the document state behind the node.
Object.defineProperty(Node.prototype, Symbol.for('nodejs.util.inspect.custom'), {
  value: function inspect() {
    const name = this.constructor.name;
    switch (kind(this)) {
      case 1: {
        const attrs = this[ST].reader.attributes(this[ID]).map((a) => ` ${a.qualifiedName}=${JSON.stringify(a.value)}`).join('');
        return `${name} <${this[ST].reader.elementName(this[ID]).qualifiedName}${attrs}>`;
      }
      case 2: return `${name} ${this.name}=${JSON.stringify(this.value)}`;
      case 3:
      case 7:
      case 8: {
        const data = this.data;
        return `${name} ${JSON.stringify(data.length > 60 ? `${data.slice(0, 60)}…` : data)}`;
      }
      default: return `${name} ${this.nodeName}`;
    }
  },
  configurable: true,
  writable: true,
});

const NODE_CONSTANTS = {
  ELEMENT_NODE: 1, ATTRIBUTE_NODE: 2, TEXT_NODE: 3, CDATA_SECTION_NODE: 4, ENTITY_REFERENCE_NODE: 5,
  ENTITY_NODE: 6, PROCESSING_INSTRUCTION_NODE: 7, COMMENT_NODE: 8, DOCUMENT_NODE: 9,
  DOCUMENT_TYPE_NODE: 10, DOCUMENT_FRAGMENT_NODE: 11, NOTATION_NODE: 12,
  DOCUMENT_POSITION_DISCONNECTED: 1, DOCUMENT_POSITION_PRECEDING: 2, DOCUMENT_POSITION_FOLLOWING: 4,
  DOCUMENT_POSITION_CONTAINS: 8, DOCUMENT_POSITION_CONTAINED_BY: 16, DOCUMENT_POSITION_IMPLEMENTATION_SPECIFIC: 32,
};
for (const [name, value] of Object.entries(NODE_CONSTANTS)) {
  const d = { value, enumerable: true, writable: false, configurable: false };
  Object.defineProperty(Node, name, d);
  Object.defineProperty(Node.prototype, name, d);
}

const childNodeLists = new WeakMap(); // node object -> its childNodes, [SameObject]
const childrenLists = new WeakMap(); // node object -> its children

function rootId(reader, id) {
  for (let p = reader.parent(id); p !== null; p = reader.parent(p)) id = p;
  return id;
}

// ---- mutation algorithms -----------------------------------------------------------

// "host-including inclusive ancestor": the tree's ancestors, and past a template's
// content fragment, the template and its ancestors.
function isHostIncludingInclusiveAncestor(node, parent) {
  if (node[ST] !== parent[ST] || node[ID] === null || parent[ID] === null) return false;
  if (node === parent) return true;
  const st = parent[ST];
  const r = st.reader;
  const target = node[ID];
  // A node without children is an ancestor of nothing, unless it is a template (the
  // host of its content).
  // Only elements named template hold content: others skip the native call.
  if (!r.hasChildNodes(target) && (r.nodeType(target) !== 1 || r.elementName(target).localName !== 'template' || st.nd.templateContent(target) === null)) return false;
  let id = parent[ID];
  for (;;) {
    if (id === target) return true;
    const up = r.parent(id);
    if (up !== null) id = up;
    else {
      const host = st.templateHosts.get(id);
      if (host === undefined) return false;
      id = host;
    }
  }
}

function hre(message) {
  return domError('HierarchyRequestError', message);
}

// Element and doctype children of a document, for the document's own rules.
function documentChildren(st, docId) {
  const r = st.reader;
  const out = [];
  for (let c = r.firstChild(docId); c !== null; c = r.nextSibling(c)) {
    const t = r.nodeType(c);
    if (t === 1 || t === 10) out.push([c, t]);
  }
  return out;
}

// Whether a node of kind `type` follows (after) or precedes `child` among the document's children.
function hasKindAfter(st, child, type) {
  const r = st.reader;
  for (let c = r.nextSibling(child); c !== null; c = r.nextSibling(c)) if (r.nodeType(c) === type) return true;
  return false;
}
function hasKindBefore(st, child, type) {
  const r = st.reader;
  for (let c = r.previousSibling(child); c !== null; c = r.previousSibling(c)) if (r.nodeType(c) === type) return true;
  return false;
}

function fragmentShape(node) {
  // [element children, has a text child]
  const r = node[ST].reader;
  let elements = 0;
  let text = false;
  for (let c = r.firstChild(node[ID]); c !== null; c = r.nextSibling(c)) {
    const t = r.nodeType(c);
    if (t === 1) elements++;
    else if (t === 3) text = true;
  }
  return [elements, text];
}

// The checks shared by "ensure pre-insertion validity" and "replace"; `child` is the
// reference child (insertion) or the replaced child (replace), `replacing` says which.
function checkInsertion(node, parent, child, replacing) {
  const pt = kind(parent);
  if (pt !== 9 && pt !== 11 && pt !== 1) throw hre('only documents, fragments and elements have children');
  if (isHostIncludingInclusiveAncestor(node, parent)) throw hre('the new child is an ancestor of the parent');
  if (child !== null && (child[ST] !== parent[ST] || child[ID] === null || parent[ST].reader.parent(child[ID]) !== parent[ID])) {
    throw domError('NotFoundError', replacing ? 'the node to replace is not a child of this node' : 'the reference node is not a child of this node');
  }
  const nt = kind(node);
  if (nt !== 11 && nt !== 10 && nt !== 1 && nt !== 3 && nt !== 7 && nt !== 8) throw hre('this kind of node cannot be inserted');
  if (nt === 3 && pt === 9) throw hre('a document cannot hold text');
  if (nt === 10 && pt !== 9) throw hre('a doctype belongs only in a document');
  if (pt !== 9) return;

  const st = parent[ST];
  const kids = documentChildren(st, parent[ID]);
  const otherElement = kids.some(([id, t]) => t === 1 && (!replacing || child === null || id !== child[ID]));
  const childIsDoctype = child !== null && st.reader.nodeType(child[ID]) === 10;
  const doctypeAfterChild = child !== null && hasKindAfter(st, child[ID], 10);
  if (nt === 11) {
    const [elements, text] = fragmentShape(node);
    if (elements > 1 || text) throw hre('a document has one element and no text');
    if (elements === 1 && (otherElement || (!replacing && childIsDoctype) || doctypeAfterChild)) {
      throw hre('a document has one element, after its doctype');
    }
  } else if (nt === 1) {
    if (otherElement || (!replacing && childIsDoctype) || doctypeAfterChild) throw hre('a document has one element, after its doctype');
  } else if (nt === 10) {
    const otherDoctype = kids.some(([id, t]) => t === 10 && (!replacing || id !== child[ID]));
    const elementBefore = child !== null && hasKindBefore(st, child[ID], 1);
    const elementAnywhere = kids.some(([, t]) => t === 1);
    if (otherDoctype || elementBefore || (!replacing && child === null && elementAnywhere)) {
      throw hre('a document has one doctype, before its element');
    }
  }
}

// "pre-insert"
function preInsert(node, parent, child) {
  checkInsertion(node, parent, child, false);
  let reference = child;
  if (reference === node) reference = node.nextSibling;
  insert(node, parent, reference);
  return node;
}

// "insert", after the checks: adopt into the parent's document, then link.
function insert(node, parent, reference) {
  const st = parent[ST];
  if (node[ST] !== st) adopt(node, st);
  const ref = reference === null ? null : reference[ID];
  if (st.reader.nodeType(node[ID]) === 11) st.nd.insertDocumentFragment(parent[ID], node[ID], ref);
  else if (ref === null) st.nd.appendChild(parent[ID], node[ID]); // the cheaper call for the common case
  else st.nd.insertBefore(parent[ID], node[ID], ref);
  treeChanged(st);
}

// "replace"
function replace(child, node, parent) {
  checkInsertion(node, parent, child, true);
  const st = parent[ST];
  const r = st.reader;
  let reference = r.nextSibling(child[ID]);
  if (reference === node[ID]) reference = r.nextSibling(node[ID]);
  if (node === child) return child;
  if (node[ST] !== st) adopt(node, st);
  st.nd.removeChild(parent[ID], child[ID]);
  if (r.nodeType(node[ID]) === 11) st.nd.insertDocumentFragment(parent[ID], node[ID], reference);
  else st.nd.insertBefore(parent[ID], node[ID], reference);
  treeChanged(st);
  return child;
}

// "pre-remove"
function preRemove(child, parent) {
  const st = parent[ST];
  if (child[ST] !== st || child[ID] === null || parent[ID] === null || st.reader.parent(child[ID]) !== parent[ID]) {
    throw domError('NotFoundError', 'the node to remove is not a child of this node');
  }
  removeNode(child);
  return child;
}

function removeNode(node) {
  const st = node[ST];
  const parent = st.reader.parent(node[ID]);
  if (parent === null) return;
  st.nd.removeChild(parent, node[ID]);
  treeChanged(st);
}

// "replace all": children of parent replaced by node (a fragment's children), or none.
function replaceAll(node, parent) {
  const st = parent[ST];
  if (node !== null && node[ST] !== st) adopt(node, st);
  const nodes = node === null ? [] : st.reader.nodeType(node[ID]) === 11 ? childIds(st, node[ID]) : [node[ID]];
  st.nd.replaceChildren(parent[ID], nodes);
  treeChanged(st);
}

function childIds(st, id) {
  const r = st.reader;
  const out = [];
  for (let c = r.firstChild(id); c !== null; c = r.nextSibling(c)) out.push(c);
  return out;
}

// ---- adoption across documents ---------------------------------------------------
//
// The core has no move between stores, so adopting copies the subtree into the other
// document's store and removes the original from its parent; then every node object of
// the subtree that JavaScript holds is pointed at its copy. Identity holds: the same
// objects, now owned by the new document. What differs from the standard: the old
// store keeps the (detached, unreachable) originals until it is collected.
function adopt(node, to) {
  const from = node[ST];
  if (from === to) return;
  if (node[ID] === null) {
    // An Attr: leaves its element, then belongs to the other document.
    const owner = node.ownerElement;
    if (owner !== null) owner.removeAttributeNode(node);
    node[ST] = to;
    return;
  }
  if (from.reader.nodeType(node[ID]) === 9) throw domError('NotSupportedError', 'a document cannot be adopted');
  removeNode(node);
  const pairs = [];
  copyTree(from, node[ID], to, pairs);
  for (let i = 0; i < pairs.length; i += 2) {
    const src = pairs[i];
    const object = src - BASE < from.nodes.length ? from.nodes[src - BASE] : null;
    if (object !== null) {
      object[ST] = to;
      object[ID] = pairs[i + 1];
      object[PLACE] = new Place(to, (pairs[i + 1] - BASE) | 0);
      register(to, pairs[i + 1], object);
      unregister(from, src);
    }
  }
  treeChanged(to);
}

// Makes in store `to` an element of the given name.
function createElementIn(to, name) {
  return to.nd.createElementNS(name.namespaceURI, name.prefix, name.localName);
}

// Copies node `root` of `from` (with descendants and template contents) into `to`;
// records [source, copy] pairs. Returns the copy's number. A loop, not recursion.
function copyTree(from, root, to, pairs) {
  const fr = from.reader;
  const fd = from.nd;
  const td = to.nd;
  const copyOne = (id) => {
    switch (fr.nodeType(id)) {
      case 1: {
        const copy = createElementIn(to, fr.elementName(id));
        for (const a of fr.attributes(id)) to.reader.setAttribute(copy, a.namespaceURI, a.prefix, a.localName, a.value);
        return copy;
      }
      case 3: return td.createTextNode(fd.nodeValue(id));
      case 8: {
        const copy = td.createComment(fd.nodeValue(id));
        if (from.instructions.has(id)) to.instructions.set(copy, from.instructions.get(id));
        return copy;
      }
      case 10: return td.createDocumentType(fd.documentTypeName(id), fd.documentTypePublicId(id), fd.documentTypeSystemId(id));
      default: return td.createDocumentFragment();
    }
  };
  const top = copyOne(root);
  pairs.push(root, top);
  const stack = [root, top];
  while (stack.length) {
    const dst = stack.pop();
    const src = stack.pop();
    if (fr.nodeType(src) === 1) {
      const content = fd.templateContent(src);
      if (content !== null) {
        const copyContent = td.templateContent(dst);
        to.templateHosts.set(copyContent, dst);
        pairs.push(content, copyContent);
        stack.push(content, copyContent);
      }
    }
    for (let c = fr.firstChild(src); c !== null; c = fr.nextSibling(c)) {
      const d = copyOne(c);
      td.appendChild(dst, d);
      pairs.push(c, d);
      stack.push(c, d);
    }
  }
  return top;
}

// ---- cloning, equality, position ---------------------------------------------------

function cloneNode(node, deep) {
  const st = node[ST];
  if (node[ID] === null) return classes.cloneAttr(node);
  if (st.reader.nodeType(node[ID]) === 9) {
    const copy = classes.emptyDocument(node);
    if (deep) {
      const to = copy[ST];
      for (let c = st.reader.firstChild(node[ID]); c !== null; c = st.reader.nextSibling(c)) {
        to.nd.appendChild(to.nd.documentNode(), copyTree(st, c, to, []));
      }
      treeChanged(to);
    }
    return copy;
  }
  const id = st.nd.cloneNode(node[ID], deep);
  afterClone(st, node[ID], id);
  return nodeOf(st, id);
}

// What the core's clone does not know: the copies' template contents have their hosts,
// copied processing instructions their targets. Both trees walked side by side.
function afterClone(st, source, copy) {
  const r = st.reader;
  const nd = st.nd;
  const stack = [source, copy];
  while (stack.length) {
    const dst = stack.pop();
    const src = stack.pop();
    const type = r.nodeType(src);
    if (type === 8 && st.instructions.has(src)) st.instructions.set(dst, st.instructions.get(src));
    const content = type === 1 ? nd.templateContent(src) : null;
    if (content !== null) {
      const copyContent = nd.templateContent(dst);
      st.templateHosts.set(copyContent, dst);
      stack.push(content, copyContent);
    }
    let d = r.firstChild(dst);
    for (let c = r.firstChild(src); c !== null && d !== null; c = r.nextSibling(c), d = r.nextSibling(d)) stack.push(c, d);
  }
}

// "equals", over both trees at once with a stack of node numbers (no node objects made).
function equalTrees(a, b) {
  if (a[ID] === null || b[ID] === null) return kind(a) === kind(b) && equalNodes(a[ST], a, b[ST], b);
  const xs = a[ST];
  const ys = b[ST];
  const xr = xs.reader;
  const yr = ys.reader;
  const stack = [a[ID], b[ID]];
  while (stack.length) {
    const y = stack.pop();
    const x = stack.pop();
    if (typeOf(xs, x) !== typeOf(ys, y) || !equalNodes(xs, x, ys, y)) return false;
    let cx = xr.firstChild(x);
    let cy = yr.firstChild(y);
    while (cx !== null && cy !== null) {
      stack.push(cx, cy);
      cx = xr.nextSibling(cx);
      cy = yr.nextSibling(cy);
    }
    if (cx !== null || cy !== null) return false;
  }
  return true;
}

// Node x of document xs against y of ys, both of the same kind; Attr objects in
// place of numbers for attributes.
function equalNodes(xs, x, ys, y) {
  if (typeof x === 'object') {
    return x.namespaceURI === y.namespaceURI && x.localName === y.localName && x.value === y.value;
  }
  switch (xs.reader.nodeType(x)) {
    case 1: {
      const xn = xs.reader.elementName(x);
      const yn = ys.reader.elementName(y);
      if (xn.namespaceURI !== yn.namespaceURI || xn.prefix !== yn.prefix || xn.localName !== yn.localName) return false;
      const xa = xs.reader.attributes(x);
      const ya = ys.reader.attributes(y);
      if (xa.length !== ya.length) return false;
      return xa.every((p) => ya.some((q) => q.namespaceURI === p.namespaceURI && q.localName === p.localName && q.value === p.value));
    }
    case 3:
      return xs.nd.nodeValue(x) === ys.nd.nodeValue(y);
    case 8:
      return xs.nd.nodeValue(x) === ys.nd.nodeValue(y) && xs.instructions.get(x) === ys.instructions.get(y);
    case 10:
      return xs.nd.documentTypeName(x) === ys.nd.documentTypeName(y) &&
        xs.nd.documentTypePublicId(x) === ys.nd.documentTypePublicId(y) &&
        xs.nd.documentTypeSystemId(x) === ys.nd.documentTypeSystemId(y);
    default:
      return true;
  }
}

let documentSerial = 0;
const serials = new WeakMap(); // DocState -> a number, to order nodes of different documents

function serialOf(st) {
  let n = serials.get(st);
  if (n === undefined) serials.set(st, (n = ++documentSerial));
  return n;
}

function compareDocumentPosition(self, other) {
  if (self === other) return 0;
  let node1 = other;
  let node2 = self;
  let attr1 = null;
  let attr2 = null;
  if (node1[ID] === null) {
    attr1 = node1;
    node1 = attr1.ownerElement;
  }
  if (node2[ID] === null) {
    attr2 = node2;
    node2 = attr2.ownerElement;
    if (attr1 !== null && node1 !== null && node2 === node1) {
      for (const attr of node2.attributes) {
        if (attr === attr1) return 32 | 2;
        if (attr === attr2) return 32 | 4;
      }
    }
  }
  if (node1 === null || node2 === null || node1[ST] !== node2[ST]) return disconnected(node1 || other, node2 || self);
  const st = node1[ST];
  if (node1 === node2) return attr2 !== null ? 8 | 2 : 16 | 4; // attr1 alone: node2 holds it
  const bits = st.nd.compareDocumentPosition(node2[ID], node1[ID]);
  if (bits & 1) return disconnected(node1, node2);
  if (bits & 8 && attr1 !== null) return 2; // node1 is an ancestor of node2, but attr1 is not
  if (bits & 16 && attr2 !== null) return 4;
  return bits;
}

// Different trees: disconnected and implementation-specific, in an order that holds
// both ways (the roots' numbers, or the documents' order of first comparison).
function disconnected(a, b) {
  const ka = a[ST] === b[ST] ? rootId(a[ST].reader, a[ID] ?? BASE) : serialOf(a[ST]);
  const kb = a[ST] === b[ST] ? rootId(b[ST].reader, b[ID] ?? BASE) : serialOf(b[ST]);
  return 1 | 32 | (ka < kb ? 2 : 4);
}

// ---- namespace lookups ("locate a namespace", "locate a namespace prefix") -------------

// The element whose lookups stand for `node`'s, or null.
function namespaceElement(node) {
  switch (kind(node)) {
    case 1: return node;
    case 9: return node.documentElement;
    case 10:
    case 11: return null;
    case 2: return node.ownerElement;
    default: return node.parentElement;
  }
}

function locateNamespace(node, prefix) {
  let element = namespaceElement(node);
  while (element !== null) {
    const name = element[ST].reader.elementName(element[ID]);
    if (prefix === 'xml') return XML_NS;
    if (prefix === 'xmlns') return XMLNS_NS;
    if (name.namespaceURI !== null && name.prefix === prefix) return name.namespaceURI;
    for (const a of element[ST].reader.attributes(element[ID])) {
      if (a.namespaceURI !== XMLNS_NS) continue;
      if ((a.prefix === 'xmlns' && a.localName === prefix) || (prefix === null && a.prefix === null && a.localName === 'xmlns')) {
        return a.value === '' ? null : a.value;
      }
    }
    element = element.parentElement;
  }
  return null;
}

function locatePrefix(element, namespace) {
  for (; element !== null; element = element.parentElement) {
    const name = element[ST].reader.elementName(element[ID]);
    if (name.namespaceURI === namespace && name.prefix !== null) return name.prefix;
    for (const a of element[ST].reader.attributes(element[ID])) {
      if (a.prefix === 'xmlns' && a.value === namespace) return a.localName;
    }
  }
  return null;
}

// ---- mixins --------------------------------------------------------------------------

// "convert nodes into a node": strings become Text of the given document; several
// nodes go into a new fragment.
function convertNodesIntoNode(args, st) {
  if (args.length === 1 && isNode(args[0])) return args[0];
  const nodes = [];
  for (const a of args) nodes.push(isNode(a) ? a : nodeOf(st, st.nd.createTextNode(str(a))));
  if (nodes.length === 1) return nodes[0];
  const fragment = nodeOf(st, st.nd.createDocumentFragment());
  for (const n of nodes) preInsert(n, fragment, null);
  return fragment;
}

// Node numbers (of `st`) among the arguments, for the "viable sibling" searches.
function argumentIds(args, st) {
  const ids = new Set();
  for (const a of args) if (isNode(a) && a[ST] === st && a[ID] !== null) ids.add(a[ID]);
  return ids;
}

class ParentNode {
  get children() {
    let list = childrenLists.get(this);
    if (list === undefined) {
      list = classes.liveHTMLCollection(this, elementChildIds);
      childrenLists.set(this, list);
    }
    return list;
  }

  get firstElementChild() { const p = this[PLACE]; const st = p.st; return nodeOf(st, st.reader.firstElementChild(p.slot + BASE)); }
  get lastElementChild() { const p = this[PLACE]; const st = p.st; return nodeOf(st, st.reader.lastElementChild(p.slot + BASE)); }
  get childElementCount() { const p = this[PLACE]; return p.st.reader.childElementCount(p.slot + BASE); }

  prepend(...nodes) {
    const node = convertNodesIntoNode(nodes, this[ST]);
    preInsert(node, this, this.firstChild);
  }

  append(...nodes) {
    if (nodes.length === 1 && typeof nodes[0] === 'string') {
      // One string: the new Text is appended in one call (a document takes no text).
      const st = this[ST];
      if (st.reader.nodeType(this[ID]) === 9) throw hre('a document cannot hold text');
      st.nd.appendTextChild(this[ID], nodes[0]);
      treeChanged(st);
      return;
    }
    const node = convertNodesIntoNode(nodes, this[ST]);
    preInsert(node, this, null);
  }

  replaceChildren(...nodes) {
    const node = convertNodesIntoNode(nodes, this[ST]);
    checkInsertion(node, this, null, false);
    replaceAll(node, this);
  }

  querySelector(selectors_) {
    needArgs(arguments, 1, 'querySelector');
    return selectors.querySelector(this, str(selectors_));
  }

  querySelectorAll(selectors_) {
    needArgs(arguments, 1, 'querySelectorAll');
    return classes.staticNodeList(selectors.querySelectorAll(this, str(selectors_)));
  }
}

function elementChildIds(node) {
  const r = node[ST].reader;
  const out = [];
  for (let c = r.firstChild(node[ID]); c !== null; c = r.nextSibling(c)) if (r.nodeType(c) === 1) out.push(c);
  return out;
}

class ChildNode {
  before(...nodes) {
    const st = this[ST];
    const r = st.reader;
    const parent = r.parent(this[ID]);
    if (parent === null) return;
    const skip = argumentIds(nodes, st);
    let viable = r.previousSibling(this[ID]);
    while (viable !== null && skip.has(viable)) viable = r.previousSibling(viable);
    const node = convertNodesIntoNode(nodes, st);
    const reference = viable === null ? r.firstChild(parent) : r.nextSibling(viable);
    preInsert(node, nodeOf(st, parent), nodeOf(st, reference));
  }

  after(...nodes) {
    const target = viableTarget(this, nodes);
    if (target !== null) preInsert(target.node, target.parent, target.viable);
  }

  replaceWith(...nodes) {
    const target = viableTarget(this, nodes);
    if (target === null) return;
    if (target.parent[ID] === this[ST].reader.parent(this[ID])) replace(this, target.node, target.parent);
    else preInsert(target.node, target.parent, target.viable);
  }

  remove() {
    removeNode(this);
  }
}

// after() and replaceWith(): the parent (none: null), the "viable next sibling" not
// among the arguments, and the arguments converted into one node.
function viableTarget(child, args) {
  const st = child[ST];
  const r = st.reader;
  const parent = r.parent(child[ID]);
  if (parent === null) return null;
  const skip = argumentIds(args, st);
  let viable = r.nextSibling(child[ID]);
  while (viable !== null && skip.has(viable)) viable = r.nextSibling(viable);
  const node = convertNodesIntoNode(args, st);
  return { parent: nodeOf(st, parent), viable: nodeOf(st, viable), node };
}

class NonDocumentTypeChildNode {
  get previousElementSibling() { const p = this[PLACE]; const st = p.st; return nodeOf(st, st.reader.previousElementSibling(p.slot + BASE)); }
  get nextElementSibling() { const p = this[PLACE]; const st = p.st; return nodeOf(st, st.reader.nextElementSibling(p.slot + BASE)); }
}

// Copies a mixin's members onto an interface's prototype.
function mixin(target, ...sources) {
  for (const source of sources) {
    for (const key of Reflect.ownKeys(source.prototype)) {
      if (key !== 'constructor') Object.defineProperty(target.prototype, key, Object.getOwnPropertyDescriptor(source.prototype, key));
    }
  }
}

// Defines constant getters (nodeType, nodeName, ...) on a prototype.
function constants(target, values) {
  for (const [key, value] of Object.entries(values)) {
    Object.defineProperty(target.prototype, key, { get() { return value; }, enumerable: true, configurable: true });
  }
}

function newDocumentState(nd) {
  return new DocState(nd);
}

module.exports = {
  Node,
  ParentNode,
  ChildNode,
  NonDocumentTypeChildNode,
  mixin,
  constants,
  kind,
  preInsert,
  insert,
  replace,
  preRemove,
  removeNode,
  replaceAll,
  adopt,
  checkInsertion,
  convertNodesIntoNode,
  cloneNode,
  newDocumentState,
  childIds,
};
