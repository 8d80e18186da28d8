// Typed use of every NativeDocument method, checked by `tsc --noEmit` (test/types.test.js).
// Imported by the package's own name, so the `exports` map and its types are checked too.
// It is only compiled, never run.
import {
  NativeDocument,
  parseHtmlDocument,
  parseHtmlDocumentAsync,
  parseHtmlDocumentNative,
  TreeView,
  treeView,
  createDocumentParser,
  createDocumentStream,
} from 'native-core';
import type { DocumentParser, DocumentStream, ElementName, NativeCoreError, NodeNumber } from 'native-core';

const node = (n: NodeNumber): NodeNumber => n;
const maybe = (n: NodeNumber | null): NodeNumber | null => n;
const nodes = (list: NodeNumber[]): NodeNumber[] => list;
const text = (s: string): string => s;
const maybeText = (s: string | null): string | null => s;
const flag = (b: boolean): boolean => b;
const count = (n: number): number => n;
const nothing = (v: void): void => v;

const doc: NativeDocument = parseHtmlDocumentNative('<!DOCTYPE html><title>t</title><ul><li class="a">one</li></ul>');
const fresh = new NativeDocument();

// document and factories
const root = node(doc.documentNode());
node(doc.documentElement());
const head = node(doc.head());
const body = node(doc.body());
const doctype = maybe(doc.documentType());
if (doctype !== null) {
  text(doc.documentTypeName(doctype));
  text(doc.documentTypePublicId(doctype));
  text(doc.documentTypeSystemId(doctype));
}
const div = node(doc.createElement('div'));
const hello = node(doc.createTextNode('hello'));
const note = node(doc.createComment('note'));
const fragment = node(doc.createDocumentFragment());
node(fresh.createDocumentType('html', '', ''));
text(doc.nodeName(div));
count(doc.nodeType(div));
maybeText(doc.nodeValue(hello));
nothing(doc.setNodeValue(hello, 'hi'));
maybe(doc.templateContent(doc.createElement('template')));

// tree mutation
node(doc.appendChild(body, div));
node(doc.insertBefore(div, note, null));
node(doc.insertBefore(div, hello, note));
node(doc.insertBefore(div, doc.createElement('i'), undefined));
node(doc.insertBefore(div, doc.createElement('i'))); // the reference may be left out
node(doc.removeChild(div, note));
node(doc.replaceChild(div, note, hello));
flag(doc.replaceChildren(div, [hello, note]));
flag(doc.appendChildren(div, [doc.createElement('b')]));
nothing(doc.clearChildren(div));
flag(doc.appendDocumentFragment(div, fragment));
flag(doc.insertDocumentFragment(div, fragment, null));
flag(doc.insertDocumentFragment(div, fragment));

// text content, normalization, cloning
node(doc.appendTextChild(div, 'text'));
node(doc.appendChildWithTextInit(body, doc.createElement('p'), 'para'));
node(doc.appendChildWithTextInit(body, doc.createElement('p'), null));
node(doc.appendChildWithTextInit(body, doc.createElement('p')));
node(doc.appendChildWithElementInit(body, doc.createElement('a'), ['href', 'title'], ['/x', 'X'], 'link'));
node(doc.appendChildWithAttributeAndTextInit(body, doc.createElement('span'), 'class', 'tag', undefined));
const copy = node(doc.cloneNode(div, true));
nothing(doc.setTextContent(copy, 'copied'));
flag(doc.normalizeSubtree(body));

// traversal
maybe(doc.parentNode(div));
maybe(doc.firstChild(div));
maybe(doc.lastChild(div));
maybe(doc.nextSibling(div));
maybe(doc.previousSibling(div));
nodes(doc.childNodes(body));
nodes(doc.elementChildren(body));
maybe(doc.firstElementChild(body));
maybe(doc.lastElementChild(body));
maybe(doc.nextElementSibling(head));
maybe(doc.previousElementSibling(body));
count(doc.childElementCount(body));
flag(doc.contains(root, div));
flag(doc.isConnected(div));
count(doc.compareDocumentPosition(head, body));
nodes(doc.ancestorPathIds(div));
nodes(doc.documentOrderIds(root));
nodes(doc.documentOrderIdsByFilter(root, 0x1 | 0x4));

// attributes and element lookups
maybeText(doc.getAttribute(div, 'id'));
nothing(doc.setAttribute(div, 'id', 'main'));
nothing(doc.removeAttribute(div, 'hidden'));
const names: string[] = doc.attributeNames(div);
maybe(doc.elementById(root, 'main'));
nodes(doc.elementsById('main'));
nodes(doc.elementsByName(root, 'q'));
nodes(doc.elementsByClassName(root, 'a b'));

// forms, labels, named properties
const form = node(doc.createElement('form'));
nodes(doc.formControlIds(form));
maybe(doc.labelControlId(doc.createElement('label')));
nodes(doc.labelIdsForControl(doc.createElement('input')));
nodes(doc.optionElementIds(root));
nodes(doc.customElementCandidateIds(root));
nodes(doc.windowNamedPropertyCandidateIds(root));

// selectors
maybe(doc.querySelector(root, 'li.a'));
const items: readonly NodeNumber[] = doc.querySelectorAll(root, 'ul > li');
flag(doc.matchesSelector(div, 'div#main'));
maybe(doc.closest(div, 'body'));

// fragments and inner HTML
const parsed = node(doc.createHtmlFragment('<p>a</p>b', 'body'));
flag(doc.insertHtmlFragment(body, null, '<hr>', 'body'));
flag(doc.insertHtmlFragment(body, div, '<hr>', 'body'));
flag(doc.replaceWithHtmlFragment(copy, '<em>x</em>', 'div'));
nothing(doc.setInnerHtml(div, '<b>bold</b>'));
nothing(doc.setInnerHtmlWithContext(div, '<tr><td>1</td></tr>', 'tbody'));

// serialization
text(doc.serializeNode(parsed));
text(doc.serializeChildren(body));
text(doc.textContent(root));

// additions beside the 78: qualified names and attribute records
const svgNs: string | null = doc.nameInfo(doc.elementNameId(div))[0];
const svg: NodeNumber = doc.createElementNS(svgNs, null, 'svg');
nothing(doc.setAttributeRecord(svg, 'http://www.w3.org/XML/1998/namespace', 'xml', 'lang', 'en'));
const records: (string | null)[] = doc.attributeRecords(svg);
const removed: boolean = doc.removeAttributeRecord(svg, null, 'lang');
text(doc.serializeHtml(svg, true));

// bytes in any encoding, and the parse off the main thread
const fromBytes: NativeDocument = parseHtmlDocument(new Uint8Array([0x3c, 0x70, 0x3e]), { encoding: 'latin1' });
text(fromBytes.characterSet());
text(parseHtmlDocument('<p>', { contentType: 'text/html; charset=utf-8' }).characterSet());
const signal = { aborted: false, addEventListener() {}, removeEventListener() {} };
const pending: Promise<NativeDocument> = parseHtmlDocumentAsync('<p>', { signal });
void pending;

// beside the 78
nothing(doc.noop());

// tree reads without a call
const view: TreeView = treeView(doc);
const own = new TreeView(fresh);
flag(view.usesViews && own.usesViews);
maybe(view.parent(body));
maybe(view.firstChild(body));
maybe(view.lastChild(body));
maybe(view.previousSibling(body));
maybe(view.nextSibling(body));
count(view.nodeType(body));
flag(view.hasChildNodes(body));
maybe(view.firstElementChild(body));
maybe(view.lastElementChild(body));
maybe(view.previousElementSibling(body));
maybe(view.nextElementSibling(body));
count(view.childElementCount(body));
nodes(view.childNodes(body));
const id: number | null = view.nameId(body);
const name: ElementName = view.elementName(body);
text(name.localName + name.qualifiedName + (name.namespaceURI ?? '') + (name.prefix ?? '') + String(id));

// errors carry a Node-API status name
try {
  doc.nodeName(-1);
} catch (e) {
  const error = e as NativeCoreError;
  text(error.code);
  text(error.message);
}

// streaming: chunks of text or bytes in, a NativeDocument out
const parser: DocumentParser = createDocumentParser({ contentType: 'text/html; charset=utf-8' });
parser.write('<p>');
parser.write(new Uint8Array([0x68, 0x69]));
const streamedDoc: NativeDocument = parser.end();
const sniffed: string | null = parser.encoding;
const held: number = parser.retainedBytes;
const sink: DocumentStream = createDocumentStream({ encoding: 'windows-1252' });
sink.end(Buffer.from('<p>x'));
const later: Promise<NativeDocument> = sink.document;
// @ts-expect-error chunks are strings or bytes
parser.write(42);

// misuse the declarations reject
// @ts-expect-error a node number is a number, not a string
doc.nodeName('4294967296');
// @ts-expect-error lists of nodes are arrays
doc.appendChildren(body, div);
// @ts-expect-error the deep flag is required
doc.cloneNode(div);
// @ts-expect-error results that may be absent are typed as such
const first: NodeNumber = doc.firstChild(div);
// @ts-expect-error attribute names are strings
doc.appendChildWithElementInit(body, div, [1], ['x'], null);
// @ts-expect-error the input is text or bytes
parseHtmlDocument(42);

export { names, items, first, records, removed, streamedDoc, sniffed, held, later };
