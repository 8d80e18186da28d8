#!/usr/bin/env node
// Serialization on a loaded machine: the serialize throughput of bench/parse.js (its
// child mode, page by page) alone and with busy loops pinned to the same CPUs, so that
// every thread of the measured process (V8's collector helpers included) competes for
// them as on a busy server, without loading the rest of the machine. Needs `taskset`.
//
//   node bench/serialize-load.js [--cpus 0,1] [--busy 4] [--seconds 3] [--only native-core,parse5]
'use strict';
const path = require('node:path');
const { execFileSync, spawn, spawnSync } = require('node:child_process');
const { option } = require('./common');

const cpus = option('--cpus', '0,1');
const busy = Number(option('--busy', '4'));
const seconds = option('--seconds', '3');
const libs = option('--only', 'native-core,native-core serializeHtml,parse5').split(',');

if (spawnSync('taskset', ['-c', cpus, 'true']).status !== 0) {
  console.log('serialize-load: taskset is not available; nothing measured');
  process.exit(0);
}

function measure(lib) {
  const out = execFileSync(
    'taskset',
    ['-c', cpus, process.execPath, '--expose-gc', '--max-old-space-size=8192', path.join(__dirname, 'parse.js'),
      '--throughput-child', lib, '--seconds', seconds],
    { encoding: 'utf8' },
  );
  return JSON.parse(out).serialize;
}

function withLoad(loops, run) {
  const children = [];
  for (let i = 0; i < loops; i++) children.push(spawn('taskset', ['-c', cpus, 'sh', '-c', 'while :; do :; done'], { stdio: 'ignore' }));
  try {
    return run();
  } finally {
    for (const c of children) c.kill('SIGKILL');
  }
}

const rows = libs.map((lib) => ({ lib, alone: measure(lib), loaded: withLoad(busy, () => measure(lib)) }));
const base = rows.find((r) => r.lib === 'parse5');
console.log(`serialize MB/s on CPUs ${cpus}, alone and beside ${busy} busy loops on them`);
console.log(`${'library'.padEnd(28)}${'alone'.padStart(9)}${'loaded'.padStart(9)}${'kept'.padStart(7)}${'vs parse5 loaded'.padStart(18)}`);
for (const r of rows) {
  const vs = base ? `${(r.loaded / base.loaded).toFixed(2)}x` : '-';
  console.log(`${r.lib.padEnd(28)}${r.alone.toFixed(0).padStart(9)}${r.loaded.toFixed(0).padStart(9)}${`${Math.round((100 * r.loaded) / r.alone)}%`.padStart(7)}${vs.padStart(18)}`);
}
