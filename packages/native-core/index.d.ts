// Typed API of native-core: a native DOM core for Node.js.
// Nodes cross the boundary as node numbers (generation * 2^32 + slot index).
// Every failure throws an Error with a fixed `message` and a Node-API status name as `code`.
/// <reference types="node" />
import type { Writable } from 'node:stream';

/** A node number: names one node of the NativeDocument that issued it. */
export type NodeNumber = number;

/**
 * The Error thrown by every method: a fixed `message` and a Node-API status name as `code`.
 * Calling a method on a `this` that is not a NativeDocument throws one with code InvalidArg.
 */
export interface NativeCoreError extends Error {
  /** "GenericFailure", "InvalidArg", "NumberExpected", "StringExpected", "BooleanExpected", "ArrayExpected", ... */
  code: string;
}

/**
 * One HTML document in native memory: its nodes are named by node numbers, and every method
 * takes and returns them.
 */
export declare class NativeDocument {
  /**
   * A fresh document holding html > (head, body).
   * @throws {NativeCoreError} InvalidArg `Class constructor NativeDocument cannot be invoked without 'new'` when called without `new`.
   */
  constructor();

  // --- document and factories
  /**
   * The document node: always slot 0, so always 4294967296.
   * @throws {NativeCoreError} InvalidArg when `this` is not a NativeDocument.
   */
  documentNode(): NodeNumber;
  /**
   * The `html` element, or the document node when it has none (recomputed by parses and fragment methods only).
   * @throws {NativeCoreError} InvalidArg when `this` is not a NativeDocument.
   */
  documentElement(): NodeNumber;
  /**
   * The first `head` below the document element, or the document element when there is none.
   * @throws {NativeCoreError} InvalidArg when `this` is not a NativeDocument.
   */
  head(): NodeNumber;
  /**
   * The first `body` below the document element, or the document element when there is none.
   * @throws {NativeCoreError} InvalidArg when `this` is not a NativeDocument.
   */
  body(): NodeNumber;
  /**
   * The first doctype among the document node's children, or null.
   * @throws {NativeCoreError} InvalidArg when `this` is not a NativeDocument.
   */
  documentType(): NodeNumber | null;
  /**
   * The doctype's name, as stored (not case-folded).
   * @throws {NativeCoreError} GenericFailure `invalid node id …` when `doctype` names no node of this document, or one that is not a doctype.
   * @throws {NativeCoreError} NumberExpected / InvalidArg when a node argument is not a number / is negative.
   */
  documentTypeName(doctype: NodeNumber): string;
  /**
   * The doctype's public identifier; `''` when it has none.
   * @throws {NativeCoreError} GenericFailure `invalid node id …` when `doctype` names no node of this document, or one that is not a doctype.
   * @throws {NativeCoreError} NumberExpected / InvalidArg when a node argument is not a number / is negative.
   */
  documentTypePublicId(doctype: NodeNumber): string;
  /**
   * The doctype's system identifier; `''` when it has none.
   * @throws {NativeCoreError} GenericFailure `invalid node id …` when `doctype` names no node of this document, or one that is not a doctype.
   * @throws {NativeCoreError} NumberExpected / InvalidArg when a node argument is not a number / is negative.
   */
  documentTypeSystemId(doctype: NodeNumber): string;
  /**
   * A new detached element; the name is ASCII-lowercased and otherwise not checked (a `template` gets its content fragment).
   * @throws {NativeCoreError} StringExpected when a text argument is not a string.
   */
  createElement(name: string): NodeNumber;
  /**
   * A new detached text node holding `data`.
   * @throws {NativeCoreError} StringExpected when a text argument is not a string.
   */
  createTextNode(data: string): NodeNumber;
  /**
   * A new detached comment holding `data`.
   * @throws {NativeCoreError} StringExpected when a text argument is not a string.
   */
  createComment(data: string): NodeNumber;
  /**
   * A new, empty, detached document fragment.
   * @throws {NativeCoreError} InvalidArg when `this` is not a NativeDocument.
   */
  createDocumentFragment(): NodeNumber;
  /**
   * A new detached doctype holding the three strings unchanged.
   * @throws {NativeCoreError} StringExpected when a text argument is not a string.
   */
  createDocumentType(name: string, publicId: string, systemId: string): NodeNumber;
  /**
   * `#document`, `#document-fragment`, `#text`, `#comment`, the doctype's name, or the element's name with a-z upper-cased.
   * @throws {NativeCoreError} GenericFailure `invalid node id …` when `node` names no node of this document.
   * @throws {NativeCoreError} NumberExpected / InvalidArg when a node argument is not a number / is negative.
   */
  nodeName(node: NodeNumber): string;
  /**
   * The DOM node type: 1 element, 3 text, 8 comment, 9 document, 10 doctype, 11 fragment.
   * @throws {NativeCoreError} GenericFailure `invalid node id …` when `node` names no node of this document.
   * @throws {NativeCoreError} NumberExpected / InvalidArg when a node argument is not a number / is negative.
   */
  nodeType(node: NodeNumber): number;
  /**
   * The data of a text or comment node; null for every other kind.
   * @throws {NativeCoreError} GenericFailure `invalid node id …` when `node` names no node of this document.
   * @throws {NativeCoreError} NumberExpected / InvalidArg when a node argument is not a number / is negative.
   */
  nodeValue(node: NodeNumber): string | null;
  /**
   * Replaces the data of a text or comment node; does nothing on other kinds.
   * @throws {NativeCoreError} GenericFailure `invalid node id …` when `node` names no node of this document.
   * @throws {NativeCoreError} NumberExpected / InvalidArg when a node argument is not a number / is negative; StringExpected when a text argument is not a string.
   */
  setNodeValue(node: NodeNumber, value: string): void;
  /**
   * The content fragment of a `template` element; null for other elements.
   * @throws {NativeCoreError} GenericFailure `invalid node id …` when `element` names no node of this document, or one that is not an element.
   * @throws {NativeCoreError} NumberExpected / InvalidArg when a node argument is not a number / is negative.
   */
  templateContent(element: NodeNumber): NodeNumber | null;

  // --- tree mutation
  /**
   * Links `child` (moved if linked elsewhere) as the last child of `parent`; returns `child`.
   * @throws {NativeCoreError} GenericFailure `invalid node id …` when `parent` names no node of this document. Also for `child`.
   * @throws {NativeCoreError} GenericFailure `invalid parent node id …` when `parent` cannot have children (a doctype, text or comment).
   * @throws {NativeCoreError} GenericFailure `operation would create an invalid DOM hierarchy` when `child` is `parent` or one of its ancestors.
   * @throws {NativeCoreError} NumberExpected / InvalidArg when a node argument is not a number / is negative.
   */
  appendChild(parent: NodeNumber, child: NodeNumber): NodeNumber;
  /**
   * Links `child` under `parent` right before `reference`, at the end without one; returns `child`.
   * @throws {NativeCoreError} GenericFailure `invalid node id …` when `parent`, `child` or `reference` names no node of this document.
   * @throws {NativeCoreError} GenericFailure `invalid parent node id …` when `parent` cannot have children (a doctype, text or comment).
   * @throws {NativeCoreError} GenericFailure `operation would create an invalid DOM hierarchy` when `child` is `parent` or an ancestor of it, or `reference` is not a child of `parent`.
   * @throws {NativeCoreError} NumberExpected / InvalidArg when a node argument is not a number / is negative.
   */
  insertBefore(parent: NodeNumber, child: NodeNumber, reference?: NodeNumber | null): NodeNumber;
  /**
   * Unlinks `child` from `parent` and returns it, a detached root that keeps its subtree.
   * @throws {NativeCoreError} GenericFailure `invalid node id …` when `child` names no node of this document.
   * @throws {NativeCoreError} GenericFailure `operation would create an invalid DOM hierarchy` when `child` is not a child of `parent`.
   * @throws {NativeCoreError} NumberExpected / InvalidArg when a node argument is not a number / is negative.
   */
  removeChild(parent: NodeNumber, child: NodeNumber): NodeNumber;
  /**
   * Puts `newChild` in the place of `oldChild`; returns `oldChild`, now detached.
   * @throws {NativeCoreError} GenericFailure `invalid node id …` when `oldChild` names no node of this document. Then as insertBefore for `newChild`.
   * @throws {NativeCoreError} GenericFailure `operation would create an invalid DOM hierarchy` when `oldChild` is not a child of `parent`, or as insertBefore.
   * @throws {NativeCoreError} GenericFailure `invalid parent node id …` when `parent` cannot have children (a doctype, text or comment).
   * @throws {NativeCoreError} NumberExpected / InvalidArg when a node argument is not a number / is negative.
   */
  replaceChild(parent: NodeNumber, newChild: NodeNumber, oldChild: NodeNumber): NodeNumber;
  /**
   * Detaches all children of `parent`, then appends `nodes` in order; whether anything changed. The list is checked first.
   * @throws {NativeCoreError} GenericFailure `invalid node id …` when `parent` names no node of this document. Also for the first bad entry.
   * @throws {NativeCoreError} GenericFailure `invalid parent node id …` when `parent` cannot have children (a doctype, text or comment).
   * @throws {NativeCoreError} GenericFailure `operation would create an invalid DOM hierarchy` for the first entry that is `parent` or one of its ancestors.
   * @throws {NativeCoreError} NumberExpected / InvalidArg when a node argument is not a number / is negative; ArrayExpected when a list is not an array.
   */
  replaceChildren(parent: NodeNumber, nodes: NodeNumber[]): boolean;
  /**
   * Appends `nodes` in order (checked first); false only for an empty list.
   * @throws {NativeCoreError} GenericFailure `invalid node id …` when `parent` names no node of this document. Also for the first bad entry.
   * @throws {NativeCoreError} GenericFailure `invalid parent node id …` when `parent` cannot have children (a doctype, text or comment).
   * @throws {NativeCoreError} GenericFailure `operation would create an invalid DOM hierarchy` for the first entry that is `parent` or one of its ancestors.
   * @throws {NativeCoreError} NumberExpected / InvalidArg when a node argument is not a number / is negative; ArrayExpected when a list is not an array.
   */
  appendChildren(parent: NodeNumber, nodes: NodeNumber[]): boolean;
  /**
   * Detaches every child of `node`.
   * @throws {NativeCoreError} GenericFailure `invalid node id …` when `node` names no node of this document.
   * @throws {NativeCoreError} GenericFailure `invalid parent node id …` when `node` cannot have children (a doctype, text or comment).
   * @throws {NativeCoreError} NumberExpected / InvalidArg when a node argument is not a number / is negative.
   */
  clearChildren(node: NodeNumber): void;
  /**
   * Moves the children of `fragment` to the end of `parent` and leaves it empty; false when it had none.
   * @throws {NativeCoreError} GenericFailure `invalid node id …` when `parent` names no node of this document. Also for `fragment`.
   * @throws {NativeCoreError} GenericFailure `invalid parent node id …` when `parent` cannot have children (a doctype, text or comment). Also when `fragment` is not a document fragment.
   * @throws {NativeCoreError} GenericFailure `operation would create an invalid DOM hierarchy` when `fragment` is an ancestor of `parent`.
   * @throws {NativeCoreError} NumberExpected / InvalidArg when a node argument is not a number / is negative.
   */
  appendDocumentFragment(parent: NodeNumber, fragment: NodeNumber): boolean;
  /**
   * Moves the children of `fragment` before `reference` (at the end without one); false when it had none.
   * @throws {NativeCoreError} GenericFailure `invalid node id …` when `parent` names no node of this document. Also for `fragment` and `reference`.
   * @throws {NativeCoreError} GenericFailure `invalid parent node id …` when `parent` cannot have children (a doctype, text or comment). Also when `fragment` is not a document fragment.
   * @throws {NativeCoreError} GenericFailure `operation would create an invalid DOM hierarchy` when `fragment` is an ancestor of `parent`, or `reference` is not a child of `parent` (not checked for an empty fragment).
   * @throws {NativeCoreError} NumberExpected / InvalidArg when a node argument is not a number / is negative.
   */
  insertDocumentFragment(parent: NodeNumber, fragment: NodeNumber, reference?: NodeNumber | null): boolean;

  // --- text content, normalization, cloning
  /**
   * Appends a new text node holding `text` (also when empty, not merged) to `parent`; returns it.
   * @throws {NativeCoreError} GenericFailure `invalid node id …` when `parent` names no node of this document.
   * @throws {NativeCoreError} GenericFailure `invalid parent node id …` when `parent` cannot have children (a doctype, text or comment).
   * @throws {NativeCoreError} NumberExpected / InvalidArg when a node argument is not a number / is negative; StringExpected when a text argument is not a string.
   */
  appendTextChild(parent: NodeNumber, text: string): NodeNumber;
  /**
   * Replaces element `child`'s children by one text node (none for `''`; null or absent keeps them), then appends it to `parent`; returns `child`.
   * @throws {NativeCoreError} GenericFailure `invalid node id …` when `parent` names no node of this document. Also for `child`, or when `child` is not an element.
   * @throws {NativeCoreError} GenericFailure `invalid parent node id …` when `parent` cannot have children (a doctype, text or comment).
   * @throws {NativeCoreError} GenericFailure `operation would create an invalid DOM hierarchy` as appendChild (the new text stays).
   * @throws {NativeCoreError} NumberExpected / InvalidArg when a node argument is not a number / is negative; StringExpected when a text argument is not a string.
   */
  appendChildWithTextInit(parent: NodeNumber, child: NodeNumber, text?: string | null): NodeNumber;
  /**
   * Sets the attributes `names[i] = values[i]` on element `child`, its text as appendChildWithTextInit, then appends it to `parent`; returns `child`.
   * @throws {NativeCoreError} GenericFailure `attribute name/value arrays must have the same length`, checked before the nodes.
   * @throws {NativeCoreError} GenericFailure `invalid node id …` when `parent` names no node of this document. Also for `child`, or when `child` is not an element.
   * @throws {NativeCoreError} GenericFailure `invalid parent node id …` when `parent` cannot have children (a doctype, text or comment).
   * @throws {NativeCoreError} GenericFailure `operation would create an invalid DOM hierarchy` as appendChild (attributes and text set stay).
   * @throws {NativeCoreError} NumberExpected / InvalidArg when a node argument is not a number / is negative; StringExpected when a text argument is not a string; ArrayExpected when a list is not an array.
   */
  appendChildWithElementInit(
    parent: NodeNumber,
    child: NodeNumber,
    names: string[],
    values: string[],
    text?: string | null,
  ): NodeNumber;
  /**
   * appendChildWithElementInit with one attribute.
   * @throws {NativeCoreError} GenericFailure `invalid node id …` when `parent` names no node of this document. Also for `child`, or when `child` is not an element.
   * @throws {NativeCoreError} GenericFailure `invalid parent node id …` when `parent` cannot have children (a doctype, text or comment).
   * @throws {NativeCoreError} GenericFailure `operation would create an invalid DOM hierarchy` as appendChild.
   * @throws {NativeCoreError} NumberExpected / InvalidArg when a node argument is not a number / is negative; StringExpected when a text argument is not a string.
   */
  appendChildWithAttributeAndTextInit(
    parent: NodeNumber,
    child: NodeNumber,
    name: string,
    value: string,
    text?: string | null,
  ): NodeNumber;
  /**
   * A detached copy of `node` (kind, name, attributes, data), with all descendants when `deep`.
   * @throws {NativeCoreError} GenericFailure `invalid node id …` when `node` names no node of this document.
   * @throws {NativeCoreError} NumberExpected / InvalidArg when a node argument is not a number / is negative; BooleanExpected when `deep` is not a boolean.
   */
  cloneNode(node: NodeNumber, deep: boolean): NodeNumber;
  /**
   * On a text node replaces its data; on an element, fragment or document replaces the children by one text node (none for `''`).
   * @throws {NativeCoreError} GenericFailure `invalid node id …` when `node` names no node of this document.
   * @throws {NativeCoreError} GenericFailure `invalid parent node id …` when `node` is a comment or doctype.
   * @throws {NativeCoreError} NumberExpected / InvalidArg when a node argument is not a number / is negative; StringExpected when a text argument is not a string.
   */
  setTextContent(node: NodeNumber, text: string): void;
  /**
   * Merges adjacent text nodes below `node` and detaches empty ones; whether anything changed.
   * @throws {NativeCoreError} GenericFailure `invalid node id …` when `node` names no node of this document.
   * @throws {NativeCoreError} NumberExpected / InvalidArg when a node argument is not a number / is negative.
   */
  normalizeSubtree(node: NodeNumber): boolean;

  // --- traversal
  /**
   * The parent, or null for a root (the document, a detached node, a fragment).
   * @throws {NativeCoreError} GenericFailure `invalid node id …` when `node` names no node of this document.
   * @throws {NativeCoreError} NumberExpected / InvalidArg when a node argument is not a number / is negative.
   */
  parentNode(node: NodeNumber): NodeNumber | null;
  /**
   * The first child, or null.
   * @throws {NativeCoreError} GenericFailure `invalid node id …` when `node` names no node of this document.
   * @throws {NativeCoreError} NumberExpected / InvalidArg when a node argument is not a number / is negative.
   */
  firstChild(node: NodeNumber): NodeNumber | null;
  /**
   * The last child, or null.
   * @throws {NativeCoreError} GenericFailure `invalid node id …` when `node` names no node of this document.
   * @throws {NativeCoreError} NumberExpected / InvalidArg when a node argument is not a number / is negative.
   */
  lastChild(node: NodeNumber): NodeNumber | null;
  /**
   * The next sibling, or null.
   * @throws {NativeCoreError} GenericFailure `invalid node id …` when `node` names no node of this document.
   * @throws {NativeCoreError} NumberExpected / InvalidArg when a node argument is not a number / is negative.
   */
  nextSibling(node: NodeNumber): NodeNumber | null;
  /**
   * The previous sibling, or null.
   * @throws {NativeCoreError} GenericFailure `invalid node id …` when `node` names no node of this document.
   * @throws {NativeCoreError} NumberExpected / InvalidArg when a node argument is not a number / is negative.
   */
  previousSibling(node: NodeNumber): NodeNumber | null;
  /**
   * A new array of the children, first to last.
   * @throws {NativeCoreError} GenericFailure `invalid node id …` when `node` names no node of this document.
   * @throws {NativeCoreError} NumberExpected / InvalidArg when a node argument is not a number / is negative.
   */
  childNodes(node: NodeNumber): NodeNumber[];
  /**
   * The element children, in order.
   * @throws {NativeCoreError} GenericFailure `invalid node id …` when `node` names no node of this document.
   * @throws {NativeCoreError} NumberExpected / InvalidArg when a node argument is not a number / is negative.
   */
  elementChildren(node: NodeNumber): NodeNumber[];
  /**
   * The first element child, or null.
   * @throws {NativeCoreError} GenericFailure `invalid node id …` when `node` names no node of this document.
   * @throws {NativeCoreError} NumberExpected / InvalidArg when a node argument is not a number / is negative.
   */
  firstElementChild(node: NodeNumber): NodeNumber | null;
  /**
   * The last element child, or null.
   * @throws {NativeCoreError} GenericFailure `invalid node id …` when `node` names no node of this document.
   * @throws {NativeCoreError} NumberExpected / InvalidArg when a node argument is not a number / is negative.
   */
  lastElementChild(node: NodeNumber): NodeNumber | null;
  /**
   * The next sibling that is an element, or null.
   * @throws {NativeCoreError} GenericFailure `invalid node id …` when `node` names no node of this document.
   * @throws {NativeCoreError} NumberExpected / InvalidArg when a node argument is not a number / is negative.
   */
  nextElementSibling(node: NodeNumber): NodeNumber | null;
  /**
   * The previous sibling that is an element, or null.
   * @throws {NativeCoreError} GenericFailure `invalid node id …` when `node` names no node of this document.
   * @throws {NativeCoreError} NumberExpected / InvalidArg when a node argument is not a number / is negative.
   */
  previousElementSibling(node: NodeNumber): NodeNumber | null;
  /**
   * The number of element children.
   * @throws {NativeCoreError} GenericFailure `invalid node id …` when `node` names no node of this document.
   * @throws {NativeCoreError} NumberExpected / InvalidArg when a node argument is not a number / is negative.
   */
  childElementCount(node: NodeNumber): number;
  /**
   * Whether `other` is `node` or one of its descendants.
   * @throws {NativeCoreError} GenericFailure `invalid node id …` when `other` names no node of this document. Then for `node`.
   * @throws {NativeCoreError} NumberExpected / InvalidArg when a node argument is not a number / is negative.
   */
  contains(node: NodeNumber, other: NodeNumber): boolean;
  /**
   * Whether the root of the node's tree is the document node.
   * @throws {NativeCoreError} GenericFailure `invalid node id …` when `node` names no node of this document.
   * @throws {NativeCoreError} NumberExpected / InvalidArg when a node argument is not a number / is negative.
   */
  isConnected(node: NodeNumber): boolean;
  /**
   * DOM compareDocumentPosition bits: 1 disconnected, 2 preceding, 4 following, 8 contains, 16 contained by, 32 implementation specific.
   * @throws {NativeCoreError} GenericFailure `invalid node id …` when `node` names no node of this document. Then for `other`.
   * @throws {NativeCoreError} NumberExpected / InvalidArg when a node argument is not a number / is negative.
   */
  compareDocumentPosition(node: NodeNumber, other: NodeNumber): number;
  /**
   * The node itself, its parent, and so on up to the root of its tree.
   * @throws {NativeCoreError} GenericFailure `invalid node id …` when `node` names no node of this document.
   * @throws {NativeCoreError} NumberExpected / InvalidArg when a node argument is not a number / is negative.
   */
  ancestorPathIds(node: NodeNumber): NodeNumber[];
  /**
   * `root` and all its descendants in document order (template contents not entered).
   * @throws {NativeCoreError} GenericFailure `invalid node id …` when `root` names no node of this document.
   * @throws {NativeCoreError} NumberExpected / InvalidArg when a node argument is not a number / is negative.
   */
  documentOrderIds(root: NodeNumber): NodeNumber[];
  /**
   * `root` and the descendants whose kind is in the whatToShow mask: 0x1 element, 0x4 text, 0x80 comment, 0x100 document, 0x200 doctype, 0x400 fragment.
   * @throws {NativeCoreError} GenericFailure `invalid node id …` when `root` names no node of this document.
   * @throws {NativeCoreError} NumberExpected / InvalidArg when a node argument is not a number / is negative; NumberExpected when `whatToShow` is not a number.
   */
  documentOrderIdsByFilter(root: NodeNumber, whatToShow: number): NodeNumber[];

  // --- attributes and element lookups
  /**
   * The value of the attribute named exactly `name`, or null.
   * @throws {NativeCoreError} GenericFailure `invalid node id …` when `element` names no node of this document, or one that is not an element.
   * @throws {NativeCoreError} NumberExpected / InvalidArg when a node argument is not a number / is negative; StringExpected when a text argument is not a string.
   */
  getAttribute(element: NodeNumber, name: string): string | null;
  /**
   * Sets the attribute: an existing one keeps its place, a new one goes last.
   * @throws {NativeCoreError} GenericFailure `invalid node id …` when `element` names no node of this document, or one that is not an element.
   * @throws {NativeCoreError} NumberExpected / InvalidArg when a node argument is not a number / is negative; StringExpected when a text argument is not a string.
   */
  setAttribute(element: NodeNumber, name: string, value: string): void;
  /**
   * Removes the attribute named exactly `name`, if there is one.
   * @throws {NativeCoreError} GenericFailure `invalid node id …` when `element` names no node of this document, or one that is not an element.
   * @throws {NativeCoreError} NumberExpected / InvalidArg when a node argument is not a number / is negative; StringExpected when a text argument is not a string.
   */
  removeAttribute(element: NodeNumber, name: string): void;
  /**
   * The attribute names, in attribute order.
   * @throws {NativeCoreError} GenericFailure `invalid node id …` when `element` names no node of this document, or one that is not an element.
   * @throws {NativeCoreError} NumberExpected / InvalidArg when a node argument is not a number / is negative.
   */
  attributeNames(element: NodeNumber): string[];
  /**
   * The first element in document order, `root` included, whose id is `id`, or null.
   * @throws {NativeCoreError} GenericFailure `invalid node id …` when `root` names no node of this document.
   * @throws {NativeCoreError} NumberExpected / InvalidArg when a node argument is not a number / is negative; StringExpected when a text argument is not a string.
   */
  elementById(root: NodeNumber, id: string): NodeNumber | null;
  /**
   * Every element of the document with that id, detached ones too, in the order they received it.
   * @throws {NativeCoreError} StringExpected when a text argument is not a string.
   */
  elementsById(id: string): NodeNumber[];
  /**
   * The descendants of `root` whose `name` attribute equals `name`, in document order.
   * @throws {NativeCoreError} GenericFailure `invalid node id …` when `root` names no node of this document.
   * @throws {NativeCoreError} NumberExpected / InvalidArg when a node argument is not a number / is negative; StringExpected when a text argument is not a string.
   */
  elementsByName(root: NodeNumber, name: string): NodeNumber[];
  /**
   * The descendants of `root` that carry every class of the whitespace-separated `classNames`, in document order.
   * @throws {NativeCoreError} GenericFailure `invalid node id …` when `root` names no node of this document.
   * @throws {NativeCoreError} NumberExpected / InvalidArg when a node argument is not a number / is negative; StringExpected when a text argument is not a string.
   */
  elementsByClassName(root: NodeNumber, classNames: string): NodeNumber[];

  // --- forms, labels, named properties
  /**
   * The form's controls: those inside it without a `form` attribute, then those whose `form` attribute names its id.
   * @throws {NativeCoreError} GenericFailure `invalid node id …` when `form` names no node of this document, or one that is not a `form` element.
   * @throws {NativeCoreError} NumberExpected / InvalidArg when a node argument is not a number / is negative.
   */
  formControlIds(form: NodeNumber): NodeNumber[];
  /**
   * The label's control: the element its `for` names, else its first labelable descendant; or null.
   * @throws {NativeCoreError} GenericFailure `invalid node id …` when `label` names no node of this document, or one that is not a `label` element.
   * @throws {NativeCoreError} NumberExpected / InvalidArg when a node argument is not a number / is negative.
   */
  labelControlId(label: NodeNumber): NodeNumber | null;
  /**
   * The labels in the document whose control is `control`, in document order.
   * @throws {NativeCoreError} GenericFailure `invalid node id …` when `control` names no node of this document, or one that is not a labelable element.
   * @throws {NativeCoreError} NumberExpected / InvalidArg when a node argument is not a number / is negative.
   */
  labelIdsForControl(control: NodeNumber): NodeNumber[];
  /**
   * The `option` elements below `node`, in document order.
   * @throws {NativeCoreError} GenericFailure `invalid node id …` when `node` names no node of this document.
   * @throws {NativeCoreError} NumberExpected / InvalidArg when a node argument is not a number / is negative.
   */
  optionElementIds(node: NodeNumber): NodeNumber[];
  /**
   * `node` and its descendants whose element name contains a `-`, in document order.
   * @throws {NativeCoreError} GenericFailure `invalid node id …` when `node` names no node of this document.
   * @throws {NativeCoreError} NumberExpected / InvalidArg when a node argument is not a number / is negative.
   */
  customElementCandidateIds(node: NodeNumber): NodeNumber[];
  /**
   * `node` and its descendants that have a non-empty id or are `form` elements, in document order.
   * @throws {NativeCoreError} GenericFailure `invalid node id …` when `node` names no node of this document.
   * @throws {NativeCoreError} NumberExpected / InvalidArg when a node argument is not a number / is negative.
   */
  windowNamedPropertyCandidateIds(node: NodeNumber): NodeNumber[];

  // --- selectors
  /**
   * The first descendant of `root` in document order that matches the selector list, or null.
   * @throws {NativeCoreError} GenericFailure `selector cannot be empty` for an empty or blank selector.
   * @throws {NativeCoreError} GenericFailure ``unsupported selector `…` `` for a selector the engine does not take.
   * @throws {NativeCoreError} GenericFailure `invalid node id …` when `root` names no node of this document.
   * @throws {NativeCoreError} NumberExpected / InvalidArg when a node argument is not a number / is negative; StringExpected when a text argument is not a string.
   */
  querySelector(root: NodeNumber, selector: string): NodeNumber | null;
  /**
   * Every descendant of `root` that matches the selector list, in document order, each once.
   * @throws {NativeCoreError} GenericFailure `selector cannot be empty` for an empty or blank selector.
   * @throws {NativeCoreError} GenericFailure ``unsupported selector `…` `` for a selector the engine does not take.
   * @throws {NativeCoreError} GenericFailure `invalid node id …` when `root` names no node of this document.
   * @throws {NativeCoreError} NumberExpected / InvalidArg when a node argument is not a number / is negative; StringExpected when a text argument is not a string.
   */
  querySelectorAll(root: NodeNumber, selector: string): NodeNumber[];
  /**
   * Whether `element` matches; false for a number that names no element.
   * @throws {NativeCoreError} GenericFailure `selector cannot be empty` for an empty or blank selector.
   * @throws {NativeCoreError} GenericFailure ``unsupported selector `…` `` for a selector the engine does not take.
   * @throws {NativeCoreError} NumberExpected / InvalidArg when a node argument is not a number / is negative; StringExpected when a text argument is not a string.
   */
  matchesSelector(element: NodeNumber, selector: string): boolean;
  /**
   * The nearest inclusive ancestor of `element` that is an element and matches, or null.
   * @throws {NativeCoreError} GenericFailure `selector cannot be empty` for an empty or blank selector.
   * @throws {NativeCoreError} GenericFailure ``unsupported selector `…` `` for a selector the engine does not take.
   * @throws {NativeCoreError} GenericFailure `invalid node id …` when `element` names no node of this document.
   * @throws {NativeCoreError} NumberExpected / InvalidArg when a node argument is not a number / is negative; StringExpected when a text argument is not a string.
   */
  closest(element: NodeNumber, selector: string): NodeNumber | null;

  // --- fragments and inner HTML
  /**
   * Parses `html` against a context element named `context` into a new detached document fragment.
   * @throws {NativeCoreError} StringExpected when a text argument is not a string.
   */
  createHtmlFragment(html: string, context: string): NodeNumber;
  /**
   * Parses `html` in the context `context` and inserts the nodes before `reference` (at the end without one); false when it made no node.
   * @throws {NativeCoreError} GenericFailure `invalid node id …` when `parent` names no node of this document. Also for `reference`.
   * @throws {NativeCoreError} GenericFailure `invalid parent node id …` when `parent` cannot have children (a doctype, text or comment).
   * @throws {NativeCoreError} GenericFailure `operation would create an invalid DOM hierarchy` when `reference` is not a child of `parent`.
   * @throws {NativeCoreError} NumberExpected / InvalidArg when a node argument is not a number / is negative; StringExpected when a text argument is not a string.
   */
  insertHtmlFragment(parent: NodeNumber, reference: NodeNumber | null | undefined, html: string, context: string): boolean;
  /**
   * Replaces `node` by the nodes parsed from `html`; false, changing nothing, when `node` has no parent.
   * @throws {NativeCoreError} GenericFailure `invalid node id …` when `node` names no node of this document.
   * @throws {NativeCoreError} GenericFailure `invalid parent node id …` as insertHtmlFragment, for the parent of `node`.
   * @throws {NativeCoreError} GenericFailure `operation would create an invalid DOM hierarchy` as insertHtmlFragment.
   * @throws {NativeCoreError} NumberExpected / InvalidArg when a node argument is not a number / is negative; StringExpected when a text argument is not a string.
   */
  replaceWithHtmlFragment(node: NodeNumber, html: string, context: string): boolean;
  /**
   * Replaces the children of `node` by the parsed markup, in the context of the element's own name (`html` for the document, `div` for a fragment).
   * @throws {NativeCoreError} GenericFailure `invalid node id …` when `node` names no node of this document.
   * @throws {NativeCoreError} GenericFailure `invalid parent node id …` when `node` cannot have children (a doctype, text or comment).
   * @throws {NativeCoreError} NumberExpected / InvalidArg when a node argument is not a number / is negative; StringExpected when a text argument is not a string.
   */
  setInnerHtml(node: NodeNumber, html: string): void;
  /**
   * setInnerHtml with the context element named `context`.
   * @throws {NativeCoreError} GenericFailure `invalid node id …` when `node` names no node of this document.
   * @throws {NativeCoreError} GenericFailure `invalid parent node id …` when `node` cannot have children (a doctype, text or comment).
   * @throws {NativeCoreError} NumberExpected / InvalidArg when a node argument is not a number / is negative; StringExpected when a text argument is not a string.
   */
  setInnerHtmlWithContext(node: NodeNumber, html: string, context: string): void;

  // --- serialization
  /**
   * The HTML of `node` and its subtree (for a document or fragment, of its children).
   * @throws {NativeCoreError} GenericFailure `invalid node id …` when `node` names no node of this document.
   * @throws {NativeCoreError} NumberExpected / InvalidArg when a node argument is not a number / is negative.
   */
  serializeNode(node: NodeNumber): string;
  /**
   * The HTML of the children of `node`: its inner HTML.
   * @throws {NativeCoreError} GenericFailure `invalid node id …` when `node` names no node of this document.
   * @throws {NativeCoreError} NumberExpected / InvalidArg when a node argument is not a number / is negative.
   */
  serializeChildren(node: NodeNumber): string;
  /**
   * The text of all text nodes below `node` in document order; a text node's data; `''` for a comment or doctype.
   * @throws {NativeCoreError} GenericFailure `invalid node id …` when `node` names no node of this document.
   * @throws {NativeCoreError} NumberExpected / InvalidArg when a node argument is not a number / is negative.
   */
  textContent(node: NodeNumber): string;

  // --- additions beside the 78 (not enumerable): qualified names and attribute records
  /**
   * [namespaceURI, prefix, localName] of an element name number (see elementNameId).
   * @throws {NativeCoreError} InvalidArg `invalid name id 123` for a number the document never gave; NumberExpected when it is not a number.
   */
  nameInfo(nameId: number): [string | null, string | null, string];
  /**
   * The number of the element's qualified name: equal numbers, equal names.
   * @throws {NativeCoreError} GenericFailure `invalid node id …` when `element` names no node of this document, or one that is not an element.
   * @throws {NativeCoreError} NumberExpected / InvalidArg when a node argument is not a number / is negative.
   */
  elementNameId(element: NodeNumber): number;
  /**
   * A detached element with that namespace, prefix and local name ("" means null); no checks.
   * @throws {NativeCoreError} StringExpected when a text argument is not a string (null and undefined are allowed where typed).
   */
  createElementNS(namespaceURI: string | null | undefined, prefix: string | null | undefined, localName: string): NodeNumber;
  /**
   * All attributes in order, five entries each: [qualifiedName, value, namespaceURI, prefix, localName, ...].
   * @throws {NativeCoreError} GenericFailure `invalid node id …` when `element` names no node of this document, or one that is not an element.
   * @throws {NativeCoreError} NumberExpected / InvalidArg when a node argument is not a number / is negative.
   */
  attributeRecords(element: NodeNumber): (string | null)[];
  /**
   * Sets the value of the attribute (namespaceURI, localName) in place, or appends it with `prefix`.
   * @throws {NativeCoreError} GenericFailure `invalid node id …` when `element` names no node of this document, or one that is not an element.
   * @throws {NativeCoreError} NumberExpected / InvalidArg when a node argument is not a number / is negative; StringExpected when a text argument is not a string.
   */
  setAttributeRecord(element: NodeNumber, namespaceURI: string | null | undefined, prefix: string | null | undefined, localName: string, value: string): void;
  /**
   * Removes the attribute (namespaceURI, localName); whether there was one.
   * @throws {NativeCoreError} GenericFailure `invalid node id …` when `element` names no node of this document, or one that is not an element.
   * @throws {NativeCoreError} NumberExpected / InvalidArg when a node argument is not a number / is negative; StringExpected when a text argument is not a string.
   */
  removeAttributeRecord(element: NodeNumber, namespaceURI: string | null | undefined, localName: string): boolean;
  /**
   * The HTML standard's serialization: outer HTML with includeSelf, else inner HTML (a document: its children).
   * @throws {NativeCoreError} GenericFailure `invalid node id …` when `node` names no node of this document.
   * @throws {NativeCoreError} NumberExpected / InvalidArg when a node argument is not a number / is negative; BooleanExpected when `includeSelf` is not a boolean.
   */
  serializeHtml(node: NodeNumber, includeSelf: boolean): string;

  // --- beside the 78 (not enumerable)
  /**
   * The encoding the document was decoded from: "UTF-8" for text given as a string, "Shift_JIS", "windows-1252", ...
   * @throws {NativeCoreError} InvalidArg when `this` is not a NativeDocument.
   */
  characterSet(): string;
  /**
   * Does nothing: the least any method call costs, for measuring.
   * @throws {NativeCoreError} InvalidArg when `this` is not a NativeDocument.
   */
  noop(): void;
}

/** An element's name as the DOM reports it; one frozen object per distinct name of a document. */
export interface ElementName {
  /** The namespace: the HTML, SVG or MathML one, or any URI given to createElementNS; null for none. */
  readonly namespaceURI: string | null;
  /** The prefix, or null. */
  readonly prefix: string | null;
  /** The local name in its own case (`linearGradient`). */
  readonly localName: string;
  /** prefix:localName, or localName without a prefix. */
  readonly qualifiedName: string;
}

/**
 * Reads of a document's tree without a Node-API call: links, node types and element names
 * from views of the store's records, with the same results (and errors) as the methods of
 * the same names. Where the runtime refuses external buffers, every read is the method's.
 */
export declare class TreeView {
  /**
   * A view of `doc`'s tree; treeView(doc) gives the one kept with the document.
   * @throws {NativeCoreError} InvalidArg when `doc` is not a NativeDocument.
   */
  constructor(doc: NativeDocument);
  /** True while reads come from the store's memory, false when they go through the methods. */
  readonly usesViews: boolean;
  /**
   * The parent, or null for a root; as parentNode. Every read takes what the arrays cannot
   * answer to the method of the same name, which throws its usual error.
   * @throws {NativeCoreError} GenericFailure `invalid node id …`, NumberExpected, InvalidArg, as the method.
   */
  parent(node: NodeNumber): NodeNumber | null;
  /**
   * The first child, or null; as firstChild.
   * @throws {NativeCoreError} GenericFailure `invalid node id …`, NumberExpected, InvalidArg, as the method of the same name.
   */
  firstChild(node: NodeNumber): NodeNumber | null;
  /**
   * The last child, or null; as lastChild.
   * @throws {NativeCoreError} GenericFailure `invalid node id …`, NumberExpected, InvalidArg, as the method of the same name.
   */
  lastChild(node: NodeNumber): NodeNumber | null;
  /**
   * The previous sibling, or null; as previousSibling.
   * @throws {NativeCoreError} GenericFailure `invalid node id …`, NumberExpected, InvalidArg, as the method of the same name.
   */
  previousSibling(node: NodeNumber): NodeNumber | null;
  /**
   * The next sibling, or null; as nextSibling.
   * @throws {NativeCoreError} GenericFailure `invalid node id …`, NumberExpected, InvalidArg, as the method of the same name.
   */
  nextSibling(node: NodeNumber): NodeNumber | null;
  /**
   * 1 element, 3 text, 8 comment, 9 document, 10 doctype, 11 fragment.
   * @throws {NativeCoreError} GenericFailure `invalid node id …`, NumberExpected, InvalidArg, as the method of the same name.
   */
  nodeType(node: NodeNumber): number;
  /**
   * Whether the node has children; as hasChildNodes.
   * @throws {NativeCoreError} GenericFailure `invalid node id …`, NumberExpected, InvalidArg, as the method of the same name.
   */
  hasChildNodes(node: NodeNumber): boolean;
  /**
   * The first element child, or null; as firstElementChild.
   * @throws {NativeCoreError} GenericFailure `invalid node id …`, NumberExpected, InvalidArg, as the method of the same name.
   */
  firstElementChild(node: NodeNumber): NodeNumber | null;
  /**
   * The last element child, or null; as lastElementChild.
   * @throws {NativeCoreError} GenericFailure `invalid node id …`, NumberExpected, InvalidArg, as the method of the same name.
   */
  lastElementChild(node: NodeNumber): NodeNumber | null;
  /**
   * The previous element sibling, or null; as previousElementSibling.
   * @throws {NativeCoreError} GenericFailure `invalid node id …`, NumberExpected, InvalidArg, as the method of the same name.
   */
  previousElementSibling(node: NodeNumber): NodeNumber | null;
  /**
   * The next element sibling, or null; as nextElementSibling.
   * @throws {NativeCoreError} GenericFailure `invalid node id …`, NumberExpected, InvalidArg, as the method of the same name.
   */
  nextElementSibling(node: NodeNumber): NodeNumber | null;
  /**
   * The number of element children; as childElementCount.
   * @throws {NativeCoreError} GenericFailure `invalid node id …`, NumberExpected, InvalidArg, as the method of the same name.
   */
  childElementCount(node: NodeNumber): number;
  /**
   * The children in order, a new array each call; as childNodes.
   * @throws {NativeCoreError} GenericFailure `invalid node id …`, NumberExpected, InvalidArg, as the method of the same name.
   */
  childNodes(node: NodeNumber): NodeNumber[];
  /**
   * The element's name id in its document (as elementNameId: equal ids, equal names); null for other nodes.
   * @throws {NativeCoreError} GenericFailure `invalid node id …`, NumberExpected, InvalidArg, as the method of the same name.
   */
  nameId(node: NodeNumber): number | null;
  /**
   * The element's name (frozen, one object per name of the document); for other nodes a new one built from nodeName.
   * @throws {NativeCoreError} GenericFailure `invalid node id …`, NumberExpected, InvalidArg, as the method of the same name.
   */
  elementName(node: NodeNumber): ElementName;
  /**
   * The parent by slot index (node number - 2^32): a slot index, -1 for none. What the arrays cannot
   * answer goes to parentNode(i + 2^32). The other *At reads work the same way.
   * @throws {NativeCoreError} GenericFailure `invalid node id …`, NumberExpected, InvalidArg, as the method.
   */
  parentAt(slot: number): number;
  /**
   * The first child's slot index, -1 for none; as firstChild.
   * @throws {NativeCoreError} GenericFailure `invalid node id …`, NumberExpected, InvalidArg, as the method of the same name.
   */
  firstChildAt(slot: number): number;
  /**
   * The last child's slot index, -1 for none; as lastChild.
   * @throws {NativeCoreError} GenericFailure `invalid node id …`, NumberExpected, InvalidArg, as the method of the same name.
   */
  lastChildAt(slot: number): number;
  /**
   * The previous sibling's slot index, -1 for none; as previousSibling.
   * @throws {NativeCoreError} GenericFailure `invalid node id …`, NumberExpected, InvalidArg, as the method of the same name.
   */
  previousSiblingAt(slot: number): number;
  /**
   * The next sibling's slot index, -1 for none; as nextSibling.
   * @throws {NativeCoreError} GenericFailure `invalid node id …`, NumberExpected, InvalidArg, as the method of the same name.
   */
  nextSiblingAt(slot: number): number;
  /**
   * nodeType by slot index.
   * @throws {NativeCoreError} GenericFailure `invalid node id …`, NumberExpected, InvalidArg, as the method of the same name.
   */
  nodeTypeAt(slot: number): number;
  /**
   * elementName by slot index.
   * @throws {NativeCoreError} GenericFailure `invalid node id …`, NumberExpected, InvalidArg, as the method of the same name.
   */
  elementNameAt(slot: number): ElementName;
}

/**
 * Parses a complete HTML document (WHATWG algorithm, scripting on) into a new NativeDocument; never throws for any text.
 * @throws {NativeCoreError} StringExpected when `html` is not a string.
 */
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
  /** Whether it has been aborted. */
  readonly aborted: boolean;
  /** What the parse is rejected with on abort. */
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

/**
 * Parses a document given as a string, a Buffer or a Uint8Array (bytes: BOM, transport encoding, prescan, windows-1252).
 * @throws {TypeError} when `input` is not a string, a Buffer or a Uint8Array, `options` is not an object, or a label is not a string.
 * @throws {RangeError} `Unknown encoding label: "<label>"` for an unknown `options.encoding`, `Unknown encoding label in contentType: "<label>"` for an unknown charset.
 */
export declare function parseHtmlDocument(input: HtmlInput, options?: ParseOptions): NativeDocument;
/**
 * The same parse on the libuv thread pool: a Promise of the NativeDocument. Never throws: it rejects with the
 * errors of parseHtmlDocument, with a TypeError when `signal` is not an AbortSignal, and with the signal's reason on abort.
 */
export declare function parseHtmlDocumentAsync(input: HtmlInput, options?: AsyncParseOptions): Promise<NativeDocument>;

/**
 * The document's TreeView, made on first use and kept as long as the document.
 * @throws {NativeCoreError} InvalidArg when `doc` is not a NativeDocument.
 */
export declare function treeView(doc: NativeDocument): TreeView;

/** A document parse fed in chunks (see createDocumentParser). */
export interface DocumentParser {
  /**
   * The next chunk: text, or bytes (all chunks of one parser of one kind); bytes are sniffed and decoded as by parseHtmlDocument.
   * @throws {TypeError} ERR_INVALID_ARG_TYPE for a chunk that is neither a string nor a Uint8Array, or of the other kind than the ones before.
   * @throws {Error} ERR_STREAM_WRITE_AFTER_END after `end`.
   */
  write(chunk: HtmlInput): void;
  /**
   * Parses what is left (after `chunk`, if given) to the end; the finished document.
   * @throws {TypeError} ERR_INVALID_ARG_TYPE for a chunk as `write` refuses it.
   * @throws {Error} ERR_STREAM_ALREADY_FINISHED when called a second time.
   */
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
  /** The DocumentParser the stream writes to. */
  readonly parser: DocumentParser;
}

/**
 * A document parser that parses each chunk as it is written.
 * @throws {TypeError} when `options` is not an object (ERR_INVALID_ARG_TYPE), or a label is not a string.
 * @throws {RangeError} `Unknown encoding label: "<label>"` for an unknown label in `options`.
 */
export declare function createDocumentParser(options?: ParseOptions): DocumentParser;

/**
 * The same parse as a Writable stream; `document` gives the result. The parser's errors for a written chunk come
 * through the stream's `error` event and reject `document`.
 * @throws {TypeError} when `options` is not an object (ERR_INVALID_ARG_TYPE), or a label is not a string.
 * @throws {RangeError} `Unknown encoding label: "<label>"` for an unknown label in `options`.
 */
export declare function createDocumentStream(options?: ParseOptions): DocumentStream;
