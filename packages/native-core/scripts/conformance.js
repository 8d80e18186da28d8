#!/usr/bin/env node
// Runs the html5lib tokenizer and tree-construction suites with our parser and
// prints "tokenizer: N passed, N failed" and "tree-construction: N passed, N failed".
// The public test data (https://github.com/html5lib/html5lib-tests) is looked for in
// NC_HTML5LIB_TESTS, else ../shared/html5lib-tests beside the repository.
'use strict';
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');

const root = path.resolve(__dirname, '..');
const repo = path.resolve(root, '..', '..');
const args = process.argv.slice(2);
const variant = args.includes('--build') ? args[args.indexOf('--build') + 1] : process.env.NATIVE_CORE_BUILD || 'Release';
const data = process.env.NC_HTML5LIB_TESTS || path.resolve(repo, '..', 'shared', 'html5lib-tests');

if (!fs.existsSync(data)) {
  console.error(`html5lib test data not found at ${data}.\n` +
    'Clone https://github.com/html5lib/html5lib-tests and point NC_HTML5LIB_TESTS at it.');
  process.exit(2);
}
const bin = path.join(root, 'build', variant);
let status = 0;
// The tree suite twice: the second time every document is tokenized on the worker
// thread, ahead of the tree builder.
for (const [suite, extra] of [['tokenizer', []], ['tree', []], ['tree', ['--tokenize-ahead']]]) {
  const program = path.join(bin, `html5lib_${suite}`);
  if (!fs.existsSync(program)) {
    console.error(`${program} is not built (node scripts/build.js --all)`);
    status = 1;
    continue;
  }
  const r = spawnSync(program, [data, ...extra], { stdio: 'inherit' });
  if (r.status !== 0) status = 1;
}
process.exit(status);
