#pragma once

#include "core/Classifiers.h"
#include "core/OpenDocument.h"
#include "core/RecordEntry.h"

#include <QDate>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>

class QCalendarWidget;
class QComboBox;
class QLabel;
class QPushButton;

namespace vedaris { class UserInteraction; }

namespace vedaris::ui {

// A date typed as clerks write it, "15.07.2025" or "15072025": the points
// after the day and the month go in by themselves, a point typed where one
// stands already only steps over it, and keys that cannot begin a date are
// refused (TypeIntoDate). What was typed stays in the field as typed: whether
// it is a date is decided on OK (ParseTypedDate), and a wrong date is never
// replaced by another. Tab or Enter into the field selects its text, so typing
// replaces it whole; Alt+Down, F4 or the arrow open a calendar to pick from.
class TDateEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TDateEdit(QWidget* parent = nullptr);
    // The typed date; invalid while the text makes none.
    QDate date() const;
    // Shows the date as dd.mm.yyyy; an invalid date empties the field.
    void setDate(QDate date);
    // The drop-down calendar, on the typed date (today while there is none).
    void ShowCalendar();
    QCalendarWidget* Calendar() const { return CalendarPopup; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QCalendarWidget* CalendarPopup = nullptr;
};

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
    // The field ShowRecord puts the focus on, once: the registration number
    // unless a caller asks for another (the check of the records does).
    vedaris::EntryField StartField = vedaris::EntryField::RegNum;
    // Puts a stored record into the fields (the edit command). False when its
    // issue date is no date: the date field then shows the stored text, which
    // OK refuses until the clerk puts a date there.
    bool ShowRecord(const QByteArray& line);
    // Empties the per-document fields for the next new record (the add command).
    void PrepareForAdd();
    // The items the pick list of `field` offers now (empty for a field typed in).
    QStringList ChoiceItems(vedaris::EntryField field) const;

public slots:
    void AddDiplomButtonClick();
    void CancelButtonClick();
    void SName_CBSelect();
    void Specialization_CBSelect();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Every field's text as shown, to tell whether the clerk typed anything.
    QWidget* FieldWidget(vedaris::EntryField field) const;
    // A key typed into a pick list: the letters typed one after the other
    // choose the first item beginning with them. False for a key that is no
    // part of the typed search.
    bool TypeIntoPickList(QComboBox* box, const QKeyEvent* key);
    void FillChoiceList(QComboBox* box, const QStringList& items, bool selectSingle);

    // The controls; tests reach them by their object names.
    QComboBox* DType_CB;
    QComboBox* EduLevel_CB;
    QLineEdit* RegNo_Edit;
    QLineEdit* F_Edit;
    QLineEdit* I_Edit;
    QLineEdit* O_Edit;
    QLineEdit* DSeria_Edit;
    QLineEdit* DNum_Edit;
    TDateEdit* IssDate_C;
    QComboBox* YearBegin_CB;
    QComboBox* YearEnd_CB;
    QLineEdit* PasportEdit;
    QComboBox* SName_CB;
    QComboBox* Specialization_CB;
    QComboBox* Kw_CB;
    QPushButton* AddDiplomButton;
    QPushButton* CancelButton;
    QLabel* SchoolNameLabel;

    const vedaris::Classifiers& C;
    vedaris::UserInteraction& Ui;
    QDate Today;
    QList<QWidget*> EnterOrder;
    vedaris::RecordEntry EntryOnShow; // the fields as the window opened
    QStringList ToldBadGrades;
    QComboBox* TypedIn = nullptr; // the pick list of the typed search, and what was typed when
    QString Typed;
    QElapsedTimer TypedAt;
};

} // namespace vedaris::ui
