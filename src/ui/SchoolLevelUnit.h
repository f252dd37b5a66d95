#pragma once

#include "core/Classifiers.h"
#include "base/UserInteraction.h"

#include <QDate>
#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vedaris::ui {

// The attributes dialog: the year of issue and the institution the program
// works for. It changes the attributes file and the Classifiers only on "OK";
// the owner re-initialises the record editor on AttributesStored.
class TSchoolLevelForm : public QDialog {
    Q_OBJECT

public:
    // `today` stands for the system clock: it bounds the year list.
    TSchoolLevelForm(vedaris::Classifiers& classifiers, vedaris::UserInteraction& ui, QWidget* parent = nullptr,
                     QDate today = QDate::currentDate());

    // Rebuilds the institution list for the year in Year_CB (the year rule).
    void SelectSchools();

signals:
    void AttributesStored();

private slots:
    void Year_CBChange();
    void SchoolName_CBChange();
    void FilterButtonClick();
    void Button1Click();
    void SpeedButton2Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate(QDate today);
    void FillNames(QStringList names);
    void TellBadYear(const QString& text);

    vedaris::Classifiers& Classifiers_;
    vedaris::UserInteraction& Ui;

    QLabel* Label2 = nullptr;
    QComboBox* Year_CB = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* FilterEdit = nullptr;
    QPushButton* FilterButton = nullptr;
    QComboBox* SchoolName_CB = nullptr;
    QLabel* Label1 = nullptr;
    QPushButton* SpeedButton2 = nullptr;
    QPushButton* SpeedButton1 = nullptr;
};

} // namespace vedaris::ui
