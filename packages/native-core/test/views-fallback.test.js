'use strict';
// The TreeView cases with views turned off, as where the runtime refuses external
// buffers: every read goes through the methods, with the same results.
process.env.NATIVE_CORE_TREE_VIEWS = '0';
const native = require('..');

require('./views-cases')({ ...native, usesViews: false });
