#pragma once

#include <QObject>
#include <QRecursiveMutex>
#include <QString>
#include <QtGlobal>

class QBuffer;

namespace Utils {

// An alternative to the debug log file's message handler, for when one
// wants messages in three places at once: on the console, in a file in the
// working folder, and in memory so a report can carry them whole. Known
// harmless library chatter is filtered out so real warnings are not buried.
class ClassLogger : public QObject
{
    Q_OBJECT

public:
    static ClassLogger* Instance();
    static void MessageHandler(
        QtMsgType type, const QMessageLogContext& context, const QString& message);
    static void LogInfo(const QString& message);
    static void TakeBuffer(QString& text);
    static QString LogFileName();

    void WriteToFile(const QString& message);
    void WriteToBuffer(const QString& message);
    void ReadBuffer(QString& text);
    static QString FormatLine(const QString& message);

signals:
    void readyRead();

private slots:
    void onBuffer_readRead();

private:
    ClassLogger();

    QRecursiveMutex m_mutex;
    QBuffer* m_pBuffer;
};

} // namespace Utils
