#include "platform/NetworkEngineModule.h"

#include "core/DynamicLibrary.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QUrl>

#include <memory>

namespace {

const char kLibraryName[] = NVCLASS_NETWORK_ENGINE_NAME;
// The library's one entry point: the engine, or null without GStreamer's
// WebRTC element.
const char kEntryPoint[] = "nvclass_network_engine";
using EntryPoint = RtcEngine* (*)();

QStringList candidates()
{
    QStringList paths;
    if (QCoreApplication::instance())
        paths << QCoreApplication::applicationDirPath() + QLatin1Char('/') + kLibraryName;
    paths << QStringLiteral(NVCLASS_NETWORK_ENGINE_BUILT);
    return paths;
}

DynamicLibrary* load()
{
    for (const QString& path : candidates()) {
        if (!QFileInfo::exists(path))
            continue;
        auto library = std::make_unique<DynamicLibrary>(path);
        if (library->IsLoaded())
            return library.release();
        qWarning().noquote() << "RTC engine: the networked engine" << path
                             << "does not load:" << DynamicLibrary::LastError();
    }
    return nullptr;
}

RtcEngine* open()
{
    // Never closed: the engine it makes, and GStreamer's threads, last until
    // the program ends; unloading them at exit would pull code from under
    // the engine's own clean-up.
    static DynamicLibrary* const library = load();
    const auto entry
        = library ? reinterpret_cast<EntryPoint>(library->Resolve(kEntryPoint)) : nullptr;
    if (!entry) {
        qWarning() << "RTC engine: no networked engine library" << kLibraryName
                   << "with its entry point in" << candidates();
        return nullptr;
    }
    return entry();
}

} // namespace

RtcEngine* NetworkEngineModule::Engine()
{
    static RtcEngine* const engine = open();
    return engine;
}

bool NetworkEngineModule::Serves(const QString& appId)
{
    const QUrl url(appId);
    return url.isValid() && !url.host().isEmpty()
        && (url.scheme() == QLatin1String("ws") || url.scheme() == QLatin1String("wss"));
}
