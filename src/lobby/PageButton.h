#pragma once

#include <QPushButton>

// One button of the past-lesson pager: "<", ">" or a page number. A press
// goes to the lobby page, which moves the pager and asks for the page; the
// button itself shows no pressed state and emits no clicked().
class PageButton : public QPushButton
{
public:
    static constexpr int kSize = 24;

    PageButton(const QString& numDes, QWidget* parent);

    // What the button stands for; its text is the same.
    QString NumDes() const { return numDes; }
    void SetNumDes(const QString& text);

    void SetNormalStyle();
    // "<" or ">" at its end of the pages; it still takes presses.
    void SetDisableStyle();
    // The current page.
    void SetHighLightStyle();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QString numDes;
};
