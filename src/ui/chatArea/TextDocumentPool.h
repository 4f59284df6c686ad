#pragma once

#include <vector>

class QTextDocument;

// The idle text documents of the chat's text cells. Only cells on screen
// hold a document, so a long conversation needs about as many documents as
// fit on the screen: a cell takes one when it needs it and gives it back
// when it leaves the screen, and the next cell reuses it. The most recently
// given back is taken first. GUI thread only.
class TextDocumentPool
{
public:
    static TextDocumentPool& storage();

    // Never null; a new document when none is idle.
    QTextDocument* takeDocument();
    // Empties the document and keeps it for the next taker; its settings
    // (font, width, options) stay as they were. A null document, or one the
    // pool already holds, is ignored.
    void giveBackDocument(QTextDocument* document);

    // Documents idle in the pool, and documents made since the start.
    int idleCount() const { return int(m_vDocuments.size()); }
    int madeCount() const { return m_dwMade; }

private:
    TextDocumentPool() = default;
    ~TextDocumentPool();
    TextDocumentPool(const TextDocumentPool&) = delete;
    TextDocumentPool& operator=(const TextDocumentPool&) = delete;

    std::vector<QTextDocument*> m_vDocuments;
    int m_dwMade = 0;
};
