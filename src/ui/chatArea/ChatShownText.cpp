#include "ui/chatArea/ChatShownText.h"

#include "core/PeerText.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace {

constexpr QChar kBreak(0x200B); // zero width space
constexpr QChar kTextEllipsis(0x2026);
// Characters (graphemes) between two added break points: a line of the chat
// holds several such pieces, so a broken run still fills its lines.
constexpr int kPiece = 8;

// One run without a break point, with a break point after every kPiece
// graphemes; a grapheme is never split.
void AppendBroken(QString* out, const QString& text, int start, int length)
{
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text.constData() + start, length);
    int from = 0;
    int count = 0;
    for (int at = graphemes.toNextBoundary(); at > 0; at = graphemes.toNextBoundary()) {
        if (++count < kPiece || at == length)
            continue;
        out->append(text.constData() + start + from, at - from);
        out->append(kBreak);
        from = at;
        count = 0;
    }
    out->append(text.constData() + start + from, length - from);
}

} // namespace

namespace ChatShownText {

QString Cut(const QString& text)
{
    if (text.size() <= kShownLimit)
        return text;
    int end = kShownLimit;
    if (text.at(end).isLowSurrogate())
        --end;
    return text.left(end) + kTextEllipsis;
}

QString WithBreaks(const QString& text)
{
    QTextBoundaryFinder lines(QTextBoundaryFinder::Line, text);
    QString out;
    int copied = 0;
    int start = 0;
    while (start < text.size()) {
        int end = lines.toNextBoundary();
        if (end < 0)
            end = text.size();
        if (end - start > kLongRun) {
            out.append(text.constData() + copied, start - copied);
            AppendBroken(&out, text, start, end - start);
            copied = end;
        }
        start = end;
    }
    if (copied == 0)
        return text;
    out.append(text.constData() + copied, text.size() - copied);
    return out;
}

QString AsTyped(QString shown)
{
    shown.remove(kBreak).replace(QChar::LineSeparator, QLatin1Char('\n'));
    const auto isolation = std::remove_if(shown.begin(), shown.end(), PeerText::IsIsolationMark);
    shown.truncate(int(isolation - shown.begin()));
    return shown;
}

QString Markup(const QString& text)
{
    QString escaped = text.toHtmlEscaped();
    escaped.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    escaped.replace(QLatin1Char('\n'), QStringLiteral("<br/>"));
    return QStringLiteral("<p class=%1>%2</p>").arg(QStringLiteral("msg"), escaped);
}

} // namespace ChatShownText
