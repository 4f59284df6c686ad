#pragma once

#include <QString>

// Opens a shared library for the lifetime of the object and looks up its
// symbols: optional system libraries found at run time, and our own that
// are loaded only once needed.
class DynamicLibrary
{
public:
    explicit DynamicLibrary(const QString& path);
    ~DynamicLibrary();
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    bool IsLoaded() const { return m_handle != nullptr; }
    // The symbol's address; null when the library did not open or lacks it.
    void* Resolve(const char* symbol) const;
    // Why the last open or look-up on this thread failed.
    static QString LastError();

private:
    void* m_handle = nullptr;
};
