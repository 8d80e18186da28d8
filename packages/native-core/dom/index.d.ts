// Types of native-core/dom: the WHATWG DOM interfaces this module implements, as
// declared classes (none of them is constructible unless the standard says so).
import type { AsyncParseOptions, HtmlInput, NativeDocument, NodeNumber } from '../index.js';

export declare class Node {
  protected constructor();
  static readonly ELEMENT_NODE: 1;
  static readonly ATTRIBUTE_NODE: 2;
  static readonly TEXT_NODE: 3;
  static readonly CDATA_SECTION_NODE: 4;
  static readonly ENTITY_REFERENCE_NODE: 5;
  static readonly ENTITY_NODE: 6;
  static readonly PROCESSING_INSTRUCTION_NODE: 7;
  static readonly COMMENT_NODE: 8;
  static readonly DOCUMENT_NODE: 9;
  static readonly DOCUMENT_TYPE_NODE: 10;
  static readonly DOCUMENT_FRAGMENT_NODE: 11;
  static readonly NOTATION_NODE: 12;
  static readonly DOCUMENT_POSITION_DISCONNECTED: 1;
  static readonly DOCUMENT_POSITION_PRECEDING: 2;
  static readonly DOCUMENT_POSITION_FOLLOWING: 4;
  static readonly DOCUMENT_POSITION_CONTAINS: 8;
  static readonly DOCUMENT_POSITION_CONTAINED_BY: 16;
  static readonly DOCUMENT_POSITION_IMPLEMENTATION_SPECIFIC: 32;
  readonly ELEMENT_NODE: 1;
  readonly ATTRIBUTE_NODE: 2;
  readonly TEXT_NODE: 3;
  readonly COMMENT_NODE: 8;
  readonly DOCUMENT_NODE: 9;
  readonly DOCUMENT_TYPE_NODE: 10;
  readonly DOCUMENT_FRAGMENT_NODE: 11;

  readonly nodeType: number;
  readonly nodeName: string;
  readonly ownerDocument: Document | null;
  /** "about:blank": documents have no URL. */
  readonly baseURI: string;
  readonly parentNode: ParentNode | null;
  readonly parentElement: Element | null;
  readonly childNodes: NodeList<ChildNode>;
  readonly firstChild: ChildNode | null;
  readonly lastChild: ChildNode | null;
  readonly previousSibling: ChildNode | null;
  readonly nextSibling: ChildNode | null;
  readonly isConnected: boolean;
  nodeValue: string | null;
  textContent: string | null;
  hasChildNodes(): boolean;
  getRootNode(options?: { composed?: boolean }): Node;
  normalize(): void;
  cloneNode(deep?: boolean): this;
  isEqualNode(other: Node | null): boolean;
  isSameNode(other: Node | null): boolean;
  compareDocumentPosition(other: Node): number;
  contains(other: Node | null): boolean;
  lookupPrefix(namespace: string | null): string | null;
  lookupNamespaceURI(prefix: string | null): string | null;
  isDefaultNamespace(namespace: string | null): boolean;
  insertBefore<T extends Node>(node: T, child: Node | null): T;
  appendChild<T extends Node>(node: T): T;
  replaceChild<T extends Node>(node: Node, child: T): T;
  removeChild<T extends Node>(child: T): T;
}

/** Document, DocumentFragment and Element: the nodes that hold children. */
export type ParentNode = Document | DocumentFragment | Element;
/** The nodes that can be children. */
export type ChildNode = Element | CharacterData | DocumentType;

interface ParentNodeMembers {
  readonly children: HTMLCollection;
  readonly firstElementChild: Element | null;
  readonly lastElementChild: Element | null;
  readonly childElementCount: number;
  prepend(...nodes: (Node | string)[]): void;
  append(...nodes: (Node | string)[]): void;
  replaceChildren(...nodes: (Node | string)[]): void;
  querySelector(selectors: string): Element | null;
  querySelectorAll(selectors: string): NodeList<Element>;
}

interface ChildNodeMembers {
  before(...nodes: (Node | string)[]): void;
  after(...nodes: (Node | string)[]): void;
  replaceWith(...nodes: (Node | string)[]): void;
  remove(): void;
}

interface NonDocumentTypeChildNodeMembers {
  readonly previousElementSibling: Element | null;
  readonly nextElementSibling: Element | null;
}

export declare class CharacterData extends Node {
  data: string;
  readonly length: number;
  substringData(offset: number, count: number): string;
  appendData(data: string): void;
  insertData(offset: number, data: string): void;
  deleteData(offset: number, count: number): void;
  replaceData(offset: number, count: number, data: string): void;
  readonly nodeType: 3 | 7 | 8;
  readonly ownerDocument: Document;
  nodeValue: string;
  textContent: string;
}
export interface CharacterData extends ChildNodeMembers, NonDocumentTypeChildNodeMembers {}

export declare class Text extends CharacterData {
  /** A text node of the current window's document. */
  constructor(data?: string);
  readonly nodeType: 3;
  splitText(offset: number): Text;
  readonly wholeText: string;
}

export declare class Comment extends CharacterData {
  /** A comment of the current window's document. */
  constructor(data?: string);
  readonly nodeType: 8;
}

/** Serialized as a comment (`<!--data-->`): the store keeps it as one. */
export declare class ProcessingInstruction extends CharacterData {
  readonly nodeType: 7;
  readonly target: string;
}

export declare class DocumentType extends Node {
  readonly nodeType: 10;
  readonly name: string;
  readonly publicId: string;
  readonly systemId: string;
  readonly ownerDocument: Document;
}
export interface DocumentType extends ChildNodeMembers {}

export declare class DocumentFragment extends Node {
  /** An empty fragment of the current window's document. */
  constructor();
  readonly nodeType: 11;
  readonly ownerDocument: Document;
  textContent: string;
  getElementById(elementId: string): Element | null;
}
export interface DocumentFragment extends ParentNodeMembers {}

export declare class Attr extends Node {
  readonly nodeType: 2;
  readonly namespaceURI: string | null;
  readonly prefix: string | null;
  readonly localName: string;
  readonly name: string;
  value: string;
  readonly ownerElement: Element | null;
  readonly specified: true;
  readonly ownerDocument: Document;
}

export declare class Element extends Node {
  readonly nodeType: 1;
  readonly ownerDocument: Document;
  readonly namespaceURI: string | null;
  readonly prefix: string | null;
  readonly localName: string;
  readonly tagName: string;
  id: string;
  className: string;
  get classList(): DOMTokenList;
  set classList(value: string);
  readonly attributes: NamedNodeMap;
  textContent: string;
  innerHTML: string;
  outerHTML: string;
  hasAttributes(): boolean;
  getAttributeNames(): string[];
  getAttribute(qualifiedName: string): string | null;
  getAttributeNS(namespace: string | null, localName: string): string | null;
  setAttribute(qualifiedName: string, value: string): void;
  setAttributeNS(namespace: string | null, qualifiedName: string, value: string): void;
  removeAttribute(qualifiedName: string): void;
  removeAttributeNS(namespace: string | null, localName: string): void;
  toggleAttribute(qualifiedName: string, force?: boolean): boolean;
  hasAttribute(qualifiedName: string): boolean;
  hasAttributeNS(namespace: string | null, localName: string): boolean;
  getAttributeNode(qualifiedName: string): Attr | null;
  getAttributeNodeNS(namespace: string | null, localName: string): Attr | null;
  setAttributeNode(attr: Attr): Attr | null;
  setAttributeNodeNS(attr: Attr): Attr | null;
  removeAttributeNode(attr: Attr): Attr;
  matches(selectors: string): boolean;
  webkitMatchesSelector(selectors: string): boolean;
  closest(selectors: string): Element | null;
  getElementsByTagName(qualifiedName: string): HTMLCollection;
  getElementsByTagNameNS(namespace: string | null, localName: string): HTMLCollection;
  getElementsByClassName(classNames: string): HTMLCollection;
  insertAdjacentElement(where: InsertPosition, element: Element): Element | null;
  insertAdjacentText(where: InsertPosition, data: string): void;
  insertAdjacentHTML(position: InsertPosition, text: string): void;
}
export interface Element extends ParentNodeMembers, ChildNodeMembers, NonDocumentTypeChildNodeMembers {}

export type InsertPosition = 'beforebegin' | 'afterbegin' | 'beforeend' | 'afterend';

export declare class HTMLElement extends Element {
  title: string;
  lang: string;
  dir: string;
  accessKey: string;
  hidden: boolean;
  readonly dataset: DOMStringMap;
}
export declare class SVGElement extends Element {
  readonly dataset: DOMStringMap;
}
export declare class MathMLElement extends Element {
  readonly dataset: DOMStringMap;
}
export declare class HTMLUnknownElement extends HTMLElement {}
export declare class HTMLTemplateElement extends HTMLElement {
  /** The template's contents, a fragment that is not among its children. */
  readonly content: DocumentFragment;
}
export declare class HTMLFormElement extends HTMLElement {
  readonly elements: HTMLFormControlsCollection;
  readonly length: number;
}
export declare class HTMLLabelElement extends HTMLElement {
  htmlFor: string;
  readonly control: HTMLElement | null;
}
interface Labelable {
  readonly labels: NodeList<HTMLLabelElement> | null;
}
export declare class HTMLSelectElement extends HTMLElement {
  readonly options: HTMLCollection;
  readonly length: number;
}
export interface HTMLSelectElement extends Labelable {}
export declare class HTMLInputElement extends HTMLElement {}
export interface HTMLInputElement extends Labelable {}
export declare class HTMLButtonElement extends HTMLElement {}
export interface HTMLButtonElement extends Labelable {}
export declare class HTMLMeterElement extends HTMLElement {}
export interface HTMLMeterElement extends Labelable {}
export declare class HTMLOutputElement extends HTMLElement {}
export interface HTMLOutputElement extends Labelable {}
export declare class HTMLProgressElement extends HTMLElement {}
export interface HTMLProgressElement extends Labelable {}
export declare class HTMLTextAreaElement extends HTMLElement {}
export interface HTMLTextAreaElement extends Labelable {}

export declare class Document extends Node {
  /** An empty document (no children). */
  constructor();
  readonly nodeType: 9;
  readonly ownerDocument: null;
  readonly implementation: DOMImplementation;
  readonly URL: string;
  readonly documentURI: string;
  /** The encoding the document was decoded from: "UTF-8" for text, "Shift_JIS", "windows-1252", ... for bytes. */
  readonly characterSet: string;
  readonly charset: string;
  readonly inputEncoding: string;
  readonly contentType: string;
  readonly compatMode: 'CSS1Compat' | 'BackCompat';
  readonly readyState: 'complete';
  /** The window of createWindow, else null. */
  readonly defaultView: Window | null;
  readonly forms: HTMLCollection;
  readonly images: HTMLCollection;
  readonly scripts: HTMLCollection;
  readonly embeds: HTMLCollection;
  readonly links: HTMLCollection;
  readonly doctype: DocumentType | null;
  readonly documentElement: Element | null;
  readonly head: HTMLElement | null;
  body: HTMLElement | null;
  title: string;
  textContent: null;
  nodeValue: null;
  createElement(localName: string, options?: unknown): HTMLElement;
  createElementNS(namespace: string | null, qualifiedName: string, options?: unknown): Element;
  createTextNode(data: string): Text;
  createComment(data: string): Comment;
  createDocumentFragment(): DocumentFragment;
  createAttribute(localName: string): Attr;
  createAttributeNS(namespace: string | null, qualifiedName: string): Attr;
  /** Throws NotSupportedError: HTML documents have no CDATA sections. */
  createCDATASection(data: string): never;
  createProcessingInstruction(target: string, data: string): ProcessingInstruction;
  getElementById(elementId: string): Element | null;
  getElementsByName(elementName: string): NodeList<Element>;
  getElementsByTagName(qualifiedName: string): HTMLCollection;
  getElementsByTagNameNS(namespace: string | null, localName: string): HTMLCollection;
  getElementsByClassName(classNames: string): HTMLCollection;
  importNode<T extends Node>(node: T, deep?: boolean): T;
  adoptNode<T extends Node>(node: T): T;
}
export interface Document extends ParentNodeMembers {}

export declare class DOMImplementation {
  private constructor();
  createDocumentType(qualifiedName: string, publicId: string, systemId: string): DocumentType;
  createDocument(namespace: string | null, qualifiedName: string | null, doctype?: DocumentType | null): Document;
  createHTMLDocument(title?: string): Document;
  hasFeature(...args: unknown[]): true;
}

export declare class DOMParser {
  constructor();
  /** Only "text/html" is parsed; the XML types throw NotSupportedError. */
  parseFromString(string: string, type: 'text/html' | 'text/xml' | 'application/xml' | 'application/xhtml+xml' | 'image/svg+xml'): Document;
}

export declare class NodeList<T extends Node = Node> {
  protected constructor();
  readonly length: number;
  item(index: number): T | null;
  readonly [index: number]: T;
  forEach(callback: (value: T, key: number, parent: NodeList<T>) => void, thisArg?: unknown): void;
  keys(): IterableIterator<number>;
  values(): IterableIterator<T>;
  entries(): IterableIterator<[number, T]>;
  [Symbol.iterator](): IterableIterator<T>;
}

export declare class HTMLCollection {
  private constructor();
  readonly length: number;
  item(index: number): Element | null;
  namedItem(name: string): Element | null;
  readonly [index: number]: Element;
  [Symbol.iterator](): IterableIterator<Element>;
}

/** form.elements: a name several controls share gives a RadioNodeList. */
export declare class HTMLFormControlsCollection {
  private constructor();
  readonly length: number;
  item(index: number): Element | null;
  namedItem(name: string): Element | RadioNodeList | null;
  readonly [index: number]: Element;
  [Symbol.iterator](): IterableIterator<Element>;
}

/** The controls of a form that share a name (live); `value` is that of its checked radio button. */
export declare class RadioNodeList extends NodeList<Element> {
  value: string;
}

export declare class DOMTokenList {
  private constructor();
  readonly length: number;
  value: string;
  item(index: number): string | null;
  readonly [index: number]: string;
  contains(token: string): boolean;
  add(...tokens: string[]): void;
  remove(...tokens: string[]): void;
  toggle(token: string, force?: boolean): boolean;
  replace(token: string, newToken: string): boolean;
  supports(token: string): boolean;
  toString(): string;
  forEach(callback: (value: string, key: number, parent: DOMTokenList) => void, thisArg?: unknown): void;
  keys(): IterableIterator<number>;
  values(): IterableIterator<string>;
  entries(): IterableIterator<[number, string]>;
  [Symbol.iterator](): IterableIterator<string>;
}

export declare class NamedNodeMap {
  private constructor();
  readonly length: number;
  item(index: number): Attr | null;
  readonly [index: number]: Attr;
  getNamedItem(qualifiedName: string): Attr | null;
  getNamedItemNS(namespace: string | null, localName: string): Attr | null;
  setNamedItem(attr: Attr): Attr | null;
  setNamedItemNS(attr: Attr): Attr | null;
  removeNamedItem(qualifiedName: string): Attr;
  removeNamedItemNS(namespace: string | null, localName: string): Attr;
  [Symbol.iterator](): IterableIterator<Attr>;
}

export declare class DOMStringMap {
  private constructor();
  [name: string]: string | undefined;
}

/** Node's global DOMException, which every DOM error here is (its `name` says which). */
export declare class DOMException extends Error {
  constructor(message?: string, name?: string);
  readonly name: string;
  readonly message: string;
  readonly code: number;
}

/** The interfaces by their global names, and a document: what a page script sees. */
export interface Window {
  readonly document: Document;
  readonly window: Window;
  readonly self: Window;
  readonly DOMException: typeof DOMException;
  readonly DOMParser: typeof DOMParser;
  readonly DOMImplementation: typeof DOMImplementation;
  readonly Node: typeof Node;
  readonly CharacterData: typeof CharacterData;
  readonly Text: typeof Text;
  readonly Comment: typeof Comment;
  readonly ProcessingInstruction: typeof ProcessingInstruction;
  readonly Document: typeof Document;
  readonly HTMLDocument: typeof Document;
  readonly DocumentType: typeof DocumentType;
  readonly DocumentFragment: typeof DocumentFragment;
  readonly Element: typeof Element;
  readonly HTMLElement: typeof HTMLElement;
  readonly SVGElement: typeof SVGElement;
  readonly Attr: typeof Attr;
  readonly NodeList: typeof NodeList;
  readonly HTMLCollection: typeof HTMLCollection;
  readonly HTMLFormControlsCollection: typeof HTMLFormControlsCollection;
  readonly RadioNodeList: typeof RadioNodeList;
  readonly DOMTokenList: typeof DOMTokenList;
  readonly NamedNodeMap: typeof NamedNodeMap;
  readonly DOMStringMap: typeof DOMStringMap;
  readonly [name: string]: unknown;
}

/** Parses a whole HTML document with the WHATWG parsing algorithm. Never throws for any text. */
export declare function parseHTML(html: string): Document;
/** parseHTML on the libuv thread pool, of text or bytes (encoding sniffed as the HTML standard says); rejects, never throws. */
export declare function parseHTMLAsync(input: HtmlInput, options?: AsyncParseOptions): Promise<Document>;
/** A fresh document holding html > (head, body). */
export declare function createDocument(): Document;
/** A window over a document parsed from `html`; its document becomes the one `new Text()` & co. use. */
export declare function createWindow(html?: string): Window;
/** The HTML of a document or fragment (its children), or of another node with itself (outerHTML). */
export declare function serialize(node: Node): string;
/** The NativeDocument holding a node, for the node-number API. */
export declare function nativeOf(node: Node): NativeDocument;
/** The node number of a node (null for an Attr, which has none). */
export declare function idOf(node: Node): NodeNumber | null;
/** The node object of node number `id` in the document of `node`. */
export declare function nodeFor(node: Node, id: NodeNumber): Node;
