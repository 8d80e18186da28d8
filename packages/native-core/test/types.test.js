'use strict';
// The typed declarations compile under strict settings and the typed example uses every
// declared method, through the package's `exports` map for both entry points.
const test = require('node:test');
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const path = require('node:path');
const ts = require('typescript');
const { declaredMethods } = require('./types/declared');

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
