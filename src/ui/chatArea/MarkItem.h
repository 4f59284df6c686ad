#pragma once

#include <QLabel>
#include <QPushButton>
#include <QTextEdit>

class MarkList;

// One row of the marks list: a mark's time and text with its edit and
// delete buttons, the same row in modify mode with its done button, or the
// hint row that explains marks.
class MarkItem : public QLabel
{
    Q_OBJECT

    Q_PROPERTY(int markStatus MEMBER markStatus)
    Q_PROPERTY(QString strMarkDesc MEMBER strMarkDesc)

public:
    enum Status
    {
        StatusRead = 1,
        StatusModify = 2,
        StatusHint = 4
    };

    explicit MarkItem(QWidget* parent = nullptr);
    ~MarkItem() override;

    // Lays the row out for its status at the chat pane's current width and
    // shows it; remembers the list it lies in.
    void RefreshUI(MarkList* list);

    // Fills a mark row from the mark's record: text, id and its time into
    // the lesson as minutes and seconds.
    void SetMark(const QString& uuid, const QString& text, int offsetSeconds);
    // Puts the text back (the service refused an edit).
    void SetText(const QString& text);

    int markStatus = StatusRead;
    QString strMarkDesc;
    QString strUuid;
    MarkList* pList = nullptr;

    QLabel lblMarkBg;
    QLabel lblMarkTime;
    QPushButton btnMarkDel;
    QPushButton btnMarkEdit;
    QPushButton btnMarkDone;
    QTextEdit markDesc;

private:
    void DrawItem4ModeRead(int width);
    void DrawItem4ModeModify(int width);
    void DrawItem4ModeDesc(int width);
    void OnEdit();
    void OnDone();
    void OnDelete();
    void LimitTextHeight();
};
