/*
 * Loads Qt's translation catalogue for one fixed Chinese locale and adds it to the running
 * application, which becomes the translator's parent and so has to exist before the first call.
 */
#include "core/InterfaceLanguage.h"

#include <QCoreApplication>
#include <QDebug>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

namespace InterfaceLanguage {

QString QtLocale()
{
    return QStringLiteral("zh_CN");
}

bool InstallQtCatalogue(const QString& folder)
{
    // Goes with the application object that owns it.
    static QPointer<QTranslator> installed;
    // The pointer clears itself when the application deletes the translator, so a later
    // application object gets a fresh one.
    if (installed)
        return true;
    const QString place
        = folder.isEmpty() ? QLibraryInfo::location(QLibraryInfo::TranslationsPath) : folder;
    const QString name = QStringLiteral("qt_") + QtLocale();
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(name, place)) {
        qWarning() << "InterfaceLanguage, Qt's own catalogue" << name << "is not in" << place
                   << ": Qt's dialogs and menus stay in English (Debian package "
                      "qttranslations5-l10n)";
        // `installed` is still null here, so a later call, perhaps with another folder, tries
        // again.
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    installed = translator;
    qDebug() << "InterfaceLanguage, Qt's own catalogue" << name << "loaded from" << place;
    return true;
}

} // namespace InterfaceLanguage
