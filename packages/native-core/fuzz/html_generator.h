// html_generator.h: a structure-aware HTML generator driven by the fuzzer's bytes: the
// grammar of scripts/html-generator.js (nested and misnested formatting elements, tables
// with stray text and tags, SVG and MathML with integration points, templates in odd
// places, raw text, character references of every form, stray end tags, repeated
// html/head/body), so that mutations of a few bytes change the document's structure.
#pragma once

#include <string>
#include <string_view>

#include "fuzz_input.h"

namespace nc::fuzz {

// Turns a stream of input draws into one HTML string that is often malformed. document() writes an
// optional prologue and hands over to content(), which picks constructs by weight and recurses
// through inner(), table() and foreign() until the input runs out, the budget is spent or the
// depth limit turns nesting into text. The emitters append to the shared out_ and draw from the
// shared in_, so the order of draws decides the document: adding, moving or dropping one gives
// saved inputs another meaning. Changing a list's length does the same, because that length bounds
// its draw.
class HtmlGenerator {
 public:
  // Holds the caller's Input by reference, so it must outlive the generator, and bytes drawn here
  // are used up for the caller as well.
  explicit HtmlGenerator(Input& in) : in_(in) {}

  // Clears the buffer first, so a second call starts a new document from wherever the input
  // stands. The html and body tags opened here get no end tag of their own; one appears only if
  // content() happens to emit it.
  std::string document() {
    out_.clear();
    if (chance(6)) out_ += pick(doctypes);
    if (chance(3)) open("html");
    if (chance(3)) out_ += pick(heads);
    if (chance(3)) open("body");
    content(1 + in_.below(12), 0);
    return out_;
  }

 private:
  // N is deduced from the array, so the bound follows the list when entries are added. The view
  // returned points into static storage and stays valid.
  template <std::size_t N>
  std::string_view pick(const std::string_view (&list)[N]) {
    return list[in_.below(N)];
  }
  // The argument is in tenths: chance(3) holds for draws 0, 1 and 2 out of 0 to 9.
  bool chance(unsigned tenths) { return in_.below(10) < tenths; }

  static constexpr std::string_view formatting[] = {"a",    "b", "big",   "code",   "em",     "font", "i",
                                                    "nobr", "s", "small", "strike", "strong", "tt",   "u"};
  static constexpr std::string_view blocks[] = {
      "div",    "p",    "ul",      "ol",         "li",      "dl",       "dt",     "dd",      "h1",
      "h2",     "pre",  "listing", "blockquote", "section", "address",  "center", "details", "summary",
      "figure", "main", "menu",    "form",       "button",  "fieldset", "dir",    "hgroup",  "search"};
  static constexpr std::string_view inlines[] = {"span",      "label", "abbr", "q",  "sub", "var",
                                                 "custom-el", "ruby",  "rb",   "rt", "rp",  "rtc"};
  // Includes image, which an HTML parser renames to img outside foreign content.
  static constexpr std::string_view voids[] = {"br",    "img",    "hr",  "input", "wbr",  "area", "embed", "keygen",
                                               "param", "source", "col", "meta",  "link", "base", "image"};
  static constexpr std::string_view table_parts[] = {"caption", "colgroup", "col", "tbody", "thead",
                                                     "tfoot",   "tr",       "td",  "th"};
  // In textarea and title character references are still decoded; in script and style they are
  // not. noscript is raw text only when scripting is on.
  static constexpr std::string_view raw[] = {"script", "style",   "textarea", "title",   "xmp",
                                             "iframe", "noembed", "noframes", "noscript"};
  // Pieces that look like markup but should stay text, such as the cut-off end tag. After
  // "<!--<script>" inside a script, the next </script> closes just the inner level, so the script
  // runs on past it.
  static constexpr std::string_view raw_texts[] = {"x",        "</",    "</scrip", "<!--",  "-->",
                                                   "<script>", "&amp;", "</p>",    "a<b>c", "<!--<script>"};
  // foreignObject appears in two spellings because the parser has to restore the camel case. It,
  // desc and title are points where HTML content resumes inside SVG, and font leaves SVG only when
  // it carries color, face or size.
  static constexpr std::string_view svg_tags[] = {"svg",      "g",     "path",     "foreignObject",  "foreignobject",
                                                  "desc",     "title", "clipPath", "linearGradient", "feBlend",
                                                  "textPath", "text",  "font",     "image"};
  // mi, mo, mn, ms and mtext take HTML content, with mglyph and malignmark as the exceptions that
  // stay MathML; annotation-xml takes HTML depending on its encoding attribute.
  static constexpr std::string_view math_tags[] = {
      "math",           "mi",   "mo",        "mn",        "ms", "mtext", "mglyph", "malignmark",
      "annotation-xml", "mrow", "semantics", "annotation"};
  // ID and CLASS repeat id and class once the tokenizer lowercases names, which, like drawing one
  // name twice, exercises the rule that the first duplicate wins.
  static constexpr std::string_view attr_names[] = {
      "id",      "class",         "title",      "href",     "name",  "type",        "value",    "lang",  "style",
      "viewBox", "definitionURL", "xlink:href", "xml:lang", "xmlns", "xmlns:xlink", "encoding", "color", "face",
      "size",    "checked",       "selected",   "disabled", "for",   "ID",          "CLASS",    "a",     "z"};
  // Some values matter only with a certain name: hidden with type on an input inside a table,
  // text/html with encoding on annotation-xml. The uppercase forms test that those comparisons
  // ignore case.
  static constexpr std::string_view attr_values[] = {
      "",  "x",   "a b", "text/html", "application/xhtml+xml", "TEXT/HTML", "hidden", "HIDDEN", "en", "c1",
      "#", "red", "1",   "+2"};
  // Mixes complete, unterminated, unknown and out-of-range references. "&noti" has the known
  // prefix "&not": in text the prefix is decoded and the i kept, in an attribute value it stays as
  // written. 99999999999 does not fit in 32 bits, so a decoder must guard its accumulator.
  static constexpr std::string_view refs[] = {
      "&amp;", "&lt;",     "&gt;",   "&quot;",   "&nbsp;",     "&notin;",         "&noti",
      "&not",  "&amp",     "&AMP;",  "&aacute",  "&fjlig;",    "&NotEqualTilde;", "&acE;",
      "&xxx;", "&;",       "&",      "&#",       "&#x",        "&#65;",           "&#x41;",
      "&#0;",  "&#128;",   "&#x9F;", "&#xD800;", "&#x110000;", "&#99999999999;",  "&#x1F600;",
      "&#13;", "&#xFFFE;", "&#65"};
  // The NUL entry needs its explicit length, since a view built from the bare literal would stop
  // at the NUL and be empty. The multi-byte entries are UTF-8 sequences of two, three and four
  // bytes, while \xFF can occur in no valid UTF-8.
  static constexpr std::string_view texts[] = {"x",
                                               "hello",
                                               " ",
                                               "\n",
                                               "\t",
                                               "  a  ",
                                               "A",
                                               "\xC3\xA9",
                                               "\xE4\xB8\xAD",
                                               "\xF0\x9F\x98\x80",
                                               "<",
                                               ">",
                                               "=",
                                               "\"",
                                               "'",
                                               "/",
                                               "-",
                                               "--",
                                               "\r\n",
                                               "\r",
                                               "\f",
                                               std::string_view("\0", 1),
                                               "\xC2\xA0",
                                               "\xFF"};
  static constexpr std::string_view declarations[] = {
      "<!--c-->", "<!---->", "<!-- a -- b -->", "<!--->",        "<!-->",     "<!",
      "<?pi?>",   "</ x>",   "<!DOCTYPE html>", "<![CDATA[x]]>", "<![CDATA[", "]]>"};
  // End tags that may have nothing to close. Some still act: a lone </p> makes an empty paragraph
  // and </br> becomes a br element.
  static constexpr std::string_view stray_closers[] = {
      "br",     "p",    "table", "tr", "td",  "html", "body", "head",    "template", "svg",   "math",
      "select", "form", "b",     "a",  "div", "li",   "h1",   "caption", "colgroup", "tbody", "option"};
  // After plaintext the tokenizer reads the rest of the document as text, so whatever the
  // generator adds later is no longer markup.
  static constexpr std::string_view reopened[] = {"html",     "body",      "head",     "frameset", "frame",
                                                  "noframes", "plaintext", "marquee",  "object",   "applet",
                                                  "select",   "option",    "optgroup", "hr"};
  static constexpr std::string_view shapes[] = {"<a href=x>",
                                                "<p><table>",
                                                "<li><ul><li>",
                                                "<dd><dt>",
                                                "<button><button>",
                                                "<form><form>",
                                                "<h1><h2>",
                                                "<nobr><nobr>",
                                                "<pre>\n",
                                                "<textarea>\n",
                                                "<select><option>a<option>b",
                                                "<table><tr><td><table>"};
  // The doctype decides the parser's mode: the first two and the legacy-compat one give standards
  // mode, the others quirks mode, as does having none. It shows in "<p><table>", where the table
  // closes the paragraph only outside quirks mode.
  static constexpr std::string_view doctypes[] = {"<!DOCTYPE html>",
                                                  "<!doctype html>",
                                                  "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">",
                                                  "<!DOCTYPE html SYSTEM \"about:legacy-compat\">",
                                                  "<!DOCTYPE>",
                                                  "<!DOCTYPE html PUBLIC \"-//W3O//DTD W3 HTML Strict 3.0//EN//\">"};
  // The first and last entries leave the head open, so the parser has to close it when body
  // content arrives.
  static constexpr std::string_view heads[] = {"<head>", "<head><title>t</title></head>",
                                               "<head><meta charset=utf-8><template>x</template></head>",
                                               "<head><style>p{}</style>"};

  void text() {
    for (unsigned n = 1 + in_.below(3); n > 0; --n) out_ += chance(3) ? pick(refs) : pick(texts);
  }
  void attributes() {
    // Returning here also skips the trailing slash below, so about half of the tags are bare.
    if (chance(5)) return;
    for (unsigned n = 1 + in_.below(3); n > 0; --n) {
      out_ += ' ';
      out_ += pick(attr_names);
      if (chance(2)) continue;
      // Index 0 or 2 gives a double quote, 1 a single quote and 3 the NUL that stands for no
      // quote. No entry of refs or attr_values holds a quote character, so a quoted value cannot
      // end early.
      const char quote = "\"'\"\0"[in_.below(4)];
      out_ += '=';
      if (quote) out_ += quote;
      if (chance(2)) out_ += pick(refs);
      out_ += pick(attr_values);  // unquoted, a value with a space makes two attributes
      if (quote) out_ += quote;
    }
    // The leading space keeps the slash out of an unquoted value, where it would be read as part
    // of the value.
    if (in_.below(20) == 0) out_ += " /";
  }
  void open(std::string_view name) {
    out_ += '<';
    // One tag in ten is written in capitals to test name folding. Subtracting 32 maps a (97) to A
    // (65); hyphens and letters already in capitals pass unchanged.
    if (in_.below(10) == 0) {
      for (char c : name) out_ += (c >= 'a' && c <= 'z') ? char(c - 32) : c;
    } else {
      out_ += name;
    }
    attributes();
    out_ += '>';
  }
  void close(std::string_view name) {
    out_ += "</";
    out_ += name;
    out_ += '>';
  }
  // The limit that ends recursion: content() runs at depths 0 to 8, and at 8 this writes text. A
  // nested budget of 0 is possible and leaves the element empty.
  void inner(unsigned depth) {
    if (depth < 8) content(in_.below(4), depth + 1);
    else text();
  }

  // The budget counts constructs, not bytes. The input is checked between constructs, so one
  // already begun is finished even if the bytes run out inside it.
  void content(unsigned budget, unsigned depth) {
    while (budget-- > 0 && !in_.empty()) {
      // The bounds below are cumulative percentages: k < 14 gives text 14 in 100, k < 30 gives
      // formatting the next 16. Widening one band therefore takes from its neighbour unless the
      // later bounds move too.
      const unsigned k = in_.below(100);
      if (k < 14) {
        text();
      } else if (k < 30) {
        // Both names are drawn before the case is chosen, so b uses up input even in the cases
        // that ignore it.
        const std::string_view a = pick(formatting), b = pick(formatting);
        switch (in_.below(4)) {
          case 0:
            open(a);
            inner(depth);
            close(a);
            break;
          // Misnesting such as <b><i>..</b>..</i>, which sends the parser through the adoption
          // agency algorithm.
          case 1:
            open(a);
            open(b);
            inner(depth);
            close(a);
            inner(depth);
            close(b);
            break;
          case 2:
            open(a);
            inner(depth);
            break;
          // Four equal tags exceed the three identical entries the parser keeps in its list of
          // active formatting elements. Attributes are drawn per tag, so they may differ and all
          // four then count. One end tag leaves three open.
          default:
            for (int i = 0; i < 4; ++i) open(a);
            inner(depth);
            close(a);
            break;
        }
      } else if (k < 44) {
        const std::string_view t = pick(blocks);
        open(t);
        inner(depth);
        if (chance(7)) close(t);
      } else if (k < 50) {
        open(pick(inlines));
        inner(depth);
        // The end tag is span whatever was opened, so after <ruby> it matches nothing opened here
        // and ruby stays open.
        if (chance(7)) close("span");
      } else if (k < 56) {
        open(pick(voids));
        if (chance(1)) close(pick(voids));
      } else if (k < 66) {
        table(depth);
      } else if (k < 72) {
        foreign(depth);
      } else if (k < 76) {
        open("template");
        if (chance(5)) table(depth);
        else inner(depth);
        if (chance(8)) close("template");
      } else if (k < 81) {
        const std::string_view t = pick(raw);
        open(t);
        out_ += pick(raw_texts);
        // Left unclosed, the element takes in what follows as text until a matching end tag turns
        // up.
        if (chance(8)) close(t);
      } else if (k < 84) {
        open("select");
        if (chance(5)) out_ += "<option>a<option>b";
        else inner(depth);
        if (chance(7)) close("select");
      } else if (k < 87) {
        out_ += pick(declarations);
      } else if (k < 94) {
        close(chance(5) ? pick(stray_closers) : pick(formatting));
      } else if (k < 97) {
        open(pick(reopened));
      } else {
        out_ += pick(shapes);
      }
    }
  }

  // Up to four pieces, with cells and sections mostly left unclosed. Text or a formatting tag
  // directly inside the table is what the parser has to move out in front of it (foster
  // parenting).
  void table(unsigned depth) {
    open("table");
    for (unsigned n = in_.below(5); n > 0; --n) {
      const unsigned k = in_.below(10);
      if (k < 3) open(pick(table_parts));
      else if (k < 5) {
        out_ += "<tr><td>";
        inner(depth);
      } else if (k < 6) text();
      else if (k < 7) close(pick(table_parts));
      else if (k < 8) open(pick(formatting));
      else if (k < 9) {
        out_ += "<caption>";
        text();
      } else out_ += "<tr><th>h</th><td>d</td></tr>";
    }
    if (chance(8)) close("table");
  }

  void foreign(unsigned depth) {
    // Fixed for the whole call, so names come from one vocabulary and the last end tag fits the
    // first tag; the two mix through inner().
    const bool svg = chance(6);
    open(svg ? "svg" : "math");
    for (unsigned n = in_.below(5); n > 0; --n) {
      const std::string_view t = svg ? pick(svg_tags) : pick(math_tags);
      const unsigned k = in_.below(10);
      if (k < 4) {
        open(t);
        if (chance(5)) text();
        if (chance(6)) close(t);
      } else if (k < 5) {
        out_ += '<';
        out_ += t;
        attributes();
        // After an unquoted value the slash joins that value, as in <g id=x/>, and the tag is then
        // not self-closing.
        out_ += "/>";
      } else if (k < 6) {
        // Text in foreign content, but a bogus comment if an earlier piece has already led the
        // parser back to HTML.
        out_ += "<![CDATA[x]]>";
      } else if (k < 8) {
        // Some HTML names, such as div and p, make the parser leave the foreign subtree; others,
        // such as section, become foreign elements.
        open(pick(blocks));
      } else if (k < 9) {
        inner(depth);
      } else {
        close(t);
      }
    }
    if (chance(7)) close(svg ? "svg" : "math");
  }

  Input& in_;
  std::string out_;
};

}  // namespace nc::fuzz
