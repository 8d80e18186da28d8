'use strict';
// docs/API.md against index.d.ts and the module: every declared method is documented with
// its declared signature, errors and an example; nothing undeclared is documented; the
// module registers exactly the declared methods; and every example runs and gives the
// result it shows.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { declaredMethods, declaredFunctions } = require('./types/declared');

const API = fs.readFileSync(path.join(__dirname, '..', 'docs', 'API.md'), 'utf8');

// One entry per "### `name`" section: its signature block, errors line and example.
function documented() {
  const sections = API.split(/^### /m).slice(1);
  return sections.map((text) => {
    const name = /^`(\w+)`\s*$/m.exec(text.split('\n')[0])?.[1] ?? text.split('\n')[0];
    const signature = /```ts\n([\s\S]*?)\n```/.exec(text)?.[1].trim() ?? null;
    const errors = /^- \*\*Errors:\*\* \S/m.test(text);
    const example = /^- \*\*Example:\*\* `(.+)`\s*$/m.exec(text)?.[1] ?? null;
    return { name, signature, errors, example };
  });
}

const SETUP = /```js setup\n([\s\S]*?)\n```/.exec(API)?.[1];

test('every declared method and function is documented, and only those', () => {
  const declared = [...declaredMethods(), ...declaredFunctions()].map((d) => d.name);
  const docs = documented().map((d) => d.name);
  assert.deepEqual(
    declared.filter((n) => !docs.includes(n)),
    [],
    'declared in index.d.ts, missing from docs/API.md',
  );
  assert.deepEqual(
    docs.filter((n) => !declared.includes(n) && n !== 'NativeDocument'),
    [],
    'documented in docs/API.md, not declared in index.d.ts',
  );
  assert.equal(new Set(docs).size, docs.length, 'a method is documented twice');
});

test('each documented signature is the declared one, with errors and an example', () => {
  const docs = new Map(documented().map((d) => [d.name, d]));
  for (const { name, signature } of [...declaredMethods(), ...declaredFunctions()]) {
    const d = docs.get(name);
    if (!d) continue; // reported by the test above
    assert.equal(d.signature, signature, `signature of ${name}`);
    assert.ok(d.errors, `${name} has an Errors line`);
    assert.ok(d.example, `${name} has an Example line`);
  }
  const ctor = docs.get('NativeDocument');
  assert.ok(ctor && ctor.signature === 'new NativeDocument()' && ctor.example, 'the constructor is documented');
});

test('the module registers every declared method on NativeDocument.prototype, and no other', () => {
  const native = require('..');
  const proto = native.NativeDocument.prototype;
  const declared = declaredMethods().map((d) => d.name);
  const registered = Object.getOwnPropertyNames(proto).filter((n) => n !== 'constructor');
  assert.deepEqual(
    declared.filter((n) => typeof proto[n] !== 'function'),
    [],
    'declared in index.d.ts, not registered by the module',
  );
  assert.deepEqual(
    registered.filter((n) => !declared.includes(n)),
    [],
    'registered by the module, not declared in index.d.ts',
  );
  for (const { name } of declaredFunctions()) {
    assert.equal(typeof native[name], 'function', `the module exports ${name}`);
  }
});

test('every example in docs/API.md runs and gives the result it shows', async (t) => {
  const native = require('..');
  if (typeof native.parseHtmlDocumentNative !== 'function') {
    t.skip('parseHtmlDocumentNative is not exported yet: the examples need it');
    return;
  }
  assert.ok(SETUP, 'docs/API.md has a ```js setup block');
  for (const { name, example } of documented()) {
    if (!example) continue;
    await t.test(name, () => {
      const [code, shown] = example.split(' // → ');
      // Direct eval in a fresh function: the setup's declarations are new for every
      // example, and the value of the last statement is the example's result.
      const result = new Function('require', `return eval(${JSON.stringify(`{\n${SETUP}\n${code}\n}`)});`)(require);
      if (shown !== undefined) assert.deepEqual(result, new Function(`return (${shown});`)(), example);
    });
  }
});
