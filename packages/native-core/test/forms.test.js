'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { native, BASE, invalid, build } = require('./helpers');
const { NativeDocument } = native;

// Builds `desc` under body; returns the document and the refs ('$' attributes).
function fixture(...descs) {
  const doc = new NativeDocument();
  const refs = {};
  for (const desc of descs) doc.appendChild(doc.body(), build(doc, desc, refs));
  return { doc, refs };
}

test('formControlIds: own controls without a form attribute, then controls naming the form', () => {
  const { doc, refs } = fixture(
    ['input', { form: 'f', $: 'before' }],
    ['form', { id: 'f', $: 'f' },
      ['input', { $: 'plain' }],
      ['input', { form: '', $: 'emptyForm' }],
      ['input', { form: 'g' }],
      ['div', ['select', { $: 'select' }], ['label'], ['option']],
      ['form', { id: 'nested' }, ['textarea', { $: 'nested' }]],
      ['template', { $: 'tpl' }]],
    ['input', { form: 'f', $: 'after' }],
    ['button', { form: 'F' }],
    ['p', { form: 'f' }],
    ['fieldset', { form: 'f', $: 'fieldset' }, ['output', { form: 'f', $: 'output' }]],
  );
  doc.appendChild(doc.templateContent(refs.tpl), build(doc, ['input']));
  // Pointing at the form only counts from inside the document.
  const detached = build(doc, ['object', { form: 'f' }]);
  assert.equal(doc.parentNode(detached), null);
  const r = refs;
  assert.deepEqual(doc.formControlIds(r.f), [r.plain, r.emptyForm, r.select, r.nested, r.before, r.after, r.fieldset, r.output]);
  assert.deepEqual(doc.formControlIds(doc.parentNode(r.nested)), [r.nested], 'a nested form lists its own controls too');
});

test('formControlIds: a form without an id, and errors unless the node is a form', () => {
  const { doc, refs } = fixture(
    ['form', { $: 'f' }, ['object', { $: 'o' }], ['input', { form: 'x' }], ['button', { id: '', $: 'b' }]],
    ['input', { form: '' }],
    ['div', { $: 'div' }],
  );
  assert.deepEqual(doc.formControlIds(refs.f), [refs.o, refs.b]);
  const emptyId = build(doc, ['form', { id: '' }, ['input', { $: 'i' }]], refs);
  doc.appendChild(doc.body(), emptyId);
  assert.deepEqual(doc.formControlIds(emptyId), [refs.i]);
  const text = doc.createTextNode('form');
  for (const node of [refs.div, text, doc.documentNode(), BASE + 999])
    assert.throws(() => doc.formControlIds(node), invalid(node - BASE));
});

test('labelControlId: a non-empty for wins, else the first labelable descendant', () => {
  const { doc, refs } = fixture(
    ['div', { id: 'd', $: 'div' }],
    ['input', { id: 'i', $: 'idInput' }],
    ['label', { for: 'x', $: 'missing' }, 'A', ['input']],
    ['label', { for: '', $: 'emptyFor' }, 'A', ['span', ['input', { type: 'hidden' }], ['meter', { $: 'meter' }]]],
    ['label', { for: 'd', $: 'toDiv' }],
    ['label', { for: 'i', $: 'toInput' }, ['button']],
    ['label', { $: 'none' }, 'text', ['label', ['progress', { $: 'progress' }]]],
    ['label', { $: 'empty' }],
  );
  const cases = [
    ['for naming no element', refs.missing, null],
    ['empty for', refs.emptyFor, refs.meter],
    ['for naming a div', refs.toDiv, refs.div],
    ['for naming an input', refs.toInput, refs.idInput],
    ['nested label is searched through', refs.none, refs.progress],
    ['nothing labelable', refs.empty, null],
  ];
  for (const [name, label, expected] of cases) assert.equal(doc.labelControlId(label), expected, name);
  // `for` is resolved against the document: a detached target is not found.
  build(doc, ['div', ['label', { for: 'q', $: 'q' }], ['input', { id: 'q' }]], refs);
  assert.equal(doc.labelControlId(refs.q), null);
  for (const node of [refs.div, BASE + 999]) assert.throws(() => doc.labelControlId(node), invalid(node - BASE));
});

test('labelIdsForControl: labels by for and by wrapping, in document order', () => {
  const { doc, refs } = fixture(
    ['label', { for: 'c', $: 'byFor' }],
    ['label', { $: 'wrap' }, ['span', 'x', ['input', { id: 'c', $: 'c' }]]],
    ['label', { for: '', $: 'emptyForWrap' }, ['input', { id: 'c2', $: 'c2' }]],
    ['label', { $: 'second' }, ['input', { $: 'first' }], ['input', { $: 'notFirst' }]],
    ['label', { $: 'outer' }, ['label', { $: 'inner' }, ['textarea', { $: 'ta' }]]],
    ['label', { $: 'outer2' }, ['select'], ['label', { $: 'inner2' }, ['output', { $: 'out' }]]],
    ['label', { for: 'c', $: 'byFor2' }],
    ['label', { $: 'hiddenFirst' }, ['input', { type: 'Hidden' }], ['button', { $: 'btn' }]],
  );
  const cases = [
    ['for and wrapping', refs.c, [refs.byFor, refs.wrap, refs.byFor2]],
    ['empty for counts as none', refs.c2, [refs.emptyForWrap]],
    ['only the first labelable is labelled', refs.first, [refs.second]],
    ['no label', refs.notFirst, []],
    ['nested labels both wrap', refs.ta, [refs.outer, refs.inner]],
    ['an earlier labelable shadows the outer label', refs.out, [refs.inner2]],
    ['hidden inputs are skipped', refs.btn, [refs.hiddenFirst]],
  ];
  for (const [name, control, expected] of cases) assert.deepEqual(doc.labelIdsForControl(control), expected, name);
});

test('labelIdsForControl: ids must resolve to the control, labels must be connected', () => {
  const { doc, refs } = fixture(
    ['span', { id: 'dup' }],
    ['label', { for: 'dup' }],
    ['input', { id: 'dup', $: 'second' }],
    ['input', { $: 'noId' }],
    ['label', { for: '' }],
  );
  // The id lookup finds the span first, so the label does not name the input.
  assert.deepEqual(doc.labelIdsForControl(refs.second), []);
  assert.deepEqual(doc.labelIdsForControl(refs.noId), []);
  // A label outside the document is not examined.
  const detached = build(doc, ['label', { $: 'dl' }, ['input', { $: 'di' }]], refs);
  assert.deepEqual(doc.labelIdsForControl(refs.di), []);
  assert.equal(doc.labelControlId(detached), refs.di);
  const kinds = [
    build(doc, ['input', { type: 'HIDDEN' }]),
    build(doc, ['div']),
    build(doc, ['label']),
    doc.createTextNode('input'),
    BASE + 999,
  ];
  for (const node of kinds) assert.throws(() => doc.labelIdsForControl(node), invalid(node - BASE));
  for (const name of ['button', 'meter', 'output', 'progress', 'select', 'textarea'])
    assert.deepEqual(doc.labelIdsForControl(build(doc, [name])), [], name);
  assert.deepEqual(doc.labelIdsForControl(build(doc, ['input', { type: 'text' }])), []);
});

test('optionElementIds, customElementCandidateIds and windowNamedPropertyCandidateIds', () => {
  const { doc, refs } = fixture(
    ['select', { $: 'sel' },
      ['option', { $: 'o1' }],
      ['optgroup', ['option', { $: 'o2' }]],
      ['template', { $: 'tpl' }]],
    ['my-el', { $: 'custom', id: '' }, ['-', { $: 'dash' }], ['div', { id: 'x', $: 'x' }]],
    ['form', { $: 'form' }, ['x-', { $: 'xdash', id: 'y' }]],
  );
  doc.appendChild(doc.templateContent(refs.tpl), build(doc, ['option']));
  assert.deepEqual(doc.optionElementIds(refs.sel), [refs.o1, refs.o2]);
  assert.deepEqual(doc.optionElementIds(refs.o1), []);
  assert.deepEqual(doc.optionElementIds(doc.createTextNode('option')), []);
  const d = doc.documentNode();
  assert.deepEqual(doc.customElementCandidateIds(d), [refs.custom, refs.dash, refs.xdash]);
  assert.deepEqual(doc.customElementCandidateIds(refs.custom), [refs.custom, refs.dash]);
  assert.deepEqual(doc.customElementCandidateIds(refs.sel), []);
  assert.deepEqual(doc.windowNamedPropertyCandidateIds(d), [refs.x, refs.form, refs.xdash]);
  assert.deepEqual(doc.windowNamedPropertyCandidateIds(refs.form), [refs.form, refs.xdash]);
  assert.deepEqual(doc.windowNamedPropertyCandidateIds(refs.custom), [refs.x]);
  for (const call of ['optionElementIds', 'customElementCandidateIds', 'windowNamedPropertyCandidateIds'])
    assert.throws(() => doc[call](BASE + 999), invalid(999));
});

test('form and label lookups on a chain a million elements deep', () => {
  const doc = new NativeDocument();
  const depth = 1_000_000;
  // Built from the leaf up: label > form > (div ...) > input.
  const input = doc.createElement('input');
  doc.setAttribute(input, 'id', 'deep');
  let node = input;
  for (let i = 2; i < depth; i++) {
    const parent = doc.createElement('div');
    doc.appendChild(parent, node);
    node = parent;
  }
  const form = doc.createElement('form');
  doc.appendChild(form, node);
  const label = doc.createElement('label');
  doc.appendChild(label, form);
  doc.appendChild(doc.body(), label);
  const byFor = doc.createElement('label');
  doc.setAttribute(byFor, 'for', 'deep');
  doc.appendChild(doc.body(), byFor);
  assert.deepEqual(doc.formControlIds(form), [input]);
  assert.equal(doc.labelControlId(label), input);
  assert.equal(doc.labelControlId(byFor), input);
  assert.deepEqual(doc.labelIdsForControl(input), [label, byFor]);
  assert.deepEqual(doc.windowNamedPropertyCandidateIds(label), [form, input]);
  assert.deepEqual(doc.optionElementIds(label), []);
});
