// Typed use of native-core/dom, checked by `tsc --noEmit` (test/types.test.js); never run.
import { parseHTML, parseHTMLAsync, createDocument, createWindow, serialize, nativeOf, idOf, DOMParser, Element, Text, HTMLTemplateElement, HTMLFormElement, RadioNodeList } from 'native-core/dom';
import type { Document, NodeList, HTMLCollection } from 'native-core/dom';

const doc: Document = parseHTML('<ul><li class="a">one</li></ul>');
const li: Element | null = doc.querySelector('li');
if (li !== null) {
  li.classList.add('b');
  li.setAttribute('data-x', '1');
  const x: string | undefined = li instanceof Element ? (li as Element & { dataset?: Record<string, string> }).dataset?.['x'] : undefined;
  const all: NodeList<Element> = doc.querySelectorAll('li');
  const kids: HTMLCollection = li.children;
  li.append('text', doc.createElement('b'));
  li.before(doc.createComment('c'));
  const first = all[0];
  const text: string | null = first === undefined ? null : first.textContent;
  void [x, kids.length, text, li.outerHTML, li.innerHTML];
}
const fresh = createDocument();
fresh.body?.appendChild(fresh.createTextNode('hi'));
const t: Text = fresh.createTextNode('abc').splitText(1);
const template = fresh.createElement('template');
if (template instanceof HTMLTemplateElement) template.content.append('x');
const parsed: Document = new DOMParser().parseFromString('<p>', 'text/html');
const window = createWindow('<p>hi</p>');
const html: string = serialize(window.document) + serialize(parsed);
const number = idOf(t);
const same: boolean = nativeOf(t) === nativeOf(fresh) && number !== null;
fresh.implementation.createHTMLDocument('title').title = 'changed';
const form = parseHTML('<form><input type=radio name=r value=a checked><input type=radio name=r value=b></form>').forms[0];
if (form instanceof HTMLFormElement) {
  const named = form.elements.namedItem('r');
  const choice: string = named instanceof RadioNodeList ? named.value : '';
  void choice;
}
const later: Promise<Document> = parseHTMLAsync(new Uint8Array([0x3c, 0x70, 0x3e]), { encoding: 'windows-1252' });
void later.then((d) => d.characterSet);

export { html, same };
