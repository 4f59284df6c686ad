#include "platform/RtcEngine.h"

#include "platform/RecordingRtcEngine.h"

namespace {

RtcEngine* s_engine = nullptr;

// Answers with empty lists and success codes; it keeps no call log, so a
// long lesson that polls the mixing position does not pile up records.
RtcEngine& localEngine()
{
    static RecordingRtcEngine engine(RecordingRtcEngine::CallLog::Off);
    return engine;
}

} // namespace

RtcEngine::~RtcEngine()
{
    if (s_engine == this)
        s_engine = nullptr;
}

RtcEngine& RtcEngine::Instance()
{
    return s_engine ? *s_engine : localEngine();
}

void RtcEngine::SetInstance(RtcEngine* engine)
{
    s_engine = engine;
}
