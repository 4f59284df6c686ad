#pragma once

#include <atomic>

// Every time-out, period and attempt count of the client in one place. Each
// holds its production value; tests shorten them so a 20-second time-out
// does not make a test wait 20 seconds. Read from any thread.
struct Timings
{
    static Timings& Instance();

    std::atomic<int> httpAttempts { 3 }; // attempts of one web request
    std::atomic<int> httpTimeoutMs { 20000 }; // an attempt that moves no byte this long ends
    std::atomic<int> httpMaxRedirects { 10 }; // redirects followed by one download
    std::atomic<int> inactivityCheckSec {
        30
    }; // uploads and posts: give up after two silent periods
    std::atomic<int> jsonInactivityCheckSec { 180 }; // the JSON request of the login window
    std::atomic<int> feedbackCheckTimeoutMs { 3000 }; // the exit's feedback question
    std::atomic<int> noticeBannerMs { 3000 }; // a classroom notice banner hides itself after
    std::atomic<int> downloadConcurrency { 3 }; // running downloads checked before one more starts
    // A download still running after this long no longer holds one of
    // those places (up to downloadSlowPlaces such at once), so a few slow
    // addresses cannot keep the files behind them waiting.
    std::atomic<int> downloadSlowMs { 5000 };
    std::atomic<int> downloadSlowPlaces { 16 };
    std::atomic<int> keyringWaitMs { 10000 }; // start-up waits this long for the proxy password
    std::atomic<int> chatRelayoutMs { 1000 }; // one batch of rows of the chat log's relayout
    // A large board is drawn in slices of this long, each in an event of
    // its own, so the window answers while it is drawn.
    std::atomic<int> boardSliceMs { 40 };
    std::atomic<int> boardSliceEntries { 256 }; // drawn in a slice whatever the time

    // The classroom channel.
    std::atomic<int> stormWindowMs { 2000 }; // openings this recent count for the storm guard
    std::atomic<int> stormThreshold { 3 }; // that many recent openings trip it
    std::atomic<int> sendErrorNoticeMs { 30000 }; // one send-failure notice per period
    // A lost connection is renewed (join, then re-open) at once and, while
    // that fails, again after pauses that double up to a ceiling, for a
    // bounded time; then the user is told.
    std::atomic<int> reopenBackoffMs { 1000 }; // the first pause
    std::atomic<int> reopenBackoffMaxMs { 8000 }; // the longest pause
    std::atomic<int> reconnectLimitMs { 120000 }; // how long it keeps trying
    std::atomic<int> lessonClosingSecondNoticeMs { 30000 };
    std::atomic<int> courseWareDebounceMs { 2000 };
    // A participant who logs in again is told again of the own speech no
    // sooner than this after the last time.
    std::atomic<int> speechRetellMs { 10000 };

    // The network test.
    std::atomic<int> probeTimeoutMs { 4000 }; // an unanswered probe ends the test
    std::atomic<int> goodDelayMs {
        999
    }; // the classroom host's own address is good enough up to this

    // Media.
    std::atomic<int> deviceReportDelayMs { 10000 }; // the own join to the device report
    // A lost media channel is joined again after pauses that double from
    // the first to the longest, for as long as the lesson lasts. The longest
    // is what a client may lose after the server's return, whatever the
    // outage; its attempt costs a refused connection while the server is away.
    std::atomic<int> mediaRejoinMs { 1000 };
    std::atomic<int> mediaRejoinMaxMs { 2000 };
    // A server that is back but does not have the room yet (the service makes
    // it again soon after the server's return) is asked again after this
    // pause, whatever the pause for a server that is away has grown to.
    std::atomic<int> mediaRoomMissingRetryMs { 1000 };
    // A participant's sound whose packets arrive but none of it is heard
    // (reaches the speaker in time) for this long is decoded anew; it is
    // looked at this often.
    std::atomic<int> soundStallMs { 1500 };
    std::atomic<int> soundCheckMs { 250 };
    // The room's device information is asked for again after this long.
    std::atomic<int> deviceInfoReplyMs { 10000 };
    std::atomic<int> fullScreenDelayMs { 500 }; // a shared screen's tile to its full screen
    std::atomic<int> audioBarStartMs { 500 }; // the audio bar reads the file's length after
    std::atomic<int> audioBarPollMs { 1000 }; // the audio bar's position updates
    // The share picker takes its pictures again this long after the first:
    // covered windows have repainted into pictures of their own by then.
    std::atomic<int> sharePictureRetakeMs { 500 };

    // Back to the production values.
    void Reset();
};
