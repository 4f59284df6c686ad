#include "platform/RtcEngine.h"

#include "platform/LocalRtcEngine.h"
#include "platform/RtcEngineProxy.h"

namespace {

RtcEngine* s_engine = nullptr;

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
    RtcEngineProxy::EngineGone(this);
}

RtcEngine& RtcEngine::Instance()
{
    return s_engine ? *s_engine : localEngine();
}

void RtcEngine::SetInstance(RtcEngine* engine)
{
    s_engine = engine;
}
