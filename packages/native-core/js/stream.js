'use strict';
// Documents parsed as their text arrives (an HTTP body, a file read in chunks): the
// JavaScript side of NativeDocumentParser. Text goes to the native parser piece by piece
// and is parsed there as it comes; here, byte input has its encoding sniffed (the HTML
// standard's algorithm: byte order mark, transport layer, prescan of the first 1,024
// bytes) and is decoded incrementally, and a surrogate pair split between two string
// chunks is kept together.
const { Writable } = require('node:stream');
const { isUint8Array } = require('node:util').types;

const PRESCAN_BYTES = 1024;

function codedError(Type, code, message) {
  const e = new Type(message);
  e.code = code;
  return e;
}

function describe(value) {
  if (value === null) return 'null';
  if (typeof value === 'function') return `function ${value.name}`;
  if (typeof value === 'object') {
    const name = value.constructor && value.constructor.name;
    return name ? `an instance of ${name}` : typeof value;
  }
  return `type ${typeof value} (${String(value).slice(0, 25)})`;
}

const isHighSurrogate = (unit) => unit >= 0xd800 && unit <= 0xdbff;

const encoding = require('./encoding.js');

module.exports = function streamExports(native) {
  const NativeDocumentParser = native._DocumentParser;

  class DocumentParser {
    #options;
    #native = null; // made at the first chunk, which says whether text or bytes come
    #mode = null; // 'text' | 'bytes'
    #carry = ''; // a high surrogate that ended the last string chunk
    #held = []; // bytes held back before the encoding is known
    #heldBytes = 0;
    #decoder = null;
    #encoding = null;
    #ended = false;

    constructor(options = {}) {
      if (options === null || typeof options !== 'object')
        throw codedError(TypeError, 'ERR_INVALID_ARG_TYPE', `The "options" argument must be of type object. Received ${describe(options)}`);
      // Checks the labels now (an unknown one is a RangeError), not at the first chunk.
      encoding.sniffEncoding(new Uint8Array(0), options);
      this.#options = { encoding: options.encoding, contentType: options.contentType };
    }

    // The encoding byte input is decoded with, once known (null before, and for text).
    get encoding() {
      return this.#encoding;
    }

    // Input bytes held that no token has been made of yet (natively, and here before
    // the encoding is known).
    get retainedBytes() {
      return this.#heldBytes + (this.#native && !this.#ended ? this.#native.retainedBytes() : 0);
    }

    write(chunk) {
      if (this.#ended) throw codedError(Error, 'ERR_STREAM_WRITE_AFTER_END', 'write after end');
      this.#take(chunk);
    }

    end(chunk) {
      if (this.#ended) throw codedError(Error, 'ERR_STREAM_ALREADY_FINISHED', 'Cannot call end after a stream was finished');
      if (chunk !== undefined && chunk !== null) this.#take(chunk);
      this.#ended = true;
      if (this.#mode === null) this.#open('text');
      if (this.#mode === 'bytes') {
        if (this.#encoding === null) this.#decide();
        if (this.#decoder !== null) this.#native.write(this.#decoder.decode(new Uint8Array(0), { stream: false }));
      } else if (this.#carry) {
        this.#native.write(this.#carry); // a lone surrogate, read as U+FFFD
      }
      this.#carry = '';
      const document = this.#native.end(this.#encoding ?? 'UTF-8');
      this.#native = null;
      return document;
    }

    #open(mode) {
      this.#mode = mode;
      // Decoding drops a byte order mark; in text one at the start is dropped natively.
      this.#native = new NativeDocumentParser(mode === 'text');
    }

    #take(chunk) {
      const mode = typeof chunk === 'string' ? 'text' : isUint8Array(chunk) ? 'bytes' : null;
      if (mode === null)
        throw codedError(TypeError, 'ERR_INVALID_ARG_TYPE',
          `The "chunk" argument must be of type string or an instance of Buffer or Uint8Array. Received ${describe(chunk)}`);
      if (this.#mode === null) this.#open(mode);
      else if (mode !== this.#mode)
        throw codedError(TypeError, 'ERR_INVALID_ARG_TYPE',
          `This parser was given ${this.#mode === 'text' ? 'strings' : 'bytes'}; a chunk of ${mode === 'text' ? 'a string' : 'bytes'} cannot follow`);
      if (mode === 'text') return this.#text(chunk);
      if (this.#encoding !== null) return this.#bytes(chunk);
      // Copied: the caller may reuse its buffer once write() returns.
      this.#held.push(Buffer.from(chunk));
      this.#heldBytes += chunk.length;
      if (this.#heldBytes >= PRESCAN_BYTES || (this.#heldBytes >= 3 && this.#transportKnown())) this.#decide();
    }

    #text(chunk) {
      if (this.#carry) {
        chunk = this.#carry + chunk;
        this.#carry = '';
      }
      if (chunk.length && isHighSurrogate(chunk.charCodeAt(chunk.length - 1))) {
        this.#carry = chunk.slice(-1);
        chunk = chunk.slice(0, -1);
      }
      this.#native.write(chunk);
    }

    // UTF-8 goes to the native parser as it is (repaired there); others are decoded here.
    #bytes(chunk) {
      this.#native.write(this.#decoder === null ? chunk : this.#decoder.decode(chunk, { stream: true }));
    }

    #transportKnown() {
      return this.#options.encoding != null || encoding.sniffEncoding(new Uint8Array(0), this.#options).source === 'transport';
    }

    // The encoding from the bytes held (all of them, or the first 1,024 and more), as
    // parseHtmlDocument sniffs it (a byte order mark then dropped), then those bytes
    // passed on. Unlike parseHtmlDocument, a <meta> the parse meets later does not
    // change the encoding: that would need every byte kept to parse again.
    #decide() {
      const bytes = Buffer.concat(this.#held, this.#heldBytes);
      this.#held = [];
      this.#heldBytes = 0;
      const sniffed = encoding.sniffEncoding(bytes, this.#options);
      this.#encoding = sniffed.encoding;
      if (this.#encoding !== 'UTF-8') this.#decoder = encoding.createDecoder(this.#encoding);
      this.#bytes(sniffed.source === 'bom' ? bytes.subarray(encoding.bomEncoding(bytes)[1]) : bytes);
    }
  }

  // The same parse as a Writable, for stream.pipeline(): `document` is a promise of the
  // NativeDocument, settled when the stream finishes (or fails).
  class DocumentStream extends Writable {
    #parser;
    #settle;

    constructor(options = {}) {
      super({ decodeStrings: false });
      this.#parser = new DocumentParser(options);
      let resolve, reject;
      this.document = new Promise((res, rej) => {
        resolve = res;
        reject = rej;
      });
      // Nobody awaiting `document` must not turn a failed stream into an unhandled rejection.
      this.document.catch(() => {});
      this.#settle = { resolve, reject };
    }

    get parser() {
      return this.#parser;
    }

    _write(chunk, enc, callback) {
      try {
        // A string written with a byte encoding named ('latin1', 'hex', ...) stands for bytes.
        if (typeof chunk === 'string' && enc !== 'utf8' && enc !== 'utf-8' && enc !== 'buffer') chunk = Buffer.from(chunk, enc);
        this.#parser.write(chunk);
        callback();
      } catch (e) {
        callback(e);
      }
    }

    _final(callback) {
      try {
        this.#settle.resolve(this.#parser.end());
        callback();
      } catch (e) {
        callback(e);
      }
    }

    _destroy(error, callback) {
      this.#settle.reject(error || codedError(Error, 'ERR_STREAM_PREMATURE_CLOSE', 'Premature close'));
      callback(error);
    }
  }

  return {
    createDocumentParser: (options) => new DocumentParser(options),
    createDocumentStream: (options) => new DocumentStream(options),
  };
};
