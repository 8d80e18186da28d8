// Types of the ES module entry (index.mjs): the declarations of index.d.ts, named and as default.
import * as native from './index.js';

export * from './index.js';
export default native;
