#include "ui/EditDiplomUnit.h"

#include "ui/FormParts.h"

#include "classifiers/ClassifierFiles.h"
#include "base/Cp1251.h"
#include "base/Parse.h"
#include "core/Record.h"
#include "base/UserInteraction.h"
#include "base/VedarisError.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QListView>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleOption>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace vedaris::ui {

namespace {

QComboBox* Combo(QWidget* parent, const char* name, bool editable)
{
    auto* box = Named<QComboBox>(parent, QString::fromLatin1(name));
    box->setEditable(editable);
    box->setInsertPolicy(QComboBox::NoInsert);
    // The lists drop down, but nothing is completed behind the clerk's back:
    // "201" stays "201", not the first year that begins with it.
    if (editable)
        box->setCompleter(nullptr);
    box->setMaxVisibleItems(20);
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(20);
    return box;
}

QLineEdit* Edit(QWidget* parent, const char* name)
{
    return Named<QLineEdit>(parent, QString::fromLatin1(name));
}

// A pick list whose item index is the code: a code the classifier lacks
// keeps its empty place, so the codes after it stay right, but it is not
// offered (hidden in the list, skipped by the arrows and the wheel). The
// first item offered is selected.
void FillPickList(QComboBox* box, const QStringList& names)
{
    box->clear();
    box->addItems(names);
    auto* items = qobject_cast<QStandardItemModel*>(box->model());
    auto* list = qobject_cast<QListView*>(box->view());
    int first = -1;
    for (int i = 0; i < names.size(); ++i) {
        if (!names[i].trimmed().isEmpty()) {
            if (first < 0)
                first = i;
            continue;
        }
        if (items)
            items->item(i)->setFlags(items->item(i)->flags() & ~(Qt::ItemIsEnabled | Qt::ItemIsSelectable));
        if (list)
            list->setRowHidden(i, true);
    }
    box->setCurrentIndex(first);
}

// The first item of a pick list that begins with `typed`, letter case aside; -1 when none does.
int FirstItemBeginningWith(const QComboBox* box, const QString& typed)
{
    for (int i = 0; i < box->count(); ++i)
        if (box->itemText(i).startsWith(typed, Qt::CaseInsensitive))
            return i;
    return -1;
}

bool IsEnter(const QKeyEvent* k) { return k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter; }

// Puts the cursor in a refused field with its text selected, so the right
// text typed replaces it instead of running on after it.
void FocusSelected(QWidget* field)
{
    field->setFocus();
    if (auto* box = qobject_cast<QComboBox*>(field); box && box->lineEdit())
        box->lineEdit()->selectAll();
    else if (auto* edit = qobject_cast<QLineEdit*>(field))
        edit->selectAll();
}

// The length of an edit's text once `typed` replaces its selection.
qsizetype LengthAfterKey(const QLineEdit* edit, const QString& typed)
{
    return edit->text().size() - edit->selectedText().size() + typed.size();
}

} // namespace

TDateEdit::TDateEdit(QWidget* parent) : QLineEdit(parent)
{
    setPlaceholderText(u"дд.мм.гггг"_s);
    // The drop-down arrow of the style, as on the other lists of the form.
    QPixmap arrow(12, 12);
    arrow.fill(Qt::transparent);
    {
        QPainter painter(&arrow);
        QStyleOption option;
        option.initFrom(this);
        option.rect = arrow.rect();
        style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &option, &painter, this);
    }
    QAction* drop = addAction(QIcon(arrow), QLineEdit::TrailingPosition);
    drop->setToolTip(u"Выбрать дату в календаре (Alt+Стрелка вниз)"_s);
    connect(drop, &QAction::triggered, this, &TDateEdit::ShowCalendar);
    // Wide enough for the date and the arrow, not the whole dialog.
    setMaximumWidth(fontMetrics().horizontalAdvance(u"00.00.00000"_s) + 48);
}

QDate TDateEdit::date() const
{
    return ParseTypedDate(text());
}

void TDateEdit::setDate(QDate date)
{
    setText(date.isValid() ? FormatDate(date) : QString());
}

void TDateEdit::ShowCalendar()
{
    if (!CalendarPopup) {
        CalendarPopup = new QCalendarWidget(this);
        CalendarPopup->setObjectName(u"Calendar"_s);
        CalendarPopup->setWindowFlags(Qt::Popup);
        CalendarPopup->setLocale(QLocale(QLocale::Russian, QLocale::Russia));
        CalendarPopup->setFirstDayOfWeek(Qt::Monday);
        CalendarPopup->setGridVisible(true);
        CalendarPopup->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        // A click or Enter picks the day; Esc closes the calendar and leaves the text.
        const auto pick = [this](QDate picked) {
            CalendarPopup->hide();
            setDate(picked);
            setFocus(Qt::PopupFocusReason);
        };
        connect(CalendarPopup, &QCalendarWidget::clicked, this, pick);
        connect(CalendarPopup, &QCalendarWidget::activated, this, pick);
    }
    const QDate typed = date();
    CalendarPopup->setSelectedDate(typed.isValid() ? typed : QDate::currentDate());
    CalendarPopup->adjustSize();
    CalendarPopup->move(mapToGlobal(QPoint(0, height())));
    CalendarPopup->show();
    CalendarPopup->setFocus(Qt::PopupFocusReason);
}

void TDateEdit::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier)) || event->key() == Qt::Key_F4) {
        ShowCalendar();
        return;
    }
    const QString typed = event->text();
    const bool printable = !typed.isEmpty() && typed.at(0).unicode() >= 32 && typed.at(0).unicode() != 127 &&
                           !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (!printable) {
        QLineEdit::keyPressEvent(event); // Backspace, Delete, arrows, Ctrl+V and the rest as in any edit
        return;
    }
    event->accept();
    QString now = text();
    qsizetype start = hasSelectedText() ? selectionStart() : cursorPosition();
    qsizetype length = selectedText().size();
    bool taken = false;
    for (QChar c : typed) {
        const auto after = TypeIntoDate(now, start, length, c);
        if (!after)
            break;
        now = after->Text;
        start = after->Cursor;
        length = 0;
        taken = true;
    }
    if (!taken)
        return;
    if (now != text()) {
        selectAll();
        insert(now); // one step for Ctrl+Z
    }
    setCursorPosition(int(start));
}

TEditDiplomForm::TEditDiplomForm(const Classifiers& classifiers, UserInteraction& ui, QWidget* parent, QDate today)
    : QDialog(parent), C(classifiers), Ui(ui), Today(today)
{
    setObjectName(u"EditDiplomForm"_s);
    setWindowTitle(u"Поля документа"_s);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(
        Named<QLabel>(this, u"Label16"_s, u"Наименование учреждения образования, выдавшего документ об образовании:"_s));
    SchoolNameLabel = Named<QLabel>(this, u"SchoolNameLabel"_s);
    QFont bold = SchoolNameLabel->font();
    bold.setBold(true);
    SchoolNameLabel->setFont(bold);
    SchoolNameLabel->setWordWrap(true);
    SchoolNameLabel->setMinimumHeight(2 * SchoolNameLabel->fontMetrics().lineSpacing() + 4);
    SchoolNameLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(SchoolNameLabel);

    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight);
    DType_CB = Combo(this, "DType_CB", false);
    EduLevel_CB = Combo(this, "EduLevel_CB", false);
    RegNo_Edit = Edit(this, "RegNo_Edit");
    F_Edit = Edit(this, "F_Edit");
    I_Edit = Edit(this, "I_Edit");
    O_Edit = Edit(this, "O_Edit");
    DSeria_Edit = Edit(this, "DSeria_Edit");
    DNum_Edit = Edit(this, "DNum_Edit");
    IssDate_C = Named<TDateEdit>(this, u"IssDate_C"_s);
    YearBegin_CB = Combo(this, "YearBegin_CB", true);
    YearEnd_CB = Combo(this, "YearEnd_CB", true);
    PasportEdit = Edit(this, "PasportEdit");
    SName_CB = Combo(this, "SName_CB", true);
    Specialization_CB = Combo(this, "Specialization_CB", true);
    Kw_CB = Combo(this, "Kw_CB", true);
    for (QComboBox* box : {YearBegin_CB, YearEnd_CB})
        box->setMinimumContentsLength(6);
    // Specialty names run long; the boxes show them whole.
    for (QComboBox* box : {SName_CB, Specialization_CB, DType_CB, EduLevel_CB})
        box->setMinimumContentsLength(48);
    // Clerks pick this year's documents from the list: it runs to the current year.
    for (int y = 1991; y <= Today.year(); ++y) {
        YearBegin_CB->addItem(QString::number(y));
        YearEnd_CB->addItem(QString::number(y));
    }
    form->addRow(u"Тип документа об образовании:"_s, DType_CB);
    form->addRow(u"Уровень образования:"_s, EduLevel_CB);
    form->addRow(u"Регистрационный № документа (по журналу):"_s, RegNo_Edit);
    form->addRow(u"Фамилия:"_s, F_Edit);
    form->addRow(u"Имя:"_s, I_Edit);
    form->addRow(u"Отчество:"_s, O_Edit);
    form->addRow(u"Серия документа:"_s, DSeria_Edit);
    form->addRow(u"Номер документа об образовании:"_s, DNum_Edit);
    form->addRow(u"Дата выдачи документа :"_s, IssDate_C);
    auto* years = new QHBoxLayout;
    years->addWidget(YearBegin_CB);
    auto* endLabel = new QLabel(u"Дата окончания:"_s, this);
    endLabel->setBuddy(YearEnd_CB);
    years->addSpacing(16);
    years->addWidget(endLabel);
    years->addWidget(YearEnd_CB);
    years->addStretch();
    form->addRow(u"Дата поступления:"_s, years);
    form->addRow(u"Идентификационный номер:"_s, PasportEdit);
    form->addRow(u"Специальность:"_s, SName_CB);
    form->addRow(u"Специализация:"_s, Specialization_CB);
    form->addRow(u"Квалификация:"_s, Kw_CB);
    layout->addLayout(form);

    auto* buttons = new QHBoxLayout;
    AddDiplomButton = Named<QPushButton>(this, u"AddDiplomButton"_s, u"ОК"_s);
    CancelButton = Named<QPushButton>(this, u"CancelButton"_s, u"Отмена"_s);
    // Enter walks the fields; it must never close the dialog behind the clerk's back.
    for (QPushButton* b : {AddDiplomButton, CancelButton}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    buttons->addStretch();
    buttons->addWidget(AddDiplomButton);
    buttons->addWidget(CancelButton);
    layout->addLayout(buttons);
    connect(AddDiplomButton, &QPushButton::clicked, this, &TEditDiplomForm::AddDiplomButtonClick);
    connect(CancelButton, &QPushButton::clicked, this, &TEditDiplomForm::CancelButtonClick);
    connect(SName_CB, qOverload<int>(&QComboBox::activated), this, &TEditDiplomForm::SName_CBSelect);
    connect(Specialization_CB, qOverload<int>(&QComboBox::activated), this, &TEditDiplomForm::Specialization_CBSelect);

    EnterOrder = {DType_CB, EduLevel_CB, RegNo_Edit, F_Edit, I_Edit, O_Edit, DSeria_Edit, DNum_Edit, IssDate_C,
                  YearBegin_CB, YearEnd_CB, PasportEdit, SName_CB, Specialization_CB, Kw_CB, AddDiplomButton};
    for (qsizetype i = 0; i + 1 < EnterOrder.size(); ++i)
        setTabOrder(EnterOrder[i], EnterOrder[i + 1]);
    setTabOrder(AddDiplomButton, CancelButton);
    for (QWidget* w : EnterOrder) {
        w->installEventFilter(this);
        if (auto* box = qobject_cast<QComboBox*>(w); box && box->lineEdit())
            box->lineEdit()->installEventFilter(this);
    }
    InitVariables();
    setMinimumWidth(820);
}

void TEditDiplomForm::InitVariables()
{
    FillPickList(DType_CB, C.DocTypeNames);
    FillPickList(EduLevel_CB, C.LevelNames);
    YearEnd_CB->setEditText(QString::number(C.CurrentYear));
    YearBegin_CB->setEditText(QString::number(C.CurrentYear - 5));
    IssDate_C->setDate(QDate(C.CurrentYear, 3, 1));
    SetComboBoxes(0);
    SchoolNameLabel->setText(SchoolNameOf(C.SchoolList, C.CurrentSchoolCode));
}

void TEditDiplomForm::FillChoiceList(QComboBox* box, const QStringList& items, bool selectSingle)
{
    // Emptying the list keeps the text the clerk typed in the box.
    const QString text = box->currentText();
    box->blockSignals(true);
    box->clear();
    box->addItems(items);
    if (selectSingle && items.size() == 1)
        box->setCurrentIndex(0);
    else {
        box->setCurrentIndex(-1);
        box->setEditText(text);
    }
    box->blockSignals(false);
}

void TEditDiplomForm::SetComboBoxes(int mode)
{
    const QString path = C.PathOf(u"spec.xml"_s);
    QList<SpecRow> rows;
    // No specialty file yet is an empty list; one that cannot be read is told.
    if (QFileInfo::exists(path)) {
        try {
            rows = ReadSpecFile(path);
        } catch (const VedarisError& e) {
            Ui.ShowError(e.message());
            return;
        }
    }
    const SpecChoices choices = vedaris::SetComboBoxes(rows, mode, SName_CB->currentText(), Specialization_CB->currentText());
    if (mode == 0) {
        FillChoiceList(SName_CB, choices.Specs, false);
        FillChoiceList(Specialization_CB, choices.Specializations, false);
        FillChoiceList(Kw_CB, choices.Grades, false);
    } else if (mode == 1) {
        FillChoiceList(Specialization_CB, choices.Specializations, true);
        FillChoiceList(Kw_CB, choices.Grades, true);
    } else {
        FillChoiceList(Kw_CB, choices.Grades, true);
    }
    QStringList fresh;
    for (const QString& g : choices.BadGrades)
        if (!ToldBadGrades.contains(g))
            fresh.append(g);
    if (!fresh.isEmpty()) {
        ToldBadGrades += fresh;
        Ui.ShowMessage(u"В файле \"%1\" диапазон квалификаций задан неверно (нужны числа от 0 до 99): %2. "
                                      "Для него квалификации не предлагаются."_s
                           .arg(path, fresh.join(u", "_s)));
    }
}

void TEditDiplomForm::SName_CBSelect()
{
    SetComboBoxes(1);
}

void TEditDiplomForm::Specialization_CBSelect()
{
    SetComboBoxes(2);
}

RecordEntry TEditDiplomForm::Entry() const
{
    RecordEntry e;
    e.DocType = DType_CB->currentIndex();
    e.DocTypeText = DType_CB->currentText();
    e.Level = EduLevel_CB->currentIndex();
    e.LevelText = EduLevel_CB->currentText();
    e.RegNum = RegNo_Edit->text();
    e.F = F_Edit->text();
    e.I = I_Edit->text();
    e.O = O_Edit->text();
    e.Ser = DSeria_Edit->text();
    e.Num = DNum_Edit->text();
    e.Issued = IssDate_C->text();
    e.Start = YearBegin_CB->currentText();
    e.Stop = YearEnd_CB->currentText();
    e.Pasp = PasportEdit->text();
    e.Spec = SName_CB->currentText();
    e.Spz = Specialization_CB->currentText();
    e.Kw = Kw_CB->currentText();
    return e;
}

QByteArray TEditDiplomForm::RecordLine(QByteArrayView school) const
{
    return BuildRecordLine(Entry(), school);
}

QWidget* TEditDiplomForm::FieldWidget(EntryField field) const
{
    switch (field) {
    case EntryField::DocType: return DType_CB;
    case EntryField::Level: return EduLevel_CB;
    case EntryField::RegNum: return RegNo_Edit;
    case EntryField::F: return F_Edit;
    case EntryField::I: return I_Edit;
    case EntryField::O: return O_Edit;
    case EntryField::Ser: return DSeria_Edit;
    case EntryField::Num: return DNum_Edit;
    case EntryField::Issued: return IssDate_C;
    case EntryField::Start: return YearBegin_CB;
    case EntryField::Stop: return YearEnd_CB;
    case EntryField::Pasp: return PasportEdit;
    case EntryField::Spec: return SName_CB;
    case EntryField::Spz: return Specialization_CB;
    case EntryField::Kw: return Kw_CB;
    }
    return RegNo_Edit;
}

QStringList TEditDiplomForm::ChoiceItems(EntryField field) const
{
    QStringList items;
    if (const auto* box = qobject_cast<const QComboBox*>(FieldWidget(field)))
        for (int i = 0; i < box->count(); ++i)
            items.append(box->itemText(i));
    return items;
}

void TEditDiplomForm::AddDiplomButtonClick()
{
    RecordEntry e = Entry();
    const EntryCheck check = CheckRecordEntry(e, Origin, Document);
    // The series is shown upper-cased, even on a refusal; a good date as dd.mm.yyyy.
    if (DSeria_Edit->text() != e.Ser)
        DSeria_Edit->setText(e.Ser);
    if (IssDate_C->text() != e.Issued)
        IssDate_C->setText(e.Issued);
    if (check.Accepted) {
        accept();
        return;
    }
    if (!check.Message.isEmpty())
        Ui.ShowMessage(check.Message);
    FocusSelected(FieldWidget(check.Focus));
}

void TEditDiplomForm::CancelButtonClick()
{
    reject();
}

void TEditDiplomForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous()) // not when it comes back from being minimised
        EntryOnShow = Entry();
}

void TEditDiplomForm::keyPressEvent(QKeyEvent* event)
{
    // Esc ends the entry, but a record typed in part is not thrown away by
    // one key without a word; with nothing typed it closes at once. (A combo
    // box's list or the calendar takes Esc first while open.)
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        const bool editing =
            Origin.OrigDocType >= 0 || !Origin.OrigSeries.isEmpty() || !Origin.OrigNumber.isEmpty();
        const QString lost =
            editing ? u"Изменения записи не будут сохранены."_s : u"Набранная запись не будет сохранена."_s;
        if (Entry() == EntryOnShow || Ui.AskYesNo(u"Закрыть окно? "_s + lost, false))
            reject();
        return;
    }
    // Enter on "Отмена" presses it; Enter on OK and in the fields is the event filter's.
    if (!PressFocusedButton(this, event))
        QDialog::keyPressEvent(event);
}

void TEditDiplomForm::PrepareForAdd()
{
    for (QLineEdit* e : {F_Edit, I_Edit, O_Edit, DSeria_Edit, DNum_Edit, RegNo_Edit})
        e->clear();
    PasportEdit->setText(UnsetPaspText);
    SchoolNameLabel->setText(SchoolNameOf(C.SchoolList, C.CurrentSchoolCode));
    Origin = EditOrigin{};
    RegNo_Edit->setFocus();
}

bool TEditDiplomForm::ShowRecord(const QByteArray& line)
{
    const RecordFields f = SplitRecord(line);
    const QDate issued = ParseDate(f[Create]);
    const auto text = [](QByteArrayView v) { return cp1251::Decode(v); };
    const auto school = ParseInt(f[School]);
    SchoolNameLabel->setText(school ? SchoolNameOf(C.SchoolList, *school) : NotInClassifierText);
    // A code that is no index of its list leaves nothing selected: OK then refuses the empty field.
    const auto select = [](QComboBox* box, QByteArrayView code) {
        const int index = ParseInt(code).value_or(-1);
        box->setCurrentIndex(index < box->count() ? index : -1);
    };
    select(DType_CB, f[DocType]);
    select(EduLevel_CB, f[Level]);
    RegNo_Edit->setText(text(f[RegNum]));
    F_Edit->setText(text(f[F]));
    I_Edit->setText(text(f[I]));
    O_Edit->setText(text(f[O]));
    DSeria_Edit->setText(text(f[Ser]));
    DNum_Edit->setText(text(f[Num]));
    // A stored text that is no date stays in sight, to be put right.
    if (issued.isValid())
        IssDate_C->setDate(issued);
    else
        IssDate_C->setText(text(f[Create]));
    YearBegin_CB->setEditText(text(f[Start]));
    YearEnd_CB->setEditText(text(f[Stop]));
    PasportEdit->setText(f[Pasp].isEmpty() || f[Pasp] == UnsetPasp ? UnsetPaspText : text(f[Pasp]));
    SName_CB->setEditText(text(f[Spec]));
    Specialization_CB->setEditText(text(f[Spz]));
    Kw_CB->setEditText(text(f[Kw]));
    Origin = EditOrigin{ParseInt(f[DocType]).value_or(-1), text(f[Ser]), text(f[Num])};
    // A field the check of the records refused is selected, as OK leaves it.
    if (StartField == EntryField::RegNum)
        RegNo_Edit->setFocus();
    else
        FocusSelected(FieldWidget(StartField));
    StartField = EntryField::RegNum;
    return issued.isValid();
}

bool TEditDiplomForm::TypeIntoPickList(QComboBox* box, const QKeyEvent* key)
{
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString text = key->text();
    const bool backspace = key->key() == Qt::Key_Backspace;
    // A blank is a letter of the names ("Диплом о с..."), not the key that opens the list.
    if (!backspace && (text.isEmpty() || text.at(0).unicode() < 32 || text.at(0).unicode() == 127))
        return false;
    // A pause longer than the system's typing interval starts a new search.
    if (TypedIn != box || !TypedAt.isValid() || TypedAt.elapsed() > QApplication::keyboardInputInterval())
        Typed.clear();
    TypedIn = box;
    TypedAt.restart();
    const QString wanted = backspace ? Typed.chopped(std::min<qsizetype>(1, Typed.size())) : Typed + text;
    if (wanted.isEmpty()) {
        Typed.clear();
        return true;
    }
    // A letter that no item continues with is dropped: the search goes on from what matched.
    if (const int found = FirstItemBeginningWith(box, wanted); found >= 0) {
        Typed = wanted;
        box->setCurrentIndex(found);
    }
    return true;
}

bool TEditDiplomForm::eventFilter(QObject* watched, QEvent* event)
{
    // Map a combo box's inner edit to the field itself.
    QWidget* field = qobject_cast<QWidget*>(watched);
    if (field && !EnterOrder.contains(field) && field->parentWidget() && EnterOrder.contains(field->parentWidget()))
        field = field->parentWidget();
    if (!field || !EnterOrder.contains(field))
        return QDialog::eventFilter(watched, event);

    if (event->type() == QEvent::FocusOut && (field == F_Edit || field == I_Edit || field == O_Edit)) {
        auto* edit = static_cast<QLineEdit*>(field);
        if (!edit->text().isEmpty())
            edit->setText(CapitaliseName(edit->text()));
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (IsEnter(key)) {
        if (field == AddDiplomButton) {
            AddDiplomButton->click();
        } else {
            // Arriving by Enter selects the whole text as arriving by Tab does,
            // so what the clerk types next replaces it.
            const qsizetype at = EnterOrder.indexOf(field);
            EnterOrder[at + 1]->setFocus(Qt::TabFocusReason);
        }
        return true;
    }
    if (field == DType_CB || field == EduLevel_CB) {
        if (TypeIntoPickList(static_cast<QComboBox*>(field), key))
            return true;
        Typed.clear(); // an arrow or another key ends the typed search
        return QDialog::eventFilter(watched, event);
    }
    if (key->key() == Qt::Key_Backspace || key->text().isEmpty() || key->text().at(0).unicode() < 32)
        return QDialog::eventFilter(watched, event);
    const QString typed = key->text();
    if (field == F_Edit || field == I_Edit || field == O_Edit) {
        for (QChar c : typed)
            if (NameKeyFilter(c).isNull())
                return true;
    } else if (field == DSeria_Edit) {
        if (!SeriesKeyAccepted(LengthAfterKey(DSeria_Edit, typed)))
            return true;
    } else if (field == DNum_Edit) {
        if (!NumberKeyAccepted(typed, LengthAfterKey(DNum_Edit, typed)))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace vedaris::ui
