/*
 * Switches the interface language: Translate swaps the application's catalogue, derives the layout
 * direction and then runs the registered callbacks in the order of their registration. One mutex
 * guards both the callback list and the application's translator. That translator is made at the
 * first Translate, which needs the QApplication to exist, as qApp becomes its parent.
 */
#include "core/RetranslationRegistry.h"

#include <QApplication>
#include <QDebug>
#include <QLibraryInfo>
#include <QLocale>
#include <QMutex>
#include <QMutexLocker>
#include <QTranslator>

#include <algorithm>
#include <vector>

namespace RetranslationRegistry {

namespace {

struct Entry
{
    // Only compared as an address, never dereferenced.
    const void* owner;
    Callback callback;
};

QMutex g_lock;
std::vector<Entry> g_handlers;
QTranslator* g_appTranslator = nullptr;

// Cuts the system's name to its language, so "de_DE" becomes "de"; a name passed in is used
// unchanged.
QString localeOrSystem(const QString& localeName)
{
    if (!localeName.isEmpty())
        return localeName;
    return QLocale::system().name().section(QLatin1Char('_'), 0, 0);
}

void loadCatalogues(const QString& locale)
{
    if (g_appTranslator->load(locale, QStringLiteral(":translations/"))) {
        qDebug() << "Loaded translation" << locale;
        auto* qtTranslator = new QTranslator(qApp);
        if (qtTranslator->load(QStringLiteral("qt_") + locale,
                QLibraryInfo::location(QLibraryInfo::TranslationsPath))) {
            QCoreApplication::installTranslator(qtTranslator);
            qDebug() << "System translation loaded" << locale;
        } else {
            qDebug() << "System translation not loaded" << locale;
            // Not installed, it would otherwise stay as a child of qApp until the end.
            delete qtTranslator;
        }
    } else {
        qDebug() << "Error loading translation" << locale;
    }
    QCoreApplication::installTranslator(g_appTranslator);
}

void applyLayoutDirection()
{
    // Where no catalogue translates it, the source text "LTR" comes back and the layout runs left
    // to right.
    const QString direction = QCoreApplication::translate("QApplication", "LTR",
        "Translate this string to the string 'RTL' in right-to-left languages (for example "
        "Hebrew and Arabic) to get proper widget layout");
    QApplication::setLayoutDirection(
        direction == QLatin1String("RTL") ? Qt::RightToLeft : Qt::LeftToRight);
}

} // namespace

void RegisterHandler(Callback callback, const void* owner)
{
    QMutexLocker lock(&g_lock);
    g_handlers.push_back({ owner, std::move(callback) });
}

void Unregister(const void* owner)
{
    QMutexLocker lock(&g_lock);
    g_handlers.erase(std::remove_if(g_handlers.begin(), g_handlers.end(),
                         [owner](const Entry& entry) { return entry.owner == owner; }),
        g_handlers.end());
}

void Translate(const QString& localeName)
{
    std::vector<Entry> handlers;
    {
        QMutexLocker lock(&g_lock);
        if (!g_appTranslator)
            g_appTranslator = new QTranslator(qApp);
        // Taken out before it loads again; for "en" it stays out, and the application's texts show
        // as the source has them.
        QCoreApplication::removeTranslator(g_appTranslator);
        const QString locale = localeOrSystem(localeName);
        if (locale != QLatin1String("en"))
            loadCatalogues(locale);
        // Needs the new catalogue in place, since the direction is itself a translated text.
        applyLayoutDirection();
        // Copied so that the callbacks run after the lock is released: this mutex is not
        // recursive, and a callback that registers would deadlock.
        handlers = g_handlers;
    }
    for (const Entry& entry : handlers) {
        if (entry.callback)
            entry.callback();
    }
}

} // namespace RetranslationRegistry
