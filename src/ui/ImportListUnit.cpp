/*
 * Lets the clerk match the columns of a graduates list to record fields, give one value for the
 * fields that have no column, and see a verdict on every row before importing. The constructor
 * builds the controls and runs the first Rejudge. After that, a changed box leads back to Rejudge,
 * which reads the controls through Plan, fills Judged and redraws the preview, the summary and the
 * buttons from it. Typed text reaches Rejudge only after the RejudgeSoon delay, so code that acts
 * on Judged first runs a pending Rejudge. The dialog writes the refused rows itself; for the
 * import it only closes as accepted.
 */
#include "ui/ImportListUnit.h"

#include "base/UserInteraction.h"
#include "base/VedarisError.h"
#include "core/GridCells.h"
#include "exchange/GraduatesList.h"
#include "core/Record.h"

#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace vedaris::ui {

using namespace vedaris;

namespace {

// Searches the grid's columns for the one that shows the field, because captions are kept by
// column and not by field number. A field without a column gives an empty text.
QString Caption(int field)
{
    for (int column = 0; column < FieldCount; ++column)
        if (GridCells::FieldOf(column) == field)
            return QString::fromUtf16(GridColumns[size_t(column)].Caption);
    return {};
}

// The fields in the grid's order, as the clerk knows them.
QList<int> FieldsInGridOrder()
{
    QList<int> fields;
    for (int column = 0; column < FieldCount; ++column)
        fields.append(GridCells::FieldOf(column));
    return fields;
}

// A pick list of a classifier's entries, the codes as the items' data.
void FillCodes(QComboBox* box, const QStringList& names, int current)
{
    // The index in `names` is the code. Empty names are skipped, so an item's position can differ
    // from its code: of "A", "", "C" the last stands at position 1 with the data "2". That is why
    // the code travels as item data. When `current` matches no named entry, the box stays on its
    // first item.
    for (qsizetype i = 0; i < names.size(); ++i)
        if (!names[i].isEmpty()) {
            box->addItem(names[i], QString::number(i));
            if (i == current)
                box->setCurrentIndex(box->count() - 1);
        }
}

} // namespace

// The count with the Russian noun in the form the number calls for.
QString RecordsCount(qsizetype n)
{
    // 11 to 14 are tested on the last two digits before the last digit is looked at: 21 gives
    // "запись" and 22 "записи", but 111 leaves 11 and 112 leaves 12, and both take "записей".
    const qsizetype last2 = n % 100, last = n % 10;
    const QString word = last2 >= 11 && last2 <= 14 ? u"записей"_s
        : last == 1                                ? u"запись"_s
        : last >= 2 && last <= 4                   ? u"записи"_s
                                                   : u"записей"_s;
    return u"%1 %2"_s.arg(n).arg(word);
}

TImportListForm::TImportListForm(const Classifiers& classifiers, const OpenDocument& doc,
                                 const ImportDefaults& defaults, TableRows table, const QString& listPath,
                                 UserInteraction& ui, QWidget* parent)
    : QDialog(parent), C(classifiers), Doc(doc), Table(std::move(table)), ListPath(listPath), Ui(ui)
{
    setObjectName(u"ImportListForm"_s);
    setWindowTitle(u"Импорт списка выпускников: %1"_s.arg(QDir::toNativeSeparators(listPath)));
    resize(1100, 720);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    layout->addLayout(top, 2);

    // The list's columns, each with the field it gives.
    auto* columnsGroup = new QGroupBox(u"Столбцы списка"_s, this);
    auto* columnsLayout = new QVBoxLayout(columnsGroup);
    ColumnsGrid = new QTableWidget(columnsGroup);
    ColumnsGrid->setObjectName(u"ColumnsGrid"_s);
    ColumnsGrid->setColumnCount(3);
    ColumnsGrid->setHorizontalHeaderLabels({u"Заголовок в списке"_s, u"Поле записи"_s, u"Первая строка"_s});
    ColumnsGrid->verticalHeader()->hide();
    ColumnsGrid->setSelectionMode(QAbstractItemView::NoSelection);
    ColumnsGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ColumnsGrid->horizontalHeader()->setStretchLastSection(true);
    // One index over the document's lines serves every Rejudge, so it is not built again at each
    // change of a box.
    DocKeys = std::make_unique<DocumentKeyIndex>(std::vector<const LineStore*>{&Doc.DiplomList()});
    RejudgeSoon = new QTimer(this);
    // Starting a running timer begins its interval anew, so a burst of keys ends in one Rejudge,
    // 250 ms after the last of them.
    RejudgeSoon->setSingleShot(true);
    RejudgeSoon->setInterval(250);
    connect(RejudgeSoon, &QTimer::timeout, this, &TImportListForm::Rejudge);
    // Row 0 of the table holds the headers, and row 1 is shown beside them as a sample. Reading
    // with value() leaves a blank where the list has no such row or cell.
    const QStringList headers = Table.value(0);
    const ImportPlan suggested = PlanFor(headers);
    ColumnsGrid->setRowCount(int(headers.size()));
    // Rejudge returns at once while this is set: it uses the preview, the label and the buttons,
    // which are created further down.
    Filling = true;
    for (int column = 0; column < headers.size(); ++column) {
        ColumnsGrid->setItem(column, 0, new QTableWidgetItem(headers[column]));
        ColumnsGrid->setItem(column, 2, new QTableWidgetItem(Table.value(1).value(column)));
        auto* box = new QComboBox(ColumnsGrid);
        box->setObjectName(u"Column_%1"_s.arg(column));
        box->addItem(u"(не загружать)"_s, -1);
        for (int field : FieldsInGridOrder())
            box->addItem(Caption(field), field);
        // A column without a suggested field gives -1 here, which finds the "(не загружать)" item.
        box->setCurrentIndex(box->findData(suggested.ColumnField.value(column, -1)));
        // Connected after the suggestion is set: ColumnChanged looks at the box of every row, and
        // the rows further down have none yet.
        connect(box, &QComboBox::currentIndexChanged, this, [this, column] { ColumnChanged(column); });
        ColumnsGrid->setCellWidget(column, 1, box);
    }
    ColumnsGrid->resizeColumnToContents(0);
    ColumnsGrid->setColumnWidth(1, 190);
    columnsLayout->addWidget(ColumnsGrid);
    top->addWidget(columnsGroup, 1);

    // The value of every row for the fields no column gives, as the editor shows them now.
    auto* fixedGroup = new QGroupBox(u"Значения для всех строк (поля без столбца)"_s, this);
    auto* fixedScroll = FixedScroll = new QScrollArea(fixedGroup);
    fixedScroll->setWidgetResizable(true);
    fixedScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* fixedBody = new QWidget(fixedScroll);
    auto* form = new QFormLayout(fixedBody);
    const RecordEntry& current = defaults.Current;
    // Every field gets a box, even one that a column gives now: Rejudge enables and disables them
    // as the columns change.
    for (int field : FieldsInGridOrder()) {
        auto* box = new QComboBox(fixedBody);
        box->setObjectName(u"Fixed_%1"_s.arg(FieldName(field)));
        // Long names of levels and types do not widen the panel past the window.
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->setMinimumContentsLength(20);
        switch (field) {
        case Level: FillCodes(box, C.LevelNames, current.Level); break;
        case DocType: FillCodes(box, C.DocTypeNames, current.DocType); break;
        case School: {
            // The current institution comes first and so is the one chosen at the start. The loop
            // then adds only codes not yet in the box, so neither the current one nor a repeated
            // code appears twice.
            box->addItem(u"Текущее: %1"_s.arg(SchoolNameOf(C.SchoolList, C.CurrentSchoolCode)),
                         QString::number(C.CurrentSchoolCode));
            for (const TSchoolInfo& s : C.SchoolList)
                if (box->findData(QString::number(s.Code)) < 0)
                    box->addItem(s.Name, QString::number(s.Code));
            break;
        }
        // The remaining fields are free text. Plan relies on this difference: it takes the text of
        // an editable box, and the item data of the others.
        default: {
            box->setEditable(true);
            box->setInsertPolicy(QComboBox::NoInsert);
            // The list drops down, but what is typed stays as typed: "Эко" is
            // not completed to the first specialty that begins with it.
            box->setCompleter(nullptr);
            const QStringList* items = field == Spec ? &defaults.Specs
                : field == Spz                       ? &defaults.Specializations
                : field == Kw                        ? &defaults.Grades
                                                     : nullptr;
            if (items)
                box->addItems(*items);
            const std::pair<Field, const QString*> shown[] = {{Start, &current.Start}, {Stop, &current.Stop},
                                                              {Create, &current.Issued}, {Spec, &current.Spec},
                                                              {Spz, &current.Spz},     {Kw, &current.Kw}};
            // Fields not in the table above start empty, except the passport field, which starts
            // with UnsetPaspText.
            QString text = field == Pasp ? UnsetPaspText : QString();
            for (const auto& [f, value] : shown)
                if (f == field)
                    text = *value;
            // Adding items to an empty box selects the first of them. Setting the text afterwards,
            // even to an empty one, keeps that item from passing for a value the clerk gave.
            box->setCurrentText(text);
            // Judged when the typing pauses: a re-check per key of a few hundred
            // rows made the field lag behind the keyboard.
            connect(box, &QComboBox::editTextChanged, RejudgeSoon, qOverload<>(&QTimer::start));
            break;
        }
        }
        // A pick from the list is judged at once, without the typing delay.
        connect(box, &QComboBox::currentIndexChanged, this, &TImportListForm::Rejudge);
        // Fixed finds a box by field number, FixedInOrder by its place on the screen. Plan and
        // Rejudge use Fixed for every number below FieldCount without a check, so the grid's order
        // has to name every field.
        Fixed[size_t(field)] = box;
        FixedInOrder.append(box);
        box->installEventFilter(this); // an editable box's keys come to the box, which hands them to its edit
        form->addRow(Caption(field) + u':', box);
    }
    fixedScroll->setWidget(fixedBody);
    auto* fixedLayout = new QVBoxLayout(fixedGroup);
    fixedLayout->addWidget(fixedScroll);
    top->addWidget(fixedGroup, 1);

    // Every row with its verdict.
    PreviewGrid = new QTableWidget(this);
    PreviewGrid->setObjectName(u"PreviewGrid"_s);
    PreviewGrid->setColumnCount(4);
    PreviewGrid->setHorizontalHeaderLabels({u"Строка"_s, u"Рег.номер"_s, u"Фамилия, имя, отчество"_s, u"Проверка"_s});
    PreviewGrid->verticalHeader()->hide();
    PreviewGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    PreviewGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    PreviewGrid->setAlternatingRowColors(true);
    PreviewGrid->horizontalHeader()->setStretchLastSection(true);
    PreviewGrid->setWordWrap(false);
    PreviewGrid->setColumnWidth(0, 60);
    PreviewGrid->setColumnWidth(1, 90);
    PreviewGrid->setColumnWidth(2, 260);
    layout->addWidget(PreviewGrid, 3);

    auto* bottom = new QHBoxLayout;
    SummaryLabel = new QLabel(this);
    SummaryLabel->setObjectName(u"SummaryLabel"_s);
    SummaryLabel->setWordWrap(true);
    bottom->addWidget(SummaryLabel, 1);
    ImportButton = new QPushButton(this);
    ImportButton->setObjectName(u"ImportButton"_s);
    ImportButton->setDefault(true);
    SaveRefusedButton = new QPushButton(u"Сохранить отклоненные..."_s, this);
    SaveRefusedButton->setObjectName(u"SaveRefusedButton"_s);
    CancelButton = new QPushButton(u"Отмена"_s, this);
    CancelButton->setObjectName(u"CancelButton"_s);
    bottom->addWidget(ImportButton);
    bottom->addWidget(SaveRefusedButton);
    bottom->addWidget(CancelButton);
    layout->addLayout(bottom);
    // The button's state dates from the last Rejudge. A pending one run here can leave no row
    // accepted, so the count is asked again before the dialog closes.
    connect(ImportButton, &QPushButton::clicked, this, [this] {
        if (RejudgeSoon->isActive())
            Rejudge(); // the rows as the fields read now
        if (AcceptedCount(Judged) > 0)
            accept();
    });
    connect(SaveRefusedButton, &QPushButton::clicked, this, &TImportListForm::SaveRefusedButtonClick);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // Cleared before the first Rejudge, which would otherwise return without filling the preview.
    Filling = false;
    Rejudge();
}

// Takes Enter from the fixed-value boxes and moves on to the next one. ImportButton is the
// dialog's default, so an Enter passed on could press it while the clerk is still filling in
// values.
bool TImportListForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier) {
            auto* box = qobject_cast<QComboBox*>(watched);
            if (box && FixedInOrder.contains(box)) {
                EnterFrom(box);
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Moves the focus to the next enabled box in screen order. Boxes whose field comes from a column
// are disabled and passed over: with the third one disabled, Enter in the second leads to the
// fourth. After the last box the focus goes to the import button, or stays put when no row is
// accepted.
void TImportListForm::EnterFrom(QComboBox* box)
{
    if (RejudgeSoon->isActive())
        Rejudge(); // the value is done: its verdicts now, and the import button with them
    for (qsizetype i = FixedInOrder.indexOf(box) + 1; i < FixedInOrder.size(); ++i)
        if (FixedInOrder[i]->isEnabled()) {
            // Arriving by Enter selects the text as arriving by Tab does, and shows the box.
            FixedInOrder[i]->setFocus(Qt::TabFocusReason);
            FixedScroll->ensureWidgetVisible(FixedInOrder[i]);
            return;
        }
    if (ImportButton->isEnabled())
        ImportButton->setFocus(Qt::TabFocusReason);
}

// Null for a row without a box. The callers do not check, so every row of ColumnsGrid needs its
// box before they run.
QComboBox* TImportListForm::ColumnBox(int column) const
{
    return qobject_cast<QComboBox*>(ColumnsGrid->cellWidget(column, 1));
}

void TImportListForm::ColumnChanged(int column)
{
    // A field comes from one column: the one that gave it before gives none now.
    const int field = ColumnBox(column)->currentData().toInt();
    Filling = true;
    // If column 0 gave the field and column 3 now takes it, column 0 falls back to "(не
    // загружать)". That change calls ColumnChanged again for column 0, but its field is then -1,
    // so it resets no further column.
    if (field >= 0)
        for (int other = 0; other < ColumnsGrid->rowCount(); ++other)
            if (other != column && ColumnBox(other)->currentData().toInt() == field)
                ColumnBox(other)->setCurrentIndex(0);
    Filling = false;
    Rejudge();
}

// Reads the controls into a plan: for each list column its field, or -1 when it is not loaded, and
// for every field the value of its box, including the disabled ones.
ImportPlan TImportListForm::Plan() const
{
    ImportPlan plan;
    for (int column = 0; column < ColumnsGrid->rowCount(); ++column)
        plan.ColumnField.append(ColumnBox(column)->currentData().toInt());
    for (int field = 0; field < FieldCount; ++field) {
        const QComboBox* box = Fixed[size_t(field)];
        plan.Fixed[size_t(field)] = box->isEditable() ? box->currentText() : box->currentData().toString();
    }
    return plan;
}

// Rebuilds everything from the controls instead of adjusting the old verdicts: the plan, the
// candidate rows, their verdicts, then all that is shown.
void TImportListForm::Rejudge()
{
    if (Filling)
        return;
    // This run covers whatever the timer was waiting for. A stopped timer also tells the button
    // handlers and EnterFrom that Judged is up to date.
    RejudgeSoon->stop();
    const ImportPlan plan = Plan();
    // A field is given either by a column or by its box, so the box is open only while no column
    // has the field.
    for (int field = 0; field < FieldCount; ++field)
        Fixed[size_t(field)]->setEnabled(plan.ColumnOf(field) < 0);
    const QList<int> missing = MissingFields(plan);
    Judged = BuildCandidates(Table, plan, C);
    JudgeCandidates(*DocKeys, Judged, C);
    // Holds back repainting until all the cells are in place.
    PreviewGrid->setUpdatesEnabled(false);
    PreviewGrid->setRowCount(int(Judged.size()));
    for (int i = 0; i < Judged.size(); ++i) {
        const ImportRow& r = Judged[i];
        // The reason follows the field's name when the refusal has one, and stands alone
        // otherwise.
        const QString verdict = r.Accepted ? u"принята"_s
                                           : (r.FieldName.isEmpty() ? QString() : r.FieldName + u": "_s) + r.Message;
        const QString cells[] = {QString::number(r.Row + 1), r.RegNum, r.Person, verdict};
        for (int k = 0; k < 4; ++k) {
            auto* item = new QTableWidgetItem(cells[k]);
            if (!r.Accepted)
                item->setForeground(QColor(0xb7, 0x1c, 0x1c));
            // A long refusal is cut short in its cell; the whole of it shows under the pointer.
            if (k == 3 && !r.Accepted)
                item->setToolTip(verdict);
            PreviewGrid->setItem(i, k, item);
        }
    }
    PreviewGrid->setUpdatesEnabled(true);
    // With 12 rows and 9 accepted, the button reads "Импортировать 9 записей" and the 3 refused
    // rows can be saved. Missing fields are only named in the summary; the import button depends
    // on the accepted count alone.
    const qsizetype accepted = AcceptedCount(Judged);
    const qsizetype refused = Judged.size() - accepted;
    ImportButton->setText(u"Импортировать %1"_s.arg(RecordsCount(accepted)));
    ImportButton->setEnabled(accepted > 0);
    SaveRefusedButton->setEnabled(refused > 0);
    QString summary = u"Строк в списке: %1, принято: %2, отклонено: %3."_s.arg(Judged.size()).arg(accepted).arg(refused);
    if (!missing.isEmpty()) {
        QStringList names;
        for (int field : missing)
            names.append(Caption(field));
        summary += u" Нет значений для полей: %1 — выберите столбец или укажите значение."_s.arg(names.join(u", "_s));
    }
    SummaryLabel->setText(summary);
}

// Writes the refused rows to a file the clerk chooses and leaves the dialog open, whatever the
// outcome.
void TImportListForm::SaveRefusedButtonClick()
{
    if (RejudgeSoon->isActive())
        Rejudge();
    const QString chosen = Ui.SaveFileName(u"Сохранить отклоненные строки"_s, RefusedRowsPathOf(ListPath),
                                           u"Файлы CSV (*.csv)"_s);
    if (chosen.isEmpty())
        return;
    // The choice is checked against the list's own path and the open document's. A refusal is
    // shown and nothing is written.
    const OutputTarget target = RefusedRowsTarget(chosen, ListPath, Doc.CurrentFileName());
    if (!target.Refusal.isEmpty()) {
        Ui.ShowMessage(target.Refusal);
        return;
    }
    // From here on the target's path counts, for the writing and for the message, not the name as
    // chosen.
    const QString& path = target.Path;
    try {
        WriteRefusedRows(path, Table, Judged);
    } catch (const VedarisError& e) {
        Ui.ShowMessage(e.message());
        return;
    }
    Ui.ShowMessage(u"Отклоненные строки (%1) сохранены в файл \"%2\"."_s
                       .arg(Judged.size() - AcceptedCount(Judged))
                       .arg(QDir::toNativeSeparators(path)));
}

} // namespace vedaris::ui
