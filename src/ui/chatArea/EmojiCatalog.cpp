/*
 * Turns one fixed list of names into emoji codes and resource paths, and paths back into codes.
 * Both lookups scan Codes() and build paths with pathOfName, so a path from PathOfCode leads back
 * to its own code. An unknown input gives a null string.
 */
#include "ui/chatArea/EmojiCatalog.h"

namespace EmojiCatalog {

namespace {

const char* const kNames[] = { "e_angry", "e_beaming", "e_blowing_kiss", "e_confused", "e_crying",
    "e_disappointed_but_relieved", "e_downcast_sweat", "e_fearful", "e_grimacing", "e_grinning",
    "e_grinning_squinting", "e_grinning_sweat", "e_kissing", "e_loudly_crying", "e_neutral",
    "e_pensive", "e_pouting", "e_savoring_food", "e_sleepy", "e_slightly_smiling", "e_smiling",
    "e_smiling_heart_eyes", "e_smiling_sunglasses", "e_smirking", "e_steam_from_nose", "e_tears",
    "e_unamused", "e_winking", "e_winking_tongue" };

QString pathOfName(const QString& name)
{
    return QStringLiteral(":/resource/emoji/%1/").arg(QStringLiteral("x1.5")) + name
        + QStringLiteral(".png");
}

} // namespace

const QStringList& Codes()
{
    // Built on the first call and then kept, so the returned reference stays valid for later
    // callers.
    static const QStringList codes = [] {
        QStringList list;
        for (const char* name : kNames)
            list.append(QLatin1Char(':') + QLatin1String(name));
        return list;
    }();
    return codes;
}

QString PathOfCode(const QString& code)
{
    if (!Codes().contains(code))
        return QString();
    // Drops the leading colon: ":e_angry" gives ":/resource/emoji/x1.5/e_angry.png".
    return pathOfName(code.mid(1));
}

QString EmojiCodeFromPath(const QString& path)
{
    for (const QString& code : Codes()) {
        if (pathOfName(code.mid(1)) == path)
            return code;
    }
    return QString();
}

} // namespace EmojiCatalog
