// tree_builder_document.h: the insertion modes around the body: "initial", "before html",
// "before head", "in head", "in head noscript", "after head", "after body", the frameset
// modes and "after after body" / "after after frameset". Included by tree_builder.h.
#pragma once

namespace html {

// Takes a document from its first token through html and head to the body or frameset, and handles
// what follows them. A mode deals with the tokens it knows; for others the modes before the body
// supply the missing element, set the next mode and return Step::Reprocess, so a document of just
// "x" passes through five of these handlers before in_body inserts it. Leading whitespace is cut
// from the token itself, so a reprocessed token starts at its first other character. before_head
// must run before after_head, which relies on the head_ it stored. After the body, stray content
// returns to InBody, while the frameset modes drop it.
template <TreeSink Sink>
typename TreeBuilder<Sink>::Step TreeBuilder<Sink>::initial(Token& t) {
  switch (t.kind) {
    case TokenKind::Character:
      // For "\n x" the token shrinks to "x", and that is what the next mode receives.
      t.data.remove_prefix(detail::leading_whitespace(t.data));  // whitespace is ignored
      if (t.data.empty()) return Step::Done;
      break;
    case TokenKind::Comment: sink_.append(sink_.document(), sink_.create_comment(t.data)); return Step::Done;
    case TokenKind::Doctype:
      // A faulty doctype is only reported; it is still appended and still decides the quirks mode.
      if (doctype_is_parse_error(t)) error("unexpected-doctype");
      sink_.append_doctype(t.has_name ? t.name : std::string_view(), t.has_public_id ? t.public_id : std::string_view(),
                           t.has_system_id ? t.system_id : std::string_view());
      // Worked out from the token, where a missing identifier and an empty one can still be told
      // apart by the has_ flags. The result is kept here, for the table rule in in_body, and
      // passed to the sink.
      quirks_ = quirks_mode_of_doctype(t);
      sink_.set_quirks_mode(quirks_);
      mode_ = InsertionMode::BeforeHtml;
      return Step::Done;
    default: break;
  }
  // Anything else: no DOCTYPE, so quirks mode.
  error("expected-doctype-but-got-other");
  quirks_ = QuirksMode::Quirks;
  sink_.set_quirks_mode(quirks_);
  mode_ = InsertionMode::BeforeHtml;
  return Step::Reprocess;
}

// Creates the root element, from the html tag if there is one and without attributes otherwise.
// Nothing is open yet, so the element is appended to the document by hand and then pushed.
template <TreeSink Sink>
typename TreeBuilder<Sink>::Step TreeBuilder<Sink>::before_html(Token& t) {
  switch (t.kind) {
    case TokenKind::Doctype: error("unexpected-doctype"); return Step::Done;
    case TokenKind::Comment: sink_.append(sink_.document(), sink_.create_comment(t.data)); return Step::Done;
    case TokenKind::Character:
      t.data.remove_prefix(detail::leading_whitespace(t.data));
      if (t.data.empty()) return Step::Done;
      break;
    case TokenKind::StartTag:
      if (t.atom == Atom::Html) {
        Entry e = create_element_for_token(t, Namespace::Html);
        sink_.append(sink_.document(), e.node);
        push(e);
        mode_ = InsertionMode::BeforeHead;
        return Step::Done;
      }
      break;
    case TokenKind::EndTag:
      // These four end tags count as a sign that content has begun and cause the html element to
      // be made; other end tags are dropped.
      if (t.atom != Atom::Head && t.atom != Atom::Body && t.atom != Atom::Html && t.atom != Atom::Br) {
        error("unexpected-end-tag-before-html");
        return Step::Done;
      }
      break;
    default: break;
  }
  // Anything else: an html element of our own.
  Entry e = create_element(Namespace::Html, Atom::Html, "html", {});
  sink_.append(sink_.document(), e.node);
  push(e);
  mode_ = InsertionMode::BeforeHead;
  // The token that forced the root into being has not been used yet, so before_head gets it next.
  return Step::Reprocess;
}

// Makes the head element, real or implied, and moves on to InHead.
template <TreeSink Sink>
typename TreeBuilder<Sink>::Step TreeBuilder<Sink>::before_head(Token& t) {
  switch (t.kind) {
    case TokenKind::Character:
      t.data.remove_prefix(detail::leading_whitespace(t.data));
      if (t.data.empty()) return Step::Done;
      break;
    case TokenKind::Comment: insert_comment(t); return Step::Done;
    case TokenKind::Doctype: error("unexpected-doctype"); return Step::Done;
    case TokenKind::StartTag:
      // Only merges missing attributes into the root; the mode stays as it is.
      if (t.atom == Atom::Html) return in_body(t);
      if (t.atom == Atom::Head) {
        // Kept beyond the head's time on the stack, because after_head pushes it back for late
        // head content.
        head_ = insert_element(t);
        mode_ = InsertionMode::InHead;
        return Step::Done;
      }
      break;
    case TokenKind::EndTag:
      if (t.atom != Atom::Head && t.atom != Atom::Body && t.atom != Atom::Html && t.atom != Atom::Br) {
        error("end-tag-after-implied-root");
        return Step::Done;
      }
      break;
    default: break;
  }
  // No head tag came, so one is implied. A `</head>` that led here is reprocessed and closes this
  // element at once.
  head_ = insert_html_element(Atom::Head);
  mode_ = InsertionMode::InHead;
  return Step::Reprocess;
}

// Other modes also call this for single tags, with mode_ set to something else. They may pass only
// tokens that return from the switches, since the code at the bottom pops the current element on
// the assumption that it is the head.
template <TreeSink Sink>
typename TreeBuilder<Sink>::Step TreeBuilder<Sink>::in_head(Token& t) {
  switch (t.kind) {
    case TokenKind::Character: {
      const std::size_t ws = detail::leading_whitespace(t.data);
      // For "\n x" the line break and space stay in the head; the "x" that remains ends the head
      // and goes on to the body.
      insert_characters(t.data.substr(0, ws));
      t.data.remove_prefix(ws);
      if (t.data.empty()) return Step::Done;
      break;
    }
    case TokenKind::Comment: insert_comment(t); return Step::Done;
    case TokenKind::Doctype: error("unexpected-doctype"); return Step::Done;
    case TokenKind::StartTag:
      switch (t.atom) {
        case Atom::Html: return in_body(t);
        case Atom::Base:
        case Atom::Basefont:
        case Atom::Bgsound:
        case Atom::Link:
        case Atom::Meta:
          insert_element(t);
          pop();
          acknowledge_self_closing(t);
          return Step::Done;
        case Atom::Title: insert_raw_text_element(t, Tokenizer::State::Rcdata); return Step::Done;
        case Atom::Noscript:
          // Without scripting the children are parsed as markup under a mode of their own; with it
          // the element is raw text, like style.
          if (!options_.scripting) {
            insert_element(t);
            mode_ = InsertionMode::InHeadNoscript;
            return Step::Done;
          }
          [[fallthrough]];
        case Atom::Noframes:
        case Atom::Style: insert_raw_text_element(t, Tokenizer::State::Rawtext); return Step::Done;
        case Atom::Script: insert_raw_text_element(t, Tokenizer::State::ScriptData); return Step::Done;
        case Atom::Template: start_template(t); return Step::Done;
        case Atom::Head: error("unexpected-start-tag-head"); return Step::Done;
        default: break;
      }
      break;
    case TokenKind::EndTag:
      switch (t.atom) {
        case Atom::Head:
          pop();
          mode_ = InsertionMode::AfterHead;
          return Step::Done;
        // These end tags are not errors here: they close the head and are handled again by
        // after_head.
        case Atom::Body:
        case Atom::Html:
        case Atom::Br: break;
        case Atom::Template: end_template(); return Step::Done;
        default: error("unexpected-end-tag-in-head"); return Step::Done;
      }
      break;
    default: break;
  }
  // Anything else: the head ends here.
  pop();
  mode_ = InsertionMode::AfterHead;
  return Step::Reprocess;
}

// Opens a template, either as an ordinary element or as a declarative shadow root. The marker and
// the template_modes_ entry are pushed on every path, and end_template removes both.
template <TreeSink Sink>
void TreeBuilder<Sink>::start_template(Token& t) {
  // "in head", a start tag "template".
  list_push_marker();
  frameset_ok_ = false;
  mode_ = InsertionMode::InTemplate;
  template_modes_.push_back(InsertionMode::InTemplate);

  const TokenAttribute* shadow_mode = detail::find_attribute(t, Atom::Shadowrootmode);
  // A value other than "open" or "closed", in any ASCII case, gives an ordinary template.
  const bool open = shadow_mode && detail::equals_ascii_ci(shadow_mode->value, "open");
  const bool closed = shadow_mode && detail::equals_ascii_ci(shadow_mode->value, "closed");
  const bool adjusted_is_topmost = open_.size() == 1;
  // A shadow root needs a valid mode, the option switched on and an element above the root to act
  // as host.
  if (!(open || closed) || !options_.allow_declarative_shadow_roots || adjusted_is_topmost) {
    insert_element(t);
    return;
  }
  // A declarative shadow root: the template is only pushed, and the host is asked.
  const Entry host = context_ && open_.size() == 1 ? *context_ : open_.current();
  Entry tmpl = create_element_for_token(t, Namespace::Html);
  // Pushed but not inserted into the tree. If the sink accepts, the entry stays on the stack for
  // the content that follows, and `</template>` pops it as usual.
  push(tmpl);
  ShadowRootRequest request;
  request.closed = closed;
  request.clonable = detail::find_attribute(t, Atom::Shadowrootclonable) != nullptr;
  request.serializable = detail::find_attribute(t, Atom::Shadowrootserializable) != nullptr;
  request.delegates_focus = detail::find_attribute(t, Atom::Shadowrootdelegatesfocus) != nullptr;
  if (sink_.attach_declarative_shadow_root(host.node, tmpl.node, request)) return;
  // Declined: the attempt's element leaves the stack (detached, as made) and the template
  // is built again as an ordinary one.
  pop();
  // The token is used a second time, so this is a new element, inserted in the normal way.
  insert_element(t);
}

// Undoes start_template. The stack, the formatting list and template_modes_ have to be cut back
// before reset_insertion_mode, which must pick the mode for what is left once the template has
// gone.
template <TreeSink Sink>
void TreeBuilder<Sink>::end_template() {
  if (!template_on_stack()) {
    error("unexpected-end-tag-template");
    return;
  }
  // Closes more kinds of element than the plain variant, table parts among them, since a template
  // may hold those without a table.
  generate_implied_end_tags_thoroughly();
  if (!current_is(Atom::Template)) error("end-tag-template-with-open-elements");
  pop_until_html(Atom::Template);
  list_clear_to_last_marker();
  template_modes_.pop_back();
  reset_insertion_mode();
}

// Used inside a noscript in the head when scripting is off. Metadata tags are passed to in_head,
// which inserts them into the noscript because that is the current node.
template <TreeSink Sink>
typename TreeBuilder<Sink>::Step TreeBuilder<Sink>::in_head_noscript(Token& t) {
  switch (t.kind) {
    case TokenKind::Doctype: error("unexpected-doctype"); return Step::Done;
    case TokenKind::Character: {
      const std::size_t ws = detail::leading_whitespace(t.data);
      insert_characters(t.data.substr(0, ws));  // as "in head" does
      t.data.remove_prefix(ws);
      if (t.data.empty()) return Step::Done;
      break;
    }
    case TokenKind::Comment: return in_head(t);
    case TokenKind::StartTag:
      switch (t.atom) {
        case Atom::Html: return in_body(t);
        case Atom::Basefont:
        case Atom::Bgsound:
        case Atom::Link:
        case Atom::Meta:
        case Atom::Noframes:
        case Atom::Style: return in_head(t);
        case Atom::Head:
        case Atom::Noscript: error("unexpected-start-tag-in-noscript"); return Step::Done;
        default: break;
      }
      break;
    case TokenKind::EndTag:
      if (t.atom == Atom::Noscript) {
        pop();
        // The head itself is still open, so parsing resumes there.
        mode_ = InsertionMode::InHead;
        return Step::Done;
      }
      if (t.atom != Atom::Br) {
        error("unexpected-end-tag-in-noscript");
        return Step::Done;
      }
      break;
    default: break;
  }
  error("unexpected-token-in-noscript");
  // Body content ends the noscript early. For `<noscript><p>` the noscript is popped here, in_head
  // then pops the head, after_head makes a body, and the p lands in it.
  pop();
  mode_ = InsertionMode::InHead;
  return Step::Reprocess;
}

// Waits between the head and the body, and either takes a body or frameset tag or implies a body.
template <TreeSink Sink>
typename TreeBuilder<Sink>::Step TreeBuilder<Sink>::after_head(Token& t) {
  switch (t.kind) {
    case TokenKind::Character: {
      const std::size_t ws = detail::leading_whitespace(t.data);
      insert_characters(t.data.substr(0, ws));
      t.data.remove_prefix(ws);
      if (t.data.empty()) return Step::Done;
      break;
    }
    case TokenKind::Comment: insert_comment(t); return Step::Done;
    case TokenKind::Doctype: error("unexpected-doctype"); return Step::Done;
    case TokenKind::StartTag:
      switch (t.atom) {
        case Atom::Html: return in_body(t);
        case Atom::Body:
          insert_element(t);
          // An explicit body tag rules out a later frameset. The implied body at the end leaves
          // the flag alone, so a frameset tag may still replace it.
          frameset_ok_ = false;
          mode_ = InsertionMode::InBody;
          return Step::Done;
        case Atom::Frameset:
          insert_element(t);
          mode_ = InsertionMode::InFrameset;
          return Step::Done;
        case Atom::Base:
        case Atom::Basefont:
        case Atom::Bgsound:
        case Atom::Link:
        case Atom::Meta:
        case Atom::Noframes:
        case Atom::Script:
        case Atom::Style:
        case Atom::Template:
        case Atom::Title: {
          // Back into the head for this one element.
          error("unexpected-start-tag-out-of-head");
          // in_head inserts into the current node, so the head is put back on the stack for the
          // length of this call.
          push(*head_);
          const Step step = in_head(t);
          // Looked up by serial because it need not be on top: after a title tag the stack is
          // html, head, title. Only the head is taken out, and the title stays open for its text.
          const std::int64_t at = open_.find_html(head_->serial, key_of(Atom::Head));
          if (at != OpenElements<Handle>::none) remove_from_stack(std::size_t(at));
          return step;
        }
        case Atom::Head: error("unexpected-start-tag-head"); return Step::Done;
        default: break;
      }
      break;
    case TokenKind::EndTag:
      if (t.atom == Atom::Template) return in_head(t);
      if (t.atom != Atom::Body && t.atom != Atom::Html && t.atom != Atom::Br) {
        error("unexpected-end-tag-after-head");
        return Step::Done;
      }
      break;
    default: break;
  }
  // The token is not consumed by this: text or a p tag, for instance, is reprocessed and becomes
  // the new body's first content.
  insert_html_element(Atom::Body);
  mode_ = InsertionMode::InBody;
  return Step::Reprocess;
}

// The body is still on the stack in this mode, so whitespace can be added to it, and other content
// only has to switch the mode back.
template <TreeSink Sink>
typename TreeBuilder<Sink>::Step TreeBuilder<Sink>::after_body(Token& t) {
  switch (t.kind) {
    case TokenKind::Character: {
      const std::size_t ws = detail::leading_whitespace(t.data);
      if (ws > 0) {
        // A copy carries the whitespace, so that t keeps the rest. For " x" in_body gets the
        // space, then "x" is reported and reprocessed in the body.
        Token w = t;
        w.data = t.data.substr(0, ws);
        in_body(w);
      }
      t.data.remove_prefix(ws);
      if (t.data.empty()) return Step::Done;
      break;
    }
    case TokenKind::Comment:
      // Goes to the root and not the current node, so the comment comes after the body instead of
      // inside it.
      sink_.append(open_[0].node, sink_.create_comment(t.data));  // the html element
      return Step::Done;
    case TokenKind::Doctype: error("unexpected-doctype"); return Step::Done;
    case TokenKind::StartTag:
      if (t.atom == Atom::Html) return in_body(t);
      break;
    case TokenKind::EndTag:
      if (t.atom == Atom::Html) {
        // A fragment never reaches the mode after this one; it reports the tag and stays here.
        if (context_) error("unexpected-end-tag-after-body-innerhtml");
        else mode_ = InsertionMode::AfterAfterBody;
        return Step::Done;
      }
      break;
    case TokenKind::EndOfFile: return Step::Done;
  }
  error("unexpected-token-after-body");
  // Stray content is kept: in `</body><p>` the p still becomes part of the body.
  mode_ = InsertionMode::InBody;
  return Step::Reprocess;
}

template <TreeSink Sink>
void TreeBuilder<Sink>::insert_whitespace_only(std::string_view data, std::string_view error_code) {
  // The frameset modes (and a column group in a template) keep whitespace and drop
  // every other character with an error.
  while (!data.empty()) {
    // For "a b" the passes are: no whitespace and "a" dropped, then the space inserted and "b"
    // dropped. A pass consumes at least one character, so the loop ends.
    const std::size_t ws = detail::leading_whitespace(data);
    insert_characters(data.substr(0, ws));
    data.remove_prefix(ws);
    std::size_t other = 0;
    while (other < data.size() && !detail::is_html_whitespace(data[other])) ++other;
    // One error is reported for a whole run of unwanted characters, so "ab c" gives two.
    if (other > 0) error(error_code);
    data.remove_prefix(other);
  }
}

// Accepts only framesets, frames, noframes, comments and whitespace. Other tokens are dropped with
// an error, and the mode does not change for them.
template <TreeSink Sink>
typename TreeBuilder<Sink>::Step TreeBuilder<Sink>::in_frameset(Token& t) {
  switch (t.kind) {
    case TokenKind::Character: insert_whitespace_only(t.data); return Step::Done;
    case TokenKind::Comment: insert_comment(t); return Step::Done;
    case TokenKind::Doctype: error("unexpected-doctype"); return Step::Done;
    case TokenKind::StartTag:
      switch (t.atom) {
        case Atom::Html: return in_body(t);
        case Atom::Frameset: insert_element(t); return Step::Done;
        case Atom::Frame:
          insert_element(t);
          pop();
          acknowledge_self_closing(t);
          return Step::Done;
        case Atom::Noframes: return in_head(t);
        default: break;
      }
      break;
    case TokenKind::EndTag:
      if (t.atom == Atom::Frameset) {
        // Only the root is open, as when parsing a fragment, and it must not be popped.
        if (open_.size() == 1) {
          error("unexpected-frameset-in-frameset-innerhtml");
          return Step::Done;
        }
        pop();
        // Framesets nest, so the mode ends only when the outermost one is closed. With a context
        // element it never ends here.
        if (!context_ && !current_is(Atom::Frameset)) mode_ = InsertionMode::AfterFrameset;
        return Step::Done;
      }
      break;
    case TokenKind::EndOfFile:
      // A single entry is the root alone; more means that a frameset was left open.
      if (open_.size() != 1) error("eof-in-frameset");
      return Step::Done;
  }
  error("unexpected-token-in-frameset");
  return Step::Done;
}

// Differs from after_body in dropping stray content instead of going back to an earlier mode.
template <TreeSink Sink>
typename TreeBuilder<Sink>::Step TreeBuilder<Sink>::after_frameset(Token& t) {
  switch (t.kind) {
    case TokenKind::Character: insert_whitespace_only(t.data); return Step::Done;
    case TokenKind::Comment: insert_comment(t); return Step::Done;
    case TokenKind::Doctype: error("unexpected-doctype"); return Step::Done;
    case TokenKind::StartTag:
      if (t.atom == Atom::Html) return in_body(t);
      if (t.atom == Atom::Noframes) return in_head(t);
      break;
    case TokenKind::EndTag:
      if (t.atom == Atom::Html) {
        mode_ = InsertionMode::AfterAfterFrameset;
        return Step::Done;
      }
      break;
    case TokenKind::EndOfFile: return Step::Done;
  }
  error("unexpected-token-after-frameset");
  return Step::Done;
}

// Reached after `</html>`. The html and body elements are still open, which is what lets late
// content go back into them.
template <TreeSink Sink>
typename TreeBuilder<Sink>::Step TreeBuilder<Sink>::after_after_body(Token& t) {
  switch (t.kind) {
    // Appended to the document itself, beside the root, whereas after_body puts its comments
    // inside the root.
    case TokenKind::Comment: sink_.append(sink_.document(), sink_.create_comment(t.data)); return Step::Done;
    case TokenKind::Doctype: return in_body(t);
    case TokenKind::Character: {
      const std::size_t ws = detail::leading_whitespace(t.data);
      if (ws > 0) {
        Token w = t;
        w.data = t.data.substr(0, ws);
        in_body(w);
      }
      t.data.remove_prefix(ws);
      if (t.data.empty()) return Step::Done;
      break;
    }
    case TokenKind::StartTag:
      if (t.atom == Atom::Html) return in_body(t);
      break;
    case TokenKind::EndOfFile: return Step::Done;
    default: break;
  }
  error("unexpected-token-after-after-body");
  // For `</body></html>x` the text returns to in_body and is added to the element that was current
  // before.
  mode_ = InsertionMode::InBody;
  return Step::Reprocess;
}

// The last mode of a frameset document. Nothing leads out of it: unknown tokens are reported and
// dropped.
template <TreeSink Sink>
typename TreeBuilder<Sink>::Step TreeBuilder<Sink>::after_after_frameset(Token& t) {
  switch (t.kind) {
    case TokenKind::Comment: sink_.append(sink_.document(), sink_.create_comment(t.data)); return Step::Done;
    case TokenKind::Doctype: return in_body(t);
    case TokenKind::Character: {
      // Whitespace goes through "in body"; anything else is an error and dropped.
      std::string_view data = t.data;
      // The loop is needed because whitespace after a dropped run still counts: " x " sends two
      // spaces through in_body and reports one error.
      while (!data.empty()) {
        const std::size_t ws = detail::leading_whitespace(data);
        if (ws > 0) {
          // Each run of whitespace travels in a copy of the token, so t is left unchanged.
          Token w = t;
          w.data = data.substr(0, ws);
          in_body(w);
        }
        data.remove_prefix(ws);
        std::size_t other = 0;
        while (other < data.size() && !detail::is_html_whitespace(data[other])) ++other;
        if (other > 0) error("unexpected-char-after-after-frameset");
        data.remove_prefix(other);
      }
      return Step::Done;
    }
    case TokenKind::StartTag:
      if (t.atom == Atom::Html) return in_body(t);
      if (t.atom == Atom::Noframes) return in_head(t);
      break;
    case TokenKind::EndOfFile: return Step::Done;
    default: break;
  }
  error("unexpected-token-after-after-frameset");
  return Step::Done;
}

}  // namespace html
