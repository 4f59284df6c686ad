#pragma once

#include <QString>

// Opens a shared library for the lifetime of the object and looks up its
// symbols. Our own libraries are linked at build time; this is for optional
// system libraries found at run time.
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

private:
    void* m_handle = nullptr;
};
