'use strict';
// The API as index.d.ts declares it, read with the TypeScript compiler: the methods of
// NativeDocument and the exported functions, with their signatures, in declaration order.
const fs = require('node:fs');
const path = require('node:path');
const ts = require('typescript');

const DECLARATIONS = path.join(__dirname, '..', '..', 'index.d.ts');

function source() {
  return ts.createSourceFile(DECLARATIONS, fs.readFileSync(DECLARATIONS, 'utf8'), ts.ScriptTarget.Latest, true);
}

// `name(a: T, b: U): R` on one line, whatever the layout in the file.
function signature(decl, file) {
  const oneLine = (node) => node.getText(file).replace(/\s+/g, ' ');
  const params = decl.parameters.map((p) => `${p.name.getText(file)}${p.questionToken ? '?' : ''}: ${oneLine(p.type)}`);
  return `${decl.name.getText(file)}(${params.join(', ')}): ${oneLine(decl.type)}`;
}

function declaredMethods() {
  const file = source();
  const cls = file.statements.find((s) => ts.isClassDeclaration(s) && s.name?.text === 'NativeDocument');
  if (!cls) throw new Error('index.d.ts declares no class NativeDocument');
  return cls.members
    .filter((m) => ts.isMethodDeclaration(m))
    .map((m) => ({ name: m.name.getText(file), signature: signature(m, file) }));
}

function declaredFunctions() {
  const file = source();
  return file.statements
    .filter((s) => ts.isFunctionDeclaration(s) && s.name)
    .map((f) => ({ name: f.name.text, signature: signature(f, file) }));
}

module.exports = { DECLARATIONS, declaredMethods, declaredFunctions };
