// ES module entry of native-core/dom: the same objects as the CommonJS entry.
import { createRequire } from 'node:module';

const dom = createRequire(import.meta.url)('./index.js');

export const {
  parseHTML, parseHTMLAsync, createDocument, createWindow, serialize, nativeOf, idOf, nodeFor,
  DOMParser, DOMException, DOMImplementation, Node, CharacterData, Text, Comment, ProcessingInstruction, Document,
  DocumentType, DocumentFragment, Element, Attr, HTMLElement, SVGElement, MathMLElement,
  HTMLTemplateElement, HTMLFormElement, HTMLLabelElement, HTMLSelectElement, HTMLInputElement,
  HTMLButtonElement, HTMLMeterElement, HTMLOutputElement, HTMLProgressElement, HTMLTextAreaElement,
  HTMLUnknownElement, NodeList, HTMLCollection, HTMLFormControlsCollection, RadioNodeList, DOMTokenList, NamedNodeMap, DOMStringMap,
} = dom;
export default dom;
