// tree_builder_table.h: the table insertion modes ("in table", "in table text",
// "in caption", "in column group", "in table body", "in row", "in cell") and
// "in template". Included by tree_builder.h.
#pragma once

namespace html {

namespace tags {
// Runs the table and template part of the tree construction state machine, with one function for
// each insertion mode. A function either consumes the token and returns Done, or changes the open
// element stack or mode_ and returns Reprocess so that the same token is run again under the new
// state. What a row or table body does not handle goes to in_table, while captions and cells hand
// theirs to in_body. Scope checks come before elements are popped for a closing tag, so a tag with
// nothing to close is dropped and the stack is left as it was.
inline constexpr AtomSet table_context = {Atom::Table, Atom::Template, Atom::Html};
// Stop sets for clear_stack_back_to. Template and Html are in all three contexts so that clearing
// also ends inside a template or a fragment, where the expected table element may not be on the
// stack.
inline constexpr AtomSet table_body_context = {Atom::Tbody, Atom::Tfoot, Atom::Thead, Atom::Template, Atom::Html};
inline constexpr AtomSet table_row_context = {Atom::Tr, Atom::Template, Atom::Html};
// Current nodes under which in_table collects text first. With a different current node,
// characters go straight to in_table_anything_else.
inline constexpr AtomSet table_text_parents = {Atom::Table, Atom::Tbody, Atom::Template,
                                               Atom::Tfoot, Atom::Thead, Atom::Tr};
inline constexpr AtomSet cells = {Atom::Td, Atom::Th};
}  // namespace tags

// Calls in_body directly instead of going through mode_, so the table mode stays in force unless
// in_body itself changes it. The flag covers just this one call, since later tokens may belong
// inside the table again.
template <TreeSink Sink>
typename TreeBuilder<Sink>::Step TreeBuilder<Sink>::in_table_anything_else(Token& t) {
  // Foster parenting: processed as "in body", with misnested content moved before the table.
  error("unexpected-token-in-table");
  foster_parenting_ = true;
  const Step step = in_body(t);
  foster_parenting_ = false;
  return step;
}

// Also the fallback for in_table_body and in_row, so mode_ need not be InTable here. A case that
// breaks, rather than returns, leaves both switches and ends in in_table_anything_else.
template <TreeSink Sink>
typename TreeBuilder<Sink>::Step TreeBuilder<Sink>::in_table(Token& t) {
  using enum Atom;
  switch (t.kind) {
    case TokenKind::Character:
      if (current_is_one_of(tags::table_text_parents)) {
        pending_table_text_.clear();
        // Saves mode_ rather than InTable because the call may come from in_row or in_table_body.
        // Text met in a row must return to InRow once it has been flushed.
        original_mode_ = mode_;
        mode_ = InsertionMode::InTableText;
        return Step::Reprocess;
      }
      break;
    case TokenKind::Comment: insert_comment(t); return Step::Done;
    case TokenKind::Doctype: error("unexpected-doctype"); return Step::Done;
    case TokenKind::StartTag:
      switch (t.atom) {
        case Caption:
          clear_stack_back_to(tags::table_context);
          // The marker keeps formatting elements opened outside the caption from being reopened
          // inside it. close_caption_and_reprocess clears the list back to this point.
          list_push_marker();
          insert_element(t);
          mode_ = InsertionMode::InCaption;
          return Step::Done;
        case Colgroup:
          clear_stack_back_to(tags::table_context);
          insert_element(t);
          mode_ = InsertionMode::InColumnGroup;
          return Step::Done;
        case Col:
          clear_stack_back_to(tags::table_context);
          // A col needs a colgroup parent, so one is made up and the tag is run again. For
          // `<table><col>`, the second pass is in in_column_group, which inserts the col.
          insert_html_element(Colgroup);
          mode_ = InsertionMode::InColumnGroup;
          return Step::Reprocess;
        case Tbody:
        case Tfoot:
        case Thead:
          clear_stack_back_to(tags::table_context);
          insert_element(t);
          mode_ = InsertionMode::InTableBody;
          return Step::Done;
        case Td:
        case Th:
        case Tr:
          clear_stack_back_to(tags::table_context);
          // Missing levels are added one per pass. For `<table><td>`, this adds a tbody,
          // in_table_body then adds a tr, and in_row finally inserts the td. For `<table><tr>`,
          // the tbody is the one element made up.
          insert_html_element(Tbody);
          mode_ = InsertionMode::InTableBody;
          return Step::Reprocess;
        case Table:
          error("unexpected-start-tag-implies-end-tag");
          // A table start tag directly inside a table closes the open one first, so
          // `<table><table>` gives two tables in sequence, not one nested in the other. A table
          // inside a cell does not come here, as in_cell passes it to in_body.
          if (!has_in_scope(Table, Scope::Table)) return Step::Done;
          pop_until_html(Table);
          reset_insertion_mode();
          return Step::Reprocess;
        case Style:
        case Script:
        case Template: return in_head(t);
        case Input: {
          const TokenAttribute* type = detail::find_attribute(t, Atom::Type);
          // A hidden input shows nothing, so it may stay in the table; the match ignores case, so
          // `HIDDEN` counts too. With no type or a different one, the input is foster-parented
          // like other content.
          if (!type || !detail::equals_ascii_ci(type->value, "hidden")) break;
          error("unexpected-hidden-input-in-table");
          insert_element(t);
          pop();
          acknowledge_self_closing(t);
          return Step::Done;
        }
        case Form:
          error("unexpected-form-in-table");
          if (template_on_stack() || form_) return Step::Done;
          // The form is popped at once, so it gets no children from the parser, but form_ still
          // refers to it. Having form_ set also makes a second form tag here be ignored.
          form_ = insert_element(t);
          pop();
          return Step::Done;
        default: break;
      }
      break;
    case TokenKind::EndTag:
      switch (t.atom) {
        case Table:
          if (!has_in_scope(Table, Scope::Table)) {
            error("unexpected-end-tag");
            return Step::Done;
          }
          pop_until_html(Table);
          // The mode that follows depends on what surrounded the table. After a table nested in a
          // cell it is InCell, so it is worked out from the stack rather than set to a fixed
          // value.
          reset_insertion_mode();
          return Step::Done;
        case Body:
        case Caption:
        case Col:
        case Colgroup:
        case Html:
        case Tbody:
        case Td:
        case Tfoot:
        case Th:
        case Thead:
        case Tr: error("unexpected-end-tag"); return Step::Done;
        case Template: return in_head(t);
        default: break;
      }
      break;
    case TokenKind::EndOfFile: return in_body(t);
  }
  return in_table_anything_else(t);
}

template <TreeSink Sink>
typename TreeBuilder<Sink>::Step TreeBuilder<Sink>::in_table_text(Token& t) {
  if (t.kind == TokenKind::Character) {
    // Collected (NULs dropped) until something else comes; token views do not last.
    std::string_view data = t.data;
    // For "a\0b", the first pass appends "a" and drops the NUL, and the second finds no NUL,
    // appends "b" and stops, leaving "ab". Later character tokens add to the same buffer.
    while (!data.empty()) {
      const std::size_t nul = data.find('\0');
      pending_table_text_.append(data.substr(0, nul));
      if (nul == std::string_view::npos) break;
      error("unexpected-null-character");
      data.remove_prefix(nul + 1);
    }
    return Step::Done;
  }
  // The whole run is judged together, which is why it was collected. One non-whitespace character
  // sends all of it, spaces included, to the foster parent: " x " is moved as a unit and not
  // split.
  if (!detail::all_whitespace(pending_table_text_)) {
    // As "in table" does with anything else: foster-parented "in body" characters.
    error("unexpected-char-in-table");
    foster_parenting_ = true;
    // The text goes in through the character helper because t is now the token that ended the run,
    // not the text itself.
    in_body_characters(pending_table_text_);
    foster_parenting_ = false;
  } else {
    insert_characters(pending_table_text_);
  }
  pending_table_text_.clear();
  // The token that ended the run has not been handled yet, so the saved mode is restored before it
  // is run again.
  mode_ = original_mode_;
  return Step::Reprocess;
}

// Returns Done when no caption is in table scope, which makes callers drop the token. Otherwise
// the caption is closed and Reprocess lets in_table see the token.
template <TreeSink Sink>
typename TreeBuilder<Sink>::Step TreeBuilder<Sink>::close_caption_and_reprocess() {
  if (!has_in_scope(Atom::Caption, Scope::Table)) {
    error("unexpected-end-tag");  // fragment case
    return Step::Done;
  }
  // Elements whose end tags may be omitted, such as an open p, are closed first so that they do
  // not trigger the error below. Anything else still open is reported and then popped along with
  // the caption.
  generate_implied_end_tags();
  if (!current_is(Atom::Caption)) error("expected-one-end-tag-but-got-another");
  pop_until_html(Atom::Caption);
  list_clear_to_last_marker();
  mode_ = InsertionMode::InTable;
  return Step::Reprocess;
}

template <TreeSink Sink>
typename TreeBuilder<Sink>::Step TreeBuilder<Sink>::in_caption(Token& t) {
  using enum Atom;
  if (t.kind == TokenKind::EndTag) {
    switch (t.atom) {
      // The result is discarded because `</caption>` has done its work once the caption is closed.
      // `</table>` and the start tags below must still reach in_table, so they return it.
      case Caption: close_caption_and_reprocess(); return Step::Done;
      case Table: return close_caption_and_reprocess();
      case Body:
      case Col:
      case Colgroup:
      case Html:
      case Tbody:
      case Td:
      case Tfoot:
      case Th:
      case Thead:
      case Tr: error("unexpected-end-tag"); return Step::Done;
      default: break;
    }
  } else if (t.kind == TokenKind::StartTag) {
    switch (t.atom) {
      case Caption:
      case Col:
      case Colgroup:
      case Tbody:
      case Td:
      case Tfoot:
      case Th:
      case Thead:
      case Tr: return close_caption_and_reprocess();
      default: break;
    }
  }
  return in_body(t);
}

template <TreeSink Sink>
typename TreeBuilder<Sink>::Step TreeBuilder<Sink>::in_column_group(Token& t) {
  using enum Atom;
  switch (t.kind) {
    case TokenKind::Character: {
      // The current node need not be a colgroup: in_template switches to this mode with the
      // template element itself current. There is then no colgroup to close, so the token is used
      // up here.
      if (!current_is(Colgroup)) {
        // "Anything else" drops each other character but keeps the whitespace after it,
        // so a run that mixes them is not cut at its first other character.
        insert_whitespace_only(t.data, "unexpected-token-in-column-group");
        return Step::Done;
      }
      const std::size_t ws = detail::leading_whitespace(t.data);
      insert_characters(t.data.substr(0, ws));
      // The inserted whitespace is cut from the token so that a second pass does not insert it
      // again. For "  x", two spaces go into the colgroup, then the colgroup is closed and "x" is
      // run again in InTable.
      t.data.remove_prefix(ws);
      if (t.data.empty()) return Step::Done;
      break;
    }
    case TokenKind::Comment: insert_comment(t); return Step::Done;
    case TokenKind::Doctype: error("unexpected-doctype"); return Step::Done;
    case TokenKind::StartTag:
      if (t.atom == Html) return in_body(t);
      if (t.atom == Col) {
        insert_element(t);
        pop();
        acknowledge_self_closing(t);
        return Step::Done;
      }
      if (t.atom == Template) return in_head(t);
      break;
    case TokenKind::EndTag:
      if (t.atom == Colgroup) {
        if (!current_is(Colgroup)) {
          error("unexpected-end-tag");
          return Step::Done;
        }
        pop();
        mode_ = InsertionMode::InTable;
        return Step::Done;
      }
      if (t.atom == Col) {
        error("unexpected-end-tag");
        return Step::Done;
      }
      if (t.atom == Template) return in_head(t);
      break;
    case TokenKind::EndOfFile: return in_body(t);
  }
  // Any token that gets this far implies the end of the colgroup. If the current node is not one,
  // nothing can be closed and the token is dropped, since running it again in the same mode would
  // never end.
  if (!current_is(Colgroup)) {
    error("unexpected-token-in-column-group");
    return Step::Done;
  }
  pop();
  mode_ = InsertionMode::InTable;
  return Step::Reprocess;
}

template <TreeSink Sink>
typename TreeBuilder<Sink>::Step TreeBuilder<Sink>::in_table_body(Token& t) {
  using enum Atom;
  if (t.kind == TokenKind::StartTag) {
    switch (t.atom) {
      case Tr:
        clear_stack_back_to(tags::table_body_context);
        insert_element(t);
        mode_ = InsertionMode::InRow;
        return Step::Done;
      case Th:
      case Td:
        error("unexpected-cell-in-table-body");
        clear_stack_back_to(tags::table_body_context);
        insert_html_element(Tr);
        mode_ = InsertionMode::InRow;
        return Step::Reprocess;
      case Caption:
      case Col:
      case Colgroup:
      case Tbody:
      case Tfoot:
      case Thead:
        // A section can be missing even in this mode: in_template chooses InTableBody for a tr,
        // with no tbody on the stack. A later `<tbody>` in that template is then ignored.
        if (!has_any_in_scope({Tbody, Thead, Tfoot}, Scope::Table)) {
          error("unexpected-start-tag");
          return Step::Done;
        }
        // Clearing stops at the section, leaving it as the current node, so the single pop that
        // follows removes the section itself.
        clear_stack_back_to(tags::table_body_context);
        pop();
        mode_ = InsertionMode::InTable;
        return Step::Reprocess;
      default: break;
    }
  } else if (t.kind == TokenKind::EndTag) {
    switch (t.atom) {
      case Tbody:
      case Tfoot:
      case Thead:
        // The check is for the section the tag names, so `</tfoot>` inside a tbody is ignored and
        // does not close the tbody.
        if (!has_in_scope(t.atom, Scope::Table)) {
          error("unexpected-end-tag-in-table-body");
          return Step::Done;
        }
        clear_stack_back_to(tags::table_body_context);
        pop();
        mode_ = InsertionMode::InTable;
        return Step::Done;
      case Table:
        if (!has_any_in_scope({Tbody, Thead, Tfoot}, Scope::Table)) {
          error("unexpected-end-tag");
          return Step::Done;
        }
        clear_stack_back_to(tags::table_body_context);
        pop();
        mode_ = InsertionMode::InTable;
        // Closing the section is just the first half of `</table>`; in_table gets the tag next and
        // closes the table. A section's own end tag is finished above and returns Done.
        return Step::Reprocess;
      case Body:
      case Caption:
      case Col:
      case Colgroup:
      case Html:
      case Td:
      case Th:
      case Tr: error("unexpected-end-tag-in-table-body"); return Step::Done;
      default: break;
    }
  }
  return in_table(t);
}

template <TreeSink Sink>
typename TreeBuilder<Sink>::Step TreeBuilder<Sink>::in_row(Token& t) {
  using enum Atom;
  if (t.kind == TokenKind::StartTag) {
    switch (t.atom) {
      case Th:
      case Td:
        clear_stack_back_to(tags::table_row_context);
        insert_element(t);
        mode_ = InsertionMode::InCell;
        // Shuts formatting elements from outside the cell out of it. Both ways of closing a cell,
        // close_the_cell and the td and th end tags in in_cell, clear the list back to this
        // marker.
        list_push_marker();
        return Step::Done;
      case Caption:
      case Col:
      case Colgroup:
      case Tbody:
      case Tfoot:
      case Thead:
      case Tr:
        // There may be no tr when in_template chose InRow for a td. A following `<tr>` in that
        // template is then ignored.
        if (!has_in_scope(Tr, Scope::Table)) {
          error("unexpected-start-tag-in-row");
          return Step::Done;
        }
        clear_stack_back_to(tags::table_row_context);
        pop();
        mode_ = InsertionMode::InTableBody;
        // A `<tr>` inside an open row closes that row here, and in_table_body then inserts the new
        // one.
        return Step::Reprocess;
      default: break;
    }
  } else if (t.kind == TokenKind::EndTag) {
    switch (t.atom) {
      case Tr:
        if (!has_in_scope(Tr, Scope::Table)) {
          error("unexpected-end-tag-tr");
          return Step::Done;
        }
        clear_stack_back_to(tags::table_row_context);
        pop();
        mode_ = InsertionMode::InTableBody;
        return Step::Done;
      case Table:
        if (!has_in_scope(Tr, Scope::Table)) {
          error("unexpected-end-tag-table");
          return Step::Done;
        }
        clear_stack_back_to(tags::table_row_context);
        pop();
        mode_ = InsertionMode::InTableBody;
        return Step::Reprocess;
      case Tbody:
      case Tfoot:
      case Thead:
        if (!has_in_scope(t.atom, Scope::Table)) {
          error("unexpected-end-tag-in-row");
          return Step::Done;
        }
        // The section is open but no row is, so the tag is dropped without an error. When there is
        // a row, it is closed here and in_table_body closes the section on the next pass.
        if (!has_in_scope(Tr, Scope::Table)) return Step::Done;
        clear_stack_back_to(tags::table_row_context);
        pop();
        mode_ = InsertionMode::InTableBody;
        return Step::Reprocess;
      case Body:
      case Caption:
      case Col:
      case Colgroup:
      case Html:
      case Td:
      case Th: error("unexpected-end-tag-in-row"); return Step::Done;
      default: break;
    }
  }
  return in_table(t);
}

// Closes whichever of td or th is nearest, for tags that imply the end of a cell. It makes no
// scope check of its own and leaves the token to the caller, which asks for it to be run again in
// InRow.
template <TreeSink Sink>
void TreeBuilder<Sink>::close_the_cell() {
  generate_implied_end_tags();
  if (!current_is_one_of(tags::cells)) error("unexpected-cell-end-tag");
  pop_until_one_of(tags::cells);
  list_clear_to_last_marker();
  mode_ = InsertionMode::InRow;
}

template <TreeSink Sink>
typename TreeBuilder<Sink>::Step TreeBuilder<Sink>::in_cell(Token& t) {
  using enum Atom;
  if (t.kind == TokenKind::EndTag) {
    switch (t.atom) {
      case Td:
      case Th:
        // The name must match the open cell, so `</th>` inside a td is ignored rather than closing
        // it.
        if (!has_in_scope(t.atom, Scope::Table)) {
          error("unexpected-end-tag");
          return Step::Done;
        }
        generate_implied_end_tags();
        if (!current_is(t.atom)) error("unexpected-cell-end-tag");
        pop_until_html(t.atom);
        list_clear_to_last_marker();
        mode_ = InsertionMode::InRow;
        return Step::Done;
      case Body:
      case Caption:
      case Col:
      case Colgroup:
      case Html: error("unexpected-end-tag"); return Step::Done;
      case Table:
      case Tbody:
      case Tfoot:
      case Thead:
      case Tr:
        if (!has_in_scope(t.atom, Scope::Table)) {
          error("unexpected-end-tag");
          return Step::Done;
        }
        close_the_cell();
        // Each pass closes one level. With a full table open, `</table>` closes the cell here, the
        // row in in_row, the section in in_table_body and at last the table in in_table.
        return Step::Reprocess;
      default: break;
    }
  } else if (t.kind == TokenKind::StartTag) {
    switch (t.atom) {
      case Caption:
      case Col:
      case Colgroup:
      case Tbody:
      case Td:
      case Tfoot:
      case Th:
      case Thead:
      case Tr:
        if (!has_any_in_scope({Td, Th}, Scope::Table)) {
          error("unexpected-start-tag-in-cell");  // fragment case
          return Step::Done;
        }
        close_the_cell();
        return Step::Reprocess;
      default: break;
    }
  }
  return in_body(t);
}

template <TreeSink Sink>
typename TreeBuilder<Sink>::Step TreeBuilder<Sink>::in_template(Token& t) {
  using enum Atom;
  // Replaces the top entry instead of adding one, so template_modes_ keeps one entry per open
  // template. The new entry is the mode to return to when the insertion mode is reset inside this
  // template.
  auto switch_template_mode = [&](InsertionMode m) {
    template_modes_.pop_back();
    template_modes_.push_back(m);
    mode_ = m;
    return Step::Reprocess;
  };
  switch (t.kind) {
    case TokenKind::Character:
    case TokenKind::Comment:
    case TokenKind::Doctype: return in_body(t);
    case TokenKind::StartTag:
      switch (t.atom) {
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
        case Caption:
        case Colgroup:
        case Tbody:
        case Tfoot:
        // Each tag picks the mode that takes it without making up a parent. A tr goes to
        // InTableBody and a td to InRow, so a template can hold bare rows or cells with no tbody
        // or tr added.
        case Thead: return switch_template_mode(InsertionMode::InTable);
        case Col: return switch_template_mode(InsertionMode::InColumnGroup);
        case Tr: return switch_template_mode(InsertionMode::InTableBody);
        case Td:
        case Th: return switch_template_mode(InsertionMode::InRow);
        default: return switch_template_mode(InsertionMode::InBody);
      }
    case TokenKind::EndTag:
      if (t.atom == Template) return in_head(t);
      error("unexpected-end-tag-in-template");
      return Step::Done;
    case TokenKind::EndOfFile:
      if (!template_on_stack()) return Step::Done;  // fragment case: stop parsing
      error("eof-in-template");
      pop_until_html(Template);
      list_clear_to_last_marker();
      // The closed template's entry must go before the reset, which would otherwise pick that
      // template's mode. The end-of-file token is then run again, so nested templates are closed
      // one at a time from the inside out.
      template_modes_.pop_back();
      reset_insertion_mode();
      return Step::Reprocess;
  }
  return Step::Done;
}

}  // namespace html
