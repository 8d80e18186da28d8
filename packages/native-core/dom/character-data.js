'use strict';
// character-data.js: CharacterData, Text and Comment. Data lives in the store; offsets
// and lengths are UTF-16 code units, as JavaScript strings count them.
const { ST, ID, TOKEN, classes, nodeOf, register, treeChanged, str, nullToEmpty, ulong, needArgs, domError } = require('./internal');
const { Node, ChildNode, NonDocumentTypeChildNode, mixin, constants } = require('./node');
const { currentState } = require('./current');

class CharacterData extends Node {
  get data() { return this[ST].nd.nodeValue(this[ID]); }
  set data(value) { setData(this, nullToEmpty(value)); }
  get nodeValue() { return this.data; }
  set nodeValue(value) { setData(this, value === null || value === undefined ? '' : str(value)); }
  get textContent() { return this.data; }
  set textContent(value) { setData(this, value === null || value === undefined ? '' : str(value)); }
  get length() { return this.data.length; }

  substringData(offset, count) {
    needArgs(arguments, 2, 'substringData');
    const data = this.data;
    offset = ulong(offset);
    count = ulong(count);
    if (offset > data.length) throw indexSize(offset, data.length);
    return data.substring(offset, offset + count);
  }

  appendData(data) {
    needArgs(arguments, 1, 'appendData');
    replaceData(this, this.data.length, 0, str(data));
  }

  insertData(offset, data) {
    needArgs(arguments, 2, 'insertData');
    replaceData(this, ulong(offset), 0, str(data));
  }

  deleteData(offset, count) {
    needArgs(arguments, 2, 'deleteData');
    replaceData(this, ulong(offset), ulong(count), '');
  }

  replaceData(offset, count, data) {
    needArgs(arguments, 3, 'replaceData');
    replaceData(this, ulong(offset), ulong(count), str(data));
  }
}
mixin(CharacterData, ChildNode, NonDocumentTypeChildNode);

function indexSize(offset, length) {
  return domError('IndexSizeError', `offset ${offset} is past the length ${length}`);
}

function setData(node, data) {
  node[ST].nd.setNodeValue(node[ID], data);
}

// "replace data"
function replaceData(node, offset, count, data) {
  const old = node.data;
  if (offset > old.length) throw indexSize(offset, old.length);
  const end = Math.min(offset + count, old.length);
  setData(node, old.slice(0, offset) + data + old.slice(end));
}

// `new Text(data)` / `new Comment(data)`: a node of the current document; DOM code
// passes TOKEN and the node's place instead.
function placeOf(data, st, id, create) {
  if (data === TOKEN) return [st, id, false];
  const state = currentState();
  return [state, create(state.nd, str(data)), true];
}

class Text extends CharacterData {
  constructor(data = '', st = null, id = null) {
    const [state, node, made] = placeOf(data, st, id, (nd, d) => nd.createTextNode(d));
    super(TOKEN, state, node);
    if (made) register(state, node, this);
  }

  // "split a Text node"
  splitText(offset) {
    needArgs(arguments, 1, 'splitText');
    offset = ulong(offset);
    const st = this[ST];
    const data = this.data;
    if (offset > data.length) throw indexSize(offset, data.length);
    const created = st.nd.createTextNode(data.slice(offset));
    const parent = st.reader.parent(this[ID]);
    if (parent !== null) {
      st.nd.insertBefore(parent, created, st.reader.nextSibling(this[ID]));
      treeChanged(st);
    }
    setData(this, data.slice(0, offset));
    return nodeOf(st, created);
  }

  get wholeText() {
    const st = this[ST];
    const r = st.reader;
    let first = this[ID];
    for (let p = r.previousSibling(first); p !== null && r.nodeType(p) === 3; p = r.previousSibling(p)) first = p;
    let text = '';
    for (let c = first; c !== null && r.nodeType(c) === 3; c = r.nextSibling(c)) text += st.nd.nodeValue(c);
    return text;
  }
}
constants(Text, { nodeType: 3, nodeName: '#text' });

class Comment extends CharacterData {
  constructor(data = '', st = null, id = null) {
    const [state, node, made] = placeOf(data, st, id, (nd, d) => nd.createComment(d));
    super(TOKEN, state, node);
    if (made) register(state, node, this);
  }
}
constants(Comment, { nodeType: 8, nodeName: '#comment' });

// Kept in the store as a comment; the target is the DOM's (st.instructions).
class ProcessingInstruction extends CharacterData {
  get target() { return this[ST].instructions.get(this[ID]); }
  get nodeName() { return this.target; }
}
constants(ProcessingInstruction, { nodeType: 7 });

classes.Text = Text;
classes.ProcessingInstruction = ProcessingInstruction;
classes.Comment = Comment;

module.exports = { CharacterData, Text, Comment, ProcessingInstruction };
