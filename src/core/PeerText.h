#pragma once

#include <QString>

// Text that others write (participants, the service, other programs) as the
// client shows it. A name is one line of visible characters: a line break
// would split the row that shows it, and an invisible character (a zero
// width space, a direction override) makes one name look like another's.
// Chat text keeps what its writer typed, but each of its lines is a bidi
// isolate, so that a direction control stays inside its own line. Labels
// that show such text take it as plain text, never as markup.
namespace PeerText {

// The characters a name keeps: a real one is far shorter, and a longer one
// would fill a chat line's sender row line after line.
constexpr int kLongestName = 32;

// `text` as a name: control and format characters (line breaks, zero width
// characters, direction controls, variation selectors and invisible fillers)
// taken out, every other kind of blank made one space, no blank at either end,
// and cut with "…" after kLongestName characters.
QString Name(const QString& text);

// `text` with every line (lines end at "\n") put between U+2068 FIRST STRONG
// ISOLATE and U+2069 POP DIRECTIONAL ISOLATE, the embeddings, overrides
// and isolates the line leaves open closed before its end.
QString IsolatedLines(const QString& text);

// What a tooltip shows `text` with, as written: a tooltip takes text that
// looks like markup as markup.
QString ToolTip(const QString& text);

// Whether `c` is one of the characters that IsolatedLines() adds.
bool IsIsolationMark(QChar c);

} // namespace PeerText
