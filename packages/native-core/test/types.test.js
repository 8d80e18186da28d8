'use strict';
// The typed declarations compile under strict settings and the typed example uses every
// declared method, through the package's `exports` map for both entry points.
const test = require('node:test');
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const path = require('node:path');
const ts = require('typescript');
const { DECLARATIONS, declaredMethods } = require('./types/declared');

const project = path.join(__dirname, 'types');

test('tsc --noEmit over the typed example reports no errors', () => {
  const tsc = path.join(path.dirname(require.resolve('typescript/package.json')), 'bin', 'tsc');
  const r = spawnSync(process.execPath, [tsc, '--noEmit', '-p', project, '--pretty', 'false'], { encoding: 'utf8' });
  assert.equal(r.status, 0, `tsc failed:\n${r.stdout}${r.stderr}`);
});

test('the typed example calls every declared method of NativeDocument', () => {
  // Calls are found by the checker, so only calls on a NativeDocument count.
  const program = ts.createProgram([path.join(project, 'example.ts')], {
    strict: true,
    noEmit: true,
    module: ts.ModuleKind.Node16,
    moduleResolution: ts.ModuleResolutionKind.Node16,
    types: [],
  });
  const checker = program.getTypeChecker();
  const called = new Set();
  const visit = (n) => {
    if (ts.isCallExpression(n) && ts.isPropertyAccessExpression(n.expression)) {
      const symbol = checker.getSymbolAtLocation(n.expression.name);
      const owner = symbol?.declarations?.[0]?.parent;
      if (owner && ts.isClassDeclaration(owner) && owner.name?.text === 'NativeDocument') called.add(symbol.name);
    }
    ts.forEachChild(n, visit);
  };
  visit(program.getSourceFile(path.join(project, 'example.ts')));
  const missing = declaredMethods()
    .map((m) => m.name)
    .filter((name) => !called.has(name));
  assert.deepEqual(missing, [], 'declared methods the typed example never calls');
});

test('hover text: every method and exported function has a description and its thrown errors', () => {
  // What an editor shows comes from the checker's documentation of each symbol.
  const program = ts.createProgram([DECLARATIONS], { strict: true, noEmit: true, types: [] });
  const checker = program.getTypeChecker();
  const file = program.getSourceFile(DECLARATIONS);
  const gaps = [];
  const inspect = (symbol, name, callable) => {
    const text = ts.displayPartsToString(symbol.getDocumentationComment(checker));
    const tags = symbol.getJsDocTags(checker).map((t) => t.name);
    if (!text.trim()) gaps.push(`${name}: no description`);
    // A promise-returning function says instead that it rejects and never throws.
    if (callable && !tags.includes('throws') && !/never throws/i.test(text)) gaps.push(`${name}: no @throws`);
  };
  const ours = ['NativeDocument', 'TreeView', 'DocumentParser', 'DocumentStream', 'ElementName'];
  for (const s of file.statements) {
    if ((ts.isClassDeclaration(s) || ts.isInterfaceDeclaration(s)) && ours.includes(s.name.text)) {
      const owner = checker.getSymbolAtLocation(s.name);
      if (ts.isClassDeclaration(s)) inspect(owner, s.name.text, false);
      for (const m of s.members) {
        const symbol = m.name ? checker.getSymbolAtLocation(m.name) : null;
        if (ts.isConstructorDeclaration(m)) {
          const signature = checker.getSignatureFromDeclaration(m);
          const text = ts.displayPartsToString(signature.getDocumentationComment(checker));
          if (!text.trim() || !signature.getJsDocTags().some((t) => t.name === 'throws')) gaps.push(`new ${s.name.text}: description or @throws missing`);
        } else if (symbol) {
          inspect(symbol, `${s.name.text}.${symbol.name}`, ts.isMethodDeclaration(m) || ts.isMethodSignature(m));
        }
      }
    } else if (ts.isFunctionDeclaration(s) && s.name) {
      inspect(checker.getSymbolAtLocation(s.name), s.name.text, true);
    }
  }
  assert.deepEqual(gaps, []);
  assert.ok(declaredMethods().length >= 78);
});
