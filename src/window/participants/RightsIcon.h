#pragma once

#include <QPushButton>

// A participant row's rights icon: a button that draws its icon and nothing
// else, whatever its state. The row makes one for every right a student
// lacks, so it is made without a style sheet of its own: Qt parses and
// matches one for every widget that carries it.
class RightsIcon : public QPushButton
{
    Q_OBJECT

public:
    explicit RightsIcon(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
