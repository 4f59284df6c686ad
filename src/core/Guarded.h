#pragma once

#include <QMutex>
#include <QMutexLocker>

#include <utility>

// A value that several threads read and write. Every access copies the value
// in or out under a mutex, so a reader never sees a half-written QString and
// never holds a reference into storage another thread may replace.
template <typename T> class Guarded
{
public:
    Guarded() = default;
    explicit Guarded(T value)
        : m_value(std::move(value))
    { }
    Guarded(const Guarded&) = delete;
    Guarded& operator=(const Guarded&) = delete;

    T get() const
    {
        QMutexLocker lock(&m_mutex);
        return m_value;
    }

    void set(T value)
    {
        QMutexLocker lock(&m_mutex);
        m_value = std::move(value);
    }

    Guarded& operator=(T value)
    {
        set(std::move(value));
        return *this;
    }

    operator T() const { return get(); }

private:
    mutable QMutex m_mutex;
    T m_value {};
};
