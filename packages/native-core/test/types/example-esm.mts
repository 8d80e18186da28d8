// The ES module entry: named and default imports carry the same types as the CommonJS entry.
import native, { NativeDocument, parseHtmlDocumentNative } from 'native-core';
import type { NodeNumber } from 'native-core';

const doc: NativeDocument = parseHtmlDocumentNative('<p>hi</p>');
const same: typeof NativeDocument = native.NativeDocument;
const p: NodeNumber | null = doc.querySelector(doc.documentNode(), 'p');
const html: string = new same().serializeNode(p ?? doc.body());

export { html };
