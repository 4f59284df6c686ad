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

RtcEngine* open()
{
    // Held open until the program ends: the engine is the library's own.
    static std::unique_ptr<DynamicLibrary> library;
    for (const QString& path : candidates()) {
        if (!QFileInfo::exists(path))
            continue;
        library = std::make_unique<DynamicLibrary>(path);
        if (library->IsLoaded())
            break;
        qWarning().noquote() << "RTC engine: the networked engine" << path
                             << "does not load:" << DynamicLibrary::LastError();
    }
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
