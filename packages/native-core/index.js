'use strict';
// Loads the compiled add-on: a local build (build/Release, made by `npm install` in a
// checkout or by a source build of the package) first, then the prebuilt binary shipped
// for this platform. NATIVE_CORE_BUILD=Release|Debug|Asan loads that local build only.
const path = require('node:path');
const fs = require('node:fs');

const platform = `${process.platform}-${process.arch}`;

function candidates() {
  const forced = process.env.NATIVE_CORE_BUILD;
  if (forced) return [path.join(__dirname, 'build', forced, 'native_core.node')];
  return [
    path.join(__dirname, 'build', 'Release', 'native_core.node'),
    path.join(__dirname, 'prebuilds', platform, 'native_core.node'),
  ];
}

function load() {
  const tried = [];
  for (const file of candidates()) {
    if (!fs.existsSync(file)) {
      tried.push(`${file}: not found`);
      continue;
    }
    try {
      return require(file);
    } catch (e) {
      // A binary for another libc or an older system library: try the next one.
      tried.push(`${file}: ${String(e.message).split('\n')[0].replace(`${file}: `, '')}`);
    }
  }
  throw new Error(
    `native-core: no loadable add-on for ${platform}. Tried:\n` +
      tried.map((t) => `  ${t}\n`).join('') +
      'Build it from source with `npm rebuild native-core` (needs CMake >= 3.20 and g++ >= 12), ' +
      'or run `npm install` in a checkout of the repository.',
  );
}

// The add-on's exports, except its '_' helpers, plus the parse functions and the tree
// views built on them. The views' buffers stay inside TreeView (js/tree-view.js): writes
// into them would corrupt the store.
const native = load();
const api = {};
for (const name of Object.keys(native)) if (!name.startsWith('_')) api[name] = native[name];
Object.assign(api, require('./js/parse.js').create(native));
Object.assign(api, require('./js/tree-view.js').create(native));
// Documents parsed as their text arrives: createDocumentParser, createDocumentStream.
Object.assign(api, require('./js/stream.js')(native));
module.exports = api;
