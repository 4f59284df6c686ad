#pragma once

#include <QString>

// What a text cell lays out of a peer's plain text. A peer may send a text
// of a megabyte in one line: a person never types that much, and Qt's word
// wrapping rescans a run without a break point for every line it breaks
// out of it, so the cost of such a run grows with the square of its
// length. The cell shows the first part of a very long text with an
// ellipsis, and gives runs longer than any word break points of their own;
// copy and export take the text as it came.
namespace ChatShownText {

// At most this many characters of a text are laid out.
constexpr int kShownLimit = 10000;
// A run without a break point longer than this gets one every few
// characters; words are far shorter.
constexpr int kLongRun = 40;

// `text`, or its first kShownLimit characters (no character split) followed
// by an ellipsis.
QString Cut(const QString& text);
// `text` with a zero-width space every few characters inside every run
// longer than kLongRun that has no break point.
QString WithBreaks(const QString& text);
// A piece of shown text as it was typed: without the break points
// WithBreaks() added and the marks that isolate its lines, its line breaks
// as line feeds.
QString AsTyped(QString shown);
// The markup of a plain text as one paragraph: escaped, its line breaks
// kept. The text is not cut.
QString Markup(const QString& text);

} // namespace ChatShownText
