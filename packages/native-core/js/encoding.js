'use strict';
// Byte input: the WHATWG Encoding standard's labels and decoders, and the HTML standard's
// encoding sniffing algorithm (byte order mark, transport layer, prescan, default).
// Legacy encodings are decoded by Node's own TextDecoder (ICU) except where it is absent
// or wrong: windows-1252 (Node decodes it as ISO-8859-1), ISO-8859-16 (not in ICU),
// x-user-defined and replacement (no TextDecoder has them) are decoded here. The parse
// functions decode UTF-8 and every single-byte encoding natively (singleByteTable).

// Encoding name (as the standard writes it) -> its labels.
const ENCODINGS = {
  'UTF-8': ['unicode-1-1-utf-8', 'unicode11utf8', 'unicode20utf8', 'utf-8', 'utf8', 'x-unicode20utf8'],
  IBM866: ['866', 'cp866', 'csibm866', 'ibm866'],
  'ISO-8859-2': ['csisolatin2', 'iso-8859-2', 'iso-ir-101', 'iso8859-2', 'iso88592', 'iso_8859-2', 'iso_8859-2:1987', 'l2', 'latin2'],
  'ISO-8859-3': ['csisolatin3', 'iso-8859-3', 'iso-ir-109', 'iso8859-3', 'iso88593', 'iso_8859-3', 'iso_8859-3:1988', 'l3', 'latin3'],
  'ISO-8859-4': ['csisolatin4', 'iso-8859-4', 'iso-ir-110', 'iso8859-4', 'iso88594', 'iso_8859-4', 'iso_8859-4:1988', 'l4', 'latin4'],
  'ISO-8859-5': ['csisolatincyrillic', 'cyrillic', 'iso-8859-5', 'iso-ir-144', 'iso8859-5', 'iso88595', 'iso_8859-5', 'iso_8859-5:1988'],
  'ISO-8859-6': ['arabic', 'asmo-708', 'csiso88596e', 'csiso88596i', 'csisolatinarabic', 'ecma-114', 'iso-8859-6', 'iso-8859-6-e',
    'iso-8859-6-i', 'iso-ir-127', 'iso8859-6', 'iso88596', 'iso_8859-6', 'iso_8859-6:1987'],
  'ISO-8859-7': ['csisolatingreek', 'ecma-118', 'elot_928', 'greek', 'greek8', 'iso-8859-7', 'iso-ir-126', 'iso8859-7', 'iso88597',
    'iso_8859-7', 'iso_8859-7:1987', 'sun_eu_greek'],
  'ISO-8859-8': ['csiso88598e', 'csisolatinhebrew', 'hebrew', 'iso-8859-8', 'iso-8859-8-e', 'iso-ir-138', 'iso8859-8', 'iso88598',
    'iso_8859-8', 'iso_8859-8:1988', 'visual'],
  'ISO-8859-8-I': ['csiso88598i', 'iso-8859-8-i', 'logical'],
  'ISO-8859-10': ['csisolatin6', 'iso-8859-10', 'iso-ir-157', 'iso8859-10', 'iso885910', 'l6', 'latin6'],
  'ISO-8859-13': ['iso-8859-13', 'iso8859-13', 'iso885913'],
  'ISO-8859-14': ['iso-8859-14', 'iso8859-14', 'iso885914'],
  'ISO-8859-15': ['csisolatin9', 'iso-8859-15', 'iso8859-15', 'iso885915', 'iso_8859-15', 'l9'],
  'ISO-8859-16': ['iso-8859-16'],
  'KOI8-R': ['cskoi8r', 'koi', 'koi8', 'koi8-r', 'koi8_r'],
  'KOI8-U': ['koi8-ru', 'koi8-u'],
  macintosh: ['csmacintosh', 'mac', 'macintosh', 'x-mac-roman'],
  'windows-874': ['dos-874', 'iso-8859-11', 'iso8859-11', 'iso885911', 'tis-620', 'windows-874'],
  'windows-1250': ['cp1250', 'windows-1250', 'x-cp1250'],
  'windows-1251': ['cp1251', 'windows-1251', 'x-cp1251'],
  'windows-1252': ['ansi_x3.4-1968', 'ascii', 'cp1252', 'cp819', 'csisolatin1', 'ibm819', 'iso-8859-1', 'iso-ir-100', 'iso8859-1',
    'iso88591', 'iso_8859-1', 'iso_8859-1:1987', 'l1', 'latin1', 'us-ascii', 'windows-1252', 'x-cp1252'],
  'windows-1253': ['cp1253', 'windows-1253', 'x-cp1253'],
  'windows-1254': ['cp1254', 'csisolatin5', 'iso-8859-9', 'iso-ir-148', 'iso8859-9', 'iso88599', 'iso_8859-9', 'iso_8859-9:1989',
    'l5', 'latin5', 'windows-1254', 'x-cp1254'],
  'windows-1255': ['cp1255', 'windows-1255', 'x-cp1255'],
  'windows-1256': ['cp1256', 'windows-1256', 'x-cp1256'],
  'windows-1257': ['cp1257', 'windows-1257', 'x-cp1257'],
  'windows-1258': ['cp1258', 'windows-1258', 'x-cp1258'],
  'x-mac-cyrillic': ['x-mac-cyrillic', 'x-mac-ukrainian'],
  GBK: ['chinese', 'csgb2312', 'csiso58gb231280', 'gb2312', 'gb_2312', 'gb_2312-80', 'gbk', 'iso-ir-58', 'x-gbk'],
  gb18030: ['gb18030'],
  Big5: ['big5', 'big5-hkscs', 'cn-big5', 'csbig5', 'x-x-big5'],
  'EUC-JP': ['cseucpkdfmtjapanese', 'euc-jp', 'x-euc-jp'],
  'ISO-2022-JP': ['csiso2022jp', 'iso-2022-jp'],
  Shift_JIS: ['csshiftjis', 'ms932', 'ms_kanji', 'shift-jis', 'shift_jis', 'sjis', 'windows-31j', 'x-sjis'],
  'EUC-KR': ['cseuckr', 'csksc56011987', 'euc-kr', 'iso-ir-149', 'korean', 'ks_c_5601-1987', 'ks_c_5601-1989', 'ksc5601',
    'ksc_5601', 'windows-949'],
  replacement: ['csiso2022kr', 'hz-gb-2312', 'iso-2022-cn', 'iso-2022-cn-ext', 'iso-2022-kr', 'replacement'],
  'UTF-16BE': ['unicodefffe', 'utf-16be'],
  'UTF-16LE': ['csunicode', 'iso-10646-ucs-2', 'ucs-2', 'unicode', 'unicodefeff', 'utf-16', 'utf-16le'],
  'x-user-defined': ['x-user-defined'],
};

const LABELS = new Map();
for (const [name, labels] of Object.entries(ENCODINGS)) for (const label of labels) LABELS.set(label, name);

// "get an encoding": ASCII whitespace trimmed, ASCII case folded, looked up.
function resolveEncodingLabel(label) {
  if (typeof label !== 'string') return null;
  const key = label.replace(/^[\t\n\f\r ]+|[\t\n\f\r ]+$/g, '').replace(/[A-Z]+/g, (s) => s.toLowerCase());
  return LABELS.get(key) ?? null;
}

// --- byte order mark and transport layer -------------------------------------------------

// The encoding a byte order mark at the start of `bytes` names, and its length.
function bomEncoding(bytes) {
  if (bytes.length >= 3 && bytes[0] === 0xef && bytes[1] === 0xbb && bytes[2] === 0xbf) return ['UTF-8', 3];
  if (bytes.length >= 2 && bytes[0] === 0xfe && bytes[1] === 0xff) return ['UTF-16BE', 2];
  if (bytes.length >= 2 && bytes[0] === 0xff && bytes[1] === 0xfe) return ['UTF-16LE', 2];
  return null;
}

const HTTP_WHITESPACE = /^[\t\n\r ]+|[\t\n\r ]+$/g;
const HTTP_TOKEN = /^[!#$%&'*+\-.^_`|~0-9A-Za-z]+$/;

// The `charset` parameter of a Content-Type value, parsed as a MIME type ("parse a MIME
// type" of the MIME Sniffing standard); null when it does not parse or has none.
function contentTypeCharset(value) {
  const s = String(value).replace(HTTP_WHITESPACE, '');
  const slash = s.indexOf('/');
  if (slash <= 0 || !HTTP_TOKEN.test(s.slice(0, slash))) return null;
  let pos = s.indexOf(';', slash);
  if (pos < 0) pos = s.length;
  const subtype = s.slice(slash + 1, pos).replace(/[\t\n\r ]+$/, '');
  if (!HTTP_TOKEN.test(subtype)) return null;
  let charset = null;
  while (pos < s.length) {
    pos++; // past ';'
    while (pos < s.length && /[\t\n\r ]/.test(s[pos])) pos++;
    let end = pos;
    while (end < s.length && s[end] !== ';' && s[end] !== '=') end++;
    const name = s.slice(pos, end).toLowerCase();
    pos = end;
    if (pos >= s.length) break;
    if (s[pos] === ';') continue;
    pos++; // past '='
    if (pos >= s.length) break;
    let paramValue;
    if (s[pos] === '"') {
      // An HTTP quoted string, its value extracted; what follows up to ';' is dropped.
      paramValue = '';
      pos++;
      while (pos < s.length && s[pos] !== '"') {
        if (s[pos] === '\\' && pos + 1 < s.length) pos++;
        paramValue += s[pos++];
      }
      while (pos < s.length && s[pos] !== ';') pos++;
    } else {
      end = s.indexOf(';', pos);
      if (end < 0) end = s.length;
      paramValue = s.slice(pos, end).replace(/[\t\n\r ]+$/, '');
      pos = end;
      if (paramValue === '') continue;
    }
    if (name === 'charset' && charset === null) charset = paramValue;
  }
  return charset;
}

// --- prescan -----------------------------------------------------------------------------

const isSpace = (b) => b === 0x09 || b === 0x0a || b === 0x0c || b === 0x0d || b === 0x20;
const isAsciiLetter = (b) => (b >= 0x41 && b <= 0x5a) || (b >= 0x61 && b <= 0x7a);
const lower = (b) => (b >= 0x41 && b <= 0x5a ? b + 0x20 : b);
const byteString = (list) => String.fromCharCode.apply(null, list);

// "get an attribute" at bytes[state.pos]: { name, value } or null (at '>' or the end).
// state.pos moves as the standard's position pointer does.
function getAttribute(bytes, end, state) {
  let p = state.pos;
  while (p < end && (isSpace(bytes[p]) || bytes[p] === 0x2f)) p++;
  if (p >= end || bytes[p] === 0x3e) {
    state.pos = p;
    return null;
  }
  const name = [];
  const value = [];
  const done = (at) => {
    state.pos = at;
    return { name: byteString(name), value: byteString(value) };
  };
  // Attribute name.
  for (;;) {
    if (p >= end) return (state.pos = p), null;
    const b = bytes[p];
    if (b === 0x3d && name.length > 0) {
      p++;
      break; // to the value
    }
    if (isSpace(b)) {
      // Spaces: an '=' may still follow.
      while (p < end && isSpace(bytes[p])) p++;
      if (p >= end) return (state.pos = p), null;
      if (bytes[p] !== 0x3d) return done(p);
      p++;
      break;
    }
    if (b === 0x2f || b === 0x3e) return done(p);
    name.push(lower(b));
    p++;
  }
  // Value.
  while (p < end && isSpace(bytes[p])) p++;
  if (p >= end) return (state.pos = p), null;
  const first = bytes[p];
  if (first === 0x22 || first === 0x27) {
    for (p++; ; p++) {
      if (p >= end) return (state.pos = p), null;
      if (bytes[p] === first) return done(p + 1);
      value.push(lower(bytes[p]));
    }
  }
  if (first === 0x3e) return done(p);
  value.push(lower(first));
  for (p++; ; p++) {
    if (p >= end) return (state.pos = p), null;
    const b = bytes[p];
    if (isSpace(b) || b === 0x3e) return done(p);
    value.push(lower(b));
  }
}

// "algorithm for extracting a character encoding from a meta element", on a `content` value.
function encodingFromMetaContent(s) {
  let pos = 0;
  for (;;) {
    const at = s.toLowerCase().indexOf('charset', pos);
    if (at < 0) return null;
    pos = at + 7;
    while (pos < s.length && /[\t\n\f\r ]/.test(s[pos])) pos++;
    if (s[pos] !== '=') continue; // loop again from just before that character
    pos++;
    while (pos < s.length && /[\t\n\f\r ]/.test(s[pos])) pos++;
    if (pos >= s.length) return null;
    const q = s[pos];
    if (q === '"' || q === "'") {
      const close = s.indexOf(q, pos + 1);
      return close < 0 ? null : resolveEncodingLabel(s.slice(pos + 1, close));
    }
    let end = pos;
    while (end < s.length && !/[\t\n\f\r ;]/.test(s[end])) end++;
    return resolveEncodingLabel(s.slice(pos, end));
  }
}

// "get an XML encoding": the encoding an `<?xml ... encoding="..."?>` at the start declares.
function xmlEncoding(bytes, end) {
  const xml = [0x3c, 0x3f, 0x78, 0x6d, 0x6c];
  if (end < 5 || xml.some((b, i) => bytes[i] !== b)) return null;
  let close = 5;
  while (close < end && bytes[close] !== 0x3e) close++;
  if (close >= end) return null;
  const decl = byteString(Array.from(bytes.subarray(0, close)));
  let p = decl.toLowerCase().indexOf('encoding', 5);
  if (p < 0) return null;
  p += 8;
  while (p < close && isSpace(bytes[p])) p++;
  if (bytes[p] !== 0x3d) return null;
  p++;
  while (p < close && isSpace(bytes[p])) p++;
  const q = bytes[p];
  if (q !== 0x22 && q !== 0x27) return null;
  const stop = decl.indexOf(String.fromCharCode(q), p + 1);
  if (stop < 0) return null;
  const label = decl.slice(p + 1, stop);
  if (/[\x00-\x20]/.test(label)) return null;
  const found = resolveEncodingLabel(label);
  return found === 'UTF-16BE' || found === 'UTF-16LE' ? 'UTF-8' : found;
}

function startsWith(bytes, at, end, pattern) {
  if (end - at < pattern.length) return false;
  for (let i = 0; i < pattern.length; i++) if (bytes[at + i] !== pattern[i]) return false;
  return true;
}

// "prescan a byte stream to determine its encoding", over bytes[0, end): the encoding
// name, or null.
function prescan(bytes, end = Math.min(bytes.length, 1024)) {
  if (startsWith(bytes, 0, end, [0x3c, 0x00, 0x3f, 0x00, 0x78, 0x00])) return 'UTF-16LE';
  if (startsWith(bytes, 0, end, [0x00, 0x3c, 0x00, 0x3f, 0x00, 0x78])) return 'UTF-16BE';
  const state = { pos: 0 };
  for (let p = 0; p < end; p++) {
    if (bytes[p] !== 0x3c) continue;
    if (startsWith(bytes, p, end, [0x3c, 0x21, 0x2d, 0x2d])) {
      // A comment: to the '>' of the first "-->" (whose dashes may be those of "<!--").
      let q = p + 2;
      while (q + 2 < end && !(bytes[q] === 0x2d && bytes[q + 1] === 0x2d && bytes[q + 2] === 0x3e)) q++;
      if (q + 2 >= end) break;
      p = q + 2;
      continue;
    }
    if (p + 5 < end && lower(bytes[p + 1]) === 0x6d && lower(bytes[p + 2]) === 0x65 && lower(bytes[p + 3]) === 0x74 &&
        lower(bytes[p + 4]) === 0x61 && (isSpace(bytes[p + 5]) || bytes[p + 5] === 0x2f)) {
      state.pos = p + 5;
      const seen = new Set();
      let gotPragma = false;
      let needPragma = null;
      let charset = null;
      let attr;
      while ((attr = getAttribute(bytes, end, state)) !== null) {
        if (seen.has(attr.name)) continue;
        seen.add(attr.name);
        if (attr.name === 'http-equiv') {
          if (attr.value === 'content-type') gotPragma = true;
        } else if (attr.name === 'content') {
          const found = encodingFromMetaContent(attr.value);
          if (found !== null && charset === null) {
            charset = found;
            needPragma = true;
          }
        } else if (attr.name === 'charset') {
          charset = resolveEncodingLabel(attr.value) ?? false; // false: failure
          needPragma = false;
        }
      }
      if (state.pos >= end) break;
      p = state.pos;
      if (needPragma === null || (needPragma && !gotPragma) || !charset) continue;
      if (charset === 'UTF-16BE' || charset === 'UTF-16LE') return 'UTF-8';
      if (charset === 'x-user-defined') return 'windows-1252';
      return charset;
    }
    const slash = bytes[p + 1] === 0x2f ? 1 : 0;
    if (p + 1 + slash < end && isAsciiLetter(bytes[p + 1 + slash])) {
      // Any other tag: its attributes are read past, so that a '>' inside a value does
      // not end it.
      let q = p + 1 + slash;
      while (q < end && !isSpace(bytes[q]) && bytes[q] !== 0x3e) q++;
      state.pos = q;
      while (getAttribute(bytes, end, state) !== null);
      if (state.pos >= end) break;
      p = state.pos;
      continue;
    }
    if (p + 1 < end && (bytes[p + 1] === 0x21 || bytes[p + 1] === 0x2f || bytes[p + 1] === 0x3f)) {
      let q = p + 1;
      while (q < end && bytes[q] !== 0x3e) q++;
      if (q >= end) break;
      p = q;
    }
  }
  return xmlEncoding(bytes, end);
}

// --- the sniffing algorithm ----------------------------------------------------------------

function transportEncoding(options) {
  if (options == null) return null;
  const { encoding, contentType } = options;
  if (encoding !== undefined && encoding !== null && typeof encoding !== 'string')
    throw new TypeError('The encoding option must be a string (an encoding label)');
  if (contentType !== undefined && contentType !== null && typeof contentType !== 'string')
    throw new TypeError('The contentType option must be a string (a Content-Type value)');
  if (encoding !== undefined && encoding !== null) {
    const name = resolveEncodingLabel(encoding);
    if (name === null) throw new RangeError(`Unknown encoding label: ${JSON.stringify(String(encoding))}`);
    return name;
  }
  if (contentType !== undefined && contentType !== null) {
    const label = contentTypeCharset(contentType);
    if (label === null) return null;
    const name = resolveEncodingLabel(label);
    if (name === null) throw new RangeError(`Unknown encoding label in contentType: ${JSON.stringify(label)}`);
    return name;
  }
  return null;
}

// The HTML standard's encoding sniffing algorithm for `bytes`: { encoding, source } with
// source 'bom', 'transport' (options.encoding, or the charset of options.contentType),
// 'prescan' (a <meta> or XML declaration in the first 1,024 bytes) or 'default'. An
// unknown label from the caller is a RangeError naming it.
function sniffEncoding(bytes, options = {}) {
  if (!(bytes instanceof Uint8Array)) throw new TypeError('The bytes to sniff must be a Uint8Array or Buffer');
  const transport = transportEncoding(options); // checked even when a BOM decides
  const bom = bomEncoding(bytes);
  if (bom) return { encoding: bom[0], source: 'bom' };
  if (transport) return { encoding: transport, source: 'transport' };
  const found = prescan(bytes);
  if (found) return { encoding: found, source: 'prescan' };
  return { encoding: 'windows-1252', source: 'default' };
}

// --- decoders -------------------------------------------------------------------------

// Bytes 0x80-0x9F of windows-1252 (the rest is ISO-8859-1), and 0xA0-0xFF of ISO-8859-16.
const WINDOWS_1252_HIGH =
  '\u20AC\u0081\u201A\u0192\u201E\u2026\u2020\u2021\u02C6\u2030\u0160\u2039\u0152\u008D\u017D\u008F' +
  '\u0090\u2018\u2019\u201C\u201D\u2022\u2013\u2014\u02DC\u2122\u0161\u203A\u0153\u009D\u017E\u0178';
const ISO_8859_16_HIGH =
  '\u00A0\u0104\u0105\u0141\u20AC\u201E\u0160\u00A7\u0161\u00A9\u0218\u00AB\u0179\u00AD\u017A\u017B' +
  '\u00B0\u00B1\u010C\u0142\u017D\u201D\u00B6\u00B7\u017E\u010D\u0219\u00BB\u0152\u0153\u0178\u017C' +
  '\u00C0\u00C1\u00C2\u0102\u00C4\u0106\u00C6\u00C7\u00C8\u00C9\u00CA\u00CB\u00CC\u00CD\u00CE\u00CF' +
  '\u0110\u0143\u00D2\u00D3\u00D4\u0150\u00D6\u015A\u0170\u00D9\u00DA\u00DB\u00DC\u0118\u021A\u00DF' +
  '\u00E0\u00E1\u00E2\u0103\u00E4\u0107\u00E6\u00E7\u00E8\u00E9\u00EA\u00EB\u00EC\u00ED\u00EE\u00EF' +
  '\u0111\u0144\u00F2\u00F3\u00F4\u0151\u00F6\u015B\u0171\u00F9\u00FA\u00FB\u00FC\u0119\u021B\u00FF';

// A single-byte decoder through a table of the 256 code points: the units are written
// into a Uint16Array and read as UTF-16, one pass whatever the share of bytes to map.
function tableDecoder(table) {
  const utf16 = new TextDecoder('utf-16le');
  return {
    decode(chunk = new Uint8Array(0)) {
      const units = new Uint16Array(chunk.length);
      for (let i = 0; i < chunk.length; i++) units[i] = table[chunk[i]];
      return utf16.decode(units);
    },
  };
}

// ISO-8859-1 with the code points of bytes [from, from + high.length) replaced by `high`.
function singleByteTable8859(from, high) {
  const table = new Uint16Array(256);
  for (let b = 0; b < 256; b++) table[b] = b;
  for (let i = 0; i < high.length; i++) table[from + i] = high.charCodeAt(i);
  return table;
}

// x-user-defined: ASCII as itself, 0x80-0xFF to U+F780-U+F7FF.
function userDefinedTable() {
  const table = new Uint16Array(256);
  for (let b = 0; b < 256; b++) table[b] = b < 0x80 ? b : 0xf700 + b;
  return table;
}

// replacement: any input at all is one U+FFFD, then nothing.
function replacement() {
  let done = false;
  return {
    decode(chunk = new Uint8Array(0)) {
      if (done || chunk.length === 0) return '';
      done = true;
      return '\uFFFD';
    },
  };
}

const SINGLE_BYTE = new Set(['IBM866', 'ISO-8859-2', 'ISO-8859-3', 'ISO-8859-4', 'ISO-8859-5', 'ISO-8859-6', 'ISO-8859-7',
  'ISO-8859-8', 'ISO-8859-8-I', 'ISO-8859-10', 'ISO-8859-13', 'ISO-8859-14', 'ISO-8859-15', 'ISO-8859-16', 'KOI8-R',
  'KOI8-U', 'macintosh', 'windows-874', 'windows-1250', 'windows-1251', 'windows-1252', 'windows-1253', 'windows-1254',
  'windows-1255', 'windows-1256', 'windows-1257', 'windows-1258', 'x-mac-cyrillic', 'x-user-defined']);
const tables = new Map();

// The code points of the 256 bytes of a single-byte encoding (a Uint16Array; U+FFFD where
// a byte has none), so that such bytes can be decoded natively; null for other encodings,
// and where Node has no decoder to read the table from. Made once per encoding.
function singleByteTable(name) {
  const encoding = resolveEncodingLabel(name);
  if (!SINGLE_BYTE.has(encoding)) return null;
  if (tables.has(encoding)) return tables.get(encoding);
  let table = null;
  if (encoding === 'windows-1252') table = singleByteTable8859(0x80, WINDOWS_1252_HIGH);
  else if (encoding === 'ISO-8859-16') table = singleByteTable8859(0xa0, ISO_8859_16_HIGH);
  else if (encoding === 'x-user-defined') table = userDefinedTable();
  else {
    try {
      const all = new Uint8Array(256).map((_, i) => i);
      const text = new TextDecoder(encoding).decode(all);
      if (text.length === 256) table = Uint16Array.from(text, (c) => c.charCodeAt(0));
    } catch {
      table = null;
    }
  }
  tables.set(encoding, table);
  return table;
}

// A decoder for the encoding `name` (as resolveEncodingLabel gives it):
// decode(chunk, { stream }) -> string, invalid bytes as U+FFFD, never an error. A byte
// order mark of the encoding at the very start is dropped (UTF-8, UTF-16).
function createDecoder(name) {
  const encoding = resolveEncodingLabel(name);
  if (encoding === null) throw new RangeError(`Unknown encoding label: ${JSON.stringify(String(name))}`);
  if (encoding === 'windows-1252' || encoding === 'ISO-8859-16' || encoding === 'x-user-defined')
    return tableDecoder(singleByteTable(encoding));
  if (encoding === 'replacement') return replacement();
  let decoder;
  try {
    decoder = new TextDecoder(encoding, { fatal: false });
  } catch {
    throw new Error(`native-core: this Node.js has no decoder for ${encoding} (it was built without full ICU)`);
  }
  return { decode: (chunk, options) => decoder.decode(chunk, options) };
}

// The whole of `bytes` as text in `encoding`.
function decode(bytes, encoding) {
  return createDecoder(encoding).decode(bytes);
}

module.exports = {
  resolveEncodingLabel,
  sniffEncoding,
  prescan,
  contentTypeCharset,
  encodingFromMetaContent,
  bomEncoding,
  createDecoder,
  decode,
  singleByteTable,
};
