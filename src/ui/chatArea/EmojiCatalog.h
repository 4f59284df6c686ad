#pragma once

#include <QString>
#include <QStringList>

// The one vocabulary of emoji codes: a chat message whose whole text is a
// code shows as that emoji's picture. The order is the picker's grid order.
namespace EmojiCatalog {

// The codes (":e_grinning", ...) in grid order.
const QStringList& Codes();
// The picture of a code (always from the x1.5 folder); empty for no code.
QString PathOfCode(const QString& code);
// The code of a picture path, compared whole; empty for no emoji picture.
QString EmojiCodeFromPath(const QString& path);

} // namespace EmojiCatalog
