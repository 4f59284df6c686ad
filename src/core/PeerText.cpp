#include "core/PeerText.h"

#include <QTextDocument>
#include <QVector>

#include <algorithm>

namespace {

constexpr char32_t kLre = 0x202A;
constexpr char32_t kRle = 0x202B;
constexpr char32_t kPdf = 0x202C;
constexpr char32_t kLro = 0x202D;
constexpr char32_t kRlo = 0x202E;
constexpr char32_t kLri = 0x2066;
constexpr char32_t kRli = 0x2067;
constexpr char32_t kFsi = 0x2068;
constexpr char32_t kPdi = 0x2069;

// Characters that draw nothing although they are letters, marks or symbols
// to Unicode: a name made of them, or ending in them, looks like another.
bool DrawsNothing(char32_t c)
{
    return c == 0x034F // combining grapheme joiner
        || c == 0x115F || c == 0x1160 || c == 0x3164 || c == 0xFFA0 // Hangul fillers
        || c == 0x17B4 || c == 0x17B5 // Khmer inherent vowels
        || (c >= 0x180B && c <= 0x180F) // Mongolian variation selectors
        || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF); // variation selectors
}

bool IsBlank(char32_t c)
{
    const QChar::Category category = QChar::category(c);
    return category == QChar::Separator_Space || category == QChar::Separator_Line
        || category == QChar::Separator_Paragraph || c == 0x2800 // braille blank
        || (category == QChar::Other_Control && QChar::isSpace(c)); // tab, line feed, ...
}

bool IsInvisible(char32_t c)
{
    const QChar::Category category = QChar::category(c);
    return category == QChar::Other_Control || category == QChar::Other_Format || DrawsNothing(c);
}

bool EndsLine(char32_t c)
{
    return c == '\n' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

void Append(QString* out, char32_t c)
{
    if (QChar::requiresSurrogates(c)) {
        out->append(QChar(QChar::highSurrogate(c)));
        out->append(QChar(QChar::lowSurrogate(c)));
    } else {
        out->append(QChar(c));
    }
}

// The direction controls a line opened and has not closed yet, innermost
// last: true for an isolate, false for an embedding or override.
class OpenControls
{
public:
    // Whether `c` goes into the line as it is; a closing character without
    // its opening one would close the line's own isolate.
    bool Take(char32_t c)
    {
        switch (c) {
        case kLre:
        case kRle:
        case kLro:
        case kRlo:
            m_open.append(false);
            return true;
        case kLri:
        case kRli:
        case kFsi:
            m_open.append(true);
            return true;
        case kPdf:
            if (!m_open.isEmpty() && !m_open.last())
                m_open.removeLast();
            return true;
        case kPdi: {
            const int isolate = m_open.lastIndexOf(true);
            if (isolate < 0)
                return false;
            m_open.resize(isolate);
            return true;
        }
        default:
            return true;
        }
    }

    void CloseAll(QString* out)
    {
        while (!m_open.isEmpty())
            Append(out, m_open.takeLast() ? kPdi : kPdf);
    }

private:
    QVector<bool> m_open;
};

} // namespace

namespace PeerText {

QString Name(const QString& text)
{
    QString name;
    name.reserve(std::min(text.size(), 2 * kLongestName + 1));
    int length = 0;
    bool blank = false;
    for (const char32_t c : text.toUcs4()) {
        if (IsBlank(c)) {
            blank = !name.isEmpty();
            continue;
        }
        if (IsInvisible(c))
            continue;
        if (length + (blank ? 1 : 0) >= kLongestName) {
            name.append(QChar(0x2026));
            break;
        }
        if (blank) {
            name.append(QLatin1Char(' '));
            ++length;
        }
        blank = false;
        Append(&name, c);
        ++length;
    }
    return name;
}

QString IsolatedLines(const QString& text)
{
    QString out;
    out.reserve(text.size() + 2);
    OpenControls open;
    Append(&out, kFsi);
    const QVector<uint> chars = text.toUcs4();
    for (int i = 0; i < chars.size(); ++i) {
        const char32_t c = chars.at(i);
        if (c == '\r' && i + 1 < chars.size() && chars.at(i + 1) == '\n')
            continue; // the line feed ends the line
        if (EndsLine(c)) {
            open.CloseAll(&out);
            Append(&out, kPdi);
            Append(&out, c);
            Append(&out, kFsi);
            continue;
        }
        if (open.Take(c))
            Append(&out, c);
    }
    open.CloseAll(&out);
    Append(&out, kPdi);
    return out;
}

QString ToolTip(const QString& text)
{
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNoWrap);
}

bool IsIsolationMark(QChar c)
{
    return c == QChar(char16_t(kFsi)) || c == QChar(char16_t(kPdi)) || c == QChar(char16_t(kPdf));
}

} // namespace PeerText
