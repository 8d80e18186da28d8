// ES module entry: the same add-on as the CommonJS entry, with named exports.
import { createRequire } from 'node:module';

const native = createRequire(import.meta.url)('./index.js');

export const {
  NativeDocument,
  parseHtmlDocumentNative,
  parseHtmlDocument,
  parseHtmlDocumentAsync,
  TreeView,
  treeView,
  createDocumentParser,
  createDocumentStream,
} = native;
export default native;
