#pragma once

#include <functional>

class QObject;

// The blocking waits of one thread: the nested event loops in which its web
// requests wait for the service. The code that waited resumes inside the
// member functions of the object that asked, so
//
// - an object is deleted only once no wait is left on its thread's stack
//   (DeleteLater), and
// - a worker's teardown (CloseDown, on the worker's thread) ends every wait
//   at once, each request failing as if cut off, and refuses new ones, so
//   quitting never waits for the service.
//
// Threads: every function acts on the waits of the calling thread only.
class BlockingWaits
{
public:
    // One wait, for as long as it lives. `cutOff` ends the wait early; it is
    // called on the same thread, while the wait runs.
    class Scope
    {
    public:
        explicit Scope(std::function<void()> cutOff);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

        // The thread is closing down: the caller must not wait.
        bool Refused() const { return m_bRefused; }

    private:
        friend class BlockingWaits;
        std::function<void()> m_cutOff;
        bool m_bRefused;
    };

    // QObject::deleteLater, held back while a wait of this thread is on the
    // stack.
    static void DeleteLater(QObject* object);
    // Ends every wait of this thread, refuses new ones, and deletes `worker`
    // (an object of this thread) once the stack has unwound.
    static void CloseDown(QObject* worker);
};
