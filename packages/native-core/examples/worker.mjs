// Using native-core from worker threads: each worker loads the module for itself and
// parses its own pages; only plain data (strings, numbers) crosses between threads,
// since a document and its nodes belong to the thread that made them.
//   node examples/worker.mjs [workers]
import { Worker, isMainThread, parentPort, workerData } from 'node:worker_threads';
import { parseHTML } from 'native-core/dom';

// Page i: a title and a list of i + 1 links.
function page(i) {
  const items = Array.from({ length: i + 1 }, (_, k) => `<li><a href="/p/${i}/${k}">item ${k}</a></li>`).join('');
  return `<!DOCTYPE html><title>Page ${i}</title><ul>${items}</ul>`;
}

// What a worker sends back for one page: data only.
function summarize(html) {
  const document = parseHTML(html);
  const links = document.querySelectorAll('ul > li > a[href]');
  return {
    title: document.title,
    links: links.length,
    last: links.length ? links[links.length - 1].getAttribute('href') : null,
  };
}

if (isMainThread) {
  const workers = Number(process.argv[2] || 2);
  const pages = Array.from({ length: 6 }, (_, i) => page(i));
  // Page i goes to worker i % workers.
  const jobs = Array.from({ length: workers }, (_, w) => pages.filter((_, i) => i % workers === w));
  const results = await Promise.all(
    jobs.map(
      (batch, w) =>
        new Promise((resolve, reject) => {
          const worker = new Worker(new URL(import.meta.url), { workerData: { batch, w } });
          worker.once('message', resolve);
          worker.once('error', reject);
          worker.once('exit', (code) => code !== 0 && reject(new Error(`worker ${w} exited with code ${code}`)));
        }),
    ),
  );
  for (const summary of results.flat().sort((a, b) => a.links - b.links)) {
    console.log(`${summary.title} (worker ${summary.worker}): ${summary.links} links, last ${summary.last}`);
  }
  // The main thread uses the module too, independently of the workers.
  console.log('main thread:', summarize(page(9)).links, 'links');
} else {
  const { batch, w } = workerData;
  parentPort.postMessage(batch.map((html) => ({ ...summarize(html), worker: w })));
}
