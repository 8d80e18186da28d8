// Types of the ES module entry (dom/index.mjs): the declarations of dom/index.d.ts, named and as default.
import * as dom from './index.js';

export * from './index.js';
export default dom;
