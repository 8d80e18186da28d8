'use strict';
// current.js: the document that `new Text()`, `new Comment()` and `new DocumentFragment()`
// create their nodes in: a browser's "current global object's associated document".
// createWindow makes its document the current one; without a window, a fresh document
// made on first use.
const { ST, classes } = require('./internal');

let current = null;

function currentState() {
  if (current === null) current = classes.createDocument();
  return current[ST];
}

function setCurrentDocument(document) {
  current = document;
}

module.exports = { currentState, setCurrentDocument };
