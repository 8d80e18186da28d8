'use strict';
// Machine-readable results of one benchmark script, for bench/run.js:
//   { title, unit, higherIsBetter, rows: [{ case, results: { library: value } }] }
// Written only when the script was given `--json <file>`.
const fs = require('node:fs');

function writeResults(result) {
  const i = process.argv.indexOf('--json');
  if (i < 0 || i + 1 >= process.argv.length) return;
  fs.writeFileSync(process.argv[i + 1], JSON.stringify(result, null, 2));
}

module.exports = { writeResults };
