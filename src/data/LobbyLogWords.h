#pragma once

#include <QString>

// The log lines of one lobby request where its answer is judged
// (DataManager::LogLobbyReply).
struct LobbyLogWords
{
    QString network;
    QString parse;
    QString wrongKind;
    QString content; // empty: the answer is not logged when it has a code
    QString refused;
};
