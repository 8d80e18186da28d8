'use strict';
// native-core/dom against jsdom (a peer DOM, a devDependency): the same expressions on the
// same page give the same results, errors included. Each case is an expression over
// `document`; template contents' owner document is the one documented difference, left out.
const test = require('node:test');
const assert = require('node:assert/strict');
const { JSDOM } = require('jsdom');
const dom = require('../dom');

const html = '<!DOCTYPE html><div id=a class="x y"><p>one<b>two</b>three</p><!--c--><span title=t>s</span></div><template id=t><i>in</i></template><form id=f><input name=q><select><option>1</select></form><svg><circle r=1 /></svg>';
const cases = [
  'document.body.innerHTML',
  'document.getElementById("a").outerHTML',
  'document.getElementById("a").textContent',
  'document.getElementById("a").childNodes.length',
  '[...document.getElementById("a").children].map(e=>e.tagName).join()',
  'document.querySelector("svg").firstChild.tagName',
  'document.querySelector("svg").namespaceURI',
  'document.querySelector("circle").getAttribute("r")',
  'document.getElementById("t").content.firstChild.outerHTML',
  'document.getElementById("t").innerHTML',
  'document.getElementById("f").elements.length',
  'document.querySelector("select").options.length',
  '(()=>{const p=document.querySelector("p"); p.normalize(); p.firstChild.splitText(1); return p.childNodes.length})()',
  '(()=>{const d=document.createElement("div"); d.innerHTML="<table><tr><td>x"; return d.innerHTML})()',
  '(()=>{const d=document.createElement("div"); d.insertAdjacentHTML("afterbegin","<p>a</p>"); d.firstChild.insertAdjacentHTML("afterend","<i>"); return d.innerHTML})()',
  '(()=>{const s=document.querySelector("span"); s.replaceWith("a", document.createElement("em"), "b"); return document.getElementById("a").innerHTML})()',
  '(()=>{const a=document.getElementById("a"); return [a.compareDocumentPosition(document.body), document.body.compareDocumentPosition(a), a.contains(a.firstChild)].join()})()',
  '(()=>{const e=document.createElement("x"); e.setAttribute("B","1"); e.setAttributeNS(null,"C","2"); return e.outerHTML + e.getAttribute("c") + e.getAttribute("C")})()',
  '(()=>{const e=document.createElement("div"); e.dataset.fooBar="1"; e.dataset.x=2; return e.outerHTML + JSON.stringify(Object.keys(e.dataset))})()',
  '(()=>{const e=document.createElement("div"); e.className=" a  b a "; e.classList.add("c"); e.classList.replace("a","z"); return e.className + e.classList.length})()',
  '(()=>{const e=document.createElement("div"); e.className=Array.from({length:40},(_,i)=>"t"+(i%25)).join("  "); e.classList.add("t3","new","new","t30"); e.classList.remove("t1","t2","new"); e.classList.toggle("t4"); e.classList.replace("t5","t6"); return e.className + e.classList.length})()',
  '(()=>{const d=document.createElement("div"); d.innerHTML="<a id=x name=y></a><a id=y></a><a name=x></a><i name=z></i>"; return Object.getOwnPropertyNames(d.children).join()})()',
  // markup under an SVG or MathML context element is parsed as foreign content
  '(()=>{const s=document.querySelector("svg"); s.innerHTML="<linearGradient/><foreignObject><p>x</p></foreignObject>t<circle/>"; return s.innerHTML + [...s.querySelectorAll("*")].map(e=>e.namespaceURI.slice(-4)+e.localName).join()})()',
  '(()=>{const s=document.querySelector("svg"); s.innerHTML="<g></g>"; s.firstChild.insertAdjacentHTML("afterend","<clipPath/>"); s.insertAdjacentHTML("afterbegin","<textPath/>"); s.lastChild.outerHTML="<feBlend/>"; return s.innerHTML + s.lastChild.namespaceURI})()',
  '(()=>{const m=document.createElementNS("http://www.w3.org/1998/Math/MathML","math"); m.innerHTML="<mi><b>x</b><mglyph/></mi><mfrac></mfrac>"; const fo=document.createElementNS("http://www.w3.org/2000/svg","foreignObject"); fo.innerHTML="<circle/>"; return m.innerHTML + m.lastChild.namespaceURI + m.querySelector("b").namespaceURI + fo.firstChild.namespaceURI})()',
  '(()=>{const t=document.createTextNode("hello"); try{t.substringData(6,1)}catch(e){return e.name+e.code}})()',
  '(()=>{try{document.createElement("1")}catch(e){return e.name+e.code}})()',
  '(()=>{try{document.body.appendChild(document)}catch(e){return e.name+e.code}})()',
  'document.title',
  '(()=>{document.title="  New  t "; return document.title + document.head.innerHTML})()',
  'document.compatMode',
  'document.doctype.name + document.doctype.publicId',
  '(()=>{const f=document.createDocumentFragment(); f.append("a",document.createElement("b")); return f.childNodes.length + f.textContent})()',
  '(()=>{const c=document.getElementById("a").cloneNode(true); return c.isEqualNode(document.getElementById("a"))})()',
  'document.getElementsByTagName("P").length + "," + document.getElementsByTagName("CIRCLE").length + "," + document.getElementsByTagName("circle").length',
  'document.getElementsByClassName("y x").length',
  '(()=>{const d=document.implementation.createHTMLDocument("T"); return d.documentElement.outerHTML})()',
  '(()=>{const e=document.createElement("p"); e.toggleAttribute("hidden"); return e.hidden + e.outerHTML})()',
  '(()=>{const a=document.createAttribute("Foo"); a.value="v"; const e=document.createElement("p"); e.setAttributeNode(a); return e.outerHTML + a.ownerElement.tagName})()',
  '(()=>{const e=document.createElement("p"); e.innerHTML="<script>a<b</script><style>&</style>"; return e.innerHTML})()',
  '(()=>{const e=document.createElement("p"); e.textContent="a&b<c>\u00a0"; e.setAttribute("t","\\"&<>"); return e.outerHTML})()',
  '(()=>{const t=document.createElement("textarea"); t.textContent="<x>"; return t.outerHTML})()',
  'Object.prototype.toString.call(document.body.childNodes)+Object.prototype.toString.call(document.body)',
  '(()=>{const l=document.createElement("label"); l.innerHTML="<input id=z>"; document.body.append(l); return (l.control===document.getElementById("z")) + "" + document.getElementById("z").labels.length})()',
  '(()=>{const n=document.body.childNodes; const len=n.length; document.body.append("x"); return n.length-len})()',
  '(()=>{const d = document.createElement("div"); d.append(); d.prepend("a"); d.before("x"); return d.outerHTML})()',
  '(()=>{const d=document.createElement("div"); return [d.lookupNamespaceURI(null), d.isDefaultNamespace("http://www.w3.org/1999/xhtml")].join()})()',
  '(()=>{const pi=document.createProcessingInstruction("a","b"); return pi.nodeName+pi.nodeType})()',
  '(()=>{const e=document.createElementNS("http://www.w3.org/2000/svg","svg:g"); return e.tagName+e.prefix+e.localName})()',
  '(()=>{const e=document.createElementNS("http://www.w3.org/1999/xhtml","DIV"); return e.tagName+e.localName})()',
  '(()=>{const t=document.createElement("template"); t.innerHTML="<td>x"; return t.content.childNodes.length + t.innerHTML})()',

  '(()=>{const r=[]; const tryit=(f)=>{try{f();r.push("ok")}catch(e){r.push(e.name)}}; const d=document; const dt=d.implementation.createDocumentType("x","",""); tryit(()=>d.insertBefore(dt, d.doctype)); tryit(()=>d.replaceChild(dt, d.doctype)); tryit(()=>d.appendChild(d.createComment("x"))); tryit(()=>d.prepend(d.createElement("p"))); tryit(()=>d.documentElement.before("t")); tryit(()=>d.documentElement.after(d.createComment("z"))); tryit(()=>d.replaceChildren(d.createElement("html"))); return r.join()+d.childNodes.length})()',
  '(()=>{const r=[]; const tryit=(f)=>{try{f();r.push("ok")}catch(e){r.push(e.name)}}; const e=document.createElement("div"); tryit(()=>e.insertBefore(e, null)); tryit(()=>e.removeChild(document.body)); tryit(()=>e.replaceChild(e, e)); tryit(()=>e.appendChild(document.createAttribute("a"))); tryit(()=>e.setAttribute("a b","")); tryit(()=>e.classList.add("")); tryit(()=>e.insertAdjacentHTML("bogus","")); tryit(()=>e.querySelector("[")); tryit(()=>document.createTextNode("a").splitText(9)); return r.join()})()',
  '(()=>{const e=document.createElement("div"); e.innerHTML="<p>1</p><p>2</p>"; const c=e.getElementsByTagName("p"); const k=e.children; e.innerHTML+="<p>3</p>"; return c.length+""+k.length+c[2].textContent})()',
  '(()=>{const e=document.createElement("div"); e.innerHTML="a<!--b-->c"; e.firstChild.remove(); return e.innerHTML+e.childNodes.length})()',
  '(()=>{const a=document.getElementById("a"); const attrs=a.attributes; const id=attrs[0]; a.removeAttribute("id"); return attrs.length+id.value+(id.ownerElement===null)})()',
  '(()=>{const e=document.createElement("div"); e.setAttribute("data-a-b","1"); e.setAttribute("data-A","2"); return JSON.stringify(Object.keys(e.dataset))+e.dataset.aB})()',
  '(()=>{const t=document.createTextNode("abc"); t.replaceData(1,1,"XYZ"); t.insertData(0,"<"); t.deleteData(2,100); return t.data})()',
  '(()=>{const d=document.createElement("div"); d.innerHTML="<b>1</b><i>2</i>"; const [b,i]=d.children; b.after(i,b); return d.innerHTML})()',
  '(()=>{const d=document.createElement("div"); d.innerHTML="x"; d.firstChild.after("y"); d.normalize(); return d.childNodes.length+d.firstChild.data})()',
  '(()=>{const d=document.createElement("div"); d.innerHTML="<p>a</p>"; const p=d.firstChild; p.outerHTML="<i>b</i>c"; return d.innerHTML+(p.parentNode===null)})()',
  '(()=>{const s=document.createElement("select"); s.innerHTML="<optgroup><option>a</optgroup><option>b"; return s.options.length+s.innerHTML})()',
  '(()=>{const x=document.body.getElementsByTagName("*").length; const y=document.getElementsByTagName("*").length; return x+","+y})()',
  '(()=>{const f=document.getElementById("f"); return f.elements.q===f.querySelector("input")})()',
  'document.body.firstElementChild.nextElementSibling.tagName + document.body.childElementCount',
  '(()=>{const e=document.createElement("div"); e.id="q"; document.body.append(e); const r=document.getElementById("q")===e; e.remove(); return r + "" + document.getElementById("q")})()',
];

// Each expression runs on a fresh copy of the page in both DOMs.
function run(document, code) {
  try {
    return String(new Function('document', `return ${code}`)(document));
  } catch (e) {
    return `throws ${e.name}`;
  }
}

test('the same results as jsdom, expression by expression', () => {
  const differences = [];
  for (const code of cases) {
    const expected = run(new JSDOM(html).window.document, code);
    const actual = run(dom.parseHTML(html), code);
    if (actual !== expected) differences.push({ code, expected, actual });
  }
  assert.deepEqual(differences, []);
});
