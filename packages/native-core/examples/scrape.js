// Scraping a page: parse it, query it with CSS selectors, read attributes and text.
//   node examples/scrape.js [page.html]
'use strict';
const fs = require('node:fs');
const { parseHTML } = require('native-core/dom');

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
const document = parseHTML(html);

// Head data: absent elements give null.
const description = document.querySelector('meta[name="description"]');
const canonical = document.querySelector('link[rel=canonical]');
console.log('title:', document.title);
console.log('description:', description?.getAttribute('content') ?? '');
const base = canonical?.getAttribute('href') || 'https://shop.example/';

// Rows: every product with its name, price, link and flags.
const products = [...document.querySelectorAll('ul.products > li.product')].map((li) => {
  const link = li.querySelector('a[href]');
  return {
    sku: li.dataset.sku,
    name: link.textContent.trim(),
    price: Number(li.querySelector('.price').textContent),
    url: new URL(link.getAttribute('href'), base).href,
    sale: li.classList.contains('sale'),
  };
});
for (const p of products) {
  console.log(`${p.sku}  ${p.name.padEnd(14)} ${p.price.toFixed(2)}  ${p.url}${p.sale ? '  (sale)' : ''}`);
}

// Every link on the page outside the navigation, resolved against the canonical URL.
const links = [...document.querySelectorAll('a[href]')]
  .filter((a) => a.closest('nav') === null)
  .map((a) => new URL(a.getAttribute('href'), base).href);
console.log('links:', links.join(' '));
