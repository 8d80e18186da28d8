// Scraping a page: parse it, query it with CSS selectors, read attributes and text.
//   node examples/scrape.js [page.html]
'use strict';
const fs = require('node:fs');
const { parseHtmlDocumentNative } = require('native-core');

const PAGE = `<!DOCTYPE html>
<html lang="en">
<head>
  <title>Corner Shop &ndash; Fruit</title>
  <meta name="description" content="Fresh fruit, delivered.">
  <link rel="canonical" href="https://shop.example/fruit">
</head>
<body>
  <nav><a href="/">Home</a> <a href="/fruit" class="current">Fruit</a></nav>
  <ul class="products">
    <li class="product" data-sku="A-1"><a href="/fruit/apples">Apples</a> <span class="price">2.10</span></li>
    <li class="product sale" data-sku="P-7"><a href="/fruit/pears">Pears</a> <span class="price">1.80</span></li>
    <li class="product" data-sku="F-3"><a href="figs">Figs <b>(dried)</b></a> <span class="price">4.50</span></li>
  </ul>
  <p>Questions? <a href="mailto:help@shop.example">Write to us</a>.</p>
</body>
</html>`;

const html = process.argv[2] ? fs.readFileSync(process.argv[2], 'utf8') : PAGE;
const doc = parseHtmlDocumentNative(html);
const root = doc.documentNode();

// Head data: one query per item; absent elements give null.
const title = doc.querySelector(root, 'title');
const description = doc.querySelector(root, 'meta[name="description"]');
const canonical = doc.querySelector(root, 'link[rel=canonical]');
console.log('title:', title === null ? '' : doc.textContent(title));
console.log('description:', description === null ? '' : doc.getAttribute(description, 'content'));
const base = (canonical !== null && doc.getAttribute(canonical, 'href')) || 'https://shop.example/';

// Rows: every product with its name, price, link and flags.
const products = doc.querySelectorAll(root, 'ul.products > li.product').map((li) => {
  const link = doc.querySelector(li, 'a[href]');
  const price = doc.querySelector(li, '.price');
  return {
    sku: doc.getAttribute(li, 'data-sku'),
    name: doc.textContent(link).trim(),
    price: Number(doc.textContent(price)),
    url: new URL(doc.getAttribute(link, 'href'), base).href,
    sale: doc.matchesSelector(li, '.sale'),
  };
});
for (const p of products) {
  console.log(`${p.sku}  ${p.name.padEnd(14)} ${p.price.toFixed(2)}  ${p.url}${p.sale ? '  (sale)' : ''}`);
}

// Every link on the page outside the navigation, resolved against the canonical URL.
const links = doc
  .querySelectorAll(root, 'a[href]')
  .filter((a) => doc.closest(a, 'nav') === null)
  .map((a) => new URL(doc.getAttribute(a, 'href'), base).href);
console.log('links:', links.join(' '));
