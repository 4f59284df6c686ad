#include "platform/RtcEngine.h"

#include "platform/LocalRtcEngine.h"
#include "platform/NetworkEngineModule.h"
#include "platform/RtcEngineProxy.h"

#include <QDebug>

namespace {

RtcEngine* s_engine = nullptr;
RtcEngine* s_chosen = nullptr; // by the last app id, until then the local one

// The engine that works on this machine alone: it is in use until another
// is set.
RtcEngine& localEngine()
{
    static LocalRtcEngine engine;
    return engine;
}

} // namespace

RtcEngine::~RtcEngine()
{
    if (s_engine == this)
        s_engine = nullptr;
    if (s_chosen == this)
        s_chosen = nullptr;
    RtcEngineProxy::EngineGone(this);
}

RtcEngine& RtcEngine::Instance()
{
    if (s_engine)
        return *s_engine;
    return s_chosen ? *s_chosen : localEngine();
}

RtcEngine& RtcEngine::ForApp(const QString& appId)
{
    // The networked engine is opened when a media server is first named,
    // so that a client without one never loads GStreamer.
    RtcEngine* networked
        = NetworkEngineModule::Serves(appId) ? NetworkEngineModule::Engine() : nullptr;
    if (NetworkEngineModule::Serves(appId) && !networked)
        qWarning() << "RTC engine: no GStreamer WebRTC here; the media server" << appId
                   << "is not used";
    s_chosen = networked ? networked : &localEngine();
    return Instance();
}

void RtcEngine::SetInstance(RtcEngine* engine)
{
    s_engine = engine;
}
