#pragma once

#include <QObject>
#include <QRecursiveMutex>
#include <QString>
#include <QtGlobal>

class QBuffer;

namespace Utils {

// A complete logging component that can be installed in place of the debug
// log file's handler: it drops two kinds of library noise, echoes each
// message to standard error with a level tag, appends it with a millisecond
// time stamp to "NvClassDebug.log" in the working folder, and collects it in
// a buffer a reader can take out in one piece.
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
