#!/usr/bin/env node
// Runs the html5lib tokenizer and tree-construction suites with our parser and
// prints "tokenizer: N passed, N failed" and "tree-construction: N passed, N failed";
// then the encoding suite (the encoding a parse of each document's bytes reports),
// "encoding: N passed, N failed". Its scripted/ cases need a script engine and chardet/
// is content-based detection, which we do not do: both are skipped.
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

// Each case: "#data" then the document's bytes, "#encoding" then the label expected.
function encodingSuite() {
  process.env.NATIVE_CORE_BUILD = variant;
  const { parseHtmlDocument } = require(path.join(root, 'index.js'));
  const { resolveEncodingLabel } = require(path.join(root, 'js', 'encoding.js'));
  const dir = path.join(data, 'encoding');
  let passed = 0;
  let failed = 0;
  for (const file of fs.readdirSync(dir).filter((f) => f.endsWith('.dat')).sort()) {
    const text = fs.readFileSync(path.join(dir, file)).toString('latin1');
    for (const block of text.split(/^#data\n/m).slice(1)) {
      const m = /^([\s\S]*?)\n?#encoding\n([^\n]*)/.exec(block);
      const want = m && resolveEncodingLabel(m[2]);
      let got = null;
      try {
        if (m) got = parseHtmlDocument(Buffer.from(m[1], 'latin1')).characterSet();
      } catch (error) {
        got = String(error);
      }
      if (want !== null && got === want) {
        passed++;
      } else {
        failed++;
        console.error(`encoding ${file}: expected ${m ? m[2] : '(unreadable case)'}, got ${got}`);
      }
    }
  }
  console.log(`encoding: ${passed} passed, ${failed} failed`);
  return failed === 0;
}
if (!encodingSuite()) status = 1;
process.exit(status);
