#pragma once

#include "ui/EditDiplomUnit.h"

#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QString>

using namespace Qt::StringLiterals;

// Fills the record editor as a clerk would, with a record that passes every check.
inline void FillValidRecord(vedaris::ui::TEditDiplomForm& e, const QString& regNum = u"5"_s,
                            const QString& surname = u"Петрова"_s, const QString& number = u"54321"_s,
                            const QString& series = u"АБ"_s)
{
    e.DType_CB->setCurrentIndex(3);
    e.RegNo_Edit->setText(regNum);
    e.F_Edit->setText(surname);
    e.I_Edit->setText(u"Анна"_s);
    e.O_Edit->setText(u"Сергеевна"_s);
    e.DSeria_Edit->setText(series);
    e.DNum_Edit->setText(number);
    e.YearBegin_CB->setEditText(u"2002"_s);
    e.YearEnd_CB->setEditText(u"2007"_s);
    e.IssDate_C->setDate(QDate(2007, 6, 30));
    e.SName_CB->setEditText(u"Экономика"_s);
    e.Specialization_CB->setEditText(u"Финансы"_s);
    e.Kw_CB->setEditText(u"3"_s);
}
