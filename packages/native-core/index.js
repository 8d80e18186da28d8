'use strict';
// Loads the compiled add-on. NATIVE_CORE_BUILD=Debug|Asan picks another variant.
const path = require('node:path');
const fs = require('node:fs');

function load() {
  const variants = process.env.NATIVE_CORE_BUILD ? [process.env.NATIVE_CORE_BUILD] : ['Release'];
  const tried = [];
  for (const v of variants) {
    const file = path.join(__dirname, 'build', v, 'native_core.node');
    tried.push(file);
    if (fs.existsSync(file)) return require(file);
  }
  throw new Error(`native-core: the add-on is not built (looked for ${tried.join(', ')}); run npm install`);
}

module.exports = load();
