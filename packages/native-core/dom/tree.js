'use strict';
// The DOM's one way to read the tree of a NativeDocument, and to write attributes.
// Every read the DOM makes of links, kinds, names and attributes goes through a
// TreeReader, so that how it is answered (Node-API calls, views of the store's
// records, caches) is decided here alone. Node numbers in and out; null for "none".
//
// Links, node types and element names come from TreeView (the package's tree-view.js):
// typed arrays over the store's records and a table of names filled once per name id,
// with the methods' results. Its reads: parent, firstChild, lastChild, nextSibling,
// previousSibling, nodeType, hasChildNodes, firstElementChild, lastElementChild,
// nextElementSibling, previousElementSibling, childElementCount, elementName(id) (a
// frozen object shared by all elements of that name, { namespaceURI, prefix, localName,
// qualifiedName }, to which this file adds tagName), and the slot-index forms the
// navigation getters use (parentAt, firstChildAt, lastChildAt, previousSiblingAt,
// nextSiblingAt, nodeTypeAt: slot indexes in and out, -1 for none).

const { TreeView } = require('../index.js');
const { internals } = require('../js/tree-view.js');

// The slot records a TreeReader reads (see js/tree-view.js), for the navigation getters.
const slotRecords = internals.get(TreeView);

const HTML_NS = 'http://www.w3.org/1999/xhtml';

class TreeReader extends TreeView {
  constructor(nd) {
    super(nd);
    this.nd = nd;
    this._attributes = new Map(); // node number -> frozen attribute records
    this._namespacedWrites = false; // whether setAttribute ever wrote a namespaced attribute
    this._names = []; // name id -> the DOM's name record
  }

  // The children's node numbers, first to last, as a new array.
  childIds(id) { return this.childNodes(id); }

  // The element's name with its tagName, { namespaceURI, prefix, localName,
  // qualifiedName, tagName }: frozen, one per name id, so the element objects of a name
  // share it and nodeName is one property read. Other nodes: as TreeView's.
  elementName(id) {
    const nameId = this.nameId(id);
    return nameId === null ? super.elementName(id) : (this._names[nameId] ?? this._fillName(nameId, id));
  }

  _fillName(nameId, id) {
    const name = super.elementName(id);
    const q = name.qualifiedName;
    // HTML elements' tagName is the qualified name in ASCII upper case (all documents here are HTML).
    const tagName = name.namespaceURI === HTML_NS && /[a-z]/.test(q) ? q.replace(/[a-z]+/g, (m) => m.toUpperCase()) : q;
    return (this._names[nameId] = Object.freeze({ ...name, tagName }));
  }

  // The element's attributes in order, as a frozen flat array of records
  // { qualifiedName, value, namespaceURI, prefix, localName }; kept until
  // attributesChanged(id) or changed().
  attributes(id) {
    let list = this._attributes.get(id);
    if (list === undefined) {
      const flat = this.nd.attributeRecords(id);
      const records = [];
      for (let i = 0; i < flat.length; i += 5) {
        records.push(
          Object.freeze({ qualifiedName: flat[i], value: flat[i + 1], namespaceURI: flat[i + 2], prefix: flat[i + 3], localName: flat[i + 4] }),
        );
      }
      list = Object.freeze(records);
      this._attributes.set(id, list);
    }
    return list;
  }

  // Sets the attribute (namespaceURI, localName) to value, keeping its place, or
  // appends it with the given prefix: the DOM's "set an attribute value".
  setAttribute(id, namespaceURI, prefix, localName, value) {
    if (namespaceURI !== null && namespaceURI !== undefined) this._namespacedWrites = true;
    this.nd.setAttributeRecord(id, namespaceURI, prefix, localName, value);
    this.attributesChanged(id);
  }

  // Removes the attribute (namespaceURI, localName) if present.
  removeAttribute(id, namespaceURI, localName) {
    this.nd.removeAttributeRecord(id, namespaceURI, localName);
    this.attributesChanged(id);
  }

  // The value of the element's first attribute whose qualified name is `qualifiedName`,
  // or null. HTML elements hold namespaced attributes only once setAttribute above
  // wrote one (the parser gives them to foreign elements alone), so until then their
  // qualified names are their local names and one call of the 78 answers.
  // `html` says whether the element is in the HTML namespace, when the caller knows.
  attributeValue(id, qualifiedName, html = this.elementName(id).namespaceURI === HTML_NS) {
    if (!this._namespacedWrites && html && !this._attributes.has(id)) {
      return this.nd.getAttribute(id, qualifiedName);
    }
    const list = this.attributes(id);
    for (let i = 0; i < list.length; i++) if (list[i].qualifiedName === qualifiedName) return list[i].value;
    return null;
  }

  // Sets the first attribute whose qualified name is `qualifiedName`, keeping its place,
  // or appends one of that name in no namespace: setAttribute's steps. As in
  // attributeValue, one call answers while HTML elements have no namespaced attribute.
  setAttributeByName(id, qualifiedName, value, html = this.elementName(id).namespaceURI === HTML_NS) {
    if (!this._namespacedWrites && html) {
      this.nd.setAttributeRecord(id, null, null, qualifiedName, value);
      this.attributesChanged(id);
      return;
    }
    const found = this.attributes(id).find((a) => a.qualifiedName === qualifiedName);
    if (found) this.setAttribute(id, found.namespaceURI, found.prefix, found.localName, value);
    else this.setAttribute(id, null, null, qualifiedName, value);
  }

  // The DOM calls these after every change it makes through the NativeDocument.
  attributesChanged(id) { this._attributes.delete(id); }
  changed() { if (this._attributes.size !== 0) this._attributes.clear(); } // clear() allocates a new table
}

module.exports = { TreeReader, HTML_NS, slotRecords };
