'use strict';
// document.js: Document, DocumentType, DocumentFragment, DOMImplementation, DOMParser,
// and the ways to make a document (parseHTML, createDocument).
const { NativeDocument, parseHtmlDocumentNative, parseHtmlDocumentAsync } = require('..');
const { isUint8Array } = require('node:util').types;
const {
  ST, ID, TOKEN, HTML_NS, SVG_NS, classes, DocState, nodeOf, register, treeChanged,
  str, nullableStr, needArgs, domError, isValidElementLocalName, isValidAttributeLocalName,
  isValidDoctypeName, validateAndExtract, asciiLower, htmlElementName, toNode, isNode,
} = require('./internal');
const { Node, ParentNode, ChildNode, mixin, constants, adopt, cloneNode } = require('./node');
const { currentState } = require('./current');
const { cached } = require('./element');

// A Document object over a NativeDocument.
function documentOf(nd) {
  const st = new DocState(nd);
  return nodeOf(st, nd.documentNode());
}

function parseHTML(html) {
  return documentOf(parseHtmlDocumentNative(str(html)));
}

// The same parse on the libuv thread pool, of text or of bytes (decoded as the HTML
// standard's encoding sniffing decides): a Promise of the Document.
function parseHTMLAsync(input, options) {
  try {
    return parseHtmlDocumentAsync(isUint8Array(input) ? input : str(input), options).then(documentOf);
  } catch (error) {
    return Promise.reject(error);
  }
}

// A fresh html > (head, body) document.
function createDocument() {
  return documentOf(new NativeDocument());
}

// A document with no children.
function emptyDocument() {
  const nd = new NativeDocument();
  nd.clearChildren(nd.documentNode());
  return documentOf(nd);
}

function firstChildWhere(st, parent, test) {
  const r = st.reader;
  for (let c = r.firstChild(parent); c !== null; c = r.nextSibling(c)) if (test(c)) return c;
  return null;
}

function isHTMLElementNamed(st, id, names) {
  if (st.reader.nodeType(id) !== 1) return false;
  const name = st.reader.elementName(id);
  return name.namespaceURI === HTML_NS && names.includes(name.localName);
}

// Text of the descendant text nodes, ASCII whitespace stripped and collapsed.
function collapsedText(st, id) {
  return st.nd.textContent(id).replace(/[\t\n\f\r ]+/g, ' ').replace(/^ | $/g, '');
}

class Document extends Node {
  constructor(token, st, id) {
    if (token === TOKEN) {
      super(TOKEN, st, id);
      st.document = this;
      return;
    }
    // new Document(): an empty document.
    const nd = new NativeDocument();
    nd.clearChildren(nd.documentNode());
    const state = new DocState(nd);
    super(TOKEN, state, nd.documentNode());
    state.document = this;
    register(state, nd.documentNode(), this);
  }

  get ownerDocument() { return null; }
  get implementation() { return cached(this, 'implementation', () => new DOMImplementation(TOKEN, this)); }
  get URL() { return 'about:blank'; }
  get documentURI() { return 'about:blank'; }
  // The encoding the document was decoded from ("UTF-8" for text).
  get characterSet() { return this[ST].nd.characterSet(); }
  get charset() { return this[ST].nd.characterSet(); }
  get inputEncoding() { return this[ST].nd.characterSet(); }
  get contentType() { return 'text/html'; }
  get readyState() { return 'complete'; }
  // The window of createWindow, else null.
  get defaultView() { return this[ST].window ?? null; }

  // The HTML document's collections, live.
  get forms() { return classes.elementsBySelector(this, 'form'); }
  get images() { return classes.elementsBySelector(this, 'img'); }
  get scripts() { return classes.elementsBySelector(this, 'script'); }
  get embeds() { return classes.elementsBySelector(this, 'embed'); }
  get links() { return classes.elementsBySelector(this, 'a[href], area[href]'); }
  // Quirks mode is not kept by the core: a document with an html doctype counts as
  // standards mode, any other as quirks.
  get compatMode() {
    const doctype = this.doctype;
    return doctype !== null && asciiLower(doctype.name) === 'html' ? 'CSS1Compat' : 'BackCompat';
  }

  get doctype() {
    const st = this[ST];
    return nodeOf(st, firstChildWhere(st, this[ID], (c) => st.reader.nodeType(c) === 10));
  }

  get documentElement() {
    const st = this[ST];
    return nodeOf(st, firstChildWhere(st, this[ID], (c) => st.reader.nodeType(c) === 1));
  }

  get head() {
    const st = this[ST];
    const html = htmlElement(this);
    return html === null ? null : nodeOf(st, firstChildWhere(st, html, (c) => isHTMLElementNamed(st, c, ['head'])));
  }

  get body() {
    const st = this[ST];
    const html = htmlElement(this);
    return html === null ? null : nodeOf(st, firstChildWhere(st, html, (c) => isHTMLElementNamed(st, c, ['body', 'frameset'])));
  }

  set body(value) {
    const st = this[ST];
    if (value === null || !isNode(value) || value[ST] !== st || value[ID] === null || !isHTMLElementNamed(st, value[ID], ['body', 'frameset'])) {
      throw domError('HierarchyRequestError', 'the body must be a body or frameset element');
    }
    const old = this.body;
    if (old === value) return;
    if (old !== null) {
      old.parentNode.replaceChild(value, old);
      return;
    }
    const root = this.documentElement;
    if (root === null) throw domError('HierarchyRequestError', 'the document has no element to hold a body');
    root.appendChild(value);
  }

  get title() {
    const st = this[ST];
    const title = titleElement(this);
    return title === null ? '' : collapsedText(st, title);
  }

  set title(value) {
    const st = this[ST];
    value = str(value);
    let title = titleElement(this);
    if (title === null) {
      const head = this.head;
      if (head === null) return;
      title = st.nd.createElement('title');
      st.nd.appendChild(head[ID], title);
    }
    st.nd.setTextContent(title, value);
    treeChanged(st);
  }

  createElement(localName, _options) {
    needArgs(arguments, 1, 'createElement');
    localName = str(localName);
    const name = htmlElementName(localName);
    if (name === null) throw domError('InvalidCharacterError', `"${localName}" is not a valid element name`);
    const st = this[ST];
    return nodeOf(st, st.nd.createElement(name));
  }

  createElementNS(namespace, qualifiedName, _options) {
    needArgs(arguments, 2, 'createElementNS');
    const [ns, prefix, localName] = validateAndExtract(nullableStr(namespace), str(qualifiedName), 'element');
    const st = this[ST];
    return nodeOf(st, st.nd.createElementNS(ns, prefix, localName));
  }

  createTextNode(data) {
    needArgs(arguments, 1, 'createTextNode');
    const st = this[ST];
    return nodeOf(st, st.nd.createTextNode(str(data)));
  }

  createComment(data) {
    needArgs(arguments, 1, 'createComment');
    const st = this[ST];
    return nodeOf(st, st.nd.createComment(str(data)));
  }

  createDocumentFragment() {
    const st = this[ST];
    return nodeOf(st, st.nd.createDocumentFragment());
  }

  createCDATASection(_data) {
    throw domError('NotSupportedError', 'HTML documents have no CDATA sections');
  }

  createProcessingInstruction(target, data) {
    needArgs(arguments, 2, 'createProcessingInstruction');
    target = str(target);
    data = str(data);
    if (!XML_NAME.test(target)) throw domError('InvalidCharacterError', `"${target}" is not an XML name`);
    if (data.includes('?>')) throw domError('InvalidCharacterError', 'the data contains "?>"');
    const st = this[ST];
    const id = st.nd.createComment(data);
    st.instructions.set(id, target);
    return nodeOf(st, id);
  }

  createAttribute(localName) {
    needArgs(arguments, 1, 'createAttribute');
    localName = str(localName);
    if (!isValidAttributeLocalName(localName)) throw domError('InvalidCharacterError', `"${localName}" is not a valid attribute name`);
    return classes.newAttr(this[ST], null, null, asciiLower(localName));
  }

  createAttributeNS(namespace, qualifiedName) {
    needArgs(arguments, 2, 'createAttributeNS');
    const [ns, prefix, localName] = validateAndExtract(nullableStr(namespace), str(qualifiedName), 'attribute');
    return classes.newAttr(this[ST], ns, prefix, localName);
  }

  getElementById(elementId) {
    needArgs(arguments, 1, 'getElementById');
    return elementById(this, str(elementId));
  }

  getElementsByName(elementName) {
    needArgs(arguments, 1, 'getElementsByName');
    elementName = str(elementName);
    return classes.liveNodeListOf(this, (doc) => doc[ST].nd.elementsByName(doc[ID], elementName));
  }

  getElementsByTagName(qualifiedName) {
    needArgs(arguments, 1, 'getElementsByTagName');
    return classes.elementsByTagName(this, str(qualifiedName));
  }

  getElementsByTagNameNS(namespace, localName) {
    needArgs(arguments, 2, 'getElementsByTagNameNS');
    const ns = nullableStr(namespace);
    return classes.elementsByTagNameNS(this, ns === '' ? null : ns, str(localName));
  }

  getElementsByClassName(classNames) {
    needArgs(arguments, 1, 'getElementsByClassName');
    return classes.elementsByClassName(this, str(classNames));
  }

  importNode(node, deep = false) {
    node = toNode(node, 'importNode');
    if (node instanceof Document) throw domError('NotSupportedError', 'a document cannot be imported');
    const copy = cloneNode(node, Boolean(deep));
    adopt(copy, this[ST]);
    return copy;
  }

  adoptNode(node) {
    node = toNode(node, 'adoptNode');
    if (node instanceof Document) throw domError('NotSupportedError', 'a document cannot be adopted');
    adopt(node, this[ST]);
    return node;
  }
}
constants(Document, { nodeType: 9, nodeName: '#document' });
mixin(Document, ParentNode);

// XML's Name production (characters of the Basic Multilingual Plane).
const NAME_START = ':A-Z_a-z\u00C0-\u00D6\u00D8-\u00F6\u00F8-\u02FF\u0370-\u037D\u037F-\u1FFF\u200C-\u200D\u2070-\u218F\u2C00-\u2FEF\u3001-\uD7FF\uF900-\uFDCF\uFDF0-\uFFFD';
const XML_NAME = new RegExp(`^[${NAME_START}][${NAME_START}\\-.0-9\u00B7\u0300-\u036F\u203F-\u2040]*$`);

function htmlElement(doc) {
  const st = doc[ST];
  const root = firstChildWhere(st, doc[ID], (c) => st.reader.nodeType(c) === 1);
  return root !== null && isHTMLElementNamed(st, root, ['html']) ? root : null;
}

// The first title element of the document, in document order.
function titleElement(doc) {
  const st = doc[ST];
  const root = firstChildWhere(st, doc[ID], (c) => st.reader.nodeType(c) === 1);
  if (root === null) return null;
  const name = st.reader.elementName(root);
  if (name.namespaceURI === SVG_NS && name.localName === 'svg') {
    return firstChildWhere(st, root, (c) => st.reader.nodeType(c) === 1 && st.reader.elementName(c).namespaceURI === SVG_NS && st.reader.elementName(c).localName === 'title');
  }
  for (const id of st.nd.querySelectorAll(doc[ID], 'title')) if (isHTMLElementNamed(st, id, ['title'])) return id;
  return null;
}

function elementById(root, id) {
  if (id === '') return null;
  const st = root[ST];
  return nodeOf(st, st.nd.elementById(root[ID], id));
}

class DocumentType extends Node {
  get name() { return this[ST].nd.documentTypeName(this[ID]); }
  get nodeName() { return this.name; }
  get publicId() { return this[ST].nd.documentTypePublicId(this[ID]); }
  get systemId() { return this[ST].nd.documentTypeSystemId(this[ID]); }
}
constants(DocumentType, { nodeType: 10 });
mixin(DocumentType, ChildNode);

class DocumentFragment extends Node {
  constructor(token, st, id) {
    if (token === TOKEN) {
      super(TOKEN, st, id);
      return;
    }
    const state = currentState();
    const created = state.nd.createDocumentFragment();
    super(TOKEN, state, created);
    register(state, created, this);
  }

  get textContent() { return this[ST].nd.textContent(this[ID]); }
  set textContent(v) {
    const st = this[ST];
    st.nd.setTextContent(this[ID], v === null || v === undefined ? '' : str(v));
    treeChanged(st);
  }

  getElementById(elementId) {
    needArgs(arguments, 1, 'getElementById');
    return elementById(this, str(elementId));
  }
}
constants(DocumentFragment, { nodeType: 11, nodeName: '#document-fragment' });
mixin(DocumentFragment, ParentNode);

class DOMImplementation {
  constructor(token, document) {
    if (token !== TOKEN) throw new TypeError('Illegal constructor');
    Object.defineProperty(this, ST, { value: document });
  }

  createDocumentType(qualifiedName, publicId, systemId) {
    needArgs(arguments, 3, 'createDocumentType');
    qualifiedName = str(qualifiedName);
    if (!isValidDoctypeName(qualifiedName)) throw domError('InvalidCharacterError', `"${qualifiedName}" is not a valid doctype name`);
    const st = this[ST][ST];
    return nodeOf(st, st.nd.createDocumentType(qualifiedName, str(publicId), str(systemId)));
  }

  // An XML document is not modelled: the result is an HTML document holding the
  // doctype and the element asked for.
  createDocument(namespace, qualifiedName, doctype = null) {
    needArgs(arguments, 2, 'createDocument');
    const doc = emptyDocument();
    const ns = nullableStr(namespace);
    qualifiedName = qualifiedName === null ? '' : str(qualifiedName);
    const element = qualifiedName === '' ? null : doc.createElementNS(ns, qualifiedName);
    if (doctype !== null && doctype !== undefined) doc.appendChild(doctype);
    if (element !== null) doc.appendChild(element);
    return doc;
  }

  createHTMLDocument(title) {
    const nd = new NativeDocument();
    const root = nd.documentNode();
    nd.insertBefore(root, nd.createDocumentType('html', '', ''), nd.firstChild(root));
    if (title !== undefined) {
      const element = nd.createElement('title');
      nd.appendChild(element, nd.createTextNode(str(title)));
      nd.appendChild(nd.head(), element);
    }
    return documentOf(nd);
  }

  hasFeature() { return true; }
}

class DOMParser {
  parseFromString(string, type) {
    needArgs(arguments, 2, 'parseFromString');
    string = str(string);
    type = str(type);
    switch (type) {
      case 'text/html':
        return parseHTML(string);
      case 'text/xml':
      case 'application/xml':
      case 'application/xhtml+xml':
      case 'image/svg+xml':
        throw domError('NotSupportedError', `${type}: only HTML is parsed`);
      default:
        throw new TypeError(`Failed to execute 'parseFromString' on 'DOMParser': The provided value '${type}' is not a valid enum value of type DOMParserSupportedType.`);
    }
  }
}

classes.Document = Document;
classes.DocumentType = DocumentType;
classes.DocumentFragment = DocumentFragment;
classes.createDocument = createDocument;
classes.emptyDocument = () => emptyDocument();
classes.stateOf = (doc) => doc[ST];

module.exports = {
  Document, DocumentType, DocumentFragment, DOMImplementation, DOMParser,
  parseHTML, parseHTMLAsync, createDocument, documentOf,
};
