/*
 * Looks up the record editor's widgets once, when an EditorControls is built on a form, and keeps
 * plain pointers through which tests read and set them. FillValidRecord builds its own set for the
 * form it is given and only enters values; pressing a button is left to the caller.
 */
#pragma once

#include "ui/EditDiplomUnit.h"

#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>

using namespace Qt::StringLiterals;

// The record editor's controls, found by their object names as the tests use them.
struct EditorControls {
    // Owns nothing: the form must outlive this object, since the reference and the pointers lead
    // into it.
    explicit EditorControls(vedaris::ui::TEditDiplomForm& form) : Form(form) {}

    template <class T>
    static T* Find(QWidget& form, const char* name)
    {
        // The search goes through nested children and needs both type and name to match, so a
        // QLineEdit turned into a QComboBox also gives null.
        T* w = form.findChild<T*>(QString::fromLatin1(name));
        // qFatal ends the test program here, naming the control, so the pointers below are never
        // null.
        if (!w)
            qFatal("no control %s", name);
        return w;
    }

    // Must stay the first member: members are initialised in declaration order, and each Find
    // below uses Form.
    vedaris::ui::TEditDiplomForm& Form;
    QComboBox* DType_CB = Find<QComboBox>(Form, "DType_CB");
    QComboBox* EduLevel_CB = Find<QComboBox>(Form, "EduLevel_CB");
    QLineEdit* RegNo_Edit = Find<QLineEdit>(Form, "RegNo_Edit");
    QLineEdit* F_Edit = Find<QLineEdit>(Form, "F_Edit");
    QLineEdit* I_Edit = Find<QLineEdit>(Form, "I_Edit");
    QLineEdit* O_Edit = Find<QLineEdit>(Form, "O_Edit");
    QLineEdit* DSeria_Edit = Find<QLineEdit>(Form, "DSeria_Edit");
    QLineEdit* DNum_Edit = Find<QLineEdit>(Form, "DNum_Edit");
    vedaris::ui::TDateEdit* IssDate_C = Find<vedaris::ui::TDateEdit>(Form, "IssDate_C");
    QComboBox* YearBegin_CB = Find<QComboBox>(Form, "YearBegin_CB");
    QComboBox* YearEnd_CB = Find<QComboBox>(Form, "YearEnd_CB");
    QLineEdit* PasportEdit = Find<QLineEdit>(Form, "PasportEdit");
    QComboBox* SName_CB = Find<QComboBox>(Form, "SName_CB");
    QComboBox* Specialization_CB = Find<QComboBox>(Form, "Specialization_CB");
    QComboBox* Kw_CB = Find<QComboBox>(Form, "Kw_CB");
    QPushButton* AddDiplomButton = Find<QPushButton>(Form, "AddDiplomButton");
    QPushButton* CancelButton = Find<QPushButton>(Form, "CancelButton");
    QLabel* SchoolNameLabel = Find<QLabel>(Form, "SchoolNameLabel");
};

inline EditorControls Controls(vedaris::ui::TEditDiplomForm& e) { return EditorControls(e); }

// Fills the record editor as a clerk would, with a record that passes every check.
inline void FillValidRecord(vedaris::ui::TEditDiplomForm& e, const QString& regNum = u"5"_s,
                            const QString& surname = u"Петрова"_s, const QString& number = u"54321"_s,
                            const QString& series = u"АБ"_s)
{
    const EditorControls c(e);
    // Index 3 is the fourth entry, so the list must already be filled.
    c.DType_CB->setCurrentIndex(3);
    c.RegNo_Edit->setText(regNum);
    c.F_Edit->setText(surname);
    c.I_Edit->setText(u"Анна"_s);
    c.O_Edit->setText(u"Сергеевна"_s);
    c.DSeria_Edit->setText(series);
    c.DNum_Edit->setText(number);
    // setEditText works only on an editable combo box and, unlike setCurrentIndex, takes text that
    // is not in its list.
    c.YearBegin_CB->setEditText(u"2002"_s);
    c.YearEnd_CB->setEditText(u"2007"_s);
    // Falls in 2007, the year given to YearEnd_CB; keep the two in step.
    c.IssDate_C->setDate(QDate(2007, 6, 30));
    c.SName_CB->setEditText(u"Экономика"_s);
    c.Specialization_CB->setEditText(u"Финансы"_s);
    c.Kw_CB->setEditText(u"3"_s);
}
