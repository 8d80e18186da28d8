// tokenizer.cpp: construction and the token hand-off (the state machine follows).
#include "html/tokenizer.h"

#include <cstring>

namespace html {

Tokenizer::Tokenizer(std::string_view input) : Tokenizer(input, Options{}) {}

Tokenizer::Tokenizer(std::string_view input, Options options) : options_(options) {
  begin_ = input.data();
  end_ = input.data() + input.size();
  pos_ = begin_;
}

const Token& Tokenizer::next() {
  token_ = Token{};
  return token_;
}

void Tokenizer::set_last_start_tag(std::string_view lowercase_name) { last_start_tag_.assign(lowercase_name); }

std::string_view parse_error_code(ParseError error) noexcept {
  switch (error) {
    case ParseError::AbruptClosingOfEmptyComment: return "abrupt-closing-of-empty-comment";
    case ParseError::AbruptDoctypePublicIdentifier: return "abrupt-doctype-public-identifier";
    case ParseError::AbruptDoctypeSystemIdentifier: return "abrupt-doctype-system-identifier";
    case ParseError::AbsenceOfDigitsInNumericCharacterReference: return "absence-of-digits-in-numeric-character-reference";
    case ParseError::CdataInHtmlContent: return "cdata-in-html-content";
    case ParseError::CharacterReferenceOutsideUnicodeRange: return "character-reference-outside-unicode-range";
    case ParseError::ControlCharacterInInputStream: return "control-character-in-input-stream";
    case ParseError::ControlCharacterReference: return "control-character-reference";
    case ParseError::DuplicateAttribute: return "duplicate-attribute";
    case ParseError::EndTagWithAttributes: return "end-tag-with-attributes";
    case ParseError::EndTagWithTrailingSolidus: return "end-tag-with-trailing-solidus";
    case ParseError::EofBeforeTagName: return "eof-before-tag-name";
    case ParseError::EofInCdata: return "eof-in-cdata";
    case ParseError::EofInComment: return "eof-in-comment";
    case ParseError::EofInDoctype: return "eof-in-doctype";
    case ParseError::EofInScriptHtmlCommentLikeText: return "eof-in-script-html-comment-like-text";
    case ParseError::EofInTag: return "eof-in-tag";
    case ParseError::IncorrectlyClosedComment: return "incorrectly-closed-comment";
    case ParseError::IncorrectlyOpenedComment: return "incorrectly-opened-comment";
    case ParseError::InvalidCharacterSequenceAfterDoctypeName: return "invalid-character-sequence-after-doctype-name";
    case ParseError::InvalidFirstCharacterOfTagName: return "invalid-first-character-of-tag-name";
    case ParseError::MissingAttributeValue: return "missing-attribute-value";
    case ParseError::MissingDoctypeName: return "missing-doctype-name";
    case ParseError::MissingDoctypePublicIdentifier: return "missing-doctype-public-identifier";
    case ParseError::MissingDoctypeSystemIdentifier: return "missing-doctype-system-identifier";
    case ParseError::MissingEndTagName: return "missing-end-tag-name";
    case ParseError::MissingQuoteBeforeDoctypePublicIdentifier: return "missing-quote-before-doctype-public-identifier";
    case ParseError::MissingQuoteBeforeDoctypeSystemIdentifier: return "missing-quote-before-doctype-system-identifier";
    case ParseError::MissingSemicolonAfterCharacterReference: return "missing-semicolon-after-character-reference";
    case ParseError::MissingWhitespaceAfterDoctypePublicKeyword: return "missing-whitespace-after-doctype-public-keyword";
    case ParseError::MissingWhitespaceAfterDoctypeSystemKeyword: return "missing-whitespace-after-doctype-system-keyword";
    case ParseError::MissingWhitespaceBeforeDoctypeName: return "missing-whitespace-before-doctype-name";
    case ParseError::MissingWhitespaceBetweenAttributes: return "missing-whitespace-between-attributes";
    case ParseError::MissingWhitespaceBetweenDoctypePublicAndSystemIdentifiers: return "missing-whitespace-between-doctype-public-and-system-identifiers";
    case ParseError::NestedComment: return "nested-comment";
    case ParseError::NoncharacterCharacterReference: return "noncharacter-character-reference";
    case ParseError::NoncharacterInInputStream: return "noncharacter-in-input-stream";
    case ParseError::NonVoidHtmlElementStartTagWithTrailingSolidus: return "non-void-html-element-start-tag-with-trailing-solidus";
    case ParseError::NullCharacterReference: return "null-character-reference";
    case ParseError::SurrogateCharacterReference: return "surrogate-character-reference";
    case ParseError::SurrogateInInputStream: return "surrogate-in-input-stream";
    case ParseError::UnexpectedCharacterAfterDoctypeSystemIdentifier: return "unexpected-character-after-doctype-system-identifier";
    case ParseError::UnexpectedCharacterInAttributeName: return "unexpected-character-in-attribute-name";
    case ParseError::UnexpectedCharacterInUnquotedAttributeValue: return "unexpected-character-in-unquoted-attribute-value";
    case ParseError::UnexpectedEqualsSignBeforeAttributeName: return "unexpected-equals-sign-before-attribute-name";
    case ParseError::UnexpectedNullCharacter: return "unexpected-null-character";
    case ParseError::UnexpectedQuestionMarkInsteadOfTagName: return "unexpected-question-mark-instead-of-tag-name";
    case ParseError::UnexpectedSolidusInTag: return "unexpected-solidus-in-tag";
    case ParseError::UnknownNamedCharacterReference: return "unknown-named-character-reference";
    case ParseError::TreeConstruction: return "tree-construction";
  }
  return "unknown";
}

}  // namespace html
