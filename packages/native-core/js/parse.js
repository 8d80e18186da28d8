'use strict';
// parseHtmlDocument and parseHtmlDocumentAsync: the input taken as a string, a Buffer or a
// Uint8Array; bytes decoded as the HTML standard's encoding sniffing algorithm decides,
// including its "change the encoding" step for a <meta> found by the parse when the
// encoding was only a guess (found by the prescan, or the default).
const { isUint8Array } = require('node:util').types;
const encoding = require('./encoding.js');

// The async parse hands the input over in pieces of about this size, one per turn of the
// event loop, so that no turn copies more than a few milliseconds' worth.
const STRING_PIECE = 1 << 20; // UTF-16 units
const BYTE_PIECE = 4 << 20;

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
  const bom = sniffed.source === 'bom' ? encoding.bomEncoding(input)[1] : 0;
  return {
    text: null,
    bytes: bom ? input.subarray(bom) : input,
    encoding: sniffed.encoding,
    tentative: sniffed.source === 'prescan' || sniffed.source === 'default',
    signal,
  };
}

// The standard's "change the encoding", for the first <meta> of the parsed document that
// declares one (in tree order, template contents in their place): the encoding to parse
// the bytes again with, or null to keep the document.
function redeclaredEncoding(doc, current) {
  const stack = [[doc.querySelectorAll(doc.documentNode(), 'meta, template'), 0]];
  while (stack.length) {
    const top = stack[stack.length - 1];
    if (top[1] === top[0].length) {
      stack.pop();
      continue;
    }
    const node = top[0][top[1]++];
    const content = doc.templateContent(node);
    if (content !== null) {
      stack.push([doc.querySelectorAll(content, 'meta, template'), 0]);
      continue;
    }
    if (doc.nodeName(node) !== 'META') continue;
    let found = null;
    const charset = doc.getAttribute(node, 'charset');
    if (charset !== null) found = encoding.resolveEncodingLabel(charset);
    if (found === null) {
      const equiv = doc.getAttribute(node, 'http-equiv');
      const content = doc.getAttribute(node, 'content');
      if (equiv !== null && equiv.toLowerCase() === 'content-type' && content !== null)
        found = encoding.encodingFromMetaContent(content);
    }
    if (found === null) continue;
    if (current === 'UTF-16BE' || current === 'UTF-16LE') return null;
    if (found === 'UTF-16BE' || found === 'UTF-16LE') found = 'UTF-8';
    if (found === 'x-user-defined') found = 'windows-1252';
    return found === current ? null : found;
  }
  return null;
}

function create(native) {
  function parseOnce(text, bytes, name) {
    if (text !== null) return native._parseDocument(text, true, 'UTF-8');
    if (name === 'UTF-8') return native._parseDocument(bytes, false, name);
    return native._parseDocument(encoding.decode(bytes, name), false, name);
  }

  // parseHtmlDocument(input, { encoding, contentType }): a NativeDocument.
  function parseHtmlDocument(input, options) {
    const p = plan(input, options, 'parseHtmlDocument');
    const doc = parseOnce(p.text, p.bytes, p.encoding);
    if (!p.tentative) return doc;
    const changed = redeclaredEncoding(doc, p.encoding);
    return changed === null ? doc : parseOnce(null, p.bytes, changed);
  }

  // Hands the input to a new job piece by piece, a turn of the event loop between pieces,
  // and runs it: the job's promise, or null once `stopped()` says the caller went away.
  async function runJob(p, name, stopped, started) {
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
      const decoder = name === 'UTF-8' ? null : encoding.createDecoder(name);
      for (let at = 0; at < b.length || at === 0; at += BYTE_PIECE) {
        if (at > 0) {
          await turn();
          if (stopped()) return null;
        }
        const piece = b.subarray(at, at + BYTE_PIECE);
        const last = at + BYTE_PIECE >= b.length;
        native._parseAsyncAppend(job, decoder ? decoder.decode(piece, { stream: !last }) : piece);
        if (b.length === 0) break;
      }
    }
    started(job);
    return native._parseAsyncRun(job, p.text !== null, p.text !== null ? 'UTF-8' : name);
  }

  // parseHtmlDocumentAsync(input, { encoding, contentType, signal }): a Promise of a
  // NativeDocument parsed on the libuv thread pool.
  function parseHtmlDocumentAsync(input, options) {
    let p;
    try {
      p = plan(input, options, 'parseHtmlDocumentAsync');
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
        const doc = await runJob(p, p.encoding, stopped, started);
        if (doc === null || !p.tentative || settled) return doc;
        const changed = redeclaredEncoding(doc, p.encoding);
        return changed === null ? doc : runJob({ ...p, tentative: false }, changed, stopped, started);
      })().then((doc) => finish(null, doc), (error) => finish(error));
    });
  }

  return { parseHtmlDocument, parseHtmlDocumentAsync };
}

module.exports = { create };
