#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;

namespace vedaris::ui {

// The wait window of long commands: the operation, a reminder and a bar from 0 to 28.
class TWaitForm : public QWidget {
    Q_OBJECT
public:
    explicit TWaitForm(QWidget* parent = nullptr);
    void ShowWait(const QString& text);
    void SetProgress(int position);
    void HideWait();

    QLabel* Label1;
    QLabel* Label2;
    QProgressBar* ProgressBar1;
};

} // namespace vedaris::ui
