/*
 * Loads the icon font into the application and builds a table from icon name to glyph out of its
 * stylesheet. Load() must succeed before Family() and Glyph() are useful, and a QGuiApplication
 * must exist by then, since it registers a font.
 */
#include "MaterialIcons.h"

#include <QFile>
#include <QFontDatabase>
#include <QRegularExpression>

bool MaterialIcons::Load(const QString& fontFile, const QString& cssFile, QString* error)
{
    const int id = QFontDatabase::addApplicationFont(fontFile);
    if (id < 0) {
        *error = QStringLiteral("cannot load icon font %1").arg(fontFile);
        return false;
    }
    m_family = QFontDatabase::applicationFontFamilies(id).value(0);

    QFile css(cssFile);
    if (!css.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot open %1").arg(cssFile);
        return false;
    }
    // Rules look like: .material-icons.school:before { content: "\e80c"; }
    static const QRegularExpression rule(QStringLiteral(
        "\\.material-icons\\.([A-Za-z0-9_]+):before\\s*\\{\\s*content:\\s*\"\\\\([0-9a-fA-F]+)\""));
    auto it = rule.globalMatch(QString::fromUtf8(css.readAll()));
    while (it.hasNext()) {
        const auto match = it.next();
        // The digits after the backslash are hexadecimal: "e80c" becomes U+E80C, stored as a
        // string ready to draw. A name that occurs twice keeps its last code point.
        const uint codePoint = match.captured(2).toUInt(nullptr, 16);
        m_glyphs.insert(match.captured(1), QString::fromUcs4(&codePoint, 1));
    }
    // A stylesheet that opens but matches no rule counts as a failure here, not later at each
    // icon.
    if (m_glyphs.isEmpty()) {
        *error = QStringLiteral("no icon names found in %1").arg(cssFile);
        return false;
    }
    return true;
}

QString MaterialIcons::Glyph(const QString& name) const
{
    return m_glyphs.value(name);
}
