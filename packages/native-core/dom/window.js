'use strict';
// window.js: a window-like object holding a document and the global names a browser
// has for the DOM interfaces, for code (test runners included) written against them.
const { DOMException, ST } = require('./internal');
const { setCurrentDocument } = require('./current');

function createWindow(html = '') {
  const dom = require('./index');
  const document = dom.parseHTML(html);
  setCurrentDocument(document);
  const window = {
    document,
    DOMException,
    DOMParser: dom.DOMParser,
    DOMImplementation: dom.DOMImplementation,
    Node: dom.Node,
    CharacterData: dom.CharacterData,
    Text: dom.Text,
    Comment: dom.Comment,
    ProcessingInstruction: dom.ProcessingInstruction,
    Document: dom.Document,
    HTMLDocument: dom.Document,
    DocumentType: dom.DocumentType,
    DocumentFragment: dom.DocumentFragment,
    Element: dom.Element,
    Attr: dom.Attr,
    NodeList: dom.NodeList,
    HTMLCollection: dom.HTMLCollection,
    HTMLFormControlsCollection: dom.HTMLFormControlsCollection,
    RadioNodeList: dom.RadioNodeList,
    DOMTokenList: dom.DOMTokenList,
    NamedNodeMap: dom.NamedNodeMap,
    DOMStringMap: dom.DOMStringMap,
  };
  for (const [name, value] of Object.entries(dom)) {
    if (/^(HTML|SVG|MathML)\w*Element$/.test(name)) window[name] = value;
  }
  document[ST].window = window;
  window.window = window;
  window.self = window;
  return window;
}

module.exports = { createWindow };
