// Editing a document: fill a table from a <template>, insert and replace markup,
// set inner HTML, strip scripts, and serialize the result.
//   node examples/edit.js
'use strict';
const { parseHtmlDocumentNative } = require('native-core');

const doc = parseHtmlDocumentNative(`<!DOCTYPE html>
<title>Orders</title>
<main>
  <h1>Orders</h1>
  <div id="status">loading…</div>
  <table><tbody id="rows"></tbody></table>
  <template id="row"><tr><td class="id"></td><td class="item"></td><td class="qty"></td></tr></template>
  <script>trackPageView()</script>
</main>
<footer></footer>`);
const root = doc.documentNode();
const $ = (selector, scope = root) => doc.querySelector(scope, selector);

// 1. One row per order, cloned from the template's content (not from the template itself).
const orders = [
  { id: 17, item: 'Apples & pears', qty: 3 },
  { id: 18, item: '<Figs>', qty: 1 },
];
const rowTemplate = doc.firstElementChild(doc.templateContent($('#row')));
const rows = $('#rows');
for (const order of orders) {
  const tr = doc.cloneNode(rowTemplate, true);
  doc.setAttribute(tr, 'data-order', String(order.id));
  doc.setTextContent($('.id', tr), String(order.id)); // text is escaped on output
  doc.setTextContent($('.item', tr), order.item);
  doc.setTextContent($('.qty', tr), String(order.qty));
  doc.appendChild(rows, tr);
}

// 2. Markup in: a table row parsed in the context of a tbody, moved to the end of the rows.
const total = doc.createHtmlFragment('<tr class="total"><td colspan="2">Total</td><td>4</td></tr>', 'tbody');
doc.appendDocumentFragment(rows, total);

// 3. Replace the status placeholder by parsed markup, and insert a notice before the table.
doc.replaceWithHtmlFragment($('#status'), '<p class="ok">2 orders</p>', 'main');
doc.insertHtmlFragment($('main'), $('table'), '<p class="note">Prices incl. tax</p>', 'main');

// 4. Inner HTML: the footer's content replaced in one call.
doc.setInnerHtml($('footer'), 'Printed <time datetime="2024-05-01">1 May</time>');

// 5. Strip scripts; removed nodes stay valid, detached, and can be serialized on their own.
const removed = doc.querySelectorAll(root, 'script').map((s) => {
  doc.removeChild(doc.parentNode(s), s);
  return doc.serializeNode(s);
});

// 6. An edited copy: a deep clone is independent of the original.
const copy = doc.cloneNode($('table'), true);
doc.setAttribute(copy, 'class', 'copy');
doc.removeChild($('tbody', copy), $('tr.total', copy));

console.log(doc.serializeChildren($('main')).replace(/\n\s*/g, '\n').trim());
console.log(doc.serializeNode($('footer')));
console.log('removed:', removed.join(' '));
console.log('copy rows:', doc.querySelectorAll(copy, 'tr').length, 'original rows:', doc.querySelectorAll(rows, 'tr').length);
