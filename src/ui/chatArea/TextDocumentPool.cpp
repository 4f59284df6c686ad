/*
 * Lends documents from a stack of idle ones and makes one only when the stack is empty. The pool
 * owns just the idle ones: a document on loan is its taker's to give back, and the destructor
 * deletes only those in the stack.
 */
#include "ui/chatArea/TextDocumentPool.h"

#include "ui/chatArea/CustomTextDocument.h"

#include <QDebug>

#include <algorithm>

TextDocumentPool& TextDocumentPool::storage()
{
    static TextDocumentPool pool;
    return pool;
}

TextDocumentPool::~TextDocumentPool()
{
    while (!m_vDocuments.empty()) {
        delete m_vDocuments.back();
        m_vDocuments.pop_back();
    }
}

QTextDocument* TextDocumentPool::takeDocument()
{
    if (m_vDocuments.empty()) {
        // A new document passes through the stack too and is popped below.
        m_vDocuments.push_back(new CustomTextDocument);
        ++m_dwMade;
    }
    QTextDocument* document = m_vDocuments.back();
    m_vDocuments.pop_back();
    return document;
}

// A document given back twice would be taken by two cells at once and
// deleted twice at exit.
void TextDocumentPool::giveBackDocument(QTextDocument* document)
{
    if (!document)
        return;
    if (std::find(m_vDocuments.begin(), m_vDocuments.end(), document) != m_vDocuments.end()) {
        qWarning() << "TextDocumentPool: a document was given back twice; kept once";
        return;
    }
    document->clear();
    m_vDocuments.push_back(document);
}
