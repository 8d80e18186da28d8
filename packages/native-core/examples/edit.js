// Editing a page: fill a table from a <template>, insert and replace markup, set inner
// HTML, strip scripts, and save the result (inline styles and scripts stay as written).
//   node examples/edit.js
'use strict';
const { parseHTML, serialize } = require('native-core/dom');

const document = parseHTML(`<!DOCTYPE html>
<title>Orders</title>
<style>td.qty > b { color: red }</style>
<main>
  <h1>Orders</h1>
  <div id="status">loading…</div>
  <table><tbody id="rows"></tbody></table>
  <template id="row"><tr><td class="id"></td><td class="item"></td><td class="qty"></td></tr></template>
  <script>trackPageView()</script>
</main>
<footer></footer>
<script>if (window.orders && orders.length > 0) render("&")</script>`);
const $ = (selector, scope = document) => scope.querySelector(selector);

// 1. One row per order, cloned from the template's content (not from the template itself).
const orders = [
  { id: 17, item: 'Apples & pears', qty: 3 },
  { id: 18, item: '<Figs>', qty: 1 },
];
const rowTemplate = $('#row').content.firstElementChild;
const rows = $('#rows');
for (const order of orders) {
  const tr = rowTemplate.cloneNode(true);
  tr.dataset.order = String(order.id);
  $('.id', tr).textContent = String(order.id); // text is escaped on output
  $('.item', tr).textContent = order.item;
  $('.qty', tr).textContent = String(order.qty);
  rows.append(tr);
}

// 2. Markup in: a table row parsed in the context of the tbody, at its end.
rows.insertAdjacentHTML('beforeend', '<tr class="total"><td colspan="2">Total</td><td>4</td></tr>');

// 3. Replace the status placeholder by markup, and insert a notice before the table.
$('#status').outerHTML = '<p class="ok">2 orders</p>';
$('table').insertAdjacentHTML('beforebegin', '<p class="note">Prices incl. tax</p>');

// 4. Inner HTML: the footer's content replaced in one assignment.
$('footer').innerHTML = 'Printed <time datetime="2024-05-01">1 May</time>';

// 5. Strip the scripts inside main; removed nodes stay usable, detached.
const removed = [...document.querySelectorAll('main script')].map((script) => {
  script.remove();
  return script.outerHTML;
});

// 6. An edited copy: a deep clone is independent of the original.
const copy = $('table').cloneNode(true);
copy.className = 'copy';
$('tr.total', copy).remove();

console.log($('main').innerHTML.replace(/\n\s*/g, '\n').trim());
console.log($('footer').outerHTML);
console.log('removed:', removed.join(' '));
console.log('copy rows:', copy.querySelectorAll('tr').length, 'original rows:', rows.querySelectorAll('tr').length);

// 7. The saved page: the style and the remaining script keep their text as written.
const saved = serialize(document);
console.log(saved.match(/<style>.*<\/style>/)[0]);
console.log(saved.match(/<script>.*<\/script>/)[0]);
