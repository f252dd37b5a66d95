#pragma once

#include "core/Classifiers.h"
#include "base/UserInteraction.h"
#include "ui/FormParts.h"

#include <QDate>
#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vedaris::ui {

// The institution and the year of issue chosen in the attributes dialog.
struct AttributesChoice {
    qint32 SchoolCode = 0;
    qint32 Year = 0;
};

// The attributes dialog: the year of issue and the institution the program
// works for. "OK" hands the choice to the owner's store step (the owner writes
// the attributes file and takes them into the Classifiers); the dialog closes
// once they are stored.
class TSchoolLevelForm : public QDialog {
    Q_OBJECT

public:
    // `today` stands for the system clock: it bounds the year list.
    TSchoolLevelForm(const vedaris::Classifiers& classifiers, vedaris::UserInteraction& ui, QWidget* parent = nullptr,
                     QDate today = QDate::currentDate());

    void SetStore(StoreStep<AttributesChoice> store) { Store = std::move(store); }
    // The choice accepted by "OK".
    const AttributesChoice& Result() const { return Chosen; }

    // Rebuilds the institution list for the year in Year_CB (the year rule).
    void SelectSchools();

private slots:
    void Year_CBChange();
    void SchoolName_CBChange();
    void FilterButtonClick();
    void Button1Click();
    void SpeedButton2Click();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate(QDate today);
    void FillNames(QStringList names);
    void TellBadYear(const QString& text);

    const vedaris::Classifiers& Classifiers_;
    vedaris::UserInteraction& Ui;
    StoreStep<AttributesChoice> Store;
    AttributesChoice Chosen;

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
