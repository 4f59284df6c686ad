#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QString>

class QNetworkReply;

// The verdict on one answer of the service's web interface, and what it
// carried. The lobby's requests judge every answer here, in one order: the
// network first (an HTTP error status with a JSON body is still a network
// failure), then the JSON, then its top-level kind, then (for the envelope)
// the return code.
class ServiceReply
{
public:
    // What the top level of a usable answer is.
    enum Form
    {
        Envelope, // {"returncode": "SUCCESS", "message": ..., "data": ...}
        BareList, // a JSON array, no envelope (the lesson lists)
        PlainObject, // any JSON document, read as an object (the lesson counts)
    };
    enum Verdict
    {
        Usable,
        NetworkFailure, // no answer, or an error of the transport or HTTP
        NotJson,
        WrongKind,
        Refused, // the envelope's code is not exactly "SUCCESS"
        Dropped, // not judged: a newer request of the lobby took its place
    };
    // The outcome codes the lobby's requests return. A network failure
    // counts as success, so that a chain of requests goes on without the
    // service; an answer the service sent but that is unusable stops it.
    enum Outcome
    {
        OutcomeSuccess = 0,
        OutcomeUnusable = 16385,
        OutcomeDropped = -1,
    };

    static ServiceReply Judge(Form form, const QByteArray& body);
    static ServiceReply NetworkFailed(const QString& error);
    static ServiceReply DroppedReply();
    // A null reply (the client gave up and released it) is a network failure.
    static ServiceReply FromReply(Form form, QNetworkReply* reply);

    Verdict verdict() const { return m_verdict; }
    bool usable() const { return m_verdict == Usable; }
    int outcome() const;
    // The network error text, the parse error text or the refused code.
    QString detail() const { return m_detail; }
    bool hasReturnCode() const { return m_bHasReturnCode; }
    // The envelope's "data" (undefined when absent), the bare list, or the
    // plain object (empty for a document that is an array).
    QJsonValue data() const { return m_data; }
    // The whole answer as compact JSON for the log, with the values of
    // secret-looking keys (passwords, tokens, keys) masked.
    QString LoggableText() const;

private:
    ServiceReply(Verdict verdict, const QString& detail);

    Verdict m_verdict;
    QString m_detail;
    bool m_bHasReturnCode = false;
    QJsonDocument m_document;
    QJsonValue m_data { QJsonValue::Undefined };
};
