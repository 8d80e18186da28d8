'use strict';
// The DOM's CSS selector parser: the tokenizer of CSS Syntax and the grammar of
// Selectors Level 4 as querySelector takes it, so that "is this valid CSS" has one
// answer whichever engine then runs the selector. It yields
// - `ast`: the selector list in css-what's token shape (what css-select compiles, in
//   its XML mode: names compared as written), with type selectors and the
//   pseudo-classes whose CSS meaning css-select does not give rewritten to this
//   module's own names (see PSEUDO below);
// - `native`: whether the native engine, given the same text, answers exactly as CSS;
// - `scoped`: whether `:scope` appears (its meaning depends on the query's node);
// - `structural`: whether a child-indexed pseudo-class appears (the native engine gives
//   an element without a parent no position at all).
// Invalid CSS throws a SelectorSyntax carrying a short reason.

class SelectorSyntax extends Error {}
// Beyond the nesting bound: invalid even where a forgiving list drops its invalid items.
class SelectorTooDeep extends SelectorSyntax {}

const fail = (reason) => { throw new SelectorSyntax(reason); };

// ---- Tokenizer (CSS Syntax Level 3, "consume a token"), over a preprocessed text.

const isDigit = (c) => c >= 0x30 && c <= 0x39;
const isHex = (c) => isDigit(c) || (c >= 0x41 && c <= 0x46) || (c >= 0x61 && c <= 0x66);
const isNameStart = (c) => (c >= 0x41 && c <= 0x5a) || (c >= 0x61 && c <= 0x7a) || c === 0x5f || c >= 0x80;
const isName = (c) => isNameStart(c) || isDigit(c) || c === 0x2d;
const isWs = (c) => c === 0x20 || c === 0x09 || c === 0x0a;

function preprocess(text) {
  let s = text.replace(/\r\n?|\f/g, '\n').replace(/\0/g, '\uFFFD');
  if (typeof s.toWellFormed === 'function') s = s.toWellFormed();
  else s = s.replace(/[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g, '\uFFFD');
  return s;
}

function tokenize(s) {
  const out = [];
  const n = s.length;
  let i = 0;
  const at = (k) => (k < n ? s.charCodeAt(k) : -1);
  const validEscape = (k) => at(k) === 0x5c && at(k + 1) !== 0x0a && at(k + 1) !== -1;
  const startsIdent = (k) => {
    const c = at(k);
    if (c === 0x2d) return isNameStart(at(k + 1)) || at(k + 1) === 0x2d || validEscape(k + 1);
    return isNameStart(c) || validEscape(k);
  };
  const startsNumber = (k) => {
    const c = at(k);
    if (c === 0x2b || c === 0x2d) return isDigit(at(k + 1)) || (at(k + 1) === 0x2e && isDigit(at(k + 2)));
    if (c === 0x2e) return isDigit(at(k + 1));
    return isDigit(c);
  };
  const escape = () => { // after the backslash
    const c = at(i);
    if (isHex(c)) {
      let j = i;
      while (j < n && j - i < 6 && isHex(at(j))) j++;
      const cp = parseInt(s.slice(i, j), 16);
      i = j;
      if (isWs(at(i))) i++;
      return cp === 0 || (cp >= 0xd800 && cp <= 0xdfff) || cp > 0x10ffff ? '\uFFFD' : String.fromCodePoint(cp);
    }
    if (c === -1) return '\uFFFD';
    const cp = s.codePointAt(i);
    i += cp > 0xffff ? 2 : 1;
    return String.fromCodePoint(cp);
  };
  const name = () => {
    let v = '';
    for (;;) {
      const c = at(i);
      if (isName(c)) { v += s[i]; i++; } else if (validEscape(i)) { i++; v += escape(); } else return v;
    }
  };
  const number = () => {
    const start = i;
    let int = true;
    if (at(i) === 0x2b || at(i) === 0x2d) i++;
    while (isDigit(at(i))) i++;
    if (at(i) === 0x2e && isDigit(at(i + 1))) { int = false; i += 2; while (isDigit(at(i))) i++; }
    const e = at(i);
    if ((e === 0x45 || e === 0x65) && (isDigit(at(i + 1)) || ((at(i + 1) === 0x2b || at(i + 1) === 0x2d) && isDigit(at(i + 2))))) {
      int = false; i += 2; while (isDigit(at(i))) i++;
    }
    const repr = s.slice(start, i);
    return { value: Number(repr), int, signed: repr[0] === '+' || repr[0] === '-', repr };
  };
  while (i < n) {
    const c = at(i);
    if (c === 0x2f && at(i + 1) === 0x2a) { // comment
      const end = s.indexOf('*/', i + 2);
      i = end < 0 ? n : end + 2;
      continue;
    }
    if (isWs(c)) {
      while (isWs(at(i))) i++;
      out.push({ t: 'ws' });
    } else if (c === 0x22 || c === 0x27) {
      i++;
      let v = '';
      for (;;) {
        const d = at(i);
        if (d === c) { i++; break; }
        if (d === -1) break; // EOF ends the string (a parse error, not a failure)
        if (d === 0x0a) { out.push({ t: 'badstr' }); break; }
        if (d === 0x5c) {
          if (at(i + 1) === -1) { i++; continue; }
          if (at(i + 1) === 0x0a) { i += 2; continue; }
          i++; v += escape(); continue;
        }
        v += s[i]; i++;
      }
      if (out.length === 0 || out[out.length - 1].t !== 'badstr') out.push({ t: 'str', v });
    } else if (c === 0x23) { // #
      if (isName(at(i + 1)) || validEscape(i + 1)) {
        i++;
        const id = startsIdent(i);
        out.push({ t: 'hash', v: name(), id });
      } else { i++; out.push({ t: 'delim', v: '#' }); }
    } else if (startsNumber(i)) {
      const num = number();
      if (startsIdent(i)) out.push({ t: 'dim', ...num, unit: name() });
      else if (at(i) === 0x25) { i++; out.push({ t: 'pct', ...num }); } else out.push({ t: 'num', ...num });
    } else if (startsIdent(i)) {
      const v = name();
      if (at(i) === 0x28) { i++; out.push({ t: 'func', v }); } else out.push({ t: 'ident', v });
    } else if (c === 0x40 && startsIdent(i + 1)) {
      i++; out.push({ t: 'at', v: name() });
    } else if (c === 0x3c && s.startsWith('<!--', i)) {
      i += 4; out.push({ t: 'cdo' });
    } else if (c === 0x2d && s.startsWith('-->', i)) {
      i += 3; out.push({ t: 'cdc' });
    } else if ('()[]{},:;'.includes(s[i])) {
      out.push({ t: s[i] }); i++;
    } else {
      // a lone backslash (escape of a newline or at the end) is a delim, as any other
      const cp = s.codePointAt(i);
      i += cp > 0xffff ? 2 : 1;
      out.push({ t: 'delim', v: String.fromCodePoint(cp) });
    }
  }
  return out;
}

// ---- Parser (Selectors Level 4).

const lower = (v) => v.replace(/[A-Z]+/g, (m) => m.toLowerCase());

// Pseudo-classes without an argument: the css-select names kept as they are, and
// those this module defines itself ('' = css-select's own).
const PLAIN = new Map([
  // structural (own :root; the rest css-select's)
  ['root', 'root'], ['empty', 'empty'], ['first-child', ''], ['last-child', ''], ['only-child', ''],
  ['first-of-type', ''], ['last-of-type', ''], ['only-of-type', ''],
  // forms (own: the HTML standard's checkedness and disabledness)
  ['checked', 'checked'], ['disabled', 'disabled'], ['enabled', 'enabled'],
  ['required', ''], ['optional', ''], ['read-only', ''], ['read-write', ''],
  // links and user state: no focus, hover or navigation exists here
  ['any-link', ''], ['link', ''], ['visited', ''], ['hover', ''], ['active', ''],
  ['focus', 'never'], ['focus-visible', 'never'], ['focus-within', 'never'], ['target', 'never'],
  // css-select's jQuery extensions
  ['selected', ''], ['checkbox', ''], ['file', ''], ['password', ''], ['radio', ''], ['reset', ''],
  ['image', ''], ['submit', ''], ['parent', ''], ['header', ''], ['button', ''], ['input', ''], ['text', ''],
]);
const STRUCTURAL = new Set(['first-child', 'last-child', 'only-child', 'first-of-type', 'last-of-type', 'only-of-type']);
// What the native engine answers as CSS does (its other pseudo-classes depart).
const NATIVE_PLAIN = new Set([...STRUCTURAL, 'root']);
// Pseudo-elements that exist: a selector naming one is valid and matches no element.
const PSEUDO_ELEMENTS = new Set([
  'before', 'after', 'first-line', 'first-letter', 'marker', 'placeholder', 'selection',
  'backdrop', 'file-selector-button', 'cue', 'grammar-error', 'spelling-error', 'target-text',
]);
const LEGACY_PSEUDO_ELEMENTS = new Set(['before', 'after', 'first-line', 'first-letter']);
// Attributes whose values HTML compares ignoring ASCII case in selectors (HTML
// standard, "Case-sensitivity of selectors"); css-select applies the same list.
const CASELESS_VALUES = new Set([
  'accept', 'accept-charset', 'align', 'alink', 'axis', 'bgcolor', 'charset', 'checked', 'clear',
  'codetype', 'color', 'compact', 'declare', 'defer', 'dir', 'direction', 'disabled', 'enctype',
  'face', 'frame', 'hreflang', 'http-equiv', 'lang', 'language', 'link', 'media', 'method',
  'multiple', 'nohref', 'noresize', 'noshade', 'nowrap', 'readonly', 'rel', 'rev', 'rules',
  'scope', 'scrolling', 'selected', 'shape', 'target', 'text', 'type', 'valign', 'valuetype', 'vlink',
]);
const ATTRIBUTE_ACTIONS = { '': 'equals', '~': 'element', '|': 'hyphen', '^': 'start', '$': 'end', '*': 'any' };
const MAX_NESTING = 64;

// Names of this module's own pseudo-classes in the ast (not spellable in CSS: they
// start with a space).
const PSEUDO = {
  scope: ' scope', root: ' root', empty: ' empty', checked: ' checked', disabled: ' disabled',
  enabled: ' enabled', never: ' never', nth: ' nth', noNamespace: ' no-namespace',
  has: ' has', anchor: ' anchor', type: ' type', is: ' is', not: ' not',
};
// The mixed-case element names of SVG (the HTML parser's SVG name table), lowercased.
const FOREIGN_MIXED_CASE = new Set([
  'altglyph', 'altglyphdef', 'altglyphitem', 'animatecolor', 'animatemotion', 'animatetransform',
  'clippath', 'feblend', 'fecolormatrix', 'fecomponenttransfer', 'fecomposite', 'feconvolvematrix',
  'fediffuselighting', 'fedisplacementmap', 'fedistantlight', 'fedropshadow', 'feflood', 'fefunca',
  'fefuncb', 'fefuncg', 'fefuncr', 'fegaussianblur', 'feimage', 'femerge', 'femergenode',
  'femorphology', 'feoffset', 'fepointlight', 'fespecularlighting', 'fespotlight', 'fetile',
  'feturbulence', 'foreignobject', 'glyphref', 'lineargradient', 'radialgradient', 'textpath',
]);

class Parser {
  constructor(tokens) {
    this.tokens = tokens;
    this.pos = 0;
    this.native = true;
    this.scoped = false;
    this.structural = false;
    this.depth = 0;
    this.inHas = 0;
  }

  peek(k = 0) { return this.tokens[this.pos + k]; }
  next() { return this.tokens[this.pos++]; }
  is(t, v) { const tok = this.peek(); return tok !== undefined && tok.t === t && (v === undefined || tok.v === v); }
  skipWs() { let any = false; while (this.is('ws')) { this.pos++; any = true; } return any; }
  atEnd() { return this.pos >= this.tokens.length; }

  // A whole list up to the end of the tokens (or a ")" at this level when `inner`).
  selectorList({ relative = false, inner = false } = {}) {
    const list = [];
    for (;;) {
      this.skipWs();
      list.push(this.complex(relative));
      this.skipWs();
      if (this.is(',')) { this.pos++; continue; }
      if (inner ? this.is(')') : this.atEnd()) return list;
      fail(this.atEnd() ? 'unexpected end' : 'unexpected token');
    }
  }

  // One complex selector; a relative one may start with a combinator.
  complex(relative) {
    const tokens = [];
    let pseudoElement = false;
    if (relative) {
      const comb = this.combinator();
      if (comb) tokens.push({ type: comb });
    }
    for (;;) {
      const compound = this.compound();
      if (compound === null) fail('expected a compound selector');
      if (compound.pseudoElement) pseudoElement = true;
      else if (pseudoElement) fail('a pseudo-element must end its selector');
      tokens.push(...compound.tokens);
      const hadWs = this.skipWs();
      if (this.atEnd() || this.is(',') || this.is(')')) break;
      const comb = this.combinator();
      if (comb) { tokens.push({ type: comb }); continue; }
      if (!hadWs) fail('unexpected token');
      tokens.push({ type: 'descendant' });
    }
    if (!pseudoElement) return tokens;
    // Valid at the top level only, where it makes its selector match no element.
    if (this.depth > 0 || this.inHas) fail('a pseudo-element cannot be an argument');
    return [{ type: 'pseudo', name: PSEUDO.never, data: null }];
  }

  combinator() {
    const tok = this.peek();
    if (tok === undefined || tok.t !== 'delim') return null;
    const type = tok.v === '>' ? 'child' : tok.v === '+' ? 'adjacent' : tok.v === '~' ? 'sibling' : null;
    if (type === null) return null;
    this.pos++;
    this.skipWs();
    return type;
  }

  // Namespace prefix of a type selector or attribute name: returns {ns, name} or null.
  // `ns` is undefined (none given), '*' (any) or '' (none); a named prefix is never
  // declared for querySelector, so it is invalid.
  qualifiedName(allowStar) {
    const t0 = this.peek(), t1 = this.peek(1), t2 = this.peek(2);
    const pipe = (t) => t !== undefined && t.t === 'delim' && t.v === '|';
    const nameTok = (t) => t !== undefined && (t.t === 'ident' || (allowStar && t.t === 'delim' && t.v === '*'));
    const local = (t) => (t.t === 'ident' ? t.v : '*');
    if (pipe(t0) && nameTok(t1)) { this.pos += 2; return { ns: '', name: local(t1) }; }
    if (t0 !== undefined && (t0.t === 'ident' || (t0.t === 'delim' && t0.v === '*'))) {
      if (pipe(t1) && nameTok(t2)) {
        if (t0.t === 'ident') fail('undeclared namespace prefix');
        this.pos += 3;
        return { ns: '*', name: local(t2) };
      }
      if (t0.t === 'delim' && !allowStar) return null;
      this.pos++;
      return { ns: undefined, name: local(t0) };
    }
    return null;
  }

  compound() {
    const tokens = [];
    let pseudoElement = false;
    const start = this.pos;
    const type = this.qualifiedName(true);
    if (type !== null) {
      if (type.ns === '') { this.native = false; tokens.push({ type: 'pseudo', name: PSEUDO.noNamespace, data: null }); }
      if (type.ns === '*') this.native = false;
      if (type.name === '*') {
        if (type.ns !== '') tokens.push({ type: 'universal', namespace: null });
      } else {
        const name = lower(type.name);
        // The native engine lowercases both sides, where CSS compares foreign names exactly.
        if (FOREIGN_MIXED_CASE.has(name)) this.native = false;
        tokens.push({ type: 'pseudo', name: PSEUDO.type, data: { name: type.name, lower: name } });
      }
    }
    let alternatives = 0;
    for (;;) {
      const tok = this.peek();
      if (tok === undefined) break;
      if (pseudoElement && !(tok.t === ':' && this.peek(1)?.t !== ':')) {
        if (tok.t === ':' || tok.t === '[' || tok.t === 'hash' || (tok.t === 'delim' && tok.v === '.')) fail('nothing may follow a pseudo-element');
        break;
      }
      if (tok.t === 'hash') {
        if (!tok.id) fail('an id must be an identifier');
        this.pos++;
        tokens.push({ type: 'attribute', name: 'id', action: 'equals', value: tok.v, namespace: null, ignoreCase: false });
      } else if (tok.t === 'delim' && tok.v === '.') {
        const cls = this.peek(1);
        if (cls === undefined || cls.t !== 'ident') fail('a class must be an identifier');
        this.pos += 2;
        tokens.push({ type: 'attribute', name: 'class', action: 'element', value: cls.v, namespace: null, ignoreCase: false });
      } else if (tok.t === '[') {
        this.pos++;
        tokens.push(this.attribute());
      } else if (tok.t === ':') {
        if (this.peek(1)?.t === ':') {
          this.pos += 2;
          this.pseudoElementName(this.next());
          pseudoElement = true;
          continue;
        }
        this.pos++;
        const name = this.peek();
        if (name !== undefined && name.t === 'ident' && LEGACY_PSEUDO_ELEMENTS.has(lower(name.v))) {
          this.pos++;
          pseudoElement = true;
          continue;
        }
        const pseudo = this.pseudoClass();
        if (pseudo.alternative) alternatives++;
        tokens.push(pseudo.token);
      } else break;
    }
    // The native engine merges all :is()/:where() of a compound into one "any of" list.
    if (alternatives > 1) this.native = false;
    if (this.pos === start) return null;
    if (pseudoElement) this.native = false;
    if (tokens.length === 0) tokens.push({ type: 'universal', namespace: null });
    return { tokens, pseudoElement };
  }

  pseudoElementName(tok) {
    if (tok === undefined) fail('expected a pseudo-element name');
    if (tok.t === 'ident' && PSEUDO_ELEMENTS.has(lower(tok.v))) return;
    if (tok.t === 'func' && ['slotted', 'part', 'highlight', 'cue', 'view-transition-group'].includes(lower(tok.v))) {
      this.skipBlock();
      return;
    }
    fail('unknown pseudo-element');
  }

  // Skips the tokens of a function's argument up to its ")" (after the "(").
  skipBlock() {
    const start = this.pos;
    let depth = 1;
    while (!this.atEnd()) {
      const t = this.next().t;
      if (t === '(' || t === 'func' || t === '[' || t === '{') depth++;
      else if (t === ')' || t === ']' || t === '}') { depth--; if (depth === 0) return this.tokens.slice(start, this.pos - 1); }
    }
    fail('unclosed parenthesis');
  }

  attribute() {
    this.skipWs();
    const qn = this.qualifiedName(false);
    if (qn === null) fail('expected an attribute name');
    if (qn.ns !== undefined) this.native = false;
    // Names as written: an HTML element's attributes are found lowercased, a foreign
    // element's exactly (getAttribute does both); the native engine lowercases all.
    const name = qn.name;
    const lname = lower(name);
    if (name !== lname) this.native = false;
    this.skipWs();
    if (this.is(']')) { this.pos++; return { type: 'attribute', name, action: 'exists', value: '', namespace: null, ignoreCase: null }; }
    let op = '';
    const tok = this.next();
    if (tok?.t === 'delim' && tok.v !== '' && Object.hasOwn(ATTRIBUTE_ACTIONS, tok.v)) {
      op = tok.v;
      const eq = this.next();
      if (eq?.t !== 'delim' || eq.v !== '=') fail('expected "="');
    } else if (tok?.t !== 'delim' || tok.v !== '=') fail('expected an attribute operator');
    this.skipWs();
    const valueTok = this.next();
    if (valueTok === undefined || (valueTok.t !== 'ident' && valueTok.t !== 'str')) fail('an attribute value must be an identifier or a string');
    const value = valueTok.v;
    this.skipWs();
    let ignoreCase = null;
    if (this.is('ident')) {
      const flag = lower(this.next().v);
      if (flag !== 'i' && flag !== 's') fail('unknown attribute flag');
      ignoreCase = flag === 'i';
      this.skipWs();
    }
    if (!this.is(']')) fail('unclosed attribute selector');
    this.pos++;
    const action = ATTRIBUTE_ACTIONS[op];
    // Native departures: no flags; "|=" reads class tokens and an empty value never
    // matches; a value holding an operator is cut at it; values compared by bytes.
    if (ignoreCase !== null) this.native = false;
    if (action === 'hyphen' && (lname === 'class' || value === '')) this.native = false;
    if (/[~|^$*]=/.test(value)) this.native = false;
    if (CASELESS_VALUES.has(lname)) {
      if (/[A-Za-z]/.test(value) && ignoreCase !== false) this.native = false;
      ignoreCase ??= true;
    }
    return { type: 'attribute', name, action, value, namespace: null, ignoreCase };
  }

  // After the ":". Returns { token, alternative }.
  pseudoClass() {
    const tok = this.next();
    if (tok === undefined || (tok.t !== 'ident' && tok.t !== 'func')) fail('expected a pseudo-class name');
    const name = lower(tok.v);
    if (tok.v !== name) this.native = false; // the native engine reads names case-sensitively
    if (tok.t === 'ident') {
      if (name === 'scope') {
        this.scoped = true;
        if (this.inHas) this.native = false;
        return { token: { type: 'pseudo', name: PSEUDO.scope, data: null } };
      }
      const own = PLAIN.get(name);
      if (own === undefined) fail(`unknown pseudo-class :${name}`);
      if (STRUCTURAL.has(name)) this.structural = true;
      if (!NATIVE_PLAIN.has(name)) this.native = false;
      return { token: { type: 'pseudo', name: own === '' ? name : PSEUDO[own], data: null } };
    }
    if (++this.depth > MAX_NESTING) throw new SelectorTooDeep('selector nested too deeply');
    try {
      return this.pseudoFunction(name);
    } finally {
      this.depth--;
    }
  }

  pseudoFunction(name) {
    switch (name) {
      case 'is': case 'where': case 'matches': {
        if (name === 'matches') this.native = false;
        const list = this.forgivingList();
        this.expect(')');
        return { token: list.length ? { type: 'pseudo', name: PSEUDO.is, data: { list, match: null } } : { type: 'pseudo', name: PSEUDO.never, data: null }, alternative: true };
      }
      case 'not': {
        const list = this.selectorList({ inner: true });
        this.expect(')');
        return { token: { type: 'pseudo', name: PSEUDO.not, data: { list, match: null } } };
      }
      case 'has': {
        if (this.inHas) fail(':has() cannot be nested');
        this.inHas++;
        const list = this.selectorList({ relative: true, inner: true });
        this.inHas--;
        this.expect(')');
        return { token: { type: 'pseudo', name: PSEUDO.has, data: { list, tests: null } } };
      }
      case 'nth-child': case 'nth-last-child': case 'nth-of-type': case 'nth-last-of-type': {
        this.structural = true;
        this.skipWs();
        const { a, b } = this.anPlusB();
        let of = null;
        const hadWs = this.skipWs();
        if (name.endsWith('child') && this.is('ident') && lower(this.peek().v) === 'of') {
          if (!hadWs) fail('expected whitespace before "of"');
          this.pos++;
          of = this.selectorList({ inner: true });
        }
        this.expect(')');
        if (!Number.isSafeInteger(a) || !Number.isSafeInteger(b)) this.native = false;
        return { token: { type: 'pseudo', name: PSEUDO.nth, data: { a, b, last: name.includes('last'), ofType: name.endsWith('type'), of } } };
      }
      case 'lang': case 'contains': case 'icontains': {
        this.native = false;
        const args = this.skipBlock();
        const text = args.length === 1 && args[0].t === 'str' ? args[0].v : argumentText(args);
        if (name === 'lang' && text.trim() === '') fail(':lang() needs a language');
        return { token: { type: 'pseudo', name, data: text } };
      }
      default:
        fail(`unknown pseudo-class :${name}()`);
    }
  }

  // :is() and :where() drop the selectors they cannot parse.
  forgivingList() {
    const list = [];
    for (;;) {
      const start = this.pos;
      let depth = 0;
      while (!this.atEnd()) {
        const t = this.peek().t;
        if (depth === 0 && (t === ',' || t === ')')) break;
        if (t === '(' || t === 'func' || t === '[' || t === '{') depth++;
        else if (t === ')' || t === ']' || t === '}') depth--;
        this.pos++;
      }
      if (this.atEnd()) fail('unclosed parenthesis');
      const end = this.pos;
      const sub = new Parser(this.tokens.slice(start, end));
      sub.depth = this.depth;
      sub.inHas = this.inHas;
      try {
        sub.skipWs();
        if (!sub.atEnd()) {
          const complex = sub.complex(false);
          sub.skipWs();
          if (!sub.atEnd()) fail('unexpected token');
          list.push(complex);
          this.native &&= sub.native;
          this.scoped ||= sub.scoped;
          this.structural ||= sub.structural;
        } else this.native = false;
      } catch (e) {
        if (!(e instanceof SelectorSyntax) || e instanceof SelectorTooDeep) throw e;
        this.native = false;
      }
      if (this.is(',')) { this.pos++; continue; }
      return list;
    }
  }

  expect(t) {
    this.skipWs();
    if (!this.is(t)) fail(`expected "${t}"`);
    this.pos++;
  }

  // The An+B microsyntax (CSS Syntax Level 3, section 6), from the token stream.
  anPlusB() {
    const tok = this.next();
    if (tok === undefined) fail('expected An+B');
    const signless = (t) => t !== undefined && t.t === 'num' && t.int && !t.signed;
    const signed = (t) => t !== undefined && t.t === 'num' && t.int && t.signed;
    // After "An" or "n": optional B as a signed integer, or "+"/"-" then a signless one.
    const rest = (a) => {
      const save = this.pos;
      this.skipWs();
      const t = this.peek();
      if (signed(t)) { this.pos++; return { a, b: t.value }; }
      if (t !== undefined && t.t === 'delim' && (t.v === '+' || t.v === '-')) {
        this.pos++;
        this.skipWs();
        const u = this.next();
        if (!signless(u)) fail('bad An+B');
        return { a, b: t.v === '-' ? -u.value : u.value };
      }
      this.pos = save;
      return { a, b: 0 };
    };
    // After "An-" or "n-": a signless integer.
    const dashRest = (a) => {
      this.skipWs();
      const u = this.next();
      if (!signless(u)) fail('bad An+B');
      return { a, b: -u.value };
    };
    // The n part of an ident or unit: "n", "n-", "n-<digits>".
    const nPart = (a, text) => {
      const t = lower(text);
      if (t === 'n') return rest(a);
      if (t === 'n-') return dashRest(a);
      if (/^n-[0-9]+$/.test(t)) return { a, b: -Number(t.slice(2)) };
      fail('bad An+B');
    };
    if (tok.t === 'ident') {
      const v = lower(tok.v);
      if (v === 'odd') return { a: 2, b: 1 };
      if (v === 'even') return { a: 2, b: 0 };
      if (v.startsWith('-')) return nPart(-1, v.slice(1));
      return nPart(1, v);
    }
    if (tok.t === 'delim' && tok.v === '+') {
      const t = this.next(); // no whitespace between "+" and "n"
      if (t === undefined || t.t !== 'ident' || lower(t.v).startsWith('-')) fail('bad An+B');
      return nPart(1, t.v);
    }
    if (tok.t === 'num' && tok.int) return { a: 0, b: tok.value };
    if (tok.t === 'dim' && tok.int) return nPart(tok.value, tok.unit);
    fail('bad An+B');
  }
}

// The source-like text of argument tokens (for :lang() and :contains()).
function argumentText(tokens) {
  return tokens.map((t) => (t.t === 'ws' ? ' ' : t.t === 'str' ? t.v : t.v !== undefined ? (t.t === 'hash' ? `#${t.v}` : t.t === 'dim' ? t.repr + t.unit : t.t === 'func' ? `${t.v}(` : String(t.v)) : t.repr ?? t.t)).join('').trim();
}

// Characters the native engine reads otherwise than CSS: escapes, comments, and
// whitespace CSS does not know (it trims Unicode whitespace and keeps NUL).
const NATIVE_UNSAFE_TEXT = /[\\\0\v\u0085\u00a0\u1680\u2000-\u200a\u2028\u2029\u202f\u205f\u3000]|\/\*/;

// A native selector every subject of the list must match (its type, one id, its
// classes and the names of its attribute conditions), for the JavaScript engine to
// test only those elements; null when some subject has none of them.
const PLAIN_NAME = /^[A-Za-z_][A-Za-z0-9_-]*$/;
function candidatesSelector(ast) {
  const keys = [];
  for (const complex of ast) {
    if (complex.length === 1 && complex[0].name === PSEUDO.never) continue;
    let start = complex.length;
    while (start > 0 && !COMBINATORS.has(complex[start - 1].type)) start--;
    let tag = '', id = '', rest = '';
    for (const t of complex.slice(start)) {
      if (t.name === PSEUDO.type && PLAIN_NAME.test(t.data.name)) tag = t.data.name;
      else if (t.type === 'attribute' && PLAIN_NAME.test(t.name) && t.name === lower(t.name)) {
        if (t.name === 'id' && t.action === 'equals' && PLAIN_NAME.test(t.value)) id = `#${t.value}`;
        else if (t.name === 'class' && t.action === 'element' && PLAIN_NAME.test(t.value)) rest += `.${t.value}`;
        else rest += `[${t.name}]`;
      }
    }
    const key = tag + id + rest;
    if (key === '') return null;
    if (!keys.includes(key)) keys.push(key);
  }
  return keys.length ? keys.join(', ') : null;
}
const COMBINATORS = new Set(['descendant', 'child', 'adjacent', 'sibling']);

function parseSelector(text) {
  const parser = new Parser(tokenize(preprocess(text)));
  const ast = parser.selectorList();
  return {
    ast,
    native: parser.native && !NATIVE_UNSAFE_TEXT.test(text),
    scoped: parser.scoped,
    structural: parser.structural,
    candidates: candidatesSelector(ast),
  };
}

module.exports = { parseSelector, SelectorSyntax, PSEUDO };
