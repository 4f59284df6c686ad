#pragma once

#include <atomic>

// Every time-out, period and attempt count of the client in one place. Each
// holds its production value; tests shorten them so a 20-second time-out
// does not make a test wait 20 seconds. Read from any thread.
struct Timings
{
    static Timings& Instance();

    std::atomic<int> httpAttempts { 3 }; // attempts of one web request
    std::atomic<int> httpTimeoutMs { 20000 }; // time-out of one attempt
    std::atomic<int> httpMaxRedirects { 10 }; // redirects followed by one download
    std::atomic<int> inactivityCheckSec {
        30
    }; // uploads and posts: give up after two silent periods
    std::atomic<int> jsonInactivityCheckSec { 180 }; // the JSON request of the login window
    std::atomic<int> feedbackCheckTimeoutMs { 3000 }; // the exit's feedback question
    std::atomic<int> downloadConcurrency { 3 }; // running downloads checked before one more starts

    // Back to the production values.
    void Reset();
};
