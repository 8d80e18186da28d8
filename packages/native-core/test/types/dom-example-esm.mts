// The ES module entry of native-core/dom: named and default imports carry the same types.
import dom, { parseHTML } from 'native-core/dom';
import type { Document } from 'native-core/dom';

const doc: Document = parseHTML('<p>hi</p>');
const again: Document = dom.parseHTML(dom.serialize(doc));
const title: string = again.title;

export { title };
