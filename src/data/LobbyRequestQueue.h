#pragma once

#include <QList>

#include <functional>

// Runs the lobby's request jobs one after the other on the thread that owns
// it. A job waits for the service in a local event loop, where a newer job
// may be submitted: that one is held back until the running job returns,
// never run inside its wait.
//
// Newer jobs replace older ones that they make pointless: a load replaces
// every job still waiting, a past-lesson page the pages still waiting. The
// running job asks Superseded() after each wait and ends early when it is.
//
// Threads: used on one thread only.
class LobbyRequestQueue
{
public:
    enum Kind
    {
        Load, // the whole lobby of a school
        HistoryPage, // one page of past lessons
    };

    // Runs the job at once when none runs, else queues it.
    void Submit(Kind kind, const std::function<void()>& job);
    bool Running() const { return m_bRunning; }
    // Whether a queued job replaces the running one.
    bool Superseded() const;

private:
    struct Job
    {
        Kind kind;
        std::function<void()> run;
    };
    static bool Replaces(Kind newer, Kind older);

    bool m_bRunning = false;
    Kind m_running = Load;
    QList<Job> m_pending;
};
