// Typed API of native-core: a native DOM core for Node.js.
// Nodes cross the boundary as node numbers (generation * 2^32 + slot index).
// Every failure throws an Error with a fixed `message` and a Node-API status name as `code`.
/// <reference types="node" />
import type { Writable } from 'node:stream';

/** A node number: names one node of the NativeDocument that issued it. */
export type NodeNumber = number;

/** The Error thrown by every method. */
export interface NativeCoreError extends Error {
  /** "GenericFailure", "InvalidArg", "NumberExpected", "StringExpected", "BooleanExpected", "ArrayExpected", ... */
  code: string;
}

export declare class NativeDocument {
  /** A fresh document holding html > (head, body). */
  constructor();

  // --- document and factories
  documentNode(): NodeNumber;
  documentElement(): NodeNumber;
  head(): NodeNumber;
  body(): NodeNumber;
  documentType(): NodeNumber | null;
  documentTypeName(doctype: NodeNumber): string;
  documentTypePublicId(doctype: NodeNumber): string;
  documentTypeSystemId(doctype: NodeNumber): string;
  createElement(name: string): NodeNumber;
  createTextNode(data: string): NodeNumber;
  createComment(data: string): NodeNumber;
  createDocumentFragment(): NodeNumber;
  createDocumentType(name: string, publicId: string, systemId: string): NodeNumber;
  nodeName(node: NodeNumber): string;
  /** 1 element, 3 text, 8 comment, 9 document, 10 doctype, 11 fragment. */
  nodeType(node: NodeNumber): number;
  nodeValue(node: NodeNumber): string | null;
  setNodeValue(node: NodeNumber, value: string): void;
  templateContent(element: NodeNumber): NodeNumber | null;

  // --- tree mutation
  appendChild(parent: NodeNumber, child: NodeNumber): NodeNumber;
  insertBefore(parent: NodeNumber, child: NodeNumber, reference: NodeNumber | null | undefined): NodeNumber;
  removeChild(parent: NodeNumber, child: NodeNumber): NodeNumber;
  replaceChild(parent: NodeNumber, newChild: NodeNumber, oldChild: NodeNumber): NodeNumber;
  replaceChildren(parent: NodeNumber, nodes: NodeNumber[]): boolean;
  appendChildren(parent: NodeNumber, nodes: NodeNumber[]): boolean;
  clearChildren(node: NodeNumber): void;
  appendDocumentFragment(parent: NodeNumber, fragment: NodeNumber): boolean;
  insertDocumentFragment(parent: NodeNumber, fragment: NodeNumber, reference: NodeNumber | null | undefined): boolean;

  // --- text content, normalization, cloning
  appendTextChild(parent: NodeNumber, text: string): NodeNumber;
  appendChildWithTextInit(parent: NodeNumber, child: NodeNumber, text: string | null | undefined): NodeNumber;
  appendChildWithElementInit(
    parent: NodeNumber,
    child: NodeNumber,
    names: string[],
    values: string[],
    text: string | null | undefined,
  ): NodeNumber;
  appendChildWithAttributeAndTextInit(
    parent: NodeNumber,
    child: NodeNumber,
    name: string,
    value: string,
    text: string | null | undefined,
  ): NodeNumber;
  cloneNode(node: NodeNumber, deep: boolean): NodeNumber;
  setTextContent(node: NodeNumber, text: string): void;
  normalizeSubtree(node: NodeNumber): boolean;

  // --- traversal
  parentNode(node: NodeNumber): NodeNumber | null;
  firstChild(node: NodeNumber): NodeNumber | null;
  lastChild(node: NodeNumber): NodeNumber | null;
  nextSibling(node: NodeNumber): NodeNumber | null;
  previousSibling(node: NodeNumber): NodeNumber | null;
  childNodes(node: NodeNumber): NodeNumber[];
  elementChildren(node: NodeNumber): NodeNumber[];
  firstElementChild(node: NodeNumber): NodeNumber | null;
  lastElementChild(node: NodeNumber): NodeNumber | null;
  nextElementSibling(node: NodeNumber): NodeNumber | null;
  previousElementSibling(node: NodeNumber): NodeNumber | null;
  childElementCount(node: NodeNumber): number;
  contains(node: NodeNumber, other: NodeNumber): boolean;
  isConnected(node: NodeNumber): boolean;
  /** DOM compareDocumentPosition bits: 1 disconnected, 2 preceding, 4 following, 8 contains, 16 contained by, 32 implementation specific. */
  compareDocumentPosition(node: NodeNumber, other: NodeNumber): number;
  ancestorPathIds(node: NodeNumber): NodeNumber[];
  documentOrderIds(root: NodeNumber): NodeNumber[];
  /** whatToShow bits: 0x1 element, 0x4 text, 0x80 comment, 0x100 document, 0x200 doctype, 0x400 fragment. */
  documentOrderIdsByFilter(root: NodeNumber, whatToShow: number): NodeNumber[];

  // --- attributes and element lookups
  getAttribute(element: NodeNumber, name: string): string | null;
  setAttribute(element: NodeNumber, name: string, value: string): void;
  removeAttribute(element: NodeNumber, name: string): void;
  attributeNames(element: NodeNumber): string[];
  elementById(root: NodeNumber, id: string): NodeNumber | null;
  elementsById(id: string): NodeNumber[];
  elementsByName(root: NodeNumber, name: string): NodeNumber[];
  elementsByClassName(root: NodeNumber, classNames: string): NodeNumber[];

  // --- forms, labels, named properties
  formControlIds(form: NodeNumber): NodeNumber[];
  labelControlId(label: NodeNumber): NodeNumber | null;
  labelIdsForControl(control: NodeNumber): NodeNumber[];
  optionElementIds(node: NodeNumber): NodeNumber[];
  customElementCandidateIds(node: NodeNumber): NodeNumber[];
  windowNamedPropertyCandidateIds(node: NodeNumber): NodeNumber[];

  // --- selectors
  querySelector(root: NodeNumber, selector: string): NodeNumber | null;
  querySelectorAll(root: NodeNumber, selector: string): NodeNumber[];
  matchesSelector(element: NodeNumber, selector: string): boolean;
  closest(element: NodeNumber, selector: string): NodeNumber | null;

  // --- fragments and inner HTML
  /** Parses `html` against a context element named `context` into a new detached DocumentFragment. */
  createHtmlFragment(html: string, context: string): NodeNumber;
  insertHtmlFragment(parent: NodeNumber, reference: NodeNumber | null | undefined, html: string, context: string): boolean;
  replaceWithHtmlFragment(node: NodeNumber, html: string, context: string): boolean;
  setInnerHtml(node: NodeNumber, html: string): void;
  setInnerHtmlWithContext(node: NodeNumber, html: string, context: string): void;

  // --- serialization
  serializeNode(node: NodeNumber): string;
  serializeChildren(node: NodeNumber): string;
  textContent(node: NodeNumber): string;

  // --- additions beside the 78 (not enumerable): qualified names and attribute records
  /** [namespaceURI, prefix, localName] of an element name number (see elementNameId). */
  nameInfo(nameId: number): [string | null, string | null, string];
  /** The number of the element's qualified name: equal numbers, equal names. */
  elementNameId(element: NodeNumber): number;
  /** A detached element with that namespace, prefix and local name ("" means null); no checks. */
  createElementNS(namespaceURI: string | null | undefined, prefix: string | null | undefined, localName: string): NodeNumber;
  /** All attributes in order, five entries each: [qualifiedName, value, namespaceURI, prefix, localName, ...]. */
  attributeRecords(element: NodeNumber): (string | null)[];
  /** Sets the value of the attribute (namespaceURI, localName) in place, or appends it with `prefix`. */
  setAttributeRecord(element: NodeNumber, namespaceURI: string | null | undefined, prefix: string | null | undefined, localName: string, value: string): void;
  /** Removes the attribute (namespaceURI, localName); whether there was one. */
  removeAttributeRecord(element: NodeNumber, namespaceURI: string | null | undefined, localName: string): boolean;
  /** The HTML standard's serialization: outer HTML with includeSelf, else inner HTML (a document: its children). */
  serializeHtml(node: NodeNumber, includeSelf: boolean): string;

  // --- beside the 78 (not enumerable)
  /** The encoding the document was decoded from: "UTF-8" for text given as a string, "Shift_JIS", "windows-1252", ... */
  characterSet(): string;
}

/** Parses a complete HTML document (WHATWG algorithm, scripting on) into a new NativeDocument. */
export declare function parseHtmlDocumentNative(html: string): NativeDocument;

/** Options of parseHtmlDocument and parseHtmlDocumentAsync; the encoding ones apply to bytes. */
export interface ParseOptions {
  /** A transport-layer encoding label ("shift_jis", "latin1", ...); wins over contentType. An unknown label is a RangeError. */
  encoding?: string;
  /** A Content-Type header value: its charset parameter is the transport-layer encoding. An unknown charset is a RangeError. */
  contentType?: string;
}

/** What parseHtmlDocumentAsync needs of an AbortSignal (a global AbortSignal fits). */
export interface AbortSignalLike {
  readonly aborted: boolean;
  readonly reason?: unknown;
  addEventListener(type: 'abort', listener: () => void, options?: { once?: boolean }): void;
  removeEventListener(type: 'abort', listener: () => void): void;
}

/** Options of parseHtmlDocumentAsync. */
export interface AsyncParseOptions extends ParseOptions {
  /** Aborting it rejects the parse (with the signal's reason) unless it has already finished. */
  signal?: AbortSignalLike;
}

/** The HTML input: text, or bytes decoded by the HTML encoding-sniffing algorithm. */
export type HtmlInput = string | Uint8Array;

/** Parses a document given as a string, a Buffer or a Uint8Array (bytes: BOM, transport encoding, prescan, windows-1252). */
export declare function parseHtmlDocument(input: HtmlInput, options?: ParseOptions): NativeDocument;
/** The same parse on the libuv thread pool: a Promise of the NativeDocument. Rejects (never throws) on bad arguments. */
export declare function parseHtmlDocumentAsync(input: HtmlInput, options?: AsyncParseOptions): Promise<NativeDocument>;

/** A document parse fed in chunks (see createDocumentParser). */
export interface DocumentParser {
  /** The next chunk: text, or bytes (all chunks of one parser of one kind); bytes are sniffed and decoded as by parseHtmlDocument. */
  write(chunk: HtmlInput): void;
  /** Parses what is left (after `chunk`, if given) to the end; the finished document. */
  end(chunk?: HtmlInput): NativeDocument;
  /** The encoding bytes are decoded with, once sniffed; null before that and for text. */
  readonly encoding: string | null;
  /** Bytes of input held that no token has been made of yet. */
  readonly retainedBytes: number;
}

/** A Writable over a DocumentParser, for stream.pipeline(). */
export interface DocumentStream extends Writable {
  /** The parsed document once the stream has finished; rejected when it fails. */
  readonly document: Promise<NativeDocument>;
  readonly parser: DocumentParser;
}

/** A document parser that parses each chunk as it is written. */
export declare function createDocumentParser(options?: ParseOptions): DocumentParser;

/** The same parse as a Writable stream; `document` gives the result. */
export declare function createDocumentStream(options?: ParseOptions): DocumentStream;
