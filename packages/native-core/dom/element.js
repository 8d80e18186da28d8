'use strict';
// element.js: Element, Attr, and the HTML element interfaces. Attribute reads and
// writes go through the tree reader; matching by qualified name, the DOM's rule, is
// done here over its attribute records.
const {
  ST, ID, TOKEN, NAME, MEMBERS, HTML_NS, SVG_NS, MATHML_NS, classes, nodeOf, treeChanged,
  str, nullableStr, nullToEmpty, toNode, needArgs, domError,
  isValidAttributeLocalName, validateAndExtract, asciiLower, serializeHtml, selectors,
} = require('./internal');
const { Node, ParentNode, ChildNode, NonDocumentTypeChildNode, mixin, constants, preInsert } = require('./node');

const OWNER = Symbol('owner element');
const ATTR_NAME = Symbol('attribute name');
const VALUE = Symbol('detached value');

// ---- attribute records -----------------------------------------------------------------

function records(element) {
  return element[ST].reader.attributes(element[ID]);
}

function isHTMLElement(element) {
  return element[NAME].namespaceURI === HTML_NS;
}

// The name getAttribute & co. look for: lowercased on an HTML element of an HTML document.
function lookupName(element, qualifiedName) {
  return isHTMLElement(element) ? asciiLower(qualifiedName) : qualifiedName;
}

function byQualifiedName(element, qualifiedName) {
  const list = records(element);
  for (let i = 0; i < list.length; i++) if (list[i].qualifiedName === qualifiedName) return list[i];
  return null;
}

function byNamespace(element, namespace, localName) {
  const list = records(element);
  for (let i = 0; i < list.length; i++) if (list[i].namespaceURI === namespace && list[i].localName === localName) return list[i];
  return null;
}

function attributeChanged(element) {
  element[ST].version++;
}

// "set an attribute value", or a change of the found record's value.
function setValue(element, record, namespace, prefix, localName, value) {
  const st = element[ST];
  if (record !== null) st.reader.setAttribute(element[ID], record.namespaceURI, record.prefix, record.localName, value);
  else st.reader.setAttribute(element[ID], namespace, prefix, localName, value);
  attributeChanged(element);
}

// "remove an attribute": an Attr object made for it keeps the last value, detached.
function removeRecord(element, record) {
  const cache = attrObjects.get(element);
  if (cache !== undefined) {
    const key = attrKey(record.namespaceURI, record.localName);
    const attr = cache.get(key);
    if (attr !== undefined) {
      attr[OWNER] = null;
      attr[VALUE] = record.value;
      cache.delete(key);
    }
  }
  element[ST].reader.removeAttribute(element[ID], record.namespaceURI, record.localName);
  attributeChanged(element);
}

// getAttribute's answer; also for DOMTokenList and DOMStringMap.
function attributeValue(element, name) {
  const html = isHTMLElement(element);
  return element[ST].reader.attributeValue(element[ID], html ? asciiLower(name) : name, html);
}
function setAttributeValue(element, name, value) {
  const html = isHTMLElement(element);
  element[ST].reader.setAttributeByName(element[ID], html ? asciiLower(name) : name, value, html);
  attributeChanged(element);
}
function removeAttributeByName(element, name) {
  const record = byQualifiedName(element, lookupName(element, name));
  if (record !== null) removeRecord(element, record);
}

// ---- Attr ----------------------------------------------------------------------------

const attrObjects = new WeakMap(); // element -> Map(key -> Attr)
const attrKey = (namespace, localName) => `${namespace === null ? '' : namespace}\u0000${localName}`;

function attrFor(element, record) {
  let cache = attrObjects.get(element);
  if (cache === undefined) attrObjects.set(element, (cache = new Map()));
  const key = attrKey(record.namespaceURI, record.localName);
  let attr = cache.get(key);
  if (attr === undefined) {
    attr = new Attr(TOKEN, element[ST], element, record);
    cache.set(key, attr);
  }
  return attr;
}

class Attr extends Node {
  constructor(token, st, owner, name) {
    super(token, st, null);
    this[OWNER] = owner;
    this[ATTR_NAME] = { namespaceURI: name.namespaceURI, prefix: name.prefix, localName: name.localName, qualifiedName: name.qualifiedName };
    this[VALUE] = name.value === undefined ? '' : name.value;
  }

  get namespaceURI() { return this[ATTR_NAME].namespaceURI; }
  get prefix() { return this[ATTR_NAME].prefix; }
  get localName() { return this[ATTR_NAME].localName; }
  get name() { return this[ATTR_NAME].qualifiedName; }
  get nodeName() { return this[ATTR_NAME].qualifiedName; }
  get ownerElement() { return this[OWNER]; }
  get specified() { return true; }

  get value() {
    const owner = this[OWNER];
    if (owner === null) return this[VALUE];
    const record = byNamespace(owner, this[ATTR_NAME].namespaceURI, this[ATTR_NAME].localName);
    return record === null ? this[VALUE] : record.value;
  }

  set value(v) {
    v = str(v);
    const owner = this[OWNER];
    if (owner === null) {
      this[VALUE] = v;
      return;
    }
    const n = this[ATTR_NAME];
    setValue(owner, byNamespace(owner, n.namespaceURI, n.localName), n.namespaceURI, n.prefix, n.localName, v);
  }

  get nodeValue() { return this.value; }
  set nodeValue(v) { this.value = v === null || v === undefined ? '' : v; }
  get textContent() { return this.value; }
  set textContent(v) { this.value = v === null || v === undefined ? '' : v; }

  // An Attr is in no tree: no parent, no children.
  get parentNode() { return null; }
  get parentElement() { return null; }
  get firstChild() { return null; }
  get lastChild() { return null; }
  get previousSibling() { return null; }
  get nextSibling() { return null; }
  get childNodes() {
    let list = attrChildNodes.get(this);
    if (list === undefined) attrChildNodes.set(this, (list = classes.staticNodeList([])));
    return list;
  }
  hasChildNodes() { return false; }
  get isConnected() { return this[OWNER] !== null && this[OWNER].isConnected; }
  getRootNode() { return this; }
  normalize() {}
}
constants(Attr, { nodeType: 2 });
const attrChildNodes = new WeakMap();

classes.cloneAttr = (attr) => new Attr(TOKEN, attr[ST], null, { ...attr[ATTR_NAME], value: attr.value });
classes.newAttr = (st, namespaceURI, prefix, localName) =>
  new Attr(TOKEN, st, null, { namespaceURI, prefix, localName, qualifiedName: prefix === null ? localName : `${prefix}:${localName}`, value: '' });

// "set an attribute" (setAttributeNode, setNamedItem): returns the Attr it replaced.
function setAttributeNode(element, attr) {
  const owner = attr[OWNER];
  if (owner !== null && owner !== element) throw domError('InUseAttributeError', 'the attribute belongs to another element');
  const n = attr[ATTR_NAME];
  const old = byNamespace(element, n.namespaceURI, n.localName);
  if (owner === element) return attr;
  const oldAttr = old === null ? null : attrFor(element, old);
  if (attr[ST] !== element[ST]) attr[ST] = element[ST];
  const value = attr[VALUE];
  if (oldAttr !== null) {
    oldAttr[OWNER] = null;
    oldAttr[VALUE] = old.value;
  }
  setValue(element, old, n.namespaceURI, n.prefix, n.localName, value);
  let cache = attrObjects.get(element);
  if (cache === undefined) attrObjects.set(element, (cache = new Map()));
  cache.set(attrKey(n.namespaceURI, n.localName), attr);
  attr[OWNER] = element;
  return oldAttr;
}

function removeAttributeNode(element, attr) {
  if (attr[OWNER] !== element) throw domError('NotFoundError', 'the attribute is not on this element');
  const n = attr[ATTR_NAME];
  const record = byNamespace(element, n.namespaceURI, n.localName);
  if (record !== null) removeRecord(element, record);
  return attr;
}

// ---- Element -----------------------------------------------------------------------------

function elementName(element) {
  return element[NAME];
}

// The name records come from the DOM's TreeReader, with the tagName made once per name.
function tagNameOf(element) {
  return element[NAME].tagName;
}

class Element extends Node {
  constructor(token, st, id, name) {
    super(token, st, id);
    this[NAME] = name;
  }

  get namespaceURI() { return elementName(this).namespaceURI; }
  get prefix() { return elementName(this).prefix; }
  get localName() { return elementName(this).localName; }

  get tagName() { return tagNameOf(this); }
  get nodeName() { return tagNameOf(this); }

  get id() { return attributeValue(this, 'id') ?? ''; }
  set id(v) { setAttributeValue(this, 'id', str(v)); }
  get className() { return attributeValue(this, 'class') ?? ''; }
  set className(v) { setAttributeValue(this, 'class', str(v)); }

  get classList() { return cached(this, 'classList', () => classes.domTokenList(this, 'class')); }
  set classList(v) { this.classList.value = v; }
  get attributes() { return cached(this, 'attributes', () => classes.namedNodeMap(this)); }

  get textContent() { return this[ST].nd.textContent(this[ID]); }
  set textContent(v) {
    const st = this[ST];
    st.nd.setTextContent(this[ID], v === null || v === undefined ? '' : str(v));
    treeChanged(st);
  }

  hasAttributes() { return records(this).length > 0; }
  getAttributeNames() { return records(this).map((r) => r.qualifiedName); }

  getAttribute(qualifiedName) {
    needArgs(arguments, 1, 'getAttribute');
    return attributeValue(this, str(qualifiedName));
  }

  getAttributeNS(namespace, localName) {
    needArgs(arguments, 2, 'getAttributeNS');
    const record = byNamespace(this, nullableNamespace(namespace), str(localName));
    return record === null ? null : record.value;
  }

  setAttribute(qualifiedName, value) {
    needArgs(arguments, 2, 'setAttribute');
    qualifiedName = str(qualifiedName);
    value = str(value);
    if (!isValidAttributeLocalName(qualifiedName)) {
      throw domError('InvalidCharacterError', `"${qualifiedName}" is not a valid attribute name`);
    }
    setAttributeValue(this, qualifiedName, value);
  }

  setAttributeNS(namespace, qualifiedName, value) {
    needArgs(arguments, 3, 'setAttributeNS');
    const [ns, prefix, localName] = validateAndExtract(nullableNamespace(namespace), str(qualifiedName), 'attribute');
    setValue(this, byNamespace(this, ns, localName), ns, prefix, localName, str(value));
  }

  removeAttribute(qualifiedName) {
    needArgs(arguments, 1, 'removeAttribute');
    const record = byQualifiedName(this, lookupName(this, str(qualifiedName)));
    if (record !== null) removeRecord(this, record);
  }

  removeAttributeNS(namespace, localName) {
    needArgs(arguments, 2, 'removeAttributeNS');
    const record = byNamespace(this, nullableNamespace(namespace), str(localName));
    if (record !== null) removeRecord(this, record);
  }

  hasAttribute(qualifiedName) {
    needArgs(arguments, 1, 'hasAttribute');
    return attributeValue(this, str(qualifiedName)) !== null;
  }

  hasAttributeNS(namespace, localName) {
    needArgs(arguments, 2, 'hasAttributeNS');
    return byNamespace(this, nullableNamespace(namespace), str(localName)) !== null;
  }

  toggleAttribute(qualifiedName, force) {
    needArgs(arguments, 1, 'toggleAttribute');
    qualifiedName = str(qualifiedName);
    if (!isValidAttributeLocalName(qualifiedName)) {
      throw domError('InvalidCharacterError', `"${qualifiedName}" is not a valid attribute name`);
    }
    qualifiedName = lookupName(this, qualifiedName);
    const record = byQualifiedName(this, qualifiedName);
    if (record === null) {
      if (force === undefined || force) {
        setValue(this, null, null, null, qualifiedName, '');
        return true;
      }
      return false;
    }
    if (force === undefined || !force) {
      removeRecord(this, record);
      return false;
    }
    return true;
  }

  getAttributeNode(qualifiedName) {
    needArgs(arguments, 1, 'getAttributeNode');
    const record = byQualifiedName(this, lookupName(this, str(qualifiedName)));
    return record === null ? null : attrFor(this, record);
  }

  getAttributeNodeNS(namespace, localName) {
    needArgs(arguments, 2, 'getAttributeNodeNS');
    const record = byNamespace(this, nullableNamespace(namespace), str(localName));
    return record === null ? null : attrFor(this, record);
  }

  setAttributeNode(attr) { return setAttributeNode(this, toAttr(attr, 'setAttributeNode')); }
  setAttributeNodeNS(attr) { return setAttributeNode(this, toAttr(attr, 'setAttributeNodeNS')); }
  removeAttributeNode(attr) { return removeAttributeNode(this, toAttr(attr, 'removeAttributeNode')); }

  matches(selectorText) {
    needArgs(arguments, 1, 'matches');
    return selectors.matches(this, str(selectorText));
  }
  closest(selectorText) {
    needArgs(arguments, 1, 'closest');
    return selectors.closest(this, str(selectorText));
  }

  getElementsByTagName(qualifiedName) {
    needArgs(arguments, 1, 'getElementsByTagName');
    return classes.elementsByTagName(this, str(qualifiedName));
  }
  getElementsByTagNameNS(namespace, localName) {
    needArgs(arguments, 2, 'getElementsByTagNameNS');
    return classes.elementsByTagNameNS(this, nullableNamespace(namespace), str(localName));
  }
  getElementsByClassName(classNames) {
    needArgs(arguments, 1, 'getElementsByClassName');
    return classes.elementsByClassName(this, str(classNames));
  }

  get innerHTML() { return serializeHtml(this[ST], this[ID], false); }
  set innerHTML(value) {
    const st = this[ST];
    const html = nullToEmpty(value);
    const content = this[NAME].localName === 'template' ? st.nd.templateContent(this[ID]) : null;
    const wrapper = foreignWrapper(this[NAME]);
    if (content !== null) st.nd.setInnerHtmlWithContext(content, html, 'template');
    else if (wrapper !== null) {
      const fragment = foreignFragment(st, wrapper, html);
      st.nd.clearChildren(this[ID]);
      st.nd.insertDocumentFragment(this[ID], fragment, null);
    } else st.nd.setInnerHtml(this[ID], html);
    treeChanged(st);
  }

  get outerHTML() { return serializeHtml(this[ST], this[ID], true); }
  set outerHTML(value) {
    const st = this[ST];
    const html = nullToEmpty(value);
    const parent = st.reader.parent(this[ID]);
    if (parent === null) return;
    const type = st.reader.nodeType(parent);
    if (type === 9) throw domError('NoModificationAllowedError', 'the document element cannot be replaced by markup');
    const wrapper = type === 11 ? null : foreignWrapper(st.reader.elementName(parent));
    if (wrapper !== null) {
      st.nd.insertDocumentFragment(parent, foreignFragment(st, wrapper, html), this[ID]);
      st.nd.removeChild(parent, this[ID]);
    } else {
      const context = type === 11 ? 'body' : st.reader.elementName(parent).localName;
      st.nd.replaceWithHtmlFragment(this[ID], html, context);
    }
    treeChanged(st);
  }

  insertAdjacentHTML(position, text) {
    needArgs(arguments, 2, 'insertAdjacentHTML');
    const st = this[ST];
    const r = st.reader;
    const where = asciiLower(str(position));
    const html = str(text);
    let context;
    let parent;
    let reference;
    if (where === 'beforebegin' || where === 'afterend') {
      context = r.parent(this[ID]);
      if (context === null || r.nodeType(context) === 9) {
        throw domError('NoModificationAllowedError', 'there is no parent element to insert into');
      }
      parent = context;
      reference = where === 'beforebegin' ? this[ID] : r.nextSibling(this[ID]);
    } else if (where === 'afterbegin' || where === 'beforeend') {
      context = this[ID];
      parent = this[ID];
      reference = where === 'afterbegin' ? r.firstChild(this[ID]) : null;
    } else {
      throw domError('SyntaxError', `"${position}" is not one of beforebegin, afterbegin, beforeend, afterend`);
    }
    let contextName = 'body';
    let wrapper = null;
    if (r.nodeType(context) === 1) {
      const name = r.elementName(context);
      if (!(name.namespaceURI === HTML_NS && name.localName === 'html')) contextName = name.localName;
      wrapper = foreignWrapper(name);
    }
    if (wrapper !== null) st.nd.insertDocumentFragment(parent, foreignFragment(st, wrapper, html), reference);
    else st.nd.insertHtmlFragment(parent, reference, html, contextName);
    treeChanged(st);
  }

  insertAdjacentElement(where, element) {
    needArgs(arguments, 2, 'insertAdjacentElement');
    where = str(where);
    element = toNode(element, 'insertAdjacentElement');
    if (!(element instanceof Element)) throw new TypeError("Failed to execute 'insertAdjacentElement': parameter 2 is not of type 'Element'.");
    return insertAdjacent(this, where, element);
  }

  insertAdjacentText(where, data) {
    needArgs(arguments, 2, 'insertAdjacentText');
    where = str(where);
    const st = this[ST];
    insertAdjacent(this, where, nodeOf(st, st.nd.createTextNode(str(data))));
  }
}
constants(Element, { nodeType: 1 });
Object.defineProperty(Element.prototype, 'webkitMatchesSelector', { value: Element.prototype.matches, writable: true, configurable: true });
mixin(Element, ParentNode, ChildNode, NonDocumentTypeChildNode);

// The core parses fragments against an HTML context element of a given name. Under an
// SVG or MathML context the HTML standard's fragment parsing starts in foreign content
// (`svg.innerHTML = '<linearGradient/>'` makes an SVG linearGradient), so the markup is
// parsed inside an <svg> or <math> start tag instead and the nodes taken out of it. The
// integration points (foreignObject, desc, title; mi, mo, mn, ms, mtext, annotation-xml)
// parse their content as HTML, which the core's parse already does. Differences left: an
// </svg> (</math>) end tag in the markup ends foreign content for the rest of it, and
// so does an HTML element that breaks out of it, where a browser returns to foreign
// content once that element is closed.
const SVG_HTML_POINTS = new Set(['foreignObject', 'desc', 'title']);
const MATHML_HTML_POINTS = new Set(['mi', 'mo', 'mn', 'ms', 'mtext', 'annotation-xml']);

function foreignWrapper(name) {
  if (name.namespaceURI === SVG_NS) return SVG_HTML_POINTS.has(name.localName) ? null : 'svg';
  if (name.namespaceURI === MATHML_NS) return MATHML_HTML_POINTS.has(name.localName) ? null : 'math';
  return null;
}

// A new fragment of the nodes `html` gives under a `wrapper` element.
function foreignFragment(st, wrapper, html) {
  const nd = st.nd;
  const r = st.reader;
  const fragment = nd.createHtmlFragment(`<${wrapper}>${html}`, 'div');
  const outer = r.firstChild(fragment);
  const ids = r.childIds(outer);
  for (let c = r.nextSibling(outer); c !== null; c = r.nextSibling(c)) ids.push(c);
  nd.replaceChildren(fragment, ids);
  return fragment;
}

// "insert adjacent"
function insertAdjacent(element, where, node) {
  switch (asciiLower(where)) {
    case 'beforebegin': {
      const parent = element.parentNode;
      return parent === null ? null : preInsert(node, parent, element);
    }
    case 'afterbegin':
      return preInsert(node, element, element.firstChild);
    case 'beforeend':
      return preInsert(node, element, null);
    case 'afterend': {
      const parent = element.parentNode;
      return parent === null ? null : preInsert(node, parent, element.nextSibling);
    }
    default:
      throw domError('SyntaxError', `"${where}" is not one of beforebegin, afterbegin, beforeend, afterend`);
  }
}

function nullableNamespace(v) {
  const ns = nullableStr(v);
  return ns === '' ? null : ns;
}

function toAttr(v, where) {
  if (!(v instanceof Attr)) throw new TypeError(`Failed to execute '${where}': parameter 1 is not of type 'Attr'.`);
  return v;
}

// [SameObject] members, made on first read and kept on the node object.
// One shape for every node's record, so that making one is cheap and reads stay fast.
class Members {
  constructor() {
    this.classList = undefined;
    this.attributes = undefined;
    this.dataset = undefined;
    this.elements = undefined;
    this.labels = undefined;
    this.options = undefined;
    this.implementation = undefined;
  }
}

function cached(node, key, make) {
  let members = node[MEMBERS];
  if (members === undefined) node[MEMBERS] = members = new Members();
  return members[key] ?? (members[key] = make());
}

// ---- HTML elements -------------------------------------------------------------------------

class HTMLElement extends Element {}

// Reflected string attributes.
function reflect(target, members) {
  for (const [property, attribute] of Object.entries(members)) {
    Object.defineProperty(target.prototype, property, {
      get() { return attributeValue(this, attribute) ?? ''; },
      set(v) { setAttributeValue(this, attribute, str(v)); },
      enumerable: true,
      configurable: true,
    });
  }
}
reflect(HTMLElement, { title: 'title', lang: 'lang', dir: 'dir', accessKey: 'accesskey' });
Object.defineProperty(HTMLElement.prototype, 'hidden', {
  get() { return attributeValue(this, 'hidden') !== null; },
  set(v) { if (v) setAttributeValue(this, 'hidden', ''); else removeAttributeByName(this, 'hidden'); },
  enumerable: true,
  configurable: true,
});

class HTMLTemplateElement extends HTMLElement {
  get content() {
    const st = this[ST];
    const content = st.nd.templateContent(this[ID]);
    st.templateHosts.set(content, this[ID]);
    return nodeOf(st, content);
  }
}

class HTMLFormElement extends HTMLElement {
  get elements() {
    return cached(this, 'elements', () => classes.liveFormControls(this, formControls));
  }
  get length() { return formControls(this).length; }
}

function formControls(form) {
  const st = form[ST];
  // form.elements leaves out image buttons.
  return st.nd.formControlIds(form[ID]).filter((id) => {
    if (st.reader.elementName(id).localName !== 'input') return true;
    const type = st.reader.attributes(id).find((a) => a.qualifiedName === 'type');
    return type === undefined || asciiLower(type.value) !== 'image';
  });
}

class HTMLLabelElement extends HTMLElement {
  get control() {
    const st = this[ST];
    const id = st.nd.labelControlId(this[ID]);
    return id !== null && isLabelable(st, id) ? nodeOf(st, id) : null;
  }
}
reflect(HTMLLabelElement, { htmlFor: 'for' });

const LABELABLE = new Set(['button', 'input', 'meter', 'output', 'progress', 'select', 'textarea']);

function isLabelable(st, id) {
  const name = st.reader.elementName(id);
  if (name.namespaceURI !== HTML_NS || !LABELABLE.has(name.localName)) return false;
  if (name.localName !== 'input') return true;
  const type = st.reader.attributes(id).find((a) => a.qualifiedName === 'type');
  return type === undefined || asciiLower(type.value) !== 'hidden';
}

// `labels` of a labelable element: a live NodeList, null for a hidden input.
const labelsProperty = {
  get() {
    const st = this[ST];
    if (!isLabelable(st, this[ID])) return null;
    return cached(this, 'labels', () => classes.liveNodeListOf(this, (el) => el[ST].nd.labelIdsForControl(el[ID])));
  },
  enumerable: true,
  configurable: true,
};

class HTMLSelectElement extends HTMLElement {
  get options() {
    return cached(this, 'options', () => classes.liveHTMLCollection(this, (el) => el[ST].nd.optionElementIds(el[ID])));
  }
  get length() { return this[ST].nd.optionElementIds(this[ID]).length; }
}

class HTMLInputElement extends HTMLElement {}
class HTMLButtonElement extends HTMLElement {}
class HTMLMeterElement extends HTMLElement {}
class HTMLOutputElement extends HTMLElement {}
class HTMLProgressElement extends HTMLElement {}
class HTMLTextAreaElement extends HTMLElement {}
for (const c of [HTMLInputElement, HTMLButtonElement, HTMLMeterElement, HTMLOutputElement, HTMLProgressElement, HTMLTextAreaElement, HTMLSelectElement]) {
  Object.defineProperty(c.prototype, 'labels', labelsProperty);
}

class HTMLUnknownElement extends HTMLElement {}
class SVGElement extends Element {}
class MathMLElement extends Element {}

const htmlInterfaces = {
  HTMLTemplateElement, HTMLFormElement, HTMLLabelElement, HTMLSelectElement, HTMLInputElement,
  HTMLButtonElement, HTMLMeterElement, HTMLOutputElement, HTMLProgressElement, HTMLTextAreaElement,
  HTMLUnknownElement,
};

// The other interfaces of the HTML standard have no members here beyond HTMLElement's.
const TAG_INTERFACES = {
  a: 'HTMLAnchorElement', area: 'HTMLAreaElement', audio: 'HTMLAudioElement', base: 'HTMLBaseElement',
  body: 'HTMLBodyElement', br: 'HTMLBRElement', canvas: 'HTMLCanvasElement', data: 'HTMLDataElement',
  datalist: 'HTMLDataListElement', details: 'HTMLDetailsElement', dialog: 'HTMLDialogElement',
  div: 'HTMLDivElement', dl: 'HTMLDListElement', embed: 'HTMLEmbedElement', fieldset: 'HTMLFieldSetElement',
  h1: 'HTMLHeadingElement', h2: 'HTMLHeadingElement', h3: 'HTMLHeadingElement', h4: 'HTMLHeadingElement',
  h5: 'HTMLHeadingElement', h6: 'HTMLHeadingElement', head: 'HTMLHeadElement', hr: 'HTMLHRElement',
  html: 'HTMLHtmlElement', iframe: 'HTMLIFrameElement', img: 'HTMLImageElement', legend: 'HTMLLegendElement',
  li: 'HTMLLIElement', link: 'HTMLLinkElement', map: 'HTMLMapElement', menu: 'HTMLMenuElement',
  meta: 'HTMLMetaElement', del: 'HTMLModElement', ins: 'HTMLModElement', object: 'HTMLObjectElement',
  ol: 'HTMLOListElement', optgroup: 'HTMLOptGroupElement', option: 'HTMLOptionElement',
  p: 'HTMLParagraphElement', picture: 'HTMLPictureElement', pre: 'HTMLPreElement', listing: 'HTMLPreElement',
  xmp: 'HTMLPreElement', blockquote: 'HTMLQuoteElement', q: 'HTMLQuoteElement', script: 'HTMLScriptElement',
  slot: 'HTMLSlotElement', source: 'HTMLSourceElement', span: 'HTMLSpanElement', style: 'HTMLStyleElement',
  caption: 'HTMLTableCaptionElement', td: 'HTMLTableCellElement', th: 'HTMLTableCellElement',
  col: 'HTMLTableColElement', colgroup: 'HTMLTableColElement', table: 'HTMLTableElement',
  tr: 'HTMLTableRowElement', thead: 'HTMLTableSectionElement', tbody: 'HTMLTableSectionElement',
  tfoot: 'HTMLTableSectionElement', time: 'HTMLTimeElement', title: 'HTMLTitleElement',
  track: 'HTMLTrackElement', ul: 'HTMLUListElement', video: 'HTMLVideoElement',
  template: 'HTMLTemplateElement', form: 'HTMLFormElement', label: 'HTMLLabelElement',
  select: 'HTMLSelectElement', input: 'HTMLInputElement', button: 'HTMLButtonElement',
  meter: 'HTMLMeterElement', output: 'HTMLOutputElement', progress: 'HTMLProgressElement',
  textarea: 'HTMLTextAreaElement',
};
for (const name of new Set(Object.values(TAG_INTERFACES))) {
  if (htmlInterfaces[name] === undefined) {
    const c = { [name]: class extends HTMLElement {} }[name];
    htmlInterfaces[name] = c;
  }
}

// Elements the HTML standard gives the plain HTMLElement interface.
const PLAIN_HTML = new Set(
  ('abbr address article aside b bdi bdo cite code dd dfn dt em figcaption figure footer header hgroup i kbd ' +
    'main mark nav noscript rp rt ruby s samp search section small strong sub summary sup u var wbr ' +
    'acronym basefont big center nobr noembed noframes plaintext rb rtc strike tt').split(' '),
);

const classByTag = new Map();
for (const [tag, name] of Object.entries(TAG_INTERFACES)) classByTag.set(tag, htmlInterfaces[name]);
for (const tag of PLAIN_HTML) classByTag.set(tag, HTMLElement);

classes.elementClass = (name) => {
  if (name.namespaceURI === HTML_NS) {
    const c = classByTag.get(name.localName);
    if (c !== undefined) return c;
    return name.localName.includes('-') ? HTMLElement : HTMLUnknownElement;
  }
  if (name.namespaceURI === SVG_NS) return SVGElement;
  if (name.namespaceURI === MATHML_NS) return MathMLElement;
  return Element;
};
classes.attributeValue = attributeValue;
classes.setAttributeValue = setAttributeValue;
classes.removeAttributeByName = removeAttributeByName;
classes.attrFor = attrFor;
classes.byQualifiedName = byQualifiedName;
classes.byNamespace = byNamespace;
classes.removeRecord = removeRecord;
classes.setAttributeNode = setAttributeNode;
classes.lookupName = lookupName;
classes.Attr = Attr;

module.exports = {
  Element, Attr, HTMLElement, SVGElement, MathMLElement, htmlInterfaces, cached,
};

// HTMLOrSVGElement's dataset.
for (const c of [HTMLElement, SVGElement, MathMLElement]) {
  Object.defineProperty(c.prototype, 'dataset', {
    get() { return cached(this, 'dataset', () => classes.dataset(this)); },
    enumerable: true,
    configurable: true,
  });
}
