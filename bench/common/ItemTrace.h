#pragma once

#include <QDateTime>
#include <QFile>
#include <QString>

#include <cstdio>

// What a load run sent and what arrived, one line per item after the wall
// clock in ms, so that a lost message can be followed from the students to
// the teacher. Written only when NVCLASS_ROOM_TRACE names a path prefix: the
// students' driver writes <prefix>.sent, the room bench <prefix>.got.
class ItemTrace
{
public:
    explicit ItemTrace(const char* suffix)
    {
        const QString prefix = qEnvironmentVariable("NVCLASS_ROOM_TRACE");
        if (prefix.isEmpty())
            return;
        m_file.setFileName(prefix + QLatin1String(suffix));
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::fprintf(stderr, "cannot write the trace %s\n", qPrintable(m_file.fileName()));
    }

    bool IsOn() const { return m_file.isOpen(); }

    void Note(const QString& item)
    {
        if (IsOn())
            m_file.write(QByteArray::number(QDateTime::currentMSecsSinceEpoch()) + ' '
                + item.toUtf8() + '\n');
    }

private:
    QFile m_file;
};
