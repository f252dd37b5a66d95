#pragma once

#include "core/Classifiers.h"

#include <QDate>
#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vedaris::ui {

// "Некорректное название учебного заведения...": a name from elsewhere that the
// classifier lacks is replaced by a classifier name, or the reading is broken off.
class TChangeSchoolForm : public QDialog {
    Q_OBJECT
public:
    enum Result { Yes = 6, Abort = 3 };

    TChangeSchoolForm(const vedaris::Classifiers& classifiers, QWidget* parent = nullptr);
    void InitSchoolsList(const QDate& issued);

    QDate DocIssueDate{1991, 1, 1};
    qint32 NewSchoolCode = -1;

    QLabel* OldSchoolNameLabel;
    QLabel* YearLabel;
    QComboBox* SchoolCB;
    QLineEdit* FilterEdit;

public slots:
    void Button1Click();
    void ChangeSchoolNameButtonClick();
    void BreakOperationButtonClick();

protected:
    void reject() override; // Esc does nothing: the two buttons are the way out
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Fill(const QStringList& names);
    const vedaris::Classifiers& C;
};

} // namespace vedaris::ui
