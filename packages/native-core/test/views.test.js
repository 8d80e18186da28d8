'use strict';
// TreeView over the store's records: reads equal the methods' through every kind of change
// (views-cases.js), and the buffers never outlive what they show: detached when a table
// moves, when a collected document's store is freed, and in a worker that ends.
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { spawnSync } = require('node:child_process');

// The raw buffers, which index.js keeps to itself: taken from the add-on itself.
const addonFile = path.join(__dirname, '..', 'build', process.env.NATIVE_CORE_BUILD || 'Release', 'native_core.node');
const { _treeViewBuffers: treeViewBuffers } = require(addonFile);
const native = require('..');

require('./views-cases')({ ...native, usesViews: true });

test('a table that moves takes its old buffers with it, detached; the view follows', () => {
  const doc = new native.NativeDocument();
  const [header, slots, elements] = treeViewBuffers(doc);
  assert.equal(header[0], 4);
  const view = new native.TreeView(doc);
  doc.appendChild(doc.body(), doc.createElement('p'));
  assert.equal(header[0], 5, 'a slot added within the capacity shows at once');
  for (let i = 0; i < 100; i++) doc.appendChild(doc.body(), doc.createElement('p'));
  assert.deepEqual([header.length, slots.length, elements.length], [0, 0, 0]);
  assert.equal(header[0], undefined);
  assert.equal(view.childElementCount(doc.body()), 101);
  assert.equal(view.usesViews, true);
});

// Runs `source` in a child Node (with --expose-gc) and returns its stdout; the sanitizer
// build's settings pass on through the environment.
function child(source) {
  const r = spawnSync(process.execPath, ['--expose-gc', '-e', source], {
    encoding: 'utf8',
    env: { ...process.env, ADDON: addonFile, PKG: path.join(__dirname, '..') },
  });
  assert.equal(r.status, 0, r.stderr);
  return r.stdout.trim();
}

test('buffers held after their document was collected are detached, by the sweep and by the finalizer', () => {
  const out = child(`
    const { _treeViewBuffers: treeViewBuffers } = require(process.env.ADDON);
    const { parseHtmlDocumentNative, treeView } = require(process.env.PKG);
    const held = [];
    const keep = (doc) => { const set = treeViewBuffers(doc); held.push(set); return set; };
    // Dropped without yielding: the sweep at a later document's creation frees the store.
    for (let i = 0; i < 50; i++) keep(parseHtmlDocumentNative('<p>' + i));
    globalThis.gc();
    for (let i = 0; i < 500; i++) parseHtmlDocumentNative('<p>');
    const swept = held.filter(([h, s, e]) => h.length + s.length + e.length === 0).length;
    // A view keeps its document: reads go on after collections.
    const view = treeView(parseHtmlDocumentNative('<ul><li>a</li></ul>'));
    setImmediate(() => {
      globalThis.gc();
      setImmediate(() => {
        keep(parseHtmlDocumentNative('<b>'));
        globalThis.gc();
        setImmediate(() => {
          const detached = held.filter(([h, s, e]) => h.length + s.length + e.length === 0).length;
          console.log(swept, detached, held.length, held[0][1][0], view.nodeType(4294967296));
        });
      });
    });
  `);
  const [swept, detached, total, read, type] = out.split(' ');
  assert.ok(Number(swept) > 0, `some stores were freed by the sweep (${out})`);
  assert.equal(detached, total, 'all buffers of collected documents are detached');
  assert.equal(read, 'undefined');
  assert.equal(type, '9');
});

test('a worker that ends holding views and documents takes them down cleanly', () => {
  const out = child(`
    const { Worker } = require('node:worker_threads');
    const source = \`
      const { parentPort } = require('node:worker_threads');
      const { _treeViewBuffers: treeViewBuffers } = require(process.env.ADDON);
      const { parseHtmlDocumentNative, treeView } = require(process.env.PKG);
      const kept = [];
      let nodes = 0;
      for (let i = 0; i < 20; i++) {
        const doc = parseHtmlDocumentNative('<div>' + '<p>x</p>'.repeat(i) + '</div>');
        const view = treeView(doc);
        nodes += view.childElementCount(view.firstElementChild(doc.body()));
        kept.push(doc, view, treeViewBuffers(parseHtmlDocumentNative('<i>')));
      }
      parentPort.postMessage(nodes);
      if (process.env.HOW === 'exit') process.exit(0);
    \`;
    let done = 0;
    const results = [];
    for (const how of ['end', 'exit', 'end', 'exit']) {
      const w = new Worker(source, { eval: true, env: { ...process.env, HOW: how } });
      w.on('message', (m) => results.push(m));
      w.on('exit', () => { if (++done === 4) { globalThis.gc(); console.log(results.join(',')); } });
    }
  `);
  assert.equal(out, '190,190,190,190');
});
