#pragma once

#include <QString>

// The language the client's interface speaks: Chinese, whatever the
// system's locale. The client's own texts are written in it; the texts Qt
// draws itself (the file dialogs, a text field's context menu, the standard
// buttons) come from Qt's own catalogue of that language.
namespace InterfaceLanguage {

// The locale of Qt's catalogue ("qt_zh_CN", which brings in qtbase_zh_CN
// and the catalogues of the other modules it names).
QString QtLocale();

// Installs Qt's own catalogue of the interface's language from `folder`
// (Qt's translations folder when empty). Once installed it stays, and a
// further call changes nothing. A missing or unreadable catalogue is
// logged as a warning, with the folder looked in, and the answer is false:
// Qt's texts then stay in English beside the Chinese interface.
bool InstallQtCatalogue(const QString& folder = QString());

} // namespace InterfaceLanguage
