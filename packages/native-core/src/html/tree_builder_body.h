// tree_builder_body.h: the "in body" insertion mode (with the current rules for `select`,
// `option` and `optgroup`, which no longer have modes of their own) and the "text" mode.
// Included by tree_builder.h.
#pragma once

namespace html {

// Builds the tree for body content: in_body sorts tokens by kind, hands tags to the start and end
// tag switches keyed on the atom, and text() takes over inside raw text elements until their end.
// The handlers share the open element stack, the formatting list, mode_ and frameset_ok_.
// Step::Done consumes the token, while Step::Reprocess sends the same token round again under
// whatever mode and name it now has. Within a case the order counts: scope checks and implied
// closes come first, then reconstruction of formatting elements, then the insertion. Other modes
// call in_body directly, so mode_ need not be InBody here.
template <TreeSink Sink>
void TreeBuilder<Sink>::in_body_characters(std::string_view data) {
  // The standard takes one character per token; we insert the run between NULs at once.
  while (!data.empty()) {
    // For "a\0b" the first pass inserts "a", reports one error and leaves "b" for the second pass;
    // without a NUL, substr takes all that is left.
    const std::size_t nul = data.find('\0');
    const std::string_view run = data.substr(0, nul);
    // An empty run must not reach the reconstruction, or a lone NUL would reopen formatting
    // elements with no text to put in them.
    if (!run.empty()) {
      reconstruct_active_formatting_elements();
      insert_characters(run);
      // Whitespace alone keeps a later frameset tag possible; the first other character rules it
      // out for good.
      if (frameset_ok_ && !detail::all_whitespace(run)) frameset_ok_ = false;
    }
    // This return also protects the step below: npos + 1 wraps to 0, which would remove nothing
    // and loop forever.
    if (nul == std::string_view::npos) return;
    error("unexpected-null-character");
    data.remove_prefix(nul + 1);
  }
}

template <TreeSink Sink>
typename TreeBuilder<Sink>::Step TreeBuilder<Sink>::in_body(Token& t) {
  switch (t.kind) {
    case TokenKind::Character: in_body_characters(t.data); return Step::Done;
    case TokenKind::Comment: insert_comment(t); return Step::Done;
    case TokenKind::Doctype: error("unexpected-doctype"); return Step::Done;
    case TokenKind::StartTag: return in_body_start_tag(t);
    case TokenKind::EndTag: return in_body_end_tag(t);
    case TokenKind::EndOfFile:
      // With a template still open, the end of the file is left to the template mode instead of
      // ending the parse here.
      if (!template_modes_.empty()) return in_template(t);
      // Only the error depends on this; the elements stay on the stack either way.
      if (open_.top_of(Category::NeedsEndTag) != OpenElements<Handle>::none) error("expected-closing-tag-but-got-eof");
      return Step::Done;  // stop parsing
  }
  return Step::Done;
}

// Each case returns by itself, except noscript without scripting and the default, which break out
// to the ordinary insertion at the bottom.
template <TreeSink Sink>
typename TreeBuilder<Sink>::Step TreeBuilder<Sink>::in_body_start_tag(Token& t) {
  using enum Atom;
  switch (t.atom) {
    case Html:
      error("non-html-root");
      // Only attributes the root lacks are added, so the first html tag wins on a conflict. Inside
      // a template the tag has no effect beyond the error.
      if (!template_on_stack()) sink_.add_attrs_if_missing(open_[0].node, html_attributes(t.attributes));
      return Step::Done;
    case Base:
    case Basefont:
    case Bgsound:
    case Link:
    case Meta:
    case Noframes:
    case Script:
    case Style:
    case Template:
    case Title: return in_head(t);
    case Body:
      error("unexpected-start-tag-body");
      // The size test has to come first, because open_[1] exists only when there are two or more
      // entries.
      if (open_.size() == 1 || !open_[1].is_html(Body) || template_on_stack()) return Step::Done;
      frameset_ok_ = false;
      sink_.add_attrs_if_missing(open_[1].node, html_attributes(t.attributes));
      return Step::Done;
    case Frameset:
      error("unexpected-start-tag-frameset");
      if (open_.size() == 1 || !open_[1].is_html(Body) || !frameset_ok_) return Step::Done;
      // The body is detached from the tree before its stack entry goes. With html, body, p open,
      // pop_to_size(1) leaves html alone, so the frameset is inserted as its child in place of the
      // body.
      sink_.remove_from_parent(open_[1].node);
      pop_to_size(1);
      insert_element(t);
      mode_ = InsertionMode::InFrameset;
      return Step::Done;
    case Address:
    case Article:
    case Aside:
    case Blockquote:
    case Center:
    case Details:
    case Dialog:
    case Dir:
    case Div:
    case Dl:
    case Fieldset:
    case Figcaption:
    case Figure:
    case Footer:
    case Header:
    case Hgroup:
    case Main:
    case Menu:
    case Nav:
    case Ol:
    case P:
    case Search:
    case Section:
    case Summary:
    case Ul:
      // An open p ends before a block starts: `<p>a<div>b` gives two siblings, not a div inside
      // the p.
      if (has_in_scope(P, Scope::Button)) close_p_element();
      insert_element(t);
      return Step::Done;
    case H1:
    case H2:
    case H3:
    case H4:
    case H5:
    case H6:
      if (has_in_scope(P, Scope::Button)) close_p_element();
      // Only the current node is looked at: `<h1>a<h2>` closes the h1, but in `<h1><b><h2>` the b
      // is current and the h2 nests.
      if (current_is_one_of(tags::headings)) {
        error("unexpected-start-tag-heading");
        pop();
      }
      insert_element(t);
      return Step::Done;
    case Pre:
    case Listing:
      if (has_in_scope(P, Scope::Button)) close_p_element();
      insert_element(t);
      // Asks for a line feed directly after the tag to be dropped, so that `<pre>` may be followed
      // by a line break that does not show.
      ignore_next_lf_ = true;
      frameset_ok_ = false;
      return Step::Done;
    case Form: {
      const bool in_template = template_on_stack();
      // form_ remembers the one open form outside templates, and a second form tag is dropped
      // while it is set. Inside a template it neither blocks a form nor gets changed.
      if (form_ && !in_template) {
        error("unexpected-start-tag-form");
        return Step::Done;
      }
      if (has_in_scope(P, Scope::Button)) close_p_element();
      Entry e = insert_element(t);
      if (!in_template) form_ = e;
      return Step::Done;
    }
    case Li:
    case Dd:
    case Dt: {
      frameset_ok_ = false;
      // The walk stops at the first li (dd or dt) or at a special element other than
      // address, div and p; with the positions kept per name and category, that is
      // comparing the topmost of each.
      const bool is_li = t.atom == Li;
      const std::int64_t found =
          is_li ? open_.top_html(key_of(Li)) : std::max(open_.top_html(key_of(Dd)), open_.top_html(key_of(Dt)));
      // With html, body, ul, li, ul at 0 to 4, the li is at 3 and the inner ul at 4, so nothing is
      // closed and the new li nests. Equality has to pass because the item found can itself be the
      // topmost stop element. The comparison and the std::max above need none to sort below real
      // positions.
      if (found != OpenElements<Handle>::none && found >= open_.top_of(Category::ListItemStop)) {
        const Atom atom = open_[std::size_t(found)].atom;
        // The item's own name is exempt, so the item survives until the check for unclosed
        // children has been made; pop_until_html then removes it.
        generate_implied_end_tags(atom);
        if (!current_is(atom)) error("end-tag-too-early");
        pop_until_html(atom);
      }
      if (has_in_scope(P, Scope::Button)) close_p_element();
      insert_element(t);
      return Step::Done;
    }
    case Plaintext:
      if (has_in_scope(P, Scope::Button)) close_p_element();
      insert_element(t);
      // The tokenizer never leaves this state, so the rest of the input becomes text, end tags
      // included.
      tokenizer_->switch_to(Tokenizer::State::Plaintext);
      return Step::Done;
    case Button:
      // Buttons do not nest: an open one is closed, along with whatever is still open inside it,
      // before the new one goes in.
      if (has_in_scope(Button)) {
        error("unexpected-start-tag-implies-end-tag");
        generate_implied_end_tags();
        pop_until_html(Button);
      }
      reconstruct_active_formatting_elements();
      insert_element(t);
      frameset_ok_ = false;
      return Step::Done;
    case A: {
      const std::int64_t open_a = formatting_.find_after_last_marker(A);
      if (open_a >= 0) {
        error("unexpected-start-tag-implies-end-tag");
        // The serial identifies the element across the adoption agency call, which can shift or
        // remove entries and so make the index open_a stale.
        const std::uint32_t serial = formatting_[std::size_t(open_a)].serial;
        if (adoption_agency(t) == AdoptionOutcome::TreatAsAnyOtherEndTag) any_other_end_tag_in_body(t);
        // The adoption agency may have removed the old a from the list, the stack, both or
        // neither, so each place is checked separately. Without this the reconstruction below
        // could reopen the old link around the new one.
        if (in_list(serial)) list_erase(std::size_t(formatting_.find_serial(serial)));
        if (on_stack(serial)) remove_from_stack(std::size_t(open_.find_html(serial, key_of(A))));
      }
      reconstruct_active_formatting_elements();
      // The element goes on the stack and in the formatting list, so it can be recreated from the
      // list if it is closed out of order.
      push_formatting_element(insert_element(t), t);
      return Step::Done;
    }
    case B:
    case Big:
    case Code:
    case Em:
    case Font:
    case I:
    case S:
    case Small:
    case Strike:
    case Strong:
    case Tt:
    case U:
      reconstruct_active_formatting_elements();
      push_formatting_element(insert_element(t), t);
      return Step::Done;
    case Nobr:
      reconstruct_active_formatting_elements();
      // The scope test follows the reconstruction, because that may itself have reopened a nobr.
      // After the old one is closed, reconstruction runs again to restore other formatting
      // elements that were closed with it.
      if (has_in_scope(Nobr)) {
        error("unexpected-start-tag-implies-end-tag");
        if (adoption_agency(t) == AdoptionOutcome::TreatAsAnyOtherEndTag) any_other_end_tag_in_body(t);
        reconstruct_active_formatting_elements();
      }
      push_formatting_element(insert_element(t), t);
      return Step::Done;
    case Applet:
    case Marquee:
    case Object:
      reconstruct_active_formatting_elements();
      insert_element(t);
      // The marker keeps formatting elements from outside from being reopened inside this element;
      // the matching end tag clears the list back to it.
      list_push_marker();
      frameset_ok_ = false;
      return Step::Done;
    case Table:
      // In quirks mode the p stays open and the table becomes its child; in the other modes the p
      // is closed first.
      if (quirks_ != QuirksMode::Quirks && has_in_scope(P, Scope::Button)) close_p_element();
      insert_element(t);
      frameset_ok_ = false;
      mode_ = InsertionMode::InTable;
      return Step::Done;
    case Area:
    case Br:
    case Embed:
    case Img:
    case Keygen:
    case Wbr:
      reconstruct_active_formatting_elements();
      insert_element(t);
      // These elements have no content or end tag, so they leave the stack at once; otherwise the
      // following text would become their child.
      pop();
      acknowledge_self_closing(t);
      frameset_ok_ = false;
      return Step::Done;
    case Input: {
      // The fragment's context element is held apart from the open stack, so the scope test below
      // cannot stand in for this one. Here there is no select to close, and the input is dropped.
      if (context_ && context_->is_html(Select)) {
        error("unexpected-input-in-select");
        return Step::Done;
      }
      if (has_in_scope(Select)) {
        error("unexpected-input-in-select");
        pop_until_html(Select);
      }
      reconstruct_active_formatting_elements();
      insert_element(t);
      pop();
      acknowledge_self_closing(t);
      const TokenAttribute* type = detail::find_attribute(t, Atom::Type);
      // A missing type counts as visible. The comparison ignores ASCII case, so type="HIDDEN" also
      // leaves frameset_ok_ alone.
      if (!type || !detail::equals_ascii_ci(type->value, "hidden")) frameset_ok_ = false;
      return Step::Done;
    }
    case Param:
    case Source:
    case Track:
      insert_element(t);
      pop();
      acknowledge_self_closing(t);
      return Step::Done;
    case Hr:
      if (has_in_scope(P, Scope::Button)) close_p_element();
      if (has_in_scope(Select)) {
        // Closes an open option and optgroup so that the rule lands directly in the select. If one
        // is still in scope afterwards, another element is holding it open, which is reported but
        // not repaired.
        generate_implied_end_tags();
        if (has_in_scope(Option) || has_in_scope(Optgroup)) error("unexpected-hr-in-option");
      }
      insert_element(t);
      pop();
      acknowledge_self_closing(t);
      frameset_ok_ = false;
      return Step::Done;
    case Image:
      error("unexpected-start-tag-treated-as");  // "Don't ask."
      // Atom and name change together, and the token then takes the img case on its next pass.
      t.atom = Img;
      t.name = "img";
      return Step::Reprocess;
    case Textarea:
      insert_element(t);
      ignore_next_lf_ = true;
      tokenizer_->switch_to(Tokenizer::State::Rcdata);
      // The current mode must be saved before it is overwritten below, since text() returns to it
      // when the textarea ends.
      original_mode_ = mode_;
      frameset_ok_ = false;
      mode_ = InsertionMode::Text;
      return Step::Done;
    case Xmp:
      if (has_in_scope(P, Scope::Button)) close_p_element();
      reconstruct_active_formatting_elements();
      frameset_ok_ = false;
      insert_raw_text_element(t, Tokenizer::State::Rawtext);
      return Step::Done;
    case Iframe:
      frameset_ok_ = false;
      insert_raw_text_element(t, Tokenizer::State::Rawtext);
      return Step::Done;
    case Noembed: insert_raw_text_element(t, Tokenizer::State::Rawtext); return Step::Done;
    case Noscript:
      // With scripting on, the content is kept as raw text; with it off, the children are parsed
      // as normal markup.
      if (options_.scripting) {
        insert_raw_text_element(t, Tokenizer::State::Rawtext);
        return Step::Done;
      }
      break;  // an ordinary element
    case Select:
      if (context_ && context_->is_html(Select)) {
        error("unexpected-select-in-select");
        return Step::Done;
      }
      // A nested select tag acts as an end tag: `<select><select>` closes the first and inserts
      // nothing.
      if (has_in_scope(Select)) {
        error("unexpected-select-in-select");
        pop_until_html(Select);
        return Step::Done;
      }
      reconstruct_active_formatting_elements();
      insert_element(t);
      frameset_ok_ = false;
      return Step::Done;
    case Option:
      if (has_in_scope(Select)) {
        // Exempting optgroup keeps the group open: in `<optgroup><option>a<option>b` the first
        // option closes and the second joins the same group.
        generate_implied_end_tags(Optgroup);
        if (has_in_scope(Option)) error("unexpected-option-in-option");
      } else if (current_is(Option)) {
        pop();
      }
      reconstruct_active_formatting_elements();
      insert_element(t);
      return Step::Done;
    case Optgroup:
      if (has_in_scope(Select)) {
        // No exemption here, so an open option and then its optgroup both close and the groups
        // become siblings.
        generate_implied_end_tags();
        if (has_in_scope(Option) || has_in_scope(Optgroup)) error("unexpected-optgroup-in-option");
      } else if (current_is(Option)) {
        pop();
      }
      reconstruct_active_formatting_elements();
      insert_element(t);
      return Step::Done;
    case Rb:
    case Rtc:
      if (has_in_scope(Ruby)) {
        generate_implied_end_tags();
        if (!current_is(Ruby)) error("unexpected-ruby-child");
      }
      insert_element(t);
      return Step::Done;
    case Rp:
    case Rt:
      if (has_in_scope(Ruby)) {
        // An open rtc is spared, so rt and rp can be its children; the rb and rtc case above
        // closes it as well.
        generate_implied_end_tags(Rtc);
        if (!current_is(Rtc) && !current_is(Ruby)) error("unexpected-ruby-child");
      }
      insert_element(t);
      return Step::Done;
    case Math:
    case Svg:
      reconstruct_active_formatting_elements();
      insert_element(t, t.atom == Math ? Namespace::MathMl : Namespace::Svg);
      // Outside HTML the self-closing slash is honoured: `<svg/>` is left empty, while `<svg>`
      // stays open for content.
      if (t.self_closing) {
        pop();
        acknowledge_self_closing(t);
      }
      return Step::Done;
    case Caption:
    case Col:
    case Colgroup:
    case Frame:
    case Head:
    case Tbody:
    case Td:
    case Tfoot:
    case Th:
    case Thead:
    // Only the tag is dropped. In `<div><td>x` the text still arrives and goes into the div.
    case Tr: error("unexpected-start-tag-ignored"); return Step::Done;
    default: break;
  }
  // Any other start tag: an ordinary element.
  reconstruct_active_formatting_elements();
  insert_element(t);
  return Step::Done;
}

// The usual pattern is to ignore the tag if its element is not in scope, close implied end tags,
// report what is still open, and pop through the element. The scope test comes first because it
// ensures that the pop finds its target.
template <TreeSink Sink>
typename TreeBuilder<Sink>::Step TreeBuilder<Sink>::in_body_end_tag(Token& t) {
  using enum Atom;
  switch (t.atom) {
    case Template: return in_head(t);
    case Body:
    case Html:
      if (!has_in_scope(Body)) {
        error("unexpected-end-tag-body");
        return Step::Done;
      }
      // Nothing is popped here: the body stays on the stack, so content after `</body>` can still
      // be added to it. An html end tag is reprocessed so that after_body sees it too.
      if (open_.top_of(Category::NeedsEndTag) != OpenElements<Handle>::none)
        error("expected-one-end-tag-but-got-another");
      mode_ = InsertionMode::AfterBody;
      return t.atom == Html ? Step::Reprocess : Step::Done;
    case Address:
    case Article:
    case Aside:
    case Blockquote:
    case Button:
    case Center:
    case Details:
    case Dialog:
    case Dir:
    case Div:
    case Dl:
    case Fieldset:
    case Figcaption:
    case Figure:
    case Footer:
    case Header:
    case Hgroup:
    case Listing:
    case Main:
    case Menu:
    case Nav:
    case Ol:
    case Pre:
    case Search:
    case Section:
    case Summary:
    case Ul:
      if (!has_in_scope(t.atom)) {
        error("end-tag-too-early");
        return Step::Done;
      }
      generate_implied_end_tags();
      // For `<div><b></div>` the b is not closed by implication, so the error is reported and the
      // pop removes both b and div.
      if (!current_is(t.atom)) error("end-tag-too-early");
      pop_until_html(t.atom);
      return Step::Done;
    case Form:
      if (!template_on_stack()) {
        const std::optional<Entry> node = form_;
        // Cleared before the scope test, so even an ignored end tag allows a new form to start.
        form_.reset();
        const std::int64_t at = node ? open_.find_html(node->serial, key_of(Form)) : OpenElements<Handle>::none;
        // With form_ empty the position is none, which must count as out of scope, because node is
        // dereferenced below.
        if (!open_.has_position_in_scope(at, Scope::Default)) {
          error("unexpected-end-tag-form");
          return Step::Done;
        }
        generate_implied_end_tags();
        if (open_.current().serial != node->serial) error("end-tag-too-early-ignored");
        // Takes out the form alone, not what lies above it: after `<form><div></form>x` the div is
        // still open and receives the x.
        remove_from_stack(std::size_t(at));
      } else {
        if (!has_in_scope(Form)) {
          error("unexpected-end-tag-form");
          return Step::Done;
        }
        generate_implied_end_tags();
        if (!current_is(Form)) error("end-tag-too-early-ignored");
        pop_until_html(Form);
      }
      return Step::Done;
    case P:
      if (!has_in_scope(P, Scope::Button)) {
        error("unexpected-end-tag-p");
        // A stray `</p>` leaves an empty paragraph behind: one is inserted here and closed
        // straight away.
        insert_html_element(P);
      }
      close_p_element();
      return Step::Done;
    case Li:
      // List item scope also ends at lists, so in `<li><ul></li>` the end tag cannot reach the
      // outer li and is ignored.
      if (!has_in_scope(Li, Scope::ListItem)) {
        error("unexpected-end-tag-li");
        return Step::Done;
      }
      generate_implied_end_tags(Li);
      if (!current_is(Li)) error("end-tag-too-early");
      pop_until_html(Li);
      return Step::Done;
    case Dd:
    case Dt:
      if (!has_in_scope(t.atom)) {
        error("unexpected-end-tag");
        return Step::Done;
      }
      generate_implied_end_tags(t.atom);
      if (!current_is(t.atom)) error("end-tag-too-early");
      pop_until_html(t.atom);
      return Step::Done;
    case H1:
    case H2:
    case H3:
    case H4:
    case H5:
    case H6:
      // Any open heading will do: `<h1>x</h2>` reports an error but closes the h1.
      if (!has_any_in_scope({H1, H2, H3, H4, H5, H6}, Scope::Default)) {
        error("unexpected-end-tag-heading");
        return Step::Done;
      }
      generate_implied_end_tags();
      if (!current_is(t.atom)) error("end-tag-too-early");
      pop_until_one_of(tags::headings);
      return Step::Done;
    case A:
    case B:
    case Big:
    case Code:
    case Em:
    case Font:
    case I:
    case Nobr:
    case S:
    case Small:
    case Strike:
    case Strong:
    case Tt:
    case U:
      if (adoption_agency(t) == AdoptionOutcome::TreatAsAnyOtherEndTag) any_other_end_tag_in_body(t);
      return Step::Done;
    case Applet:
    case Marquee:
    case Object:
      if (!has_in_scope(t.atom)) {
        error("unexpected-end-tag");
        return Step::Done;
      }
      generate_implied_end_tags();
      if (!current_is(t.atom)) error("end-tag-too-early");
      pop_until_html(t.atom);
      // Drops formatting entries made inside the element, together with the marker its start tag
      // pushed.
      list_clear_to_last_marker();
      return Step::Done;
    case Br:
      // Treated as a `<br>` start tag without attributes.
      error("unexpected-end-tag-br");
      reconstruct_active_formatting_elements();
      insert_html_element(Br);
      pop();
      frameset_ok_ = false;
      return Step::Done;
    case Select:
      if (!has_in_scope(Select)) {
        error("unexpected-end-tag-select");
        return Step::Done;
      }
      pop_until_html(Select);
      return Step::Done;
    default: any_other_end_tag_in_body(t); return Step::Done;
  }
}

template <TreeSink Sink>
void TreeBuilder<Sink>::any_other_end_tag_in_body(const Token& t) {
  // Walk down to an element of the tag's name unless a special element comes first. With
  // the per-name positions that is one comparison: the topmost element of the name against
  // the topmost special element (it may be the special one itself).
  const std::optional<NameKey> key = find_key(t.atom, t.name);
  const std::int64_t at = key ? open_.top_html(*key) : OpenElements<Handle>::none;
  // The element may itself be the topmost special one, so equality passes. With html, body, span,
  // b at 0 to 3, `</span>` finds 2 against the body at 1 and goes ahead.
  if (at == OpenElements<Handle>::none || at < open_.top_of(Category::Special)) {
    error("unexpected-end-tag");
    return;
  }
  while (current_is_one_of(tags::implied_end) && open_.current().key != *key) pop();
  // The loop above stops at the tag's own name, so at still points to the target. In the span
  // example the b remains on top, an error is reported, and cutting the stack to size 2 removes
  // span and b.
  if (std::size_t(at) != open_.size() - 1) error("end-tag-too-early");
  pop_to_size(std::size_t(at));
}

// Runs from a raw text or textarea start tag until its end. Characters go in without
// reconstructing formatting elements, and both exits pop the element and restore original_mode_.
template <TreeSink Sink>
typename TreeBuilder<Sink>::Step TreeBuilder<Sink>::text(Token& t) {
  switch (t.kind) {
    case TokenKind::Character: insert_characters(t.data); return Step::Done;
    case TokenKind::EndOfFile:
      error("eof-in-text");
      pop();
      mode_ = original_mode_;
      // The restored mode has to see the end of the file as well, since it may have open templates
      // or errors of its own to deal with.
      return Step::Reprocess;
    case TokenKind::EndTag:
      pop();  // scripts are not run: a `script` end tag only closes the element
      mode_ = original_mode_;
      return Step::Done;
    default: return Step::Done;
  }
}

}  // namespace html
