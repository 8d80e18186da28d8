'use strict';
// Byte input: labels, the sniffing algorithm, the decoders, and parses of bytes.
const test = require('node:test');
const assert = require('node:assert/strict');
const { native } = require('./helpers');
const enc = require('../js/encoding.js');

const { parseHtmlDocument } = native;
const bytes = (s) => Buffer.from(s, 'latin1');
const sniff = (s, options) => enc.sniffEncoding(bytes(s), options);

test('labels: every label of the Encoding standard, trimmed and case-folded', () => {
  const cases = [
    ['utf8', 'UTF-8'], [' UTF-8\n', 'UTF-8'], ['unicode-1-1-utf-8', 'UTF-8'], ['x-unicode20utf8', 'UTF-8'],
    ['latin1', 'windows-1252'], ['ASCII', 'windows-1252'], ['iso-8859-1', 'windows-1252'], ['us-ascii', 'windows-1252'],
    ['iso8859-2', 'ISO-8859-2'], ['iso-8859-8-i', 'ISO-8859-8-I'], ['logical', 'ISO-8859-8-I'], ['tis-620', 'windows-874'],
    ['iso-8859-9', 'windows-1254'], ['koi8-ru', 'KOI8-U'], ['x-mac-ukrainian', 'x-mac-cyrillic'],
    ['gb2312', 'GBK'], ['GB18030', 'gb18030'], ['big5-hkscs', 'Big5'], ['sjis', 'Shift_JIS'], ['windows-31j', 'Shift_JIS'],
    ['x-euc-jp', 'EUC-JP'], ['csiso2022jp', 'ISO-2022-JP'], ['windows-949', 'EUC-KR'],
    ['iso-2022-kr', 'replacement'], ['hz-gb-2312', 'replacement'], ['utf-16', 'UTF-16LE'], ['unicodefffe', 'UTF-16BE'],
    ['x-user-defined', 'x-user-defined'],
  ];
  for (const [label, name] of cases) assert.equal(enc.resolveEncodingLabel(label), name, label);
  for (const label of ['', 'utf-7', 'utf-32', 'latin-1', 'utf 8', '\u00A0utf-8', '\u212Aoi8-r'])
    assert.equal(enc.resolveEncodingLabel(label), null, JSON.stringify(label));
  assert.equal(enc.resolveEncodingLabel(null), null);
});

test('sniffing: byte order mark, then transport, then prescan, then windows-1252', () => {
  const cases = [
    ['\xEF\xBB\xBF<meta charset=latin2>', {}, 'UTF-8', 'bom'],
    ['\xFE\xFF\x00<', { encoding: 'latin2' }, 'UTF-16BE', 'bom'],
    ['\xFF\xFE<\x00', { contentType: 'text/html; charset=utf-8' }, 'UTF-16LE', 'bom'],
    ['<meta charset=latin2>', { encoding: 'sjis' }, 'Shift_JIS', 'transport'],
    ['<meta charset=latin2>', { contentType: 'text/html;charset="EUC-KR"' }, 'EUC-KR', 'transport'],
    ['<meta charset=latin2>', { contentType: 'text/html; foo=bar; charset=koi8-r; charset=utf-8' }, 'KOI8-R', 'transport'],
    ['<meta charset=latin2>', { encoding: 'utf-8', contentType: 'text/html; charset=big5' }, 'UTF-8', 'transport'],
    ['<meta charset=latin2>', { contentType: 'text/html' }, 'ISO-8859-2', 'prescan'],
    ['<meta charset=latin2>', { contentType: 'not a mime type; charset=big5' }, 'ISO-8859-2', 'prescan'],
    ['<p>plain</p>', {}, 'windows-1252', 'default'],
    ['', {}, 'windows-1252', 'default'],
  ];
  for (const [input, options, encoding, source] of cases)
    assert.deepEqual(sniff(input, options), { encoding, source }, JSON.stringify([input, options]));
});

test('prescan: the standard\'s rules for <meta>, comments, other tags and the 1,024-byte window', () => {
  const cases = [
    ['<meta charset="iso-8859-2">', 'ISO-8859-2'],
    ["<META CHARSET='KOI8-R'>", 'KOI8-R'],
    ['<meta/charset=sjis>', 'Shift_JIS'],
    ['<meta http-equiv="Content-Type" content="text/html; charset=big5">', 'Big5'],
    ['<meta content="text/html; charset=big5" http-equiv=content-type>', 'Big5'],
    ['<meta content="charset=\'euc-kr\'" http-equiv=content-type>', 'EUC-KR'],
    // A content charset needs the pragma; a charset attribute does not.
    ['<meta content="text/html; charset=big5">', null],
    ['<meta charset=bogus><meta charset=big5>', 'Big5'],
    // The first of repeated attributes counts.
    ['<meta charset=big5 charset=sjis>', 'Big5'],
    // UTF-16 in a <meta> means UTF-8; x-user-defined means windows-1252.
    ['<meta charset=utf-16le>', 'UTF-8'],
    ['<meta charset=x-user-defined>', 'windows-1252'],
    // Inside comments and attribute values of other tags, nothing counts.
    ['<!-- <meta charset=big5> --><meta charset=sjis>', 'Shift_JIS'],
    ['<!--><meta charset=sjis>', 'Shift_JIS'],
    ['<div title="<meta charset=big5>"><meta charset=sjis>', 'Shift_JIS'],
    ['<metax charset=big5>', null],
    ['<!doctype html><?php x ?></p ><meta charset=sjis>', 'Shift_JIS'],
    // An XML declaration, when no <meta> answers.
    ['<?xml version="1.0" encoding="ISO-8859-5"?><p>', 'ISO-8859-5'],
    ['<?xml version="1.0" encoding="utf-16"?>', 'UTF-8'],
    ['<\x00?\x00x\x00m\x00l\x00', 'UTF-16LE'],
    ['\x00<\x00?\x00x\x00m\x00l', 'UTF-16BE'],
    // Only the first 1,024 bytes are read; a tag cut off by that edge does not count.
    [`${' '.repeat(1000)}<meta charset=big5>`, 'Big5'],
    [`${' '.repeat(1010)}<meta charset=big5>`, null],
    [`<meta charset="${' '.repeat(1100)}`, null],
  ];
  for (const [input, expected] of cases) assert.equal(enc.prescan(bytes(input)), expected, JSON.stringify(input.slice(0, 60)));
});

test('sniffing: unknown or ill-typed labels from the caller are errors naming them', () => {
  assert.throws(() => sniff('<p>', { encoding: 'utf-7' }), { name: 'RangeError', message: 'Unknown encoding label: "utf-7"' });
  assert.throws(() => sniff('<p>', { contentType: 'text/html; charset=bogus' }),
    { name: 'RangeError', message: 'Unknown encoding label in contentType: "bogus"' });
  assert.throws(() => sniff('<p>', { encoding: 5 }), TypeError);
  assert.throws(() => enc.sniffEncoding('<p>'), TypeError);
  assert.throws(() => parseHtmlDocument(bytes('<p>'), { encoding: 'nope' }), /Unknown encoding label: "nope"/);
  assert.throws(() => parseHtmlDocument('<p>', { encoding: 'nope' }), RangeError);
  for (const input of [5, null, undefined, {}, new Uint16Array(2), new ArrayBuffer(4)])
    assert.throws(() => parseHtmlDocument(input), {
      name: 'TypeError', message: 'parseHtmlDocument: the input must be a string, a Buffer or a Uint8Array',
    });
});

test('decoders: invalid bytes become U+FFFD; encodings Node decodes wrongly or not at all', () => {
  const cp = (s) => [...s].map((c) => c.codePointAt(0));
  // UTF-8: one U+FFFD per maximal subpart.
  const utf8 = [
    [[0x41, 0xe2, 0x82, 0x41], [0x41, 0xfffd, 0x41]],
    [[0xf0, 0x9f, 0x98], [0xfffd]],
    [[0xc0, 0xaf, 0xed, 0xa0, 0x80, 0xf4, 0x90], [0xfffd, 0xfffd, 0xfffd, 0xfffd, 0xfffd, 0xfffd, 0xfffd]],
    [[0xf0, 0x9f, 0x98, 0x80, 0xff], [0x1f600, 0xfffd]],
  ];
  for (const [input, expected] of utf8) {
    const doc = parseHtmlDocument(Uint8Array.from([0x3c, 0x70, 0x3e, ...input]), { encoding: 'utf-8' });
    assert.deepEqual(cp(doc.textContent(doc.body())), expected, JSON.stringify(input));
    assert.deepEqual(cp(enc.decode(Uint8Array.from(input), 'utf-8')), expected);
  }
  assert.deepEqual(cp(enc.decode(Uint8Array.of(0x41, 0x80, 0x81, 0x9f, 0xa0, 0xff), 'windows-1252')),
    [0x41, 0x20ac, 0x81, 0x178, 0xa0, 0xff]);
  assert.deepEqual(cp(enc.decode(Uint8Array.of(0x41, 0xa4, 0xaa, 0xff), 'iso-8859-16')), [0x41, 0x20ac, 0x218, 0xff]);
  assert.deepEqual(cp(enc.decode(Uint8Array.of(0x41, 0x80, 0xff), 'x-user-defined')), [0x41, 0xf780, 0xf7ff]);
  const replacement = enc.createDecoder('iso-2022-kr');
  assert.equal(replacement.decode(bytes('abc'), { stream: true }) + replacement.decode(bytes('def')), '\uFFFD');
  assert.equal(enc.decode(new Uint8Array(0), 'replacement'), '');
  // A multi-byte sequence split between chunks, through the streaming interface.
  const sjis = enc.createDecoder('shift_jis');
  assert.equal(sjis.decode(Uint8Array.of(0x82), { stream: true }) + sjis.decode(Uint8Array.of(0xa0)), '\u3042');
  assert.throws(() => enc.createDecoder('utf-7'), RangeError);
  // A Node without ICU has only its UTF-8 and UTF-16LE decoders: the legacy encodings are
  // a clear error, and the ones decoded here still work.
  const { TextDecoder: real } = globalThis;
  globalThis.TextDecoder = class {
    constructor(label) {
      if (!/^utf-(8|16le)$/i.test(label)) throw new RangeError(`The "${label}" encoding is not supported`);
      return new real(label);
    }
  };
  try {
    assert.throws(() => enc.createDecoder('sjis'), {
      message: 'native-core: this Node.js has no decoder for Shift_JIS (it was built without full ICU)',
    });
    assert.equal(enc.decode(Uint8Array.of(0x80), 'windows-1252'), '\u20AC');
    assert.equal(parseHtmlDocument(bytes('<p>\x80')).textContent(4294967299), '\u20AC');
  } finally {
    globalThis.TextDecoder = real;
  }
});

test('parseHtmlDocument: bytes in the sniffed encoding, characterSet reports it', () => {
  const cases = [
    // [bytes, options, characterSet, body text]
    ['<p>caf\xE9 \x80', {}, 'windows-1252', 'caf\u00E9 \u20AC'],
    ['\xEF\xBB\xBF<p>caf\xC3\xA9', {}, 'UTF-8', 'caf\u00E9'],
    ['<meta charset=utf-8><p>caf\xC3\xA9', {}, 'UTF-8', 'caf\u00E9'],
    ['<meta charset=shift_jis><p>\x82\xA0', {}, 'Shift_JIS', '\u3042'],
    ['<p>\xC0\xE4', { encoding: 'koi8-r' }, 'KOI8-R', '\u044E\u0414'],
    ['<p>\xC0\xE4', { contentType: 'text/html; charset=ISO-8859-5' }, 'ISO-8859-5', '\u0420\u0444'],
    ['\xFF\xFE<\x00p\x00>\x00B\x04', {}, 'UTF-16LE', '\u0442'],
    ['\xFE\xFF\x00<\x00p\x00>\x04B', {}, 'UTF-16BE', '\u0442'],
    // A second BOM after the one that chose the encoding is text.
    ['\xEF\xBB\xBF\xEF\xBB\xBFx', {}, 'UTF-8', '\uFEFFx'],
    ['\xFF\xFE\xFF\xFEA\x00', {}, 'UTF-16LE', '\uFEFFA'],
    ['\xFE\xFF\xFE\xFF\x00A', { encoding: 'utf-8' }, 'UTF-16BE', '\uFEFFA'],
    ['<p>abc', { encoding: 'hz-gb-2312' }, 'replacement', '\uFFFD'],
  ];
  for (const [input, options, charset, text] of cases) {
    const doc = parseHtmlDocument(bytes(input), options);
    assert.equal(doc.characterSet(), charset, JSON.stringify(input));
    assert.equal(doc.textContent(doc.body()), text, JSON.stringify(input));
  }
  // A Uint8Array view into a larger buffer reads only its own bytes.
  const whole = bytes('xx<p>mid</p>yy');
  const doc = parseHtmlDocument(new Uint8Array(whole.buffer, whole.byteOffset + 2, 10));
  assert.equal(doc.textContent(doc.body()), 'mid');
});

test('single-byte encodings decode natively to what their decoders give, sync and async', async () => {
  const high = Uint8Array.from({ length: 128 }, (_, i) => 0x80 + i);
  const names = ['IBM866', 'ISO-8859-2', 'ISO-8859-3', 'ISO-8859-4', 'ISO-8859-5', 'ISO-8859-6', 'ISO-8859-7', 'ISO-8859-8',
    'ISO-8859-8-I', 'ISO-8859-10', 'ISO-8859-13', 'ISO-8859-14', 'ISO-8859-15', 'ISO-8859-16', 'KOI8-R', 'KOI8-U',
    'macintosh', 'windows-874', 'windows-1250', 'windows-1251', 'windows-1252', 'windows-1253', 'windows-1254',
    'windows-1255', 'windows-1256', 'windows-1257', 'windows-1258', 'x-mac-cyrillic', 'x-user-defined'];
  for (const name of names) {
    assert.ok(enc.singleByteTable(name) instanceof Uint16Array, name);
    const input = Buffer.concat([bytes('<p>'), high]);
    const expected = enc.decode(high, name);
    const doc = parseHtmlDocument(input, { encoding: name });
    assert.equal(doc.textContent(doc.body()), expected, name);
    const later = await native.parseHtmlDocumentAsync(input, { encoding: name });
    assert.equal(later.textContent(later.body()), expected, name);
    assert.equal(later.characterSet(), name);
  }
  assert.equal(enc.singleByteTable('shift_jis'), null);
  assert.equal(enc.singleByteTable('utf-8'), null);
});

test('parseHtmlDocument: a <meta> past the prescan changes a guessed encoding, never a given one', () => {
  const late = `<!--${'x'.repeat(2000)}--><meta charset=iso-8859-2><p>\xB1`;
  const doc = parseHtmlDocument(bytes(late));
  assert.equal(doc.characterSet(), 'ISO-8859-2');
  assert.equal(doc.textContent(doc.body()), '\u0105');
  // http-equiv, and inside template contents.
  const equiv = `<!--${'x'.repeat(2000)}--><template><meta http-equiv=content-type content="text/html;charset=koi8-r"></template>`;
  assert.equal(parseHtmlDocument(bytes(equiv)).characterSet(), 'KOI8-R');
  // Certain encodings stay: transport, BOM.
  assert.equal(parseHtmlDocument(bytes(late), { encoding: 'windows-1251' }).characterSet(), 'windows-1251');
  assert.equal(parseHtmlDocument(bytes(`\xEF\xBB\xBF${late}`)).characterSet(), 'UTF-8');
  // The first declaring <meta> decides, even when it agrees with the guess.
  const agree = `<meta charset=windows-1252>${'x'.repeat(2000)}<meta charset=iso-8859-2>`;
  assert.equal(parseHtmlDocument(bytes(agree)).characterSet(), 'windows-1252');
});

test('strings: parseHtmlDocument matches parseHtmlDocumentNative, characterSet on every document', () => {
  const html = '\uFEFF<!doctype html><p a="1">x\r\ny\uD800</p><template><b>t</b></template>';
  const a = parseHtmlDocument(html);
  const b = native.parseHtmlDocumentNative(html);
  assert.equal(a.serializeNode(a.documentNode()), b.serializeNode(b.documentNode()));
  assert.equal(a.characterSet(), 'UTF-8');
  assert.equal(b.characterSet(), 'UTF-8');
  assert.equal(new native.NativeDocument().characterSet(), 'UTF-8');
  // Not one of the 78: not enumerable.
  assert.ok(!Object.keys(Object.getPrototypeOf(a)).includes('characterSet'));
  assert.equal(Object.getOwnPropertyDescriptor(native.NativeDocument.prototype, 'characterSet').enumerable, false);
});
