/*
 * Asks what to do with a school name that was not found: replace it by a classifier name or stop
 * the operation. InitSchoolsList takes the issue date, fills the list and keeps the date for later
 * filtering; the labels for the old name and the date start without real content and are public
 * for the owner to set. A replacement leaves its code in NewSchoolCode and ends with Yes, a stop
 * ends with Abort. Both go through done, since reject is emptied.
 */
#include "ui/ChangeSchoolNameUnit.h"

#include "classifiers/SchoolNames.h"
#include "base/Collation.h"
#include "ui/FormParts.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vedaris::ui {

// The classifiers are held by reference, so they must outlive the dialog.
TChangeSchoolForm::TChangeSchoolForm(const Classifiers& classifiers, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), C(classifiers)
{
    setObjectName(u"ChangeSchoolForm"_s);
    setWindowTitle(u"Некорректное название учебного заведения..."_s);
    auto* layout = new QVBoxLayout(this);
    const auto label = [&](const char* name, const QString& text, bool bold, bool wrap) {
        return AddLabel(layout, this, QString::fromLatin1(name), text, bold, wrap);
    };
    QLabel* heading = label("Label1", u"ОБНАРУЖЕНО НЕСООТВЕТСТВИЕ:"_s, true, false);
    heading->setStyleSheet(u"color: #c00000;"_s);
    label("Label2", u"Учреждение образования"_s, false, false);
    OldSchoolNameLabel = label("OldSchoolNameLabel", QString(), true, true);
    label("Label5", u"Дата выдачи документа"_s, false, false);
    YearLabel = label("YearLabel", u"00.00.0000"_s, true, false);
    label("Label3",
          u"не найдено в республиканском классификаторе учебных заведений. Если вы уверены в коректности "
                         "указанного названия, нажмите кнопку \"Прервать\" и сообщите о сложившейся ситуации в службу сопровождения."_s,
          false, true);
    auto* breakButton = new QPushButton(u"Прервать"_s, this);
    breakButton->setObjectName(u"BreakOperationButton"_s);
    auto* breakRow = new QHBoxLayout;
    breakRow->addStretch();
    breakRow->addWidget(breakButton);
    layout->addLayout(breakRow);
    label("Label4",
          u"Если название учебного заведения было введено некорректно, выберите в списке корректную форму и "
                         "нажмите кнопку \"Заменить\""_s,
          false, true);
    SchoolCB = new QComboBox(this);
    SchoolCB->setObjectName(u"SchoolCB"_s);
    // Typing is allowed, but NoInsert keeps typed text out of the items, so the list holds nothing
    // but the names put there by Fill.
    SchoolCB->setEditable(true);
    SchoolCB->setInsertPolicy(QComboBox::NoInsert);
    SchoolCB->setMinimumContentsLength(60);
    SchoolCB->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    layout->addWidget(SchoolCB);
    auto* filterRow = new QHBoxLayout;
    FilterEdit = new QLineEdit(this);
    FilterEdit->setObjectName(u"FilterEdit"_s);
    auto* filterButton = new QPushButton(u"Применить фильтр"_s, this);
    filterButton->setObjectName(u"Button1"_s);
    filterRow->addWidget(FilterEdit);
    filterRow->addWidget(filterButton);
    layout->addLayout(filterRow);
    auto* change = new QPushButton(u"Заменить"_s, this);
    change->setObjectName(u"ChangeSchoolNameButton"_s);
    auto* changeRow = new QHBoxLayout;
    changeRow->addStretch();
    changeRow->addWidget(change);
    layout->addLayout(changeRow);
    // Buttons in a QDialog are auto-default: without this, Enter in the filter field would also
    // press one of them.
    for (QPushButton* b : {breakButton, filterButton, change})
        b->setAutoDefault(false);
    connect(breakButton, &QPushButton::clicked, this, &TChangeSchoolForm::BreakOperationButtonClick);
    connect(filterButton, &QPushButton::clicked, this, &TChangeSchoolForm::Button1Click);
    connect(FilterEdit, &QLineEdit::returnPressed, this, &TChangeSchoolForm::Button1Click);
    connect(change, &QPushButton::clicked, this, &TChangeSchoolForm::ChangeSchoolNameButtonClick);
    // The question opens in the list: "Прервать" stands first, and a Space
    // or Enter typed on arrival must not break off the whole reading.
    SchoolCB->setFocus();
    setMinimumWidth(560);
}

void TChangeSchoolForm::Fill(const QStringList& names)
{
    QStringList sorted = names;
    SortRussian(sorted);
    SchoolCB->clear();
    SchoolCB->addItems(sorted);
    // Adding items to an empty combo box makes the first one current; -1 undoes that, so no
    // replacement can go through until a name is picked.
    SchoolCB->setCurrentIndex(-1);
}

void TChangeSchoolForm::InitSchoolsList(const QDate& issued)
{
    DocIssueDate = issued;
    Fill(SchoolNamesInForce(C.SchoolList, DocIssueDate));
}

void TChangeSchoolForm::Button1Click()
{
    // Each filter starts from the classifier at the kept date, not from the names now listed, so a
    // new text can bring back names the last one hid.
    Fill(SchoolNamesInForce(C.SchoolList, DocIssueDate, FilterEdit->text()));
}

void TChangeSchoolForm::ChangeSchoolNameButtonClick()
{
    // Only a picked list item counts, not a typed text.
    const int index = SchoolCB->currentIndex();
    // Editing the text does not move the current index: with item 3 picked and one letter then
    // changed, the index is still 3 but the texts differ, and nothing happens.
    if (index < 0 || SchoolCB->currentText() != SchoolCB->itemText(index))
        return;
    NewSchoolCode = CodeOfPickedName(C.SchoolList, SchoolCB->itemText(index));
    // A negative code means no replacement: the dialog stays open for another pick.
    if (NewSchoolCode >= 0)
        done(Yes);
}

void TChangeSchoolForm::BreakOperationButtonClick()
{
    // Abort is 3 and Yes is 6, neither of them QDialog's Accepted (1) or Rejected (0), so the
    // owner has to compare with these values.
    done(Abort);
}

void TChangeSchoolForm::keyPressEvent(QKeyEvent* event)
{
    if (!PressFocusedButton(this, event))
        QDialog::keyPressEvent(event);
}

// QDialog also routes a close request from the window system through reject; finding itself still
// visible, it ignores the request.
void TChangeSchoolForm::reject()
{
    // Esc would discard a whole import with one key: only "Прервать" breaks off.
}

} // namespace vedaris::ui
