/*
 * Opens local paths through the desktop and passes failures to one replaceable handler. LocalPath
 * only logs and returns false; the user hears of it when the caller goes on to Tell.
 */
#include "core/DesktopOpen.h"

#include <QDebug>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace DesktopOpen {

namespace {

// Built on first use, so it exists whenever a handler is set or called.
std::function<void(Failure)>& FailureHandler()
{
    static std::function<void(Failure)> handler;
    return handler;
}

} // namespace

bool LocalPath(const QString& path)
{
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        qWarning() << "DesktopOpen, nothing to open at" << path;
        return false;
    }
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        return true;
    qWarning() << "DesktopOpen, the desktop did not open" << path;
    return false;
}

void Tell(Failure failure)
{
    qWarning() << "DesktopOpen, telling the user:" << int(failure);
    if (FailureHandler())
        FailureHandler()(failure);
}

void SetFailureHandler(std::function<void(Failure)> handler)
{
    FailureHandler() = std::move(handler);
}

} // namespace DesktopOpen
