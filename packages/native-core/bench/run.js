#!/usr/bin/env node
// `npm run bench`: runs every benchmark against the peer libraries in one go, then
// writes bench/results.md (tables), bench/results.svg (a chart drawn here, no
// dependency) and the results section of the root README. With --only, the suites not
// run keep their last results (bench/results.json), and the header says when each ran.
//
//   node bench/run.js [--seconds S] [--only tokenizer,parse,...] [--no-readme]
'use strict';
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');

const packageRoot = path.resolve(__dirname, '..');
const repoRoot = path.resolve(packageRoot, '..', '..');
const option = (name, fallback) => {
  const i = process.argv.indexOf(name);
  return i >= 0 && i + 1 < process.argv.length ? process.argv[i + 1] : fallback;
};
const seconds = option('--seconds', '2');
const only = option('--only', null)?.split(',');

// Each benchmark: its script and the arguments it takes.
const allSuites = [
  { key: 'tokenizer', script: 'tokenizer.js', args: ['--seconds', seconds] },
  { key: 'treebuilder', script: 'treebuilder.js', args: ['--seconds', seconds] },
  { key: 'parse', script: 'parse.js', args: ['--seconds', seconds] },
  { key: 'stream', script: 'stream.js', args: ['--seconds', seconds] },
  { key: 'walk', script: 'walk.js', args: ['--seconds', seconds] },
  { key: 'calls', script: 'calls.js', args: ['--seconds', seconds] },
  { key: 'queries', script: 'queries.js', args: [] },
  { key: 'wide', script: 'wide.js', args: [] },
  { key: 'async', script: 'async.js', args: ['--seconds', seconds] },
  { key: 'dom', script: 'dom.js', args: ['--seconds', seconds] },
];
const suites = allSuites.filter((s) => !only || only.includes(s.key));

function versions() {
  const out = { node: process.version };
  for (const name of ['parse5', 'htmlparser2', 'domhandler', 'css-select', 'linkedom', 'happy-dom', 'jsdom', 'node-html-parser', 'cheerio']) {
    try {
      out[name] = JSON.parse(fs.readFileSync(path.join(repoRoot, 'node_modules', name, 'package.json'), 'utf8')).version;
    } catch {
      out[name] = 'missing';
    }
  }
  return out;
}

function runSuite(suite) {
  const json = path.join(os.tmpdir(), `native-core-bench-${suite.key}-${process.pid}.json`);
  console.log(`\n== ${suite.script}`);
  const r = spawnSync(process.execPath, ['--expose-gc', path.join(__dirname, suite.script), ...suite.args, '--json', json], {
    stdio: 'inherit',
    cwd: repoRoot,
  });
  if (r.status !== 0 || !fs.existsSync(json)) {
    console.log(`   (${suite.script} failed or wrote no results)`);
    return null;
  }
  const data = JSON.parse(fs.readFileSync(json, 'utf8'));
  fs.unlinkSync(json);
  return data;
}

const fmt = (v) => (v === null || v === undefined || Number.isNaN(v) ? 'n/a' : v >= 100 ? v.toFixed(0) : v >= 10 ? v.toFixed(1) : v.toFixed(2));
const ours = (name) => name.startsWith('native-core');

// A library compared with ours: not ours, and not a reference figure of the result set.
const peer = (result, name) => !ours(name) && !(result.references ?? []).includes(name);

// Whether higher is better in a row: a row may say so itself (tables of mixed units).
const higherIsBetter = (result, row) => row.higherIsBetter ?? result.higherIsBetter;

// One markdown table per result set, libraries as columns, plus ours vs the best peer.
function table(result) {
  const libs = [...new Set(result.rows.flatMap((r) => Object.keys(r.results)))];
  const mixed = result.rows.some((r) => r.unit !== undefined);
  const heading = mixed ? `${result.title} (unit and direction per row)` : `${result.title} (${result.unit}, ${result.higherIsBetter ? 'higher' : 'lower'} is better)`;
  const lines = [`### ${heading}`, ''];
  lines.push(`| case | ${libs.join(' | ')} | ours vs best peer |`);
  lines.push(`|---|${libs.map(() => '---:').join('|')}|---:|`);
  for (const row of result.rows) {
    const mine = Object.entries(row.results).find(([k]) => ours(k))?.[1];
    const peers = Object.entries(row.results).filter(([k, v]) => peer(result, k) && typeof v === 'number' && v > 0).map(([, v]) => v);
    let ratio = 'n/a';
    const higher = higherIsBetter(result, row);
    if (typeof mine === 'number' && mine > 0 && peers.length) {
      const best = higher ? Math.max(...peers) : Math.min(...peers);
      ratio = `${(higher ? mine / best : best / mine).toFixed(1)}x`;
    }
    const label = row.unit === undefined ? row.case : `${row.case}, ${higher ? 'higher' : 'lower'} is better`;
    lines.push(`| ${label} | ${libs.map((l) => fmt(row.results[l])).join(' | ')} | ${ratio} |`);
  }
  return lines.join('\n');
}

// Chart groups: per result set, each library's speed relative to ours (geometric mean
// over the set's rows, inverted where lower is better).
function chartGroups(results) {
  const groups = [];
  for (const result of results) {
    const libs = [...new Set(result.rows.flatMap((r) => Object.keys(r.results)))].filter((l) => ours(l) || peer(result, l));
    const oursName = libs.find(ours);
    if (!oursName) continue;
    const speed = {};
    for (const lib of libs) {
      let logSum = 0;
      let n = 0;
      for (const row of result.rows) {
        const a = row.results[lib];
        const b = row.results[oursName];
        if (typeof a !== 'number' || typeof b !== 'number' || !(a > 0) || !(b > 0)) continue;
        logSum += Math.log(higherIsBetter(result, row) ? a / b : b / a);
        n++;
      }
      if (n) speed[lib] = Math.exp(logSum / n);
    }
    groups.push({ title: result.title, speed });
  }
  return groups;
}

function svg(groups) {
  const barH = 16;
  const gap = 6;
  const labelW = 190;
  const chartW = 520;
  let y = 40;
  const parts = [];
  for (const g of groups) {
    // Each benchmark on its own scale: its fastest library spans the chart.
    const max = Math.max(...Object.values(g.speed));
    parts.push(`<text x="10" y="${y}" font-weight="bold">${escape(g.title)}</text>`);
    y += 10;
    const entries = Object.entries(g.speed).sort((a, b) => b[1] - a[1]);
    for (const [lib, v] of entries) {
      const w = Math.max(1, (v / max) * chartW);
      parts.push(`<text x="${labelW - 6}" y="${y + barH - 4}" text-anchor="end">${escape(lib)}</text>`);
      parts.push(`<rect x="${labelW}" y="${y}" width="${w.toFixed(1)}" height="${barH}" fill="${ours(lib) ? '#d9480f' : '#4c6ef5'}"/>`);
      parts.push(`<text x="${(labelW + w + 4).toFixed(1)}" y="${y + barH - 4}">${v >= 0.1 ? v.toFixed(2) : v.toFixed(3)}</text>`);
      y += barH + gap;
    }
    y += 18;
  }
  const height = y;
  return `<svg xmlns="http://www.w3.org/2000/svg" width="${labelW + chartW + 80}" height="${height}" font-family="sans-serif" font-size="12">
<rect width="100%" height="100%" fill="white"/>
<text x="10" y="20" font-size="14" font-weight="bold">Speed relative to native-core (1.00 = ours; geometric mean per benchmark)</text>
${parts.join('\n')}
</svg>
`;
}

function escape(s) {
  return String(s).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
}

// Every suite's last results, kept beside results.md so that a run of some suites
// (--only) rewrites the tables from these and its own.
const stored = path.join(__dirname, 'results.json');

function main() {
  // The native benchmark programs are not part of the add-on build.
  const build = spawnSync(process.execPath, [path.join(packageRoot, 'scripts', 'build.js'), '--all'], { stdio: 'inherit' });
  if (build.status !== 0) process.exit(1);
  const kept = only && fs.existsSync(stored) ? JSON.parse(fs.readFileSync(stored, 'utf8')).suites : {};
  const now = new Date().toISOString().slice(0, 16).replace('T', ' ');
  for (const suite of suites) {
    const data = runSuite(suite);
    if (data) kept[suite.key] = { measured: now, results: Array.isArray(data) ? data : [data] };
  }
  const keys = allSuites.map((s) => s.key).filter((k) => kept[k]);
  const results = keys.flatMap((k) => kept[k].results);
  fs.writeFileSync(stored, `${JSON.stringify({ suites: Object.fromEntries(keys.map((k) => [k, kept[k]])) }, null, 1)}\n`);
  const v = versions();
  const machine = `${os.cpus()[0]?.model ?? 'unknown CPU'}, ${os.cpus().length} logical CPUs, ${(os.totalmem() / 2 ** 30).toFixed(0)} GiB, ${os.type()} ${os.release()}`;
  // When the suites were run, in UTC: one time for a whole run, else each time with its suites.
  const times = new Map();
  for (const k of keys) times.set(kept[k].measured, [...(times.get(kept[k].measured) ?? []), k]);
  const when =
    times.size === 1
      ? `Measured ${[...times.keys()][0]} UTC`
      : `Measured ${[...times].map(([t, ks]) => `${t} UTC (${ks.join(', ')})`).join('; ')}`;
  const header = [
    `${when} on ${machine}; Node ${v.node}; corpus: the pages of htmlparser-benchmark.`,
    `Peers: ${Object.entries(v).filter(([k]) => k !== 'node').map(([k, ver]) => `${k} ${ver}`).join(', ')}.`,
  ].join('\n');
  const md = [`# Benchmark results`, '', header, '', '![chart](results.svg)', '', ...results.map(table).flatMap((t) => [t, ''])].join('\n');
  fs.writeFileSync(path.join(__dirname, 'results.md'), md);
  fs.writeFileSync(path.join(__dirname, 'results.svg'), svg(chartGroups(results)));
  console.log(`\nwrote ${path.relative(repoRoot, path.join(__dirname, 'results.md'))} and results.svg`);
  if (!process.argv.includes('--no-readme')) {
    const readme = path.join(repoRoot, 'README.md');
    const text = fs.readFileSync(readme, 'utf8');
    const start = '<!-- bench:start -->';
    const end = '<!-- bench:end -->';
    const section = `${start}\n${header}\n\n![benchmark chart](packages/native-core/bench/results.svg)\n\n${results.map(table).join('\n\n')}\n${end}`;
    const next = text.includes(start)
      ? text.slice(0, text.indexOf(start)) + section + text.slice(text.indexOf(end) + end.length)
      : `${text.trimEnd()}\n\n## Benchmarks\n\n\`npm run bench\` regenerates this section, bench/results.md and the chart.\n\n${section}\n`;
    fs.writeFileSync(readme, next);
    console.log('updated the results section of README.md');
  }
}

main();
