'use strict';
// Lifetime of documents and of the module: native memory is released when JavaScript drops
// a document (no gc() by hand: the engine has to see the native size to collect in time),
// and the module works in many workers at once and in workers that end with documents alive.
// Node runs the finalizers of native objects from its event loop, so most loops here yield
// to it as any program that keeps running does; one does not, and the stores of documents
// collected meanwhile must still come back. On the sanitizer build LeakSanitizer checks
// at exit that every store was freed, those of ended workers included.
const test = require('node:test');
const assert = require('node:assert/strict');
const { Worker } = require('node:worker_threads');
const { native } = require('./helpers');
const { NativeDocument, parseHtmlDocumentNative } = native;

const MB = 1024 * 1024;
const rss = () => process.memoryUsage().rss;
const tick = () => new Promise((resolve) => setImmediate(resolve));
// The sanitizer build keeps freed memory in quarantine for a while (256 MB by default).
const slack = process.env.NATIVE_CORE_BUILD === 'Asan' ? 400 * MB : 0;

test('100,000 documents made and dropped: memory stays bounded and comes back', async () => {
  const html = `<ul>${'<li class=a id=x>item <b>bold</b></li>'.repeat(20)}</ul>`;
  const before = rss();
  let peak = before;
  let nodes = 0;
  for (let i = 0; i < 100_000; i++) {
    let doc;
    if (i % 2) {
      doc = parseHtmlDocumentNative(html);
    } else {
      doc = new NativeDocument();
      doc.setInnerHtml(doc.body(), html);
    }
    nodes += doc.querySelectorAll(doc.documentNode(), 'li').length;
    if (i % 100 === 99) {
      await tick();
      peak = Math.max(peak, rss());
    }
  }
  assert.equal(nodes, 100_000 * 20);
  for (let i = 0; i < 20; i++) await tick();
  // Kept alive, these stores would hold well over a gigabyte.
  assert.ok(peak - before < 300 * MB + slack, `peak ${((peak - before) / MB).toFixed(0)} MB above the start`);
  assert.ok(rss() - before < 300 * MB + slack, `end ${((rss() - before) / MB).toFixed(0)} MB above the start`);
});

test('large stores behind small objects are collected in time', async () => {
  // Each document holds ~8 MB natively behind one small JavaScript object: without the
  // native size reported, the engine would see almost nothing to collect.
  const html = '<p class=a id=b>x</p>'.repeat(40_000);
  const before = rss();
  let peak = before;
  for (let i = 0; i < 300; i++) {
    const doc = i % 2 ? parseHtmlDocumentNative(html) : new NativeDocument();
    if (!(i % 2)) doc.setInnerHtml(doc.body(), html);
    await tick();
    peak = Math.max(peak, rss());
  }
  // 300 such stores kept alive would need more than 2 GB.
  assert.ok(peak - before < 800 * MB + slack, `peak ${((peak - before) / MB).toFixed(0)} MB above the start`);
});

test('a loop that never yields gets back the stores of the documents it dropped', () => {
  const html = '<p class=a id=b>x</p>'.repeat(40_000);
  const before = rss();
  let peak = before;
  let paragraphs = 0;
  for (let i = 0; i < 300; i++) {
    const doc = i % 2 ? parseHtmlDocumentNative(html) : new NativeDocument();
    if (!(i % 2)) doc.setInnerHtml(doc.body(), html);
    paragraphs += doc.childElementCount(doc.body());
    peak = Math.max(peak, rss());
  }
  assert.equal(paragraphs, 300 * 40_000);
  // Without a turn of the event loop no finalizer runs; 300 stores would need over 2 GB.
  assert.ok(peak - before < 800 * MB + slack, `peak ${((peak - before) / MB).toFixed(0)} MB above the start`);
});

test('a loop that never yields and drops many small documents stays bounded', () => {
  // Each store is a few kilobytes, far below any one report to the engine: only their sum
  // tells it that collecting is worth it, and a collected one must then give back all of it.
  const html = '<p class=a id=b>x</p>'.repeat(100);
  const before = rss();
  let peak = before;
  let paragraphs = 0;
  for (let i = 0; i < 100_000; i++) {
    const doc = i % 2 ? parseHtmlDocumentNative(html) : new NativeDocument();
    if (!(i % 2)) doc.setInnerHtml(doc.body(), html);
    paragraphs += doc.childElementCount(doc.body());
    if (i % 100 === 0) peak = Math.max(peak, rss());
  }
  assert.equal(paragraphs, 100_000 * 100);
  // Kept whole until the event loop turns, these stores would take about 700 MB.
  assert.ok(peak - before < 450 * MB + slack, `peak ${((peak - before) / MB).toFixed(0)} MB above the start`);
});

const moduleFile = JSON.stringify(require.resolve('..'));

function runWorker(source) {
  return new Promise((resolve, reject) => {
    const w = new Worker(source, { eval: true });
    let message;
    w.on('message', (m) => (message = m));
    w.once('error', reject);
    w.once('exit', (code) => resolve({ code, message }));
  });
}

test('the module loads and works in 8 workers at once', async () => {
  const source = `
    const { parentPort, threadId } = require('node:worker_threads');
    const { NativeDocument, parseHtmlDocumentNative } = require(${moduleFile});
    const doc = parseHtmlDocumentNative('<ul>' + '<li class=x>i</li>'.repeat(1000 + threadId) + '</ul>');
    const fresh = new NativeDocument();
    fresh.setInnerHtml(fresh.body(), '<p id=a>x</p>');
    parentPort.postMessage({
      threadId,
      items: doc.querySelectorAll(doc.documentNode(), 'ul > li.x').length,
      text: fresh.textContent(fresh.elementById(fresh.documentNode(), 'a')),
      isInstance: doc instanceof NativeDocument,
    });
  `;
  const results = await Promise.all(Array.from({ length: 8 }, () => runWorker(source)));
  for (const { code, message } of results) {
    assert.equal(code, 0);
    assert.deepEqual(message, { threadId: message.threadId, items: 1000 + message.threadId, text: 'x', isInstance: true });
  }
  assert.equal(new Set(results.map((r) => r.message.threadId)).size, 8);
  // The main thread's own class is untouched by the workers' registrations.
  const doc = parseHtmlDocumentNative('<b>main</b>');
  assert.ok(doc instanceof NativeDocument);
  assert.equal(doc.textContent(doc.body()), 'main');
});

test('workers that end while their documents are alive', async () => {
  const keep = `
    const { parentPort } = require('node:worker_threads');
    const { NativeDocument, parseHtmlDocumentNative } = require(${moduleFile});
    globalThis.docs = [];
    for (let i = 0; i < 50; i++) {
      const doc = parseHtmlDocumentNative('<div>' + '<p class=c>x</p>'.repeat(2000) + '</div>');
      doc.querySelectorAll(doc.documentNode(), '.c');
      globalThis.docs.push(doc, new NativeDocument());
    }
  `;
  // Ending by running out of work, by process.exit() in the worker, and mid-loop by terminate().
  const byEnd = await runWorker(`${keep} parentPort.postMessage(globalThis.docs.length);`);
  assert.deepEqual(byEnd, { code: 0, message: 100 });
  const byExit = await runWorker(`${keep} parentPort.postMessage(globalThis.docs.length); process.exit(3);`);
  assert.deepEqual(byExit, { code: 3, message: 100 });
  const busy = new Worker(`${keep} require('node:worker_threads').parentPort.postMessage('ready'); for (;;) globalThis.docs.push(new NativeDocument());`, { eval: true });
  await new Promise((resolve) => busy.once('message', resolve));
  const code = await busy.terminate();
  assert.equal(code, 1);
  // The main thread carries on with documents of its own.
  const doc = new NativeDocument();
  doc.setInnerHtml(doc.body(), '<i>still here</i>');
  assert.equal(doc.textContent(doc.body()), 'still here');
});
