#pragma once

#include <QFrame>
#include <QPointer>

// The page shown while a lesson is being entered: a picture, the progress
// with its percentage, a fixed description and the latest step text.
class LoadingUI : public QFrame
{
    Q_OBJECT

public:
    explicit LoadingUI(QWidget* parent = nullptr);
    ~LoadingUI() override;

    // Places the page in `container` below `top` and shows it; -1 without a
    // container.
    int SetupLayout(QWidget* container, int top);

signals:
    void ValueChanged(int percent);

public slots:
    void OnValueChanged(int percent);
    void OnRendLoadingMsg(const QString& text);

private:
    struct Form;

    Form* ui;
    QPointer<QWidget> m_pContainer;
};
