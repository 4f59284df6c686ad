/*
 * Ties a dlopen handle to an object's lifetime; a failed open stays silent until LastError is
 * asked.
 */
#include "core/DynamicLibrary.h"

#include <QFile>

#include <dlfcn.h>

DynamicLibrary::DynamicLibrary(const QString& path)
{
    m_handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_GLOBAL);
}

DynamicLibrary::~DynamicLibrary()
{
    if (m_handle)
        dlclose(m_handle);
}

void* DynamicLibrary::Resolve(const char* symbol) const
{
    if (!m_handle)
        return nullptr;
    return dlsym(m_handle, symbol);
}

QString DynamicLibrary::LastError()
{
    // Reading clears the message, so a second call gives an empty string.
    const char* error = dlerror();
    return error ? QString::fromLocal8Bit(error) : QString();
}
