'use strict';
// Selectors for the DOM: querySelector, querySelectorAll, matches and closest.
//
// Every text is first parsed as CSS (selectors-parse.js): invalid CSS throws a
// SyntaxError DOMException whichever engine would run it. A valid selector goes to
// the native engine when that engine answers it as CSS does; otherwise, or when the
// native engine reports it unsupported, css-select runs it over the DOM objects
// through the adapter below, which reads them by standard DOM properties only. The
// decision is kept per selector text, so a repeated text costs one map lookup.

const { parseSelector, SelectorSyntax, PSEUDO } = require('./selectors-parse');

const DOMExceptionCtor = globalThis.DOMException;
const HTML_NS = 'http://www.w3.org/1999/xhtml';
const CACHE_LIMIT = 1024;

// css-select is an ES module: loaded (require of ESM) the first time a selector
// needs it, so pages that only use the native engine never pay for it.
let cssSelect = null;
function engine() {
  if (cssSelect === null) {
    try {
      cssSelect = require('css-select');
    } catch (e) {
      if (e && e.code === 'ERR_REQUIRE_ESM') {
        throw new Error('this selector runs on css-select, an ES module that require() loads from Node.js 20.19 and 22.12 on');
      }
      throw e;
    }
  }
  return cssSelect;
}

// ---- The adapter: css-select's view of the DOM objects.

function removeSubsets(nodes) {
  const kept = [];
  for (const node of nodes) {
    let inside = false;
    for (let up = node.parentNode; up !== null && !inside; up = up.parentNode) inside = nodes.includes(up);
    if (!inside && !kept.includes(node)) kept.push(node);
  }
  return kept;
}

// Preorder over the given nodes and their descendants, without recursion.
function walk(nodes, visit) {
  const stack = [];
  for (let i = nodes.length - 1; i >= 0; i--) stack.push(nodes[i]);
  while (stack.length) {
    const node = stack.pop();
    if (visit(node)) return true;
    for (let c = node.lastChild; c !== null; c = c.previousSibling) stack.push(c);
  }
  return false;
}

// Children by sibling links: cheaper than a live childNodes list.
function childArray(node) {
  const out = [];
  for (let c = node.firstChild; c !== null; c = c.nextSibling) out.push(c);
  return out;
}

const adapter = {
  isTag: (node) => node.nodeType === 1,
  getAttributeValue(element, name) {
    const value = element.getAttribute(name);
    return value === null ? undefined : value;
  },
  getChildren: childArray,
  getName: (element) => element.localName,
  getParent: (node) => node.parentNode,
  getSiblings(node) {
    const parent = node.parentNode;
    return parent === null ? [node] : childArray(parent);
  },
  prevElementSibling: (node) => node.previousElementSibling,
  getText: (node) => node.textContent ?? '',
  hasAttrib: (element, name) => element.hasAttribute(name),
  removeSubsets,
  existsOne: (test, nodes) => walk(nodes, (n) => n.nodeType === 1 && test(n)),
  findOne(test, nodes) {
    let found = null;
    walk(nodes, (n) => n.nodeType === 1 && test(n) && (found = n) !== null);
    return found;
  },
  findAll(test, nodes) {
    const found = [];
    walk(nodes, (n) => { if (n.nodeType === 1 && test(n)) found.push(n); return false; });
    return found;
  },
  equals: (a, b) => a === b,
};

// ---- Pseudo-classes whose CSS meaning css-select does not give.

const isHtml = (el, name) => el.namespaceURI === HTML_NS && el.localName === name;
const asciiLower = (s) => s.replace(/[A-Z]+/g, (m) => m.toLowerCase());

// The element `:scope` names during the current query (null: none).
let scopeElement = null;

// HTML "disabled": form controls with the attribute, or inside a disabled fieldset
// but not in its first legend; options of a disabled optgroup.
const DISABLABLE = new Set(['button', 'input', 'select', 'textarea', 'fieldset', 'optgroup', 'option']);
function isDisabled(el) {
  if (el.namespaceURI !== HTML_NS || !DISABLABLE.has(el.localName)) return false;
  if (el.hasAttribute('disabled')) return true;
  if (el.localName === 'optgroup') return false;
  if (el.localName === 'option') {
    const parent = el.parentNode;
    return parent !== null && parent.nodeType === 1 && isHtml(parent, 'optgroup') && parent.hasAttribute('disabled');
  }
  for (let child = el, up = el.parentNode; up !== null && up.nodeType === 1; child = up, up = up.parentNode) {
    if (isHtml(up, 'fieldset') && up.hasAttribute('disabled')) {
      let legend = up.firstElementChild;
      while (legend !== null && !isHtml(legend, 'legend')) legend = legend.nextElementSibling;
      if (child !== legend) return true;
    }
  }
  return false;
}

// An option's selectedness as the page's markup sets it: in a drop-down select the
// last option marked selected, or else the first option that is not disabled.
function optionSelected(option) {
  if (typeof option.selected === 'boolean') return option.selected;
  let select = option.parentNode;
  if (select !== null && select.nodeType === 1 && isHtml(select, 'optgroup')) select = select.parentNode;
  if (select === null || select.nodeType !== 1 || !isHtml(select, 'select') || select.hasAttribute('multiple') ||
      Number.parseInt(select.getAttribute('size') ?? '1', 10) > 1) {
    return option.hasAttribute('selected');
  }
  let marked = null, first = null;
  for (const child of select.children) {
    const options = isHtml(child, 'optgroup') ? Array.from(child.children) : [child];
    for (const o of options) {
      if (!isHtml(o, 'option')) continue;
      if (o.hasAttribute('selected')) marked = o;
      if (first === null && !isDisabled(o)) first = o;
    }
  }
  return option === (marked ?? first);
}

function isChecked(el) {
  if (el.namespaceURI !== HTML_NS) return false;
  if (el.localName === 'input') {
    const type = asciiLower(el.getAttribute('type') ?? '');
    if (type !== 'checkbox' && type !== 'radio') return false;
    return typeof el.checked === 'boolean' ? el.checked : el.hasAttribute('checked');
  }
  return el.localName === 'option' && optionSelected(el);
}

function isEmpty(el) {
  for (let child = el.firstChild; child !== null; child = child.nextSibling) {
    const type = child.nodeType;
    if (type === 1 || ((type === 3 || type === 4) && child.nodeValue !== '')) return false;
  }
  return true;
}

// :nth-child() and kin; `of` is compiled on first use and kept with the selector.
function nthMatches(el, d) {
  let counts;
  if (d.of !== null) {
    d.match ??= compileList(d.of);
    if (!d.match(el)) return false;
    counts = d.match;
  } else if (d.ofType) {
    counts = (sibling) => sibling.localName === el.localName && sibling.namespaceURI === el.namespaceURI;
  } else counts = null;
  let position = 1;
  for (let s = d.last ? el.nextElementSibling : el.previousElementSibling; s !== null; s = d.last ? s.nextElementSibling : s.previousElementSibling) {
    if (counts === null || counts(s)) position++;
  }
  const { a, b } = d;
  if (a === 0) return position === b;
  const steps = (position - b) / a;
  return steps >= 0 && Number.isInteger(steps);
}

// :has(): each relative selector becomes "anchor <combinator> rest", tried only where
// its combinators can reach (children, following siblings, or whole subtrees), so
// that ":has(> p)" costs the children and not the subtree.
let hasAnchor = null;

function someDescendant(root, test) {
  let node = root.firstElementChild;
  while (node !== null) {
    if (test(node)) return true;
    let next = node.firstElementChild;
    while (next === null && node !== root) {
      next = node.nextElementSibling;
      if (next === null) node = node.parentNode;
    }
    node = next;
  }
  return false;
}

function someFollowing(el, test, deep) {
  for (let s = el.nextElementSibling; s !== null; s = s.nextElementSibling) {
    if (test(s) || (deep && someDescendant(s, test))) return true;
  }
  return false;
}

// ":has(S)" with S one compound: whether some descendant matches S, remembered for
// the length of one query (`queryGeneration`), so that nested candidates share one
// scan: a match marks every element between it and the anchor, a scan that finds
// nothing marks every element it went through.
let queryGeneration = 0;

function someDescendantRemembered(root, test, memo) {
  const known = memo.get(root);
  if (known !== undefined) return known;
  const visited = [root];
  let node = root.firstElementChild;
  while (node !== null) {
    const seen = memo.get(node);
    // `seen` tells about the node's descendants; the node itself is tested anyway.
    if (seen === true || test(node)) {
      for (let up = seen === true ? node : node.parentNode; up !== root; up = up.parentNode) memo.set(up, true);
      memo.set(root, true);
      return true;
    }
    let next = seen === false ? null : node.firstElementChild;
    if (seen === undefined) visited.push(node);
    while (next === null && node !== root) {
      next = node.nextElementSibling;
      if (next === null) node = node.parentNode;
    }
    node = next;
  }
  for (const el of visited) memo.set(el, false);
  return false;
}

function hasTests(list) {
  return list.map((relative) => {
    const leading = relative[0].type === 'child' || relative[0].type === 'adjacent' || relative[0].type === 'sibling' ? relative[0].type : null;
    const rest = leading === null ? relative : relative.slice(1);
    const inner = rest.filter((t) => ['child', 'descendant', 'adjacent', 'sibling'].includes(t.type)).map((t) => t.type);
    const downward = inner.some((t) => t === 'child' || t === 'descendant');
    if (leading === null && inner.length === 0) {
      const subject = compileList([rest]);
      let memo = null, generation = -1;
      return (el) => {
        if (generation !== queryGeneration) { memo = new Map(); generation = queryGeneration; }
        return someDescendantRemembered(el, subject, memo);
      };
    }
    const match = compileList([[{ type: 'pseudo', name: PSEUDO.anchor, data: null }, { type: leading ?? 'descendant' }, ...rest]]);
    if (leading === 'child' && !downward) {
      return (el) => {
        for (let c = el.firstElementChild; c !== null; c = c.nextElementSibling) if (match(c)) return true;
        return false;
      };
    }
    if (leading === 'adjacent' || leading === 'sibling') return (el) => someFollowing(el, match, downward);
    return (el) => someDescendant(el, match);
  });
}

function hasMatches(el, data) {
  data.tests ??= hasTests(data.list);
  const saved = hasAnchor;
  hasAnchor = el;
  try {
    return data.tests.some((t) => t(el));
  } finally {
    hasAnchor = saved;
  }
}

const pseudos = {
  // Type selectors: ASCII case-insensitive for HTML elements, exact for others.
  [PSEUDO.type]: (el, data) => el.localName === (el.namespaceURI === HTML_NS ? data.lower : data.name),
  [PSEUDO.has]: (el, data) => hasMatches(el, data),
  [PSEUDO.is]: (el, data) => (data.match ??= compileList(data.list))(el),
  [PSEUDO.not]: (el, data) => !(data.match ??= compileList(data.list))(el),
  [PSEUDO.anchor]: (el) => el === hasAnchor,
  [PSEUDO.scope]: (el) => el === scopeElement,
  [PSEUDO.root]: (el) => { const parent = el.parentNode; return parent !== null && parent.nodeType === 9; },
  [PSEUDO.empty]: (el) => isEmpty(el),
  [PSEUDO.checked]: (el) => isChecked(el),
  [PSEUDO.disabled]: (el) => isDisabled(el),
  [PSEUDO.enabled]: (el) => el.namespaceURI === HTML_NS && DISABLABLE.has(el.localName) && !isDisabled(el),
  [PSEUDO.never]: (_el) => false,
  [PSEUDO.noNamespace]: (el) => el.namespaceURI === null,
  [PSEUDO.nth]: (el, data) => nthMatches(el, data),
};

// css-select's input-type extensions, with the HTML rule that type values ignore case
// (its own aliases rely on its HTML mode for that).
for (const type of ['checkbox', 'file', 'password', 'radio', 'reset', 'image', 'submit']) pseudos[type] = `[type=${type} i]`;
pseudos.button = ':is(button, input[type=button i])';
pseudos.text = "input:is(:not([type!='']), [type=text i])";

// Compiled once per selector text: css-select's result caches stay off, since the
// compiled function outlives any one state of the tree. XML mode keeps names as the
// parser wrote them (it decides case itself, above and in getAttribute).
const options = { adapter, xmlMode: true, cacheResults: false, relativeSelector: false, pseudos };
// A list is matched by a loop over its compiled complex selectors (css-select would
// nest one closure per selector, and a call per level on the stack).
function compileList(ast) {
  const cssSelect = engine();
  const complexes = ast.map((complex) => cssSelect._compileUnsafe([complex], options));
  if (complexes.length === 1) return complexes[0];
  return (el) => {
    for (let i = 0; i < complexes.length; i++) if (complexes[i](el)) return true;
    return false;
  };
}

// ---- Routing and the four queries.

function syntaxError(text) {
  return new DOMExceptionCtor(`'${text}' is not a valid selector`, 'SyntaxError');
}

function isUnsupported(e) {
  return e !== null && typeof e === 'object' && e.code === 'GenericFailure' &&
    typeof e.message === 'string' && e.message.startsWith('unsupported selector `');
}

function createSelectors({ nativeOf, idOf, nodeOf }) {
  const cache = new Map(); // text -> { native, scoped, structural, ast, match } | { invalid: true }

  function entryFor(selectors) {
    const text = typeof selectors === 'string' ? selectors : `${selectors}`;
    let entry = cache.get(text);
    if (entry === undefined) {
      try {
        entry = parseSelector(text);
        entry.match = null;
      } catch (e) {
        if (!(e instanceof SelectorSyntax) && !(e instanceof RangeError)) throw e;
        entry = { invalid: true };
      }
      if (cache.size >= CACHE_LIMIT) cache.delete(cache.keys().next().value);
      cache.set(text, entry);
    }
    if (entry.invalid) throw syntaxError(text);
    return { text, entry };
  }

  // Whether the node's tree has an element at its top: the native engine gives that
  // element no sibling position, where CSS makes it the first and only child.
  function rootIsElement(node) {
    const nd = nativeOf(node);
    const id = idOf(node);
    if (nd.isConnected(id)) return false;
    const path = nd.ancestorPathIds(id);
    return nd.nodeType(path[path.length - 1]) === 1;
  }

  // Whether this query may go to the native engine, given where it runs.
  function nativeFor(entry, node) {
    if (!entry.native) return false;
    if (entry.scoped && node.nodeType === 9) return false;
    return !(entry.structural && node.nodeType === 1 && rootIsElement(node));
  }

  // Runs the native call; on "unsupported selector" the text is routed to css-select
  // from now on and `undefined` is returned.
  function tryNative(entry, run) {
    try {
      return run();
    } catch (e) {
      if (!isUnsupported(e)) throw e;
      entry.native = false;
      return undefined;
    }
  }

  // Runs `fn` with `:scope` naming the element CSS gives it for a query on `node`:
  // the element itself, the document element for a document, none for a fragment.
  function withScope(node, fn) {
    const saved = scopeElement;
    queryGeneration++;
    scopeElement = node.nodeType === 1 ? node : node.nodeType === 9 ? node.documentElement ?? null : null;
    try {
      return fn();
    } finally {
      scopeElement = saved;
    }
  }

  function matcher(entry) {
    return (entry.match ??= compileList(entry.ast));
  }

  // The elements below `scope` that css-select tests: those the native engine finds
  // for the subjects' type, id, classes and attribute names, or else all of them.
  function candidateIds(scope, entry) {
    const nd = nativeOf(scope);
    if (entry.candidates !== null) {
      try {
        return nd.querySelectorAll(idOf(scope), entry.candidates);
      } catch (e) {
        if (!isUnsupported(e)) throw e;
        entry.candidates = null;
      }
    }
    const ids = nd.documentOrderIdsByFilter(idOf(scope), 1);
    ids.shift();
    return ids;
  }

  function jsQuery(scope, entry, first) {
    const match = matcher(entry);
    const ids = candidateIds(scope, entry);
    const found = [];
    withScope(scope, () => {
      for (let i = 0; i < ids.length; i++) {
        const el = nodeOf(scope, ids[i]);
        if (match(el)) {
          found.push(el);
          if (first) break;
        }
      }
    });
    return found;
  }

  function querySelectorAll(scope, selectors) {
    const { text, entry } = entryFor(selectors);
    if (nativeFor(entry, scope)) {
      const ids = tryNative(entry, () => nativeOf(scope).querySelectorAll(idOf(scope), text));
      if (ids !== undefined) {
        const out = new Array(ids.length);
        for (let i = 0; i < ids.length; i++) out[i] = nodeOf(scope, ids[i]);
        return out;
      }
    }
    return jsQuery(scope, entry, false);
  }

  function querySelector(scope, selectors) {
    const { text, entry } = entryFor(selectors);
    if (nativeFor(entry, scope)) {
      const id = tryNative(entry, () => nativeOf(scope).querySelector(idOf(scope), text));
      if (id !== undefined) return id === null ? null : nodeOf(scope, id);
    }
    return jsQuery(scope, entry, true)[0] ?? null;
  }

  function matches(element, selectors) {
    const { text, entry } = entryFor(selectors);
    if (nativeFor(entry, element)) {
      const result = tryNative(entry, () => nativeOf(element).matchesSelector(idOf(element), text));
      if (result !== undefined) return result;
    }
    const match = matcher(entry);
    return withScope(element, () => match(element));
  }

  function closest(element, selectors) {
    const { text, entry } = entryFor(selectors);
    if (nativeFor(entry, element)) {
      const id = tryNative(entry, () => nativeOf(element).closest(idOf(element), text));
      if (id !== undefined) return id === null ? null : nodeOf(element, id);
    }
    const match = matcher(entry);
    return withScope(element, () => {
      for (let el = element; el !== null && el.nodeType === 1; el = el.parentNode) {
        if (match(el)) return el;
      }
      return null;
    });
  }

  return { querySelector, querySelectorAll, matches, closest };
}

module.exports = { createSelectors };
