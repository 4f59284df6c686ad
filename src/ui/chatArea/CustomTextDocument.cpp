/*
 * Sets up a text document with undo and design metrics off.
 */
#include "ui/chatArea/CustomTextDocument.h"

CustomTextDocument::CustomTextDocument(QObject* parent)
    : QTextDocument(parent)
{
    setUndoRedoEnabled(false);
    setUseDesignMetrics(false);
}
