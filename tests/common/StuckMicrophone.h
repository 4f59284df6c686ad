#pragma once

#include "platform/MicrophoneReader.h"

#include <QIODevice>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>

namespace nvclass::test {

// A microphone whose opening lasts until Answer(), as with a sound server
// that never tells the stream is ready; it opens to nothing then. It
// records where it opened, whether the opening returned and whether the
// reader that opened it went. The opening gives up after a minute, so that
// a test that opens it on its own thread ends, failing.
class StuckMicrophone
{
public:
    StuckMicrophone() = default;
    StuckMicrophone(const StuckMicrophone&) = delete;
    StuckMicrophone& operator=(const StuckMicrophone&) = delete;
    // An opener that ran on the test's thread leaves its owner behind.
    ~StuckMicrophone() { QObject::disconnect(m_goneConnection); }

    MicrophoneReader::Opener Opener()
    {
        return [this](QObject* owner) -> QIODevice* {
            m_opening = QThread::currentThread();
            m_goneConnection
                = QObject::connect(owner, &QObject::destroyed, [this] { m_gone = true; });
            m_answer.tryAcquire(1, 60000);
            m_answered = true;
            return nullptr;
        };
    }
    void Answer() { m_answer.release(); }

    // Whether the opening begins on a thread other than the caller's, and
    // the caller's event loop turns while it lasts.
    bool OpensApart()
    {
        if (!QTest::qWaitFor([this] { return m_opening != nullptr; }))
            return false;
        QObject context;
        bool turned = false;
        QTimer::singleShot(0, &context, [&turned] { turned = true; });
        return QTest::qWaitFor([&turned] { return turned; }) && !m_answered
            && m_opening != QThread::currentThread();
    }

    bool Answered() const { return m_answered; }
    bool Gone() const { return m_gone; }

private:
    QSemaphore m_answer;
    std::atomic<QThread*> m_opening { nullptr };
    std::atomic<bool> m_answered { false };
    std::atomic<bool> m_gone { false };
    QMetaObject::Connection m_goneConnection;
};

} // namespace nvclass::test
