#pragma once

#include <QSharedPointer>
#include <QString>

// One mark a student set in the lesson, for the replay. Records in the
// mark list are never changed in place: an edit puts a changed copy there.
struct MarkInfo
{
    enum State
    {
        StateSet = 1, // as created, or as the mark list gave it
        StateEdited = 2, // its text was replaced after it had been set
    };

    // Replacing a text that was already there makes the mark an edited one.
    void SetText(const QString& text)
    {
        if (!m_strText.isEmpty())
            m_dwState = StateEdited;
        m_strText = text;
    }

    int m_dwState = StateSet;
    int m_dwTimeOffset = 0; // seconds since the lesson's scheduled start, never negative
    QString m_strText;
    QString m_strUuid;
    QString m_strPresentationUrl; // the courseware page shown when it was set
    // The text the service last accepted, put back when it refuses an edit.
    QString m_strAcceptedText;
};

using MarkInfoPtr = QSharedPointer<MarkInfo>;
