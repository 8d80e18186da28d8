// tree_builder_foreign.h: the tree construction dispatcher and the rules for parsing
// tokens in foreign content (SVG and MathML). Included by tree_builder.h.
#pragma once

namespace html {

template <TreeSink Sink>
typename TreeBuilder<Sink>::Step TreeBuilder<Sink>::dispatch(Token& t) {
  // "Tree construction dispatcher": the insertion mode unless the adjusted current node
  // is foreign and the token does not enter an integration point.
  if (open_.empty()) return process_in_mode(mode_, t);
  const Entry& node = context_ && open_.size() == 1 ? *context_ : open_.current();
  if (node.ns == Namespace::Html || t.kind == TokenKind::EndOfFile) return process_in_mode(mode_, t);
  const bool start = t.kind == TokenKind::StartTag;
  const bool chars = t.kind == TokenKind::Character;
  if (node.is(Category::MathMlTextIntegrationPoint) &&
      ((start && t.atom != Atom::Mglyph && t.atom != Atom::Malignmark) || chars))
    return process_in_mode(mode_, t);
  if (start && t.atom == Atom::Svg && node.ns == Namespace::MathMl && node.atom == Atom::AnnotationXml)
    return process_in_mode(mode_, t);
  if (node.is(Category::HtmlIntegrationPoint) && (start || chars)) return process_in_mode(mode_, t);
  return in_foreign_content(t);
}

template <TreeSink Sink>
typename TreeBuilder<Sink>::Step TreeBuilder<Sink>::in_foreign_content(Token& t) {
  switch (t.kind) {
    case TokenKind::Character: {
      std::string_view data = t.data;
      // NULs become U+FFFD; the runs between them go in as they are.
      while (!data.empty()) {
        const std::size_t nul = data.find('\0');
        const std::string_view run = data.substr(0, nul);
        if (!run.empty()) {
          insert_characters(run);
          if (frameset_ok_ && !detail::all_whitespace(run)) frameset_ok_ = false;
        }
        if (nul == std::string_view::npos) break;
        error("unexpected-null-character");
        insert_characters("\xEF\xBF\xBD");
        data.remove_prefix(nul + 1);
      }
      return Step::Done;
    }
    case TokenKind::Comment: insert_comment(t); return Step::Done;
    case TokenKind::Doctype: error("unexpected-doctype"); return Step::Done;
    case TokenKind::StartTag: {
      const bool breakout =
          tags::foreign_breakout.contains(t.atom) ||
          (t.atom == Atom::Font && (detail::find_attribute(t, Atom::Color) || detail::find_attribute(t, Atom::Face) ||
                                    detail::find_attribute(t, Atom::Size)));
      if (breakout) {
        error("unexpected-html-element-in-foreign-content");
        while (!(open_.current().ns == Namespace::Html || open_.current().is(Category::MathMlTextIntegrationPoint) ||
                 open_.current().is(Category::HtmlIntegrationPoint)))
          pop();
        return process_in_mode(mode_, t);
      }
      // Any other start tag: an element in the adjusted current node's namespace (the
      // name and attribute adjustments happen as the element is made).
      const Namespace ns = (context_ && open_.size() == 1 ? *context_ : open_.current()).ns;
      insert_element(t, ns);
      if (t.self_closing) {
        pop();  // for an SVG `script` this is its end tag; scripts are not run
        acknowledge_self_closing(t);
      }
      return Step::Done;
    }
    case TokenKind::EndTag: {
      if ((t.atom == Atom::Br || t.atom == Atom::P)) {
        error("unexpected-end-tag-in-foreign-content");
        while (!(open_.current().ns == Namespace::Html || open_.current().is(Category::MathMlTextIntegrationPoint) ||
                 open_.current().is(Category::HtmlIntegrationPoint)))
          pop();
        return process_in_mode(mode_, t);
      }
      const Entry& current = open_.current();
      if (t.atom == Atom::Script && current.ns == Namespace::Svg && current.atom == Atom::Script) {
        pop();
        return Step::Done;
      }
      // Walk down through the foreign elements above the topmost HTML one for an element of
      // the tag's (lowercase) name; reaching the HTML element hands the token to the mode.
      const std::optional<NameKey> key = find_key(t.atom, t.name);
      if (!key || current.key != *key) error("unexpected-end-tag-in-foreign-content");
      if (open_.size() == 1) return Step::Done;  // fragment case: the root is the current node
      const std::int64_t match = key ? open_.top_foreign(*key) : OpenElements<Handle>::none;
      if (match != OpenElements<Handle>::none && match > open_.top_of(Category::Html)) {
        pop_to_size(std::size_t(match));
        return Step::Done;
      }
      return process_in_mode(mode_, t);
    }
    case TokenKind::EndOfFile: return process_in_mode(mode_, t);
  }
  return Step::Done;
}

}  // namespace html
