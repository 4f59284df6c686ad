/*
 * Holds one process-wide set of adjustable delays, limits and counts, and can put it back to its
 * initial values. Callers share the object behind Instance() and load single atomics from it, so a
 * value changed by a test is seen at the next read. Reset() undoes such changes field by field.
 */
#include "core/Timings.h"

Timings& Timings::Instance()
{
    // Constructed on the first call; C++ guarantees that this happens once even when several
    // threads arrive together.
    static Timings timings;
    return timings;
}

void Timings::Reset()
{
    // A fresh object carries the in-class initialisers, so the defaults stay written once, in the
    // header. std::atomic cannot be copied, which rules out assigning the whole struct: a field
    // added to the header needs its own line here.
    const Timings defaults;
    // Each store is atomic, the series is not: another thread may briefly see some fields restored
    // and others still shortened.
    httpAttempts = defaults.httpAttempts.load();
    httpTimeoutMs = defaults.httpTimeoutMs.load();
    httpMaxRedirects = defaults.httpMaxRedirects.load();
    inactivityCheckSec = defaults.inactivityCheckSec.load();
    jsonInactivityCheckSec = defaults.jsonInactivityCheckSec.load();
    feedbackCheckTimeoutMs = defaults.feedbackCheckTimeoutMs.load();
    noticeBannerMs = defaults.noticeBannerMs.load();
    downloadConcurrency = defaults.downloadConcurrency.load();
    downloadSlowMs = defaults.downloadSlowMs.load();
    downloadSlowPlaces = defaults.downloadSlowPlaces.load();
    keyringWaitMs = defaults.keyringWaitMs.load();
    chatRelayoutMs = defaults.chatRelayoutMs.load();
    boardSliceMs = defaults.boardSliceMs.load();
    boardSliceEntries = defaults.boardSliceEntries.load();
    stormWindowMs = defaults.stormWindowMs.load();
    stormThreshold = defaults.stormThreshold.load();
    sendErrorNoticeMs = defaults.sendErrorNoticeMs.load();
    reopenBackoffMs = defaults.reopenBackoffMs.load();
    reopenBackoffMaxMs = defaults.reopenBackoffMaxMs.load();
    reconnectLimitMs = defaults.reconnectLimitMs.load();
    lessonClosingSecondNoticeMs = defaults.lessonClosingSecondNoticeMs.load();
    courseWareDebounceMs = defaults.courseWareDebounceMs.load();
    speechRetellMs = defaults.speechRetellMs.load();
    probeTimeoutMs = defaults.probeTimeoutMs.load();
    goodDelayMs = defaults.goodDelayMs.load();
    deviceReportDelayMs = defaults.deviceReportDelayMs.load();
    mediaRejoinMs = defaults.mediaRejoinMs.load();
    mediaRejoinMaxMs = defaults.mediaRejoinMaxMs.load();
    mediaRoomMissingRetryMs = defaults.mediaRoomMissingRetryMs.load();
    soundStallMs = defaults.soundStallMs.load();
    soundCheckMs = defaults.soundCheckMs.load();
    deviceInfoReplyMs = defaults.deviceInfoReplyMs.load();
    fullScreenDelayMs = defaults.fullScreenDelayMs.load();
    audioBarStartMs = defaults.audioBarStartMs.load();
    audioBarPollMs = defaults.audioBarPollMs.load();
    sharePictureRetakeMs = defaults.sharePictureRetakeMs.load();
}
