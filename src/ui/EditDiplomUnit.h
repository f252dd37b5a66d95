#pragma once

#include "core/Classifiers.h"
#include "core/OpenDocument.h"
#include "core/RecordEntry.h"

#include <QDialog>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vedaris { class UserInteraction; }

namespace vedaris::ui {

// "Поля документа": one record entered or corrected. One instance lives for the
// whole run, so the fields carry over from one record to the next.
class TEditDiplomForm : public QDialog {
    Q_OBJECT
public:
    TEditDiplomForm(const vedaris::Classifiers& classifiers, vedaris::UserInteraction& ui, QWidget* parent = nullptr,
                    QDate today = QDate::currentDate());

    // The open document whose records the duplicate check sees; none while no file is open.
    const vedaris::OpenDocument* Document = nullptr;
    vedaris::EditOrigin Origin;

    void InitVariables();
    void SetComboBoxes(int mode);
    // The entered texts, and the record line they make with an institution code.
    vedaris::RecordEntry Entry() const;
    QByteArray RecordLine(QByteArrayView school) const;
    // Puts a stored record into the fields (the edit command). False when its
    // issue date is no date: the date field then holds the default date.
    bool ShowRecord(const QByteArray& line);
    // Empties the per-document fields for the next new record (the add command).
    void PrepareForAdd();

    QComboBox* DType_CB;
    QComboBox* EduLevel_CB;
    QLineEdit* RegNo_Edit;
    QLineEdit* F_Edit;
    QLineEdit* I_Edit;
    QLineEdit* O_Edit;
    QLineEdit* DSeria_Edit;
    QLineEdit* DNum_Edit;
    QDateEdit* IssDate_C;
    QComboBox* YearBegin_CB;
    QComboBox* YearEnd_CB;
    QLineEdit* PasportEdit;
    QComboBox* SName_CB;
    QComboBox* Specialization_CB;
    QComboBox* Kw_CB;
    QPushButton* AddDiplomButton;
    QPushButton* CancelButton;
    QLabel* SchoolNameLabel;

public slots:
    void AddDiplomButtonClick();
    void CancelButtonClick();
    void SName_CBSelect();
    void Specialization_CBSelect();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* FieldWidget(vedaris::EntryField field) const;
    void FillChoiceList(QComboBox* box, const QStringList& items, bool selectSingle);

    const vedaris::Classifiers& C;
    vedaris::UserInteraction& Ui;
    QDate Today;
    QList<QWidget*> EnterOrder;
    QStringList ToldBadGrades;
};

} // namespace vedaris::ui
