'use strict';
// createDocumentParser / createDocumentStream: chunks cut at every place that matters
// (inside tags, character references, CR LF pairs, UTF-8 sequences, surrogate pairs),
// the errors, the Writable form, and that the input held stays bounded.
const test = require('node:test');
const assert = require('node:assert/strict');
const { Readable } = require('node:stream');
const { pipeline } = require('node:stream/promises');
const { native } = require('./helpers');

const { parseHtmlDocumentNative, parseHtmlDocument, createDocumentParser, createDocumentStream } = native;

const whole = (doc) => doc.serializeNode(doc.documentNode());
const oneShot = (html) => whole(parseHtmlDocumentNative(html));
const utf8 = { encoding: 'utf-8' };

function streamed(chunks, options = utf8) {
  const parser = createDocumentParser(options);
  for (const c of chunks) parser.write(c);
  return whole(parser.end());
}

// Each input is parsed in two pieces, cut at every code unit (strings) and every byte
// (UTF-8), after a long run of text so that the cut also falls where text states stop
// early and hand their text on.
const lead = 'x'.repeat(100);
const inputs = [
  ['named references, legacy and in attributes', `<p>${lead}&notinva; &notit; &amp &ampx &CounterClockwiseContourIntegral; <a title="&amp=x &notin &lt;">`],
  ['numeric references', `<p>${lead}&#x1F600; &#128512 &#0; &#x110000; &#x80;`],
  ['CR LF pairs and lone CRs', `<pre>\r\n${lead}\r\n\r\r\n\rx\r`],
  ['tags and attributes', `<div ${lead}="1" b='2' c=3 d/><br/></div ><p\tclass=x>`],
  ['comments and doctype', `<!DOCTYPE html PUBLIC "-//W3C//DTD HTML 4.01//EN"><!-- ${lead} -- --!><!---><!--><!`],
  ['raw text and RCDATA', `<title>${lead}</titl </title ></title><textarea>\n</textarea x></textarea><style></sty</style>`],
  ['script escapes', `<script>${lead}<!--<script>x</script>-->y</script><script><!-- a --></script>`],
  ['CDATA in foreign content and in HTML', `<svg>${lead}<![CDATA[ a ]] ]]> b ]]]></svg><![CDATA[x]]>`],
  ['plaintext', `<plaintext>${lead}</plaintext><b>`],
  ['byte order mark', `\uFEFF<p>${lead}`],
  ['characters of every UTF-8 length', `<p title="é€😀">${lead}é€😀`],
];

for (const [name, html] of inputs) {
  test(`two chunks cut anywhere give the one-shot tree: ${name}`, () => {
    const expected = oneShot(html);
    for (let at = 0; at <= html.length; at++) {
      assert.equal(streamed([html.slice(0, at), html.slice(at)]), expected, `string cut at ${at}`);
    }
    const bytes = Buffer.from(html);
    for (let at = 0; at <= bytes.length; at++) {
      assert.equal(streamed([bytes.subarray(0, at), bytes.subarray(at)]), expected, `byte cut at ${at}`);
    }
  });
}

test('a surrogate pair split between string chunks stays one character; a lone half is U+FFFD', () => {
  assert.equal(streamed(['<p>\uD83D', '\uDE00</p>']), oneShot('<p>\uD83D\uDE00</p>'));
  assert.equal(streamed(['<p>\uD83D', '', '\uDE00']), oneShot('<p>\uD83D\uDE00'));
  assert.equal(streamed(['<p>a\uD83D']), oneShot('<p>a\uFFFD'));
  assert.equal(streamed(['<p>\uDE00', 'b']), oneShot('<p>\uFFFDb'));
});

test('end() returns a NativeDocument; an empty stream is the empty document', () => {
  const parser = createDocumentParser();
  const doc = parser.end();
  assert.ok(doc instanceof native.NativeDocument);
  assert.equal(whole(doc), oneShot(''));
  const last = createDocumentParser();
  last.write('<p>a');
  assert.equal(whole(last.end('b</p>')), oneShot('<p>ab</p>'));
});

test('errors: bad chunk types, mixed kinds, write after end, end twice, bad options', () => {
  const code = (c, Type = Error) => (e) => e instanceof Type && e.code === c;
  for (const bad of [42, null, undefined, {}, [], new ArrayBuffer(4), new Uint16Array(2), Symbol('s')]) {
    const parser = createDocumentParser();
    assert.throws(() => parser.write(bad), code('ERR_INVALID_ARG_TYPE', TypeError), String(typeof bad));
  }
  const parser = createDocumentParser();
  parser.write('<p>');
  assert.throws(() => parser.write(Buffer.from('x')), code('ERR_INVALID_ARG_TYPE', TypeError));
  assert.equal(whole(parser.end()), oneShot('<p>'));
  assert.throws(() => parser.write('x'), { code: 'ERR_STREAM_WRITE_AFTER_END', message: 'write after end' });
  assert.throws(() => parser.end(), code('ERR_STREAM_ALREADY_FINISHED'));
  assert.throws(() => createDocumentParser(5), code('ERR_INVALID_ARG_TYPE', TypeError));
  // The native parser on its own (a '_' helper, off the package's exports): safe after
  // end, and on a foreign receiver.
  const addon = require(Object.keys(require.cache).find((f) => f.endsWith('.node')));
  assert.equal(native._DocumentParser, undefined);
  const raw = new addon._DocumentParser();
  raw.end();
  assert.throws(() => raw.write('x'), { message: 'write after end' });
  assert.throws(() => raw.end(), { message: 'write after end' });
  assert.throws(() => addon._DocumentParser.prototype.write.call({}, 'x'));
});

// Byte input is sniffed as parseHtmlDocument sniffs it: each case streamed in chunks of
// 1 byte and of 100 bytes gives parseHtmlDocument's document and characterSet.
const padding = `<!-- ${'-'.repeat(1100)} -->`;
const encoded = [
  ['UTF-8 byte order mark over a transport label', Buffer.from('\uFEFF<p>é€', 'utf8'), { encoding: 'latin1' }, 'UTF-8'],
  ['UTF-16LE byte order mark', Buffer.concat([Buffer.from([0xff, 0xfe]), Buffer.from('<p>é€😀', 'utf16le')]), {}, 'UTF-16LE'],
  ['transport label', Buffer.from([0x3c, 0x70, 0x3e, 0x82, 0xa0, 0x82, 0xa2]), { encoding: 'sjis' }, 'Shift_JIS'],
  ['Content-Type charset', Buffer.from('<p>\xe9\xff', 'latin1'), { contentType: 'text/html; charset=ISO-8859-2' }, 'ISO-8859-2'],
  ['<meta charset> in the first 1,024 bytes', Buffer.concat([Buffer.from('<meta charset="koi8-r"><p>'), Buffer.from([0xc1, 0xc2])]), {}, 'KOI8-R'],
  ['http-equiv in the prescan', Buffer.from('<meta http-equiv="Content-Type" content="text/html; charset=utf-8"><p>é'), {}, 'UTF-8'],
  ['no declaration: windows-1252', Buffer.from(`<p>\x80\x93${padding}`, 'latin1'), {}, 'windows-1252'],
  ['UTF-8 with ill-formed bytes', Buffer.concat([Buffer.from('<p>a'), Buffer.from([0xe2, 0x82, 0xf0, 0x9f, 0x98, 0xc0, 0xff]), Buffer.from('b')]), utf8, 'UTF-8'],
  ['a sequence cut at the very end', Buffer.from([0x3c, 0x70, 0x3e, 0xf0, 0x9f, 0x98]), utf8, 'UTF-8'],
];
for (const [name, bytes, options, expected] of encoded) {
  test(`bytes are sniffed and decoded as parseHtmlDocument does: ${name}`, () => {
    const reference = parseHtmlDocument(bytes, options);
    assert.equal(reference.characterSet(), expected);
    for (const size of [1, 100]) {
      const parser = createDocumentParser(options);
      for (let at = 0; at < bytes.length; at += size) parser.write(bytes.subarray(at, at + size));
      const doc = parser.end();
      assert.equal(whole(doc), whole(reference), `chunks of ${size}`);
      assert.equal(doc.characterSet(), expected);
      assert.equal(parser.encoding, expected);
    }
  });
}

test('the encoding waits for 1,024 bytes (or end) unless a label decides; text is UTF-8', () => {
  const parser = createDocumentParser();
  parser.write(Buffer.from('<p>'));
  assert.equal(parser.encoding, null);
  assert.equal(parser.retainedBytes, 3);
  parser.write(Buffer.alloc(1021, 0x61));
  assert.equal(parser.encoding, 'windows-1252');
  const labelled = createDocumentParser({ contentType: 'text/html;charset=utf-8' });
  labelled.write(Buffer.from('<p>x'));
  assert.equal(labelled.encoding, 'UTF-8');
  const text = createDocumentParser({ encoding: 'sjis' });
  text.write('<p>é');
  const doc = text.end();
  assert.equal(doc.characterSet(), 'UTF-8');
  assert.equal(text.encoding, null);
  assert.throws(() => createDocumentParser({ encoding: 'no-such-encoding' }), RangeError);
});

test('createDocumentStream: a pipeline fills it and `document` gives the result', async () => {
  const html = `<ul>${'<li>item &amp; more</li>'.repeat(2000)}</ul>`;
  const chunks = [];
  for (let i = 0; i < html.length; i += 777) chunks.push(Buffer.from(html.slice(i, i + 777)));
  const sink = createDocumentStream(utf8);
  await pipeline(Readable.from(chunks), sink);
  const doc = await sink.document;
  assert.equal(whole(doc), oneShot(html));
  assert.equal(doc.querySelectorAll(doc.documentNode(), 'li').length, 2000);
  // Strings through a stream too.
  const text = createDocumentStream();
  await pipeline(Readable.from(['<p>a', 'b</p>'], { objectMode: false }), text);
  assert.equal(whole(await text.document), oneShot('<p>ab</p>'));
});

test('createDocumentStream: a failing source rejects `document` (and an unawaited one is no crash)', async () => {
  const source = new Readable({ read() {} });
  const sink = createDocumentStream();
  const done = pipeline(source, sink);
  source.push('<p>half');
  source.destroy(new Error('connection reset'));
  await assert.rejects(done, /connection reset/);
  await assert.rejects(sink.document, /connection reset/);
  // Nobody awaits this one's `document`: its rejection must not end the process.
  const unawaited = createDocumentStream();
  unawaited.on('error', () => {});
  unawaited.destroy(new Error('dropped'));
  await new Promise((resolve) => setImmediate(resolve));
});

test('input held stays bounded: a 50 MB body in 64 KB chunks keeps at most a chunk or so', () => {
  const chunk = 64 * 1024;
  const cases = [
    ['markup', '<div class="row"><a href="/x?a=1&amp;b=2">link</a> text &copy; <!-- c --></div>\r\n'],
    ['one text node', 'plain text without any markup at all, '],
    ['script data', 'if (a < b && c > d) { x = "<\\/p>"; } '],
  ];
  for (const [name, unit] of cases) {
    const body = unit.repeat(Math.ceil(chunk / unit.length));
    const prefix = name === 'script data' ? '<script>' : name === 'one text node' ? '<pre>' : '';
    const parser = createDocumentParser();
    parser.write(prefix);
    let most = 0;
    let writes = 0;
    for (; writes * body.length < 50 * 1024 * 1024; writes++) {
      parser.write(body);
      most = Math.max(most, parser.retainedBytes);
    }
    assert.ok(most <= 2 * chunk, `${name}: at most ${most} bytes held`);
    const doc = parser.end();
    const one = parseHtmlDocumentNative(prefix + body);
    assert.equal(doc.textContent(doc.documentElement()).length, writes * one.textContent(one.documentElement()).length, name);
  }
});

test('a million nested elements stream without recursion', () => {
  const depth = 1000000;
  const parser = createDocumentParser();
  const open = '<div>'.repeat(1000);
  for (let i = 0; i < depth / 1000; i++) parser.write(open);
  const doc = parser.end();
  let node = doc.body();
  let levels = 0;
  while ((node = doc.firstElementChild(node)) !== null) levels++;
  assert.equal(levels, depth);
});
