'use strict';
// TreeView: reads of a NativeDocument's tree (links, node types, element names) answered
// from typed arrays over the store's own records, without a Node-API call, with the same
// results as the methods of the same names.
//
// The arrays stay private: a write into them would corrupt the store's links. They come
// from the add-on's _treeViewBuffers(doc) as [header, slots, elements]; the native side
// detaches all three before JavaScript runs again whenever a call moved or resized a
// table, and before the store is freed. A read first checks the slot index against
// header[0], the slot count; a detached header reads `undefined`, the check fails, and
// the slow path asks for a fresh set once. Anything else the fast path does not take
// (not a node number of a live slot, views refused by the runtime) goes to the method,
// so errors are the methods' own.

// The layout, spelled out as literals in the reads below (a module constant costs every
// read a context load and a hole check, bytecode that counts against the inlining budget
// of the functions calling them):
//   4294967296  node number of slot 0
//   6           words of a slot: parent, first child, last child, previous sibling,
//               next sibling, then payload (low 29 bits, 0x1fffffff) + kind (top 3 bits)
//   3           the element kind; also the words of an element record, name id first
const NODE_TYPE = [9, 10, 11, 1, 3, 8]; // DOM node type by the store's node kind
const HTML_NS = 'http://www.w3.org/1999/xhtml';

// What native-core/dom alone reads, by TreeView class (create makes one each time it
// runs): slotRecords(view), the slot records as the view holds them. Not part of the
// package's exports.
const internals = new WeakMap();

// The node number of slot index i, for the methods; anything else goes to them as it is,
// so that their errors are the answer.
const numberOf = (i) => (typeof i === 'number' ? i + 4294967296 : i);

// TreeView and treeView(doc) over the add-on's exports.
function create(native) {
  const treeViewBuffers = native._treeViewBuffers;
  // Taken once, so that later changes to globals or to the prototype change nothing here.
  const apply = Reflect.apply;
  const freeze = Object.freeze;
  const proto = native.NativeDocument.prototype;
  const parentNode = proto.parentNode;
  const firstChild = proto.firstChild;
  const lastChild = proto.lastChild;
  const nextSibling = proto.nextSibling;
  const previousSibling = proto.previousSibling;
  const nodeType = proto.nodeType;
  const nodeName = proto.nodeName;
  const firstElementChild = proto.firstElementChild;
  const lastElementChild = proto.lastElementChild;
  const nextElementSibling = proto.nextElementSibling;
  const previousElementSibling = proto.previousElementSibling;
  const childElementCount = proto.childElementCount;
  const childNodes = proto.childNodes;
  const nameInfo = proto.nameInfo;
  const elementNameId = proto.elementNameId;
  const toLowerCase = String.prototype.toLowerCase;
  const weakGet = WeakMap.prototype.get;
  const weakSet = WeakMap.prototype.set;
  const noViews = new Int32Array(0);

  class TreeView {
    #doc;
    #header = noViews; // [slot count]; empty until the first read, or once detached
    #slots = noViews;
    #elements = noViews;
    #views = true; // false once the runtime refused external buffers
    #names = []; // name id -> frozen name

    constructor(doc) {
      this.#doc = doc;
      this.#attach(); // also rejects what is not a NativeDocument, with the methods' error
    }

    // The DOM's navigation getters read the slot records themselves, through an array each
    // node keeps: the current one (taken afresh once detached), empty when views are
    // refused. Its readers must take `undefined` as "detached", read only slots below the
    // slot count, and never write to it.
    static {
      internals.set(TreeView, (view) => {
        view.#attach();
        return view.#slots;
      });
    }

    // True while reads come from the store's memory, false when they go through the methods.
    get usesViews() {
      return this.#views;
    }

    // A fresh set of arrays when the last one was detached (or never taken); false when
    // the current set is live (the miss was real) or views are refused.
    #attach() {
      if (!this.#views || this.#header.length !== 0) return false;
      const set = treeViewBuffers(this.#doc);
      if (set === null) {
        this.#views = false;
        return false;
      }
      this.#header = set[0];
      this.#slots = set[1];
      this.#elements = set[2];
      return true;
    }

    // The slot index of node number n, or -1 when the arrays cannot answer for it (the
    // caller then asks the method). A failed check takes a fresh set of arrays once.
    #index(n) {
      const i = typeof n === 'number' ? n - 4294967296 : -1;
      return i < this.#header[0] && i >>> 0 === i ? i : this.#missed(n);
    }

    // Kept out of #index, so that the checks inline into every read and this does not.
    #missed(n) {
      return this.#attach() ? this.#index(n) : -1;
    }

    // The method's answer, for what the arrays cannot answer. Kept out of line (as is
    // #missed), so that every read stays small enough to inline into its callers.
    #call(method, n) {
      return apply(method, this.#doc, [n]);
    }

    // The same reads by slot index (node number - 2^32), -1 for none: no node number,
    // which is a heap number, is made on the way. What the arrays cannot answer goes to
    // the method (given slot + 2^32), with the method's errors.
    #at(i) {
      return typeof i === 'number' && i >>> 0 === i && i < this.#header[0] ? i : this.#missedAt(i);
    }

    #missedAt(i) {
      return this.#attach() ? this.#at(i) : -1;
    }

    #callAt(method, i) {
      const link = apply(method, this.#doc, [numberOf(i)]);
      return link === null ? -1 : link - 4294967296;
    }

    parentAt(i) {
      const s = this.#at(i);
      return s < 0 ? this.#callAt(parentNode, i) : this.#slots[s * 6];
    }
    firstChildAt(i) {
      const s = this.#at(i);
      return s < 0 ? this.#callAt(firstChild, i) : this.#slots[s * 6 + 1];
    }
    lastChildAt(i) {
      const s = this.#at(i);
      return s < 0 ? this.#callAt(lastChild, i) : this.#slots[s * 6 + 2];
    }
    previousSiblingAt(i) {
      const s = this.#at(i);
      return s < 0 ? this.#callAt(previousSibling, i) : this.#slots[s * 6 + 3];
    }
    nextSiblingAt(i) {
      const s = this.#at(i);
      return s < 0 ? this.#callAt(nextSibling, i) : this.#slots[s * 6 + 4];
    }
    nodeTypeAt(i) {
      const s = this.#at(i);
      return s < 0 ? this.#call(nodeType, numberOf(i)) : NODE_TYPE[this.#slots[s * 6 + 5] >>> 29];
    }
    elementNameAt(i) {
      const s = this.#at(i);
      if (s < 0) return this.elementName(numberOf(i));
      const word = this.#slots[s * 6 + 5];
      if (word >>> 29 !== 3) return this.#nodeName(s + 4294967296);
      const id = this.#elements[(word & 0x1fffffff) * 3];
      return this.#names[id] ?? this.#fillName(id);
    }

    parent(n) {
      const i = this.#index(n);
      if (i < 0) return this.#call(parentNode, n);
      const link = this.#slots[i * 6];
      return link < 0 ? null : link + 4294967296;
    }
    firstChild(n) {
      const i = this.#index(n);
      if (i < 0) return this.#call(firstChild, n);
      const link = this.#slots[i * 6 + 1];
      return link < 0 ? null : link + 4294967296;
    }
    lastChild(n) {
      const i = this.#index(n);
      if (i < 0) return this.#call(lastChild, n);
      const link = this.#slots[i * 6 + 2];
      return link < 0 ? null : link + 4294967296;
    }
    previousSibling(n) {
      const i = this.#index(n);
      if (i < 0) return this.#call(previousSibling, n);
      const link = this.#slots[i * 6 + 3];
      return link < 0 ? null : link + 4294967296;
    }
    nextSibling(n) {
      const i = this.#index(n);
      if (i < 0) return this.#call(nextSibling, n);
      const link = this.#slots[i * 6 + 4];
      return link < 0 ? null : link + 4294967296;
    }

    // 1 element, 3 text, 8 comment, 9 document, 10 doctype, 11 fragment.
    nodeType(n) {
      const i = this.#index(n);
      return i < 0 ? this.#call(nodeType, n) : NODE_TYPE[this.#slots[i * 6 + 5] >>> 29];
    }

    hasChildNodes(n) {
      return this.firstChild(n) !== null;
    }

    // The first element among the slot's word `field` and the siblings after it (step 4)
    // or before it (step 3), as a node number; null when there is none.
    #elementLink(n, field, step, method) {
      const i = this.#index(n);
      if (i < 0) return this.#call(method, n);
      const slots = this.#slots;
      let link = slots[i * 6 + field];
      while (link >= 0 && slots[link * 6 + 5] >>> 29 !== 3) link = slots[link * 6 + step];
      return link < 0 ? null : link + 4294967296;
    }

    firstElementChild(n) {
      return this.#elementLink(n, 1, 4, firstElementChild);
    }
    lastElementChild(n) {
      return this.#elementLink(n, 2, 3, lastElementChild);
    }
    previousElementSibling(n) {
      return this.#elementLink(n, 3, 3, previousElementSibling);
    }
    nextElementSibling(n) {
      return this.#elementLink(n, 4, 4, nextElementSibling);
    }

    childElementCount(n) {
      const i = this.#index(n);
      if (i < 0) return this.#call(childElementCount, n);
      const slots = this.#slots;
      let count = 0;
      for (let c = slots[i * 6 + 1]; c >= 0; c = slots[c * 6 + 4]) if (slots[c * 6 + 5] >>> 29 === 3) count++;
      return count;
    }

    // The children's node numbers, first to last, as a new array.
    childNodes(n) {
      const i = this.#index(n);
      if (i < 0) return this.#call(childNodes, n);
      const slots = this.#slots;
      const out = [];
      for (let c = slots[i * 6 + 1]; c >= 0; c = slots[c * 6 + 4]) out[out.length] = c + 4294967296;
      return out;
    }

    // The element's name id in its document (equal ids, equal qualified names); null for
    // any other node.
    nameId(n) {
      const i = this.#index(n);
      if (i < 0) return this.#call(nodeType, n) === 1 ? this.#call(elementNameId, n) : null;
      const word = this.#slots[i * 6 + 5];
      return word >>> 29 === 3 ? this.#elements[(word & 0x1fffffff) * 3] : null;
    }

    // The element's name as the DOM reports it: a frozen object shared by all elements
    // of that name, { namespaceURI, prefix, localName, qualifiedName }, filled once per
    // name id. For other nodes, a new one from nodeName.
    elementName(n) {
      const id = this.nameId(n);
      return id === null ? this.#nodeName(n) : (this.#names[id] ?? this.#fillName(id));
    }

    #fillName(id) {
      const info = apply(nameInfo, this.#doc, [id]);
      const prefix = info[1];
      const localName = info[2];
      const qualifiedName = prefix === null ? localName : `${prefix}:${localName}`;
      return (this.#names[id] = freeze({ namespaceURI: info[0], prefix, localName, qualifiedName }));
    }

    #nodeName(n) {
      const localName = apply(toLowerCase, apply(nodeName, this.#doc, [n]), []);
      return freeze({ namespaceURI: HTML_NS, prefix: null, localName, qualifiedName: localName });
    }
  }

  const views = new WeakMap();
  // The document's TreeView, made on first use and kept as long as the document.
  function treeView(doc) {
    let view = apply(weakGet, views, [doc]);
    if (view === undefined) {
      view = new TreeView(doc);
      apply(weakSet, views, [doc, view]);
    }
    return view;
  }

  return { TreeView, treeView };
}

module.exports = { create, internals };
