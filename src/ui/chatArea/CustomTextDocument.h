#pragma once

#include <QTextDocument>

// The text document of the chat cells: the cells only ever set whole texts,
// so no editing history is kept.
class CustomTextDocument : public QTextDocument
{
    Q_OBJECT

public:
    explicit CustomTextDocument(QObject* parent = nullptr);
};
