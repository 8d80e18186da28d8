'use strict';
// The API as index.d.ts declares it, read with the TypeScript compiler: the methods of
// NativeDocument with their signatures, in declaration order.
const fs = require('node:fs');
const path = require('node:path');
const ts = require('typescript');

const DECLARATIONS = path.join(__dirname, '..', '..', 'index.d.ts');

// `name(a: T, b: U): R` on one line, whatever the layout in the file.
function signature(member, source) {
  const params = member.parameters.map(
    (p) => `${p.name.getText(source)}${p.questionToken ? '?' : ''}: ${p.type.getText(source).replace(/\s+/g, ' ')}`,
  );
  return `${member.name.getText(source)}(${params.join(', ')}): ${member.type.getText(source).replace(/\s+/g, ' ')}`;
}

function declaredMethods() {
  const source = ts.createSourceFile(DECLARATIONS, fs.readFileSync(DECLARATIONS, 'utf8'), ts.ScriptTarget.Latest, true);
  const cls = source.statements.find((s) => ts.isClassDeclaration(s) && s.name?.text === 'NativeDocument');
  if (!cls) throw new Error('index.d.ts declares no class NativeDocument');
  return cls.members
    .filter((m) => ts.isMethodDeclaration(m))
    .map((m) => ({ name: m.name.getText(source), signature: signature(m, source) }));
}

module.exports = { DECLARATIONS, declaredMethods };
