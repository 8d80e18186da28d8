'use strict';
// Runs every program in examples/ and compares what it prints, so the examples keep
// working as the module changes.
const test = require('node:test');
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const dir = path.join(__dirname, '..', 'examples');

const EXPECTED = {
  'scrape.js': `title: Corner Shop – Fruit
description: Fresh fruit, delivered.
A-1  Apples         2.10  https://shop.example/fruit/apples
P-7  Pears          1.80  https://shop.example/fruit/pears  (sale)
F-3  Figs (dried)   4.50  https://shop.example/figs
links: https://shop.example/fruit/apples https://shop.example/fruit/pears https://shop.example/figs mailto:help@shop.example
`,
  'edit.js': `<h1>Orders</h1>
<p class="ok">2 orders</p>
<p class="note">Prices incl. tax</p><table><tbody id="rows"><tr data-order="17"><td class="id">17</td><td class="item">Apples &amp; pears</td><td class="qty">3</td></tr><tr data-order="18"><td class="id">18</td><td class="item">&lt;Figs&gt;</td><td class="qty">1</td></tr><tr class="total"><td colspan="2">Total</td><td>4</td></tr></tbody></table>
<template id="row"><tr><td class="id"></td><td class="item"></td><td class="qty"></td></tr></template>
<footer>Printed <time datetime="2024-05-01">1 May</time></footer>
removed: <script>trackPageView()</script>
copy rows: 2 original rows: 3
<style>td.qty > b { color: red }</style>
<script>if (window.orders && orders.length > 0) render("&")</script>
`,
  'node-numbers.js': `5 LI a one
7 LI null two
<ul id="list"><li class="a">one</li><li>two</li><li>three</li></ul>
P true
`,
  'worker.mjs': `Page 0 (worker 0): 1 links, last /p/0/0
Page 1 (worker 1): 2 links, last /p/1/1
Page 2 (worker 0): 3 links, last /p/2/2
Page 3 (worker 1): 4 links, last /p/3/3
Page 4 (worker 0): 5 links, last /p/4/4
Page 5 (worker 1): 6 links, last /p/5/5
main thread: 10 links
`,
};

function run(file, args = []) {
  return spawnSync(process.execPath, [path.join(dir, file), ...args], { encoding: 'utf8', cwd: dir });
}

test('every example has an expected output', () => {
  const programs = fs.readdirSync(dir).filter((f) => /\.(c|m)?js$/.test(f));
  assert.deepEqual(programs.sort(), Object.keys(EXPECTED).sort());
});

for (const [file, expected] of Object.entries(EXPECTED)) {
  test(`examples/${file}`, () => {
    const r = run(file);
    assert.equal(r.stderr, '', `${file} wrote to stderr`);
    assert.equal(r.status, 0, `${file} exit status`);
    assert.equal(r.stdout, expected);
  });
}

test('examples/scrape.js reads a page given as argument', () => {
  const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'nc-scrape-')), 'page.html');
  fs.writeFileSync(
    file,
    '<title>Other</title><ul class=products><li class=product data-sku=X><a href=x>X</a><span class=price>1</span></ul>',
  );
  const r = run('scrape.js', [file]);
  fs.rmSync(path.dirname(file), { recursive: true, force: true });
  assert.equal(r.status, 0, r.stderr);
  assert.equal(
    r.stdout,
    'title: Other\ndescription: \nX  X              1.00  https://shop.example/x\nlinks: https://shop.example/x\n',
  );
});
