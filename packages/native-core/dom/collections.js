'use strict';
// collections.js: NodeList, HTMLCollection, DOMTokenList, NamedNodeMap and DOMStringMap.
// Live collections are views: they keep the node numbers they computed together with
// the document's mutation counter, and compute again only once the counter moved.
const { mixin } = require('./node');
const {
  ST, ID, TOKEN, HTML_NS, ASCII_WS, classes, nodeOf, str, ulong, needArgs, domError,
  isValidAttributeLocalName, asciiLower,
} = require('./internal');

const SOURCE = Symbol('collection source');

// Node numbers of a live collection, recomputed when the document changed.
class LiveSource {
  constructor(owner, compute) {
    this.owner = owner;
    this.compute = compute;
    this.st = null;
    this.version = -1;
    this.cache = null;
  }
  ids() {
    const st = this.owner[ST];
    if (this.version !== st.version || this.st !== st) {
      this.cache = this.compute(this.owner);
      this.st = st;
      this.version = st.version;
    }
    return this.cache;
  }
  get length() { return this.ids().length; }
  item(i) {
    const ids = this.ids();
    return i < ids.length ? nodeOf(this.owner[ST], ids[i]) : null;
  }
}

class StaticSource {
  constructor(nodes) { this.nodes = nodes; }
  get length() { return this.nodes.length; }
  item(i) { return i < this.nodes.length ? this.nodes[i] : null; }
}

function arrayIndex(key) {
  if (typeof key !== 'string' || key.length === 0 || key.length > 10) return -1;
  const c = key.charCodeAt(0);
  if (c < 48 || c > 57 || (c === 48 && key.length > 1)) return -1;
  const n = Number(key);
  return Number.isInteger(n) && n < 4294967295 ? n : -1;
}

// Indexed properties over a collection object; with `named` (key -> item or null) and
// `names` (the supported names in order) named properties too. One handler per kind of
// collection, shared by all its proxies.
const handlers = new Map(); // named -> handler (null: indexed properties only)

function indexedProxy(target, named, names) {
  let handler = handlers.get(named);
  if (handler === undefined) handlers.set(named, (handler = makeHandler(named, names)));
  return new Proxy(target, handler);
}

function makeHandler(named, names) {
  return {
    get(t, key, receiver) {
      if (key === SOURCE) return t[SOURCE]; // the members' own reads, first
      const i = arrayIndex(key);
      if (i >= 0) return t[SOURCE].item(i) ?? undefined;
      if (named && typeof key === 'string' && !(key in t)) {
        const found = named(t, key);
        if (found !== null) return found;
      }
      return Reflect.get(t, key, receiver);
    },
    has(t, key) {
      const i = arrayIndex(key);
      if (i >= 0) return i < t[SOURCE].length;
      if (named && typeof key === 'string' && !(key in t) && named(t, key) !== null) return true;
      return Reflect.has(t, key);
    },
    set(t, key, value, receiver) {
      if (arrayIndex(key) >= 0) return false;
      return Reflect.set(t, key, value, receiver === undefined ? t : t);
    },
    defineProperty(t, key, descriptor) {
      if (arrayIndex(key) >= 0) return false;
      return Reflect.defineProperty(t, key, descriptor);
    },
    deleteProperty(t, key) {
      const i = arrayIndex(key);
      if (i >= 0) return i >= t[SOURCE].length;
      return Reflect.deleteProperty(t, key);
    },
    ownKeys(t) {
      const keys = [];
      for (let i = 0, n = t[SOURCE].length; i < n; i++) keys.push(String(i));
      if (named) {
        const seen = new Set(keys);
        for (const name of names(t)) {
          if (!seen.has(name)) {
            seen.add(name);
            keys.push(name);
          }
        }
      }
      return keys.concat(Reflect.ownKeys(t));
    },
    getOwnPropertyDescriptor(t, key) {
      const i = arrayIndex(key);
      if (i >= 0) {
        const value = t[SOURCE].item(i);
        return value === null ? undefined : { value, writable: false, enumerable: true, configurable: true };
      }
      if (named && typeof key === 'string' && !Reflect.getOwnPropertyDescriptor(t, key) && !(key in t)) {
        const value = named(t, key);
        if (value !== null) return { value, writable: false, enumerable: false, configurable: true };
      }
      return Reflect.getOwnPropertyDescriptor(t, key);
    },
  };
}

function* iterate(list) {
  const source = list[SOURCE];
  for (let i = 0; i < source.length; i++) yield source.item(i);
}

// What NodeList and HTMLCollection share, copied onto each (no common prototype).
class Indexed {
  get length() { return this[SOURCE].length; }
  item(index) {
    needArgs(arguments, 1, 'item');
    return this[SOURCE].item(ulong(index));
  }
  [Symbol.iterator]() { return iterate(this); }
  // util.inspect and console.log: the items, not the source behind them.
  [Symbol.for('nodejs.util.inspect.custom')](depth, options, inspect) {
    return `${this.constructor.name}(${this[SOURCE].length}) ${inspect([...iterate(this)], { ...options, depth: options.depth === null ? null : options.depth - 1 })}`;
  }
}

class NodeList {
  constructor(token, source) {
    if (token !== TOKEN) throw new TypeError('Illegal constructor');
    this[SOURCE] = source;
  }
  forEach(callback, thisArg = undefined) {
    if (typeof callback !== 'function') throw new TypeError("Failed to execute 'forEach' on 'NodeList': The callback provided as parameter 1 is not a function.");
    const source = this[SOURCE];
    for (let i = 0; i < source.length; i++) callback.call(thisArg, source.item(i), i, this);
  }
  *keys() { for (let i = 0; i < this[SOURCE].length; i++) yield i; }
  *values() { yield* iterate(this); }
  *entries() { let i = 0; for (const n of iterate(this)) yield [i++, n]; }
}

class HTMLCollection {
  constructor(token, source) {
    if (token !== TOKEN) throw new TypeError('Illegal constructor');
    this[SOURCE] = source;
  }
  namedItem(name) {
    needArgs(arguments, 1, 'namedItem');
    return namedElement(this, str(name));
  }
}
mixin(NodeList, Indexed);
mixin(HTMLCollection, Indexed);

// "namedItem": the first element whose id is the key, or an HTML element whose name is.
function namedElement(collection, key) {
  if (key === '') return null;
  for (const element of iterate(collection)) {
    if (classes.attributeValue(element, 'id') === key) return element;
    if (element.namespaceURI === HTML_NS && classes.attributeValue(element, 'name') === key) return element;
  }
  return null;
}

function namesOf(collection) {
  const names = new Set(); // in order of first appearance
  for (const element of iterate(collection)) {
    const id = classes.attributeValue(element, 'id');
    if (id) names.add(id);
    const name = element.namespaceURI === HTML_NS ? classes.attributeValue(element, 'name') : null;
    if (name) names.add(name);
  }
  return [...names];
}

function liveNodeListOf(owner, compute) {
  return indexedProxy(new NodeList(TOKEN, new LiveSource(owner, compute)), null);
}

// A static list (querySelectorAll).
function staticNodeList(nodes) {
  return indexedProxy(new NodeList(TOKEN, new StaticSource(nodes)), null);
}

function liveHTMLCollection(owner, compute) {
  return indexedProxy(new HTMLCollection(TOKEN, new LiveSource(owner, compute)), namedElement, namesOf);
}

// ---- HTMLFormControlsCollection and RadioNodeList ----------------------------------------

// form.elements: its namedItem gives a RadioNodeList when several controls have the name.
class HTMLFormControlsCollection extends HTMLCollection {
  namedItem(name) {
    needArgs(arguments, 1, 'namedItem');
    return namedControl(this, str(name));
  }
}

// The controls whose id or name is the key, as node numbers.
function controlsNamed(collection, key) {
  const out = [];
  if (key === '') return out;
  for (const element of iterate(collection)) {
    if (classes.attributeValue(element, 'id') === key || classes.attributeValue(element, 'name') === key) out.push(element[ID]);
  }
  return out;
}

const radioLists = new WeakMap(); // source of form.elements -> Map(name -> RadioNodeList)

function namedControl(collection, key) {
  const ids = controlsNamed(collection, key);
  if (ids.length === 0) return null;
  const owner = collection[SOURCE].owner;
  if (ids.length === 1) return nodeOf(owner[ST], ids[0]);
  const source = collection[SOURCE];
  let lists = radioLists.get(source);
  if (lists === undefined) radioLists.set(source, (lists = new Map()));
  let list = lists.get(key);
  if (list === undefined) {
    list = indexedProxy(new RadioNodeList(TOKEN, new LiveSource(owner, () => controlsNamed(collection, key))), null);
    lists.set(key, list);
  }
  return list;
}

// The radio buttons among a RadioNodeList's nodes. Checkedness is the checked attribute:
// the DOM keeps no form state apart from the markup.
function radioButtons(list) {
  const out = [];
  for (const element of iterate(list)) {
    if (element.localName === 'input' && element.namespaceURI === HTML_NS && asciiLower(classes.attributeValue(element, 'type') ?? '') === 'radio') out.push(element);
  }
  return out;
}

class RadioNodeList extends NodeList {
  get value() {
    for (const radio of radioButtons(this)) {
      if (classes.attributeValue(radio, 'checked') !== null) return classes.attributeValue(radio, 'value') ?? 'on';
    }
    return '';
  }
  set value(v) {
    v = str(v);
    const radios = radioButtons(this);
    const chosen = radios.find((radio) => (classes.attributeValue(radio, 'value') ?? 'on') === v);
    if (chosen === undefined) return;
    for (const radio of radios) if (radio !== chosen) classes.removeAttributeByName(radio, 'checked');
    classes.setAttributeValue(chosen, 'checked', '');
  }
}

function liveFormControls(owner, compute) {
  return indexedProxy(new HTMLFormControlsCollection(TOKEN, new LiveSource(owner, compute)), namedControlItem, namesOf);
}

// The named property of form.elements: as namedItem, by id or any control's name.
function namedControlItem(collection, key) {
  return namedControl(collection, key);
}

// ---- element lookups as live collections --------------------------------------------

const lookups = new WeakMap(); // root -> Map(key -> collection), so a repeated call gives the same object

function lookup(root, key, compute) {
  let map = lookups.get(root);
  if (map === undefined) lookups.set(root, (map = new Map()));
  let collection = map.get(key);
  if (collection === undefined) map.set(key, (collection = liveHTMLCollection(root, compute)));
  return collection;
}

function descendantElements(root) {
  return root[ST].nd.documentOrderIdsByFilter(root[ID], 1).slice(1);
}

// Names the native selector engine takes as a type selector.
const PLAIN_NAME = /^[a-z][a-z0-9-]*$/;

// getElementsByTagName: HTML elements match the lowercased name, others the name as given.
function elementsByTagName(root, qualifiedName) {
  if (qualifiedName === '*') return lookup(root, 'tag:*', descendantElements);
  const lower = asciiLower(qualifiedName);
  return lookup(root, `tag:${qualifiedName}`, (r) => {
    const st = r[ST];
    const reader = st.reader;
    const candidates = PLAIN_NAME.test(lower) ? st.nd.querySelectorAll(r[ID], lower) : descendantElements(r);
    return candidates.filter((id) => {
      const name = reader.elementName(id);
      return name.qualifiedName === (name.namespaceURI === HTML_NS ? lower : qualifiedName);
    });
  });
}

function elementsByTagNameNS(root, namespace, localName) {
  return lookup(root, `ns:${namespace}\u0000${localName}`, (r) => {
    const reader = r[ST].reader;
    return descendantElements(r).filter((id) => {
      const name = reader.elementName(id);
      return (namespace === '*' || name.namespaceURI === namespace) && (localName === '*' || name.localName === localName);
    });
  });
}

// HTML elements matching a simple selector the native engine answers (document.forms & co.).
function elementsBySelector(root, selector) {
  return lookup(root, `selector:${selector}`, (r) => {
    const reader = r[ST].reader;
    return r[ST].nd.querySelectorAll(r[ID], selector).filter((id) => reader.elementName(id).namespaceURI === HTML_NS);
  });
}

function elementsByClassName(root, classNames) {
  return lookup(root, `class:${classNames}`, (r) => r[ST].nd.elementsByClassName(r[ID], classNames));
}

// ---- DOMTokenList --------------------------------------------------------------------

// "ordered set parser": split on ASCII whitespace, first occurrences kept. A set, not a
// scan of the array, once there are many tokens, so a huge class list stays linear.
function parseTokens(value) {
  if (value === null || value === '') return [];
  if (!ASCII_WS.test(value)) return [value];
  const parts = value.split(/[\t\n\f\r ]+/);
  const out = [];
  if (parts.length <= 16) {
    for (const t of parts) if (t !== '' && !out.includes(t)) out.push(t);
    return out;
  }
  const seen = new Set();
  for (const t of parts) {
    if (t !== '' && !seen.has(t)) {
      seen.add(t);
      out.push(t);
    }
  }
  return out;
}

// Membership in a token array: a scan for a few, a set for many.
function memberTest(tokens) {
  if (tokens.length <= 16) return (t) => tokens.includes(t);
  const set = new Set(tokens);
  return (t) => set.has(t);
}

function checkToken(token) {
  if (token === '') throw domError('SyntaxError', 'the token is empty');
  if (ASCII_WS.test(token)) throw domError('InvalidCharacterError', `the token "${token}" contains whitespace`);
  return token;
}

// The arguments of add() and remove(), converted and checked before any change.
function checkTokens(tokens) {
  for (let i = 0; i < tokens.length; i++) tokens[i] = checkToken(str(tokens[i]));
  return tokens;
}

// The element and attribute behind a DOMTokenList; each method reads the attribute once.
class TokenSource {
  constructor(element, attribute) {
    this.element = element;
    this.attribute = attribute;
  }
  value() { return classes.attributeValue(this.element, this.attribute); }
  tokens() { return parseTokens(this.value()); }
  get length() { return this.tokens().length; }
  item(i) { return this.tokens()[i] ?? null; }
  // The "update steps", given the value the tokens were read from. Writing the same
  // value again changes nothing anyone can see, so it is left out.
  update(value, tokens) {
    if (value === null && tokens.length === 0) return;
    const serialized = tokens.join(' ');
    if (serialized !== value) classes.setAttributeValue(this.element, this.attribute, serialized);
  }
}

class DOMTokenList {
  constructor(token, element, attribute) {
    if (token !== TOKEN) throw new TypeError('Illegal constructor');
    this[SOURCE] = new TokenSource(element, attribute);
  }
  get length() { return this[SOURCE].length; }
  item(index) {
    needArgs(arguments, 1, 'item');
    return this[SOURCE].item(ulong(index));
  }
  contains(token) {
    needArgs(arguments, 1, 'contains');
    return this[SOURCE].tokens().includes(str(token));
  }
  add(...tokens) {
    checkTokens(tokens);
    const source = this[SOURCE];
    const value = source.value();
    const set = parseTokens(value);
    if (tokens.length === 1) {
      if (!set.includes(tokens[0])) set.push(tokens[0]);
    } else {
      const has = memberTest(set);
      const added = new Set();
      for (const t of tokens) {
        if (!has(t) && !added.has(t)) {
          added.add(t);
          set.push(t);
        }
      }
    }
    source.update(value, set);
  }
  remove(...tokens) {
    checkTokens(tokens);
    const source = this[SOURCE];
    const value = source.value();
    const removed = memberTest(tokens);
    source.update(value, parseTokens(value).filter((t) => !removed(t)));
  }
  toggle(token, force) {
    needArgs(arguments, 1, 'toggle');
    token = checkToken(str(token));
    const source = this[SOURCE];
    const value = source.value();
    const set = parseTokens(value);
    if (set.includes(token)) {
      if (force === undefined || !force) {
        source.update(value, set.filter((t) => t !== token));
        return false;
      }
      return true;
    }
    if (force === undefined || force) {
      set.push(token);
      source.update(value, set);
      return true;
    }
    return false;
  }
  replace(token, newToken) {
    needArgs(arguments, 2, 'replace');
    token = str(token);
    newToken = str(newToken);
    checkToken(token);
    checkToken(newToken);
    const source = this[SOURCE];
    const value = source.value();
    const set = parseTokens(value);
    if (!set.includes(token)) return false;
    const out = [];
    const seen = new Set();
    for (const t of set) {
      const v = t === token || t === newToken ? newToken : t;
      if (!seen.has(v)) {
        seen.add(v);
        out.push(v);
      }
    }
    source.update(value, out);
    return true;
  }
  supports(_token) {
    throw new TypeError(`The "${this[SOURCE].attribute}" attribute has no supported tokens.`);
  }
  get value() { return this[SOURCE].value() ?? ''; }
  set value(v) {
    const source = this[SOURCE];
    classes.setAttributeValue(source.element, source.attribute, str(v));
  }
  toString() { return this.value; }
  [Symbol.for('nodejs.util.inspect.custom')]() { return `DOMTokenList ${JSON.stringify(this[SOURCE].tokens())}`; }
  forEach(callback, thisArg = undefined) {
    if (typeof callback !== 'function') throw new TypeError("Failed to execute 'forEach' on 'DOMTokenList': The callback provided as parameter 1 is not a function.");
    const tokens = this[SOURCE].tokens();
    for (let i = 0; i < tokens.length; i++) callback.call(thisArg, tokens[i], i, this);
  }
  *keys() { yield* this[SOURCE].tokens().keys(); }
  *values() { yield* this[SOURCE].tokens(); }
  *entries() { yield* this[SOURCE].tokens().entries(); }
  [Symbol.iterator]() { return this[SOURCE].tokens()[Symbol.iterator](); }
}

// ---- NamedNodeMap -----------------------------------------------------------------------

class AttributeSource {
  constructor(element) { this.element = element; }
  records() { return this.element[ST].reader.attributes(this.element[ID]); }
  get length() { return this.records().length; }
  item(i) {
    const list = this.records();
    return i < list.length ? classes.attrFor(this.element, list[i]) : null;
  }
}

class NamedNodeMap {
  constructor(token, element) {
    if (token !== TOKEN) throw new TypeError('Illegal constructor');
    this[SOURCE] = new AttributeSource(element);
  }
  getNamedItem(qualifiedName) {
    needArgs(arguments, 1, 'getNamedItem');
    return this[SOURCE].element.getAttributeNode(qualifiedName);
  }
  getNamedItemNS(namespace, localName) {
    needArgs(arguments, 2, 'getNamedItemNS');
    return this[SOURCE].element.getAttributeNodeNS(namespace, localName);
  }
  setNamedItem(attr) {
    needArgs(arguments, 1, 'setNamedItem');
    return this[SOURCE].element.setAttributeNode(attr);
  }
  setNamedItemNS(attr) {
    needArgs(arguments, 1, 'setNamedItemNS');
    return this[SOURCE].element.setAttributeNodeNS(attr);
  }
  removeNamedItem(qualifiedName) {
    needArgs(arguments, 1, 'removeNamedItem');
    const element = this[SOURCE].element;
    const record = classes.byQualifiedName(element, classes.lookupName(element, str(qualifiedName)));
    if (record === null) throw domError('NotFoundError', `no attribute named "${qualifiedName}"`);
    const attr = classes.attrFor(element, record);
    classes.removeRecord(element, record);
    return attr;
  }
  removeNamedItemNS(namespace, localName) {
    needArgs(arguments, 2, 'removeNamedItemNS');
    const element = this[SOURCE].element;
    const ns = namespace === null || namespace === undefined || namespace === '' ? null : str(namespace);
    const record = classes.byNamespace(element, ns, str(localName));
    if (record === null) throw domError('NotFoundError', `no attribute ${localName} in that namespace`);
    const attr = classes.attrFor(element, record);
    classes.removeRecord(element, record);
    return attr;
  }
}
mixin(NamedNodeMap, Indexed);

function namedAttribute(map, key) {
  const element = map[SOURCE].element;
  const record = classes.byQualifiedName(element, classes.lookupName(element, key));
  return record === null ? null : classes.attrFor(element, record);
}

function attributeNames(map) {
  return map[SOURCE].records().map((r) => r.qualifiedName);
}

function namedNodeMap(element) {
  return indexedProxy(new NamedNodeMap(TOKEN, element), namedAttribute, attributeNames);
}

// ---- DOMStringMap (dataset) ----------------------------------------------------------------

class DOMStringMap {
  constructor(token) {
    if (token !== TOKEN) throw new TypeError('Illegal constructor');
  }
}

// data-foo-bar <-> fooBar
const toAttributeName = (key) => `data-${key.replace(/[A-Z]/g, (c) => `-${c.toLowerCase()}`)}`;
const toPropertyName = (name) => name.slice(5).replace(/-([a-z])/g, (_, c) => c.toUpperCase());

function datasetRecord(element, key) {
  if (typeof key !== 'string') return null;
  return classes.byNamespace(element, null, toAttributeName(key));
}

function dataset(element) {
  return new Proxy(new DOMStringMap(TOKEN), {
    get(t, key, receiver) {
      const record = datasetRecord(element, key);
      return record !== null ? record.value : Reflect.get(t, key, receiver);
    },
    has(t, key) {
      return datasetRecord(element, key) !== null || Reflect.has(t, key);
    },
    set(t, key, value) {
      if (typeof key === 'symbol') return Reflect.set(t, key, value);
      setData(element, key, value);
      return true;
    },
    defineProperty(t, key, descriptor) {
      if (typeof key === 'symbol') return Reflect.defineProperty(t, key, descriptor);
      if (!('value' in descriptor)) return false;
      setData(element, key, descriptor.value);
      return true;
    },
    deleteProperty(t, key) {
      const record = datasetRecord(element, key);
      if (record !== null) classes.removeRecord(element, record);
      return true;
    },
    ownKeys(t) {
      const keys = [];
      for (const r of element[ST].reader.attributes(element[ID])) {
        if (r.namespaceURI === null && r.qualifiedName.startsWith('data-') && !/[A-Z]/.test(r.qualifiedName)) {
          keys.push(toPropertyName(r.qualifiedName));
        }
      }
      return keys.concat(Reflect.ownKeys(t));
    },
    getOwnPropertyDescriptor(t, key) {
      const record = datasetRecord(element, key);
      if (record !== null) return { value: record.value, writable: true, enumerable: true, configurable: true };
      return Reflect.getOwnPropertyDescriptor(t, key);
    },
  });
}

// DOMStringMap's "set a value"
function setData(element, key, value) {
  if (/-[a-z]/.test(key)) throw domError('SyntaxError', `"${key}" has a dash followed by a lowercase letter`);
  const name = toAttributeName(key);
  if (!isValidAttributeLocalName(name)) throw domError('InvalidCharacterError', `"${name}" is not a valid attribute name`);
  value = str(value);
  const record = classes.byNamespace(element, null, name);
  if (record !== null) classes.setAttributeValue(element, record.qualifiedName, value);
  else classes.setAttributeValue(element, name, value);
}

classes.liveNodeList = (owner) => liveNodeListOf(owner, (node) => node[ST].reader.childIds(node[ID]));
classes.liveNodeListOf = liveNodeListOf;
classes.staticNodeList = staticNodeList;
classes.liveHTMLCollection = liveHTMLCollection;
classes.liveFormControls = liveFormControls;
classes.domTokenList = (element, attribute) => indexedProxy(new DOMTokenList(TOKEN, element, attribute), null);
classes.namedNodeMap = namedNodeMap;
classes.dataset = dataset;
classes.elementsByTagName = elementsByTagName;
classes.elementsByTagNameNS = elementsByTagNameNS;
classes.elementsByClassName = elementsByClassName;
classes.elementsBySelector = elementsBySelector;

module.exports = { NodeList, HTMLCollection, HTMLFormControlsCollection, RadioNodeList, DOMTokenList, NamedNodeMap, DOMStringMap };
