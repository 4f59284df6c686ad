#pragma once

#include <QFrame>
#include <QPointer>

// The page shown when entering a lesson failed: a picture, a fixed
// description, the reason, and a button back to the lobby.
class LoadingFailUI : public QFrame
{
    Q_OBJECT

public:
    explicit LoadingFailUI(QWidget* parent = nullptr);
    ~LoadingFailUI() override;

    // Places the page in `container` below `top` and shows it; -1 without a
    // container.
    int SetupLayout(QWidget* container, int top);

signals:
    void ValueChanged(const QString& reason);

public slots:
    void OnValueChanged(const QString& reason);
    void OnUserReturn();

private:
    struct Form;

    void ShowReturnPicture();

    Form* ui;
    QPointer<QWidget> m_pContainer;
};
