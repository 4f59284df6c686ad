#pragma once

#include <QList>
#include <QObject>
#include <QTest>
#include <QVariant>

#include <type_traits>

// Records the emissions of a signal like QSignalSpy, but for objects on
// another thread: each emission is copied and delivered queued to the test's
// thread, so the list is only ever touched there. Emissions show up while
// the test waits (wait(), QTRY_*, qWaitFor).
class QueuedSpy : public QObject, public QList<QList<QVariant>>
{
public:
    template <typename Source, typename... Args>
    QueuedSpy(Source* source, void (Source::*signal)(Args...))
    {
        connect(
            source, signal, this,
            [this](const std::decay_t<Args>&... args) {
                append(QList<QVariant> { QVariant::fromValue(args)... });
            },
            Qt::QueuedConnection);
    }

    // Waits for one more emission.
    bool wait(int timeoutMs = 5000)
    {
        const int before = size();
        return QTest::qWaitFor([&] { return size() > before; }, timeoutMs);
    }
};
