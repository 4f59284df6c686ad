#include "core/Timings.h"

Timings& Timings::Instance()
{
    static Timings timings;
    return timings;
}

void Timings::Reset()
{
    const Timings defaults;
    httpAttempts = defaults.httpAttempts.load();
    httpTimeoutMs = defaults.httpTimeoutMs.load();
    httpMaxRedirects = defaults.httpMaxRedirects.load();
    inactivityCheckSec = defaults.inactivityCheckSec.load();
    jsonInactivityCheckSec = defaults.jsonInactivityCheckSec.load();
    feedbackCheckTimeoutMs = defaults.feedbackCheckTimeoutMs.load();
    noticeBannerMs = defaults.noticeBannerMs.load();
    downloadConcurrency = defaults.downloadConcurrency.load();
    stormWindowMs = defaults.stormWindowMs.load();
    stormThreshold = defaults.stormThreshold.load();
    sendErrorNoticeMs = defaults.sendErrorNoticeMs.load();
    reopenAttempts = defaults.reopenAttempts.load();
    reopenBackoffMs = defaults.reopenBackoffMs.load();
    lessonClosingSecondNoticeMs = defaults.lessonClosingSecondNoticeMs.load();
    courseWareDebounceMs = defaults.courseWareDebounceMs.load();
    probeTimeoutMs = defaults.probeTimeoutMs.load();
    goodDelayMs = defaults.goodDelayMs.load();
}
