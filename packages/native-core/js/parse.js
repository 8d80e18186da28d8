'use strict';
// parseHtmlDocument and parseHtmlDocumentAsync: the input taken as a string, a Buffer or a
// Uint8Array; bytes decoded as the HTML standard's encoding sniffing algorithm decides,
// including its "change the encoding" step for a <meta> found by the parse when the
// encoding was only a guess (found by the prescan, or the default).
const { isUint8Array } = require('node:util').types;
const encoding = require('./encoding.js');

// The async parse hands the input over in pieces of about this size, one per turn of the
// event loop, so that no turn copies more than a few milliseconds' worth.
const STRING_PIECE = 1 << 18; // UTF-16 units
const BYTE_PIECE = 1 << 20;

function abortReason(signal) {
  return signal.reason !== undefined ? signal.reason : new DOMException('This operation was aborted', 'AbortError');
}

// Everything the parse needs, read from the caller's arguments before any native call.
function plan(input, options, caller) {
  if (options !== undefined && options !== null && typeof options !== 'object')
    throw new TypeError(`${caller}: options must be an object`);
  const { encoding: label, contentType, signal } = options ?? {};
  if (signal !== undefined && signal !== null &&
      (typeof signal !== 'object' || typeof signal.aborted !== 'boolean' || typeof signal.addEventListener !== 'function'))
    throw new TypeError(`${caller}: the signal option must be an AbortSignal`);
  if (typeof input === 'string') {
    // Text has no encoding left to find, but a label given with it must still be one.
    encoding.sniffEncoding(new Uint8Array(0), { encoding: label, contentType });
    return { text: input, bytes: null, encoding: 'UTF-8', tentative: false, signal };
  }
  if (!isUint8Array(input)) throw new TypeError(`${caller}: the input must be a string, a Buffer or a Uint8Array`);
  const sniffed = encoding.sniffEncoding(input, { encoding: label, contentType });
  // The native UTF-8 reading is given the bytes after a byte order mark; the decoders
  // drop the mark themselves (one, as the Encoding standard's "decode" does).
  const bom = sniffed.source === 'bom' && sniffed.encoding === 'UTF-8' ? 3 : 0;
  return {
    text: null,
    bytes: bom ? input.subarray(bom) : input,
    encoding: sniffed.encoding,
    tentative: sniffed.source === 'prescan' || sniffed.source === 'default',
    signal,
  };
}

// The standard's "change the encoding", for the first <meta> of the parsed document that
// declares an encoding: the encoding to parse the bytes again with, or null to keep the
// document. `metas` holds the charset, http-equiv and content attributes of each meta
// element in tree order (template contents in their place), three entries apiece.
function redeclaredEncoding(metas, current) {
  for (let i = 0; i < metas.length; i += 3) {
    const charset = metas[i];
    const equiv = metas[i + 1];
    const content = metas[i + 2];
    let found = charset !== null ? encoding.resolveEncodingLabel(charset) : null;
    if (found === null && equiv !== null && content !== null && equiv.toLowerCase() === 'content-type')
      found = encoding.encodingFromMetaContent(content);
    if (found === null) continue;
    if (current === 'UTF-16BE' || current === 'UTF-16LE') return null;
    if (found === 'UTF-16BE' || found === 'UTF-16LE') found = 'UTF-8';
    if (found === 'x-user-defined') found = 'windows-1252';
    return found === current ? null : found;
  }
  return null;
}

function create(native) {
  // With `tentative`, [document, meta declarations]. UTF-8 and the single-byte encodings
  // are decoded natively; the others by a decoder here.
  function parseOnce(text, bytes, name, tentative) {
    if (text !== null) return native._parseDocument(text, true, 'UTF-8', false);
    const table = encoding.singleByteTable(name) ?? undefined;
    const input = name === 'UTF-8' || table ? bytes : encoding.decode(bytes, name);
    return native._parseDocument(input, false, name, tentative, table);
  }

  // parseHtmlDocument(input, { encoding, contentType }): a NativeDocument.
  function parseHtmlDocument(input, options) {
    const p = plan(input, options, 'parseHtmlDocument');
    if (!p.tentative) return parseOnce(p.text, p.bytes, p.encoding, false);
    const result = parseOnce(p.text, p.bytes, p.encoding, true);
    const changed = redeclaredEncoding(result[1], p.encoding);
    return changed === null ? result[0] : parseOnce(null, p.bytes, changed, false);
  }

  // Hands the input to a new job piece by piece, a turn of the event loop between pieces,
  // and runs it: the job's promise (of [document, meta declarations] when p.tentative), or
  // null once `stopped()` says the caller went away.
  // An input of one piece decoded natively goes over in a single call that returns the
  // job's promise; null for any other.
  function runWhole(p, name) {
    const table = p.text === null ? encoding.singleByteTable(name) ?? undefined : undefined;
    if (p.text !== null ? p.text.length > STRING_PIECE : p.bytes.length > BYTE_PIECE || !(name === 'UTF-8' || table))
      return null;
    const input = p.text !== null ? p.text : p.bytes;
    return native._parseAsyncOnce(input, p.text !== null, p.text !== null ? 'UTF-8' : name, p.tentative, table);
  }

  async function runJob(p, name, stopped, started, cancellable) {
    // Nothing can cancel it: one call.
    const whole = cancellable ? null : runWhole(p, name);
    if (whole !== null) return whole;
    const table = p.text === null ? encoding.singleByteTable(name) ?? undefined : undefined;
    const job = native._parseAsyncCreate();
    const turn = () => new Promise((resolve) => setImmediate(resolve));
    if (p.text !== null) {
      const s = p.text;
      for (let at = 0; at < s.length || at === 0; ) {
        let end = Math.min(s.length, at + STRING_PIECE);
        if (end < s.length) {
          // Never between the halves of a surrogate pair or of a CR LF.
          const before = s.charCodeAt(end - 1);
          if ((before === 13 && s.charCodeAt(end) === 10) || (before >= 0xd800 && before <= 0xdbff)) end++;
        }
        if (at > 0) {
          await turn();
          if (stopped()) return null;
        }
        native._parseAsyncAppend(job, at === 0 && end === s.length ? s : s.slice(at, end));
        at = end;
        if (end === 0) break;
      }
    } else {
      const b = p.bytes;
      // Bytes the pool thread decodes go over in large pieces; text decoded here, in
      // pieces that take about as long to decode as those to copy.
      const decoder = name === 'UTF-8' || table ? null : encoding.createDecoder(name);
      const size = decoder ? STRING_PIECE : BYTE_PIECE;
      for (let at = 0; at < b.length || at === 0; at += size) {
        if (at > 0) {
          await turn();
          if (stopped()) return null;
        }
        const piece = b.subarray(at, at + size);
        const last = at + size >= b.length;
        native._parseAsyncAppend(job, decoder ? decoder.decode(piece, { stream: !last }) : piece);
        if (b.length === 0) break;
      }
    }
    started(job);
    return native._parseAsyncRun(job, p.text !== null, p.text !== null ? 'UTF-8' : name, p.tentative, table);
  }

  // parseHtmlDocumentAsync(input, { encoding, contentType, signal }): a Promise of a
  // NativeDocument parsed on the libuv thread pool.
  function parseHtmlDocumentAsync(input, options) {
    let p;
    try {
      p = plan(input, options, 'parseHtmlDocumentAsync');
      // No signal and no second parse to decide on: the job's own promise is the answer,
      // with no promises or closures of the loader's around it.
      if (!p.signal && !p.tentative) {
        const whole = runWhole(p, p.encoding);
        if (whole !== null) return whole;
      }
    } catch (error) {
      return Promise.reject(error);
    }
    const { signal } = p;
    if (signal && signal.aborted) return Promise.reject(abortReason(signal));
    return new Promise((resolve, reject) => {
      let settled = false;
      let job = null;
      const onAbort = () => {
        if (settled) return;
        settled = true;
        if (job) native._parseAsyncCancel(job);
        reject(abortReason(signal));
      };
      const finish = (error, doc) => {
        if (signal) signal.removeEventListener('abort', onAbort);
        if (settled) return;
        settled = true;
        if (error) reject(error);
        else resolve(doc);
      };
      if (signal) signal.addEventListener('abort', onAbort, { once: true });
      const stopped = () => settled;
      const started = (j) => (job = j);
      (async () => {
        const result = await runJob(p, p.encoding, stopped, started, !!signal);
        if (result === null || !p.tentative) return result;
        const changed = redeclaredEncoding(result[1], p.encoding);
        if (changed === null || settled) return result[0];
        return runJob({ text: null, bytes: p.bytes, tentative: false }, changed, stopped, started, !!signal);
      })().then((doc) => finish(null, doc), (error) => finish(error));
    });
  }

  return { parseHtmlDocument, parseHtmlDocumentAsync };
}

module.exports = { create, STRING_PIECE, BYTE_PIECE };
