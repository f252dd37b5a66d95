#include "ui/SpecOptionsUnit.h"

#include "ui/FormParts.h"

#include "classifiers/SpecialtySpreadsheet.h"
#include "base/VedarisError.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>
#include <QValidator>

#include <algorithm>
#include <functional>

using namespace Qt::StringLiterals;

namespace vedaris::ui {

namespace {

// A message that another sentence follows ends with its full stop.
QString Sentence(const QString& text)
{
    return text.endsWith(u'.') || text.endsWith(u'!') || text.endsWith(u'?') ? text : text + u'.';
}

constexpr int ColumnCount = 5;

std::optional<SpecField> FieldOf(int column)
{
    switch (column) {
    case TreeList1Column1: return SpecField::Code;
    case TreeList1Column2: return SpecField::Name;
    case dxTreeList1Column3: return SpecField::Qualifications;
    case dxTreeList1Column4: return SpecField::Grades;
    default: return std::nullopt;
    }
}

// Keeps only the characters a column can hold: a dropped keystroke leaves the
// text as it was, pasted text loses what does not fit.
class CharFilterValidator : public QValidator {
public:
    CharFilterValidator(std::function<bool(QChar)> keep, QObject* parent) : QValidator(parent), Keep(std::move(keep)) {}

    State validate(QString& input, int& pos) const override
    {
        QString kept;
        kept.reserve(input.size());
        int newPos = pos;
        for (int i = 0; i < input.size(); ++i) {
            if (Keep(input[i]))
                kept.append(input[i]);
            else if (i < pos)
                --newPos;
        }
        input = kept;
        pos = newPos;
        return Acceptable;
    }

private:
    std::function<bool(QChar)> Keep;
};

class SpecCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            if (index.column() == dxTreeList1Column4)
                line->setValidator(new CharFilterValidator(&IsGradeChar, line));
            else
                line->setValidator(new CharFilterValidator(&IsStorableChar, line));
        }
        return editor;
    }
};

} // namespace

// The grid's view of the specialty list; the list tells it of every change.
class SpecListModel : public QAbstractTableModel, public SpecListObserver {
public:
    SpecListModel(SpecList& list, QObject* parent) : QAbstractTableModel(parent), List(list)
    {
        List.SetObserver(this);
    }
    ~SpecListModel() override { List.SetObserver(nullptr); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(List.size());
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : ColumnCount;
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= List.size())
            return {};
        const SpecEntry& row = List[index.row()];
        if (index.column() == dxTreeList1Column5)
            return role == Qt::CheckStateRole ? QVariant(row.Mark ? Qt::Checked : Qt::Unchecked) : QVariant();
        const auto field = FieldOf(index.column());
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return row[*field];
        case Qt::ToolTipRole:
            // Names are long; the whole text is a hover away.
            return *field == SpecField::Name || *field == SpecField::Qualifications ? QVariant(row[*field]) : QVariant();
        default:
            return {};
        }
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
            return false;
        List.SetField(index.row(), *FieldOf(index.column()), value.toString());
        return true;
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        // The mark is toggled by a click in its cell (dxTreeList1Click), the code is fixed.
        if (index.column() >= TreeList1Column2)
            f |= Qt::ItemIsEditable;
        return f;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == ObjectNameRole) {
            static const char* const names[] = {"dxTreeList1Column5", "TreeList1Column1", "TreeList1Column2",
                                                "dxTreeList1Column3", "dxTreeList1Column4"};
            return section >= 0 && section < ColumnCount ? QString::fromLatin1(names[section]) : QVariant();
        }
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return QAbstractTableModel::headerData(section, orientation, role);
        switch (section) {
        case dxTreeList1Column5: return u"Х"_s;
        case TreeList1Column1: return u"Код"_s;
        case TreeList1Column2: return u"Название специальности"_s;
        case dxTreeList1Column3: return u"Название квалификации (профессия)"_s;
        case dxTreeList1Column4: return u"Разряд (A-Z или N)"_s;
        default: return {};
        }
    }

    void BeginReset() override { beginResetModel(); }
    void EndReset() override { endResetModel(); }
    void BeginAppend(qsizetype row) override { beginInsertRows(QModelIndex(), int(row), int(row)); }
    void EndAppend() override { endInsertRows(); }
    void BeginRemove(qsizetype row) override { beginRemoveRows(QModelIndex(), int(row), int(row)); }
    void EndRemove() override { endRemoveRows(); }
    void RowChanged(qsizetype row) override
    {
        emit dataChanged(index(int(row), 0), index(int(row), ColumnCount - 1));
    }

private:
    SpecList& List;
};

TSpecOptionsForm::TSpecOptionsForm(const vedaris::Classifiers& classifiers, vedaris::UserInteraction& ui,
                                   QWidget* parent)
    : QDialog(parent),
      C(classifiers),
      Ui(ui)
{
    setObjectName(u"SpecOptionsForm"_s);
    setWindowTitle(u"Настройка специальностей, квалификаций..."_s);
    setSizeGripEnabled(true);

    Panel1 = Named<QWidget>(this, u"Panel1"_s);
    Label1 = Named<QLabel>(Panel1, u"Label1"_s, u"Специальность"_s);
    ComboBox1 = Named<QComboBox>(Panel1, u"ComboBox1"_s);
    Label2 = Named<QLabel>(Panel1, u"Label2"_s, u"Специализация"_s);
    ComboBox2 = Named<QComboBox>(Panel1, u"ComboBox2"_s);
    for (QComboBox* box : {ComboBox1, ComboBox2}) {
        // Nothing chosen shows "Выбор..."; the box takes the panel's width
        // however long the reference names are.
        box->setPlaceholderText(NoChoiceText);
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->setMinimumContentsLength(30);
        box->setMaxVisibleItems(20);
        box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // Only an explicit pick (a click, or Enter on an item of the open list)
    // adds a row: the wheel or the arrows over a closed box would add one per step.
    ComboBox1->installEventFilter(this);
    ComboBox2->installEventFilter(this);
    Label1->setBuddy(ComboBox1);
    Label2->setBuddy(ComboBox2);
    auto* choices = new QGridLayout(Panel1);
    choices->setContentsMargins(0, 0, 0, 0);
    choices->addWidget(Label1, 0, 0);
    choices->addWidget(ComboBox1, 0, 1);
    choices->addWidget(Label2, 1, 0);
    choices->addWidget(ComboBox2, 1, 1);
    choices->setColumnStretch(1, 1);

    dxTreeList1 = Named<QTableView>(this, u"dxTreeList1"_s);
    Model = new SpecListModel(Spec, this);
    dxTreeList1->setModel(Model);
    dxTreeList1->setItemDelegate(new SpecCellDelegate(dxTreeList1));
    dxTreeList1->setSelectionBehavior(QAbstractItemView::SelectRows);
    dxTreeList1->setSelectionMode(QAbstractItemView::SingleSelection);
    dxTreeList1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                 QAbstractItemView::AnyKeyPressed);
    // Tab goes on to the buttons, which have no other key; the arrows walk
    // the cells (Tab in a cell being edited still moves to the next cell).
    dxTreeList1->setTabKeyNavigation(false);
    dxTreeList1->setWordWrap(false);
    dxTreeList1->verticalHeader()->hide();
    dxTreeList1->verticalHeader()->setDefaultSectionSize(dxTreeList1->fontMetrics().height() + 8);
    QHeaderView* header = dxTreeList1->horizontalHeader();
    header->setSectionsMovable(true);
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    const QFontMetrics fm = dxTreeList1->fontMetrics();
    const int pad = 24;
    header->resizeSection(dxTreeList1Column5, std::max(fm.horizontalAdvance(u"Х"_s) + pad, 32));
    header->resizeSection(TreeList1Column1, fm.horizontalAdvance(u"2-36 01 01-01"_s) + pad);
    header->resizeSection(TreeList1Column2, 440);
    header->resizeSection(dxTreeList1Column3,
                          fm.horizontalAdvance(u"Название квалификации (профессия)"_s) + pad + 20);
    header->resizeSection(dxTreeList1Column4, fm.horizontalAdvance(u"Разряд (A-Z или N)"_s) + pad);
    header->setSectionResizeMode(TreeList1Column2, QHeaderView::Stretch);
    dxTreeList1->installEventFilter(this);

    Panel2 = Named<QWidget>(this, u"Panel2"_s);
    SpeedButton1 = Named<QPushButton>(Panel2, u"SpeedButton1"_s, u"Добавить специальность"_s);
    SpeedButton2 = Named<QPushButton>(Panel2, u"SpeedButton2"_s, u"Удалить специальность"_s);
    SpeedButton3 = Named<QPushButton>(Panel2, u"SpeedButton3"_s, u"Объединить специальности"_s);
    Button3 = Named<QPushButton>(Panel2, u"Button3"_s, u"Отмена"_s);
    Button2 = Named<QPushButton>(Panel2, u"Button2"_s, u"ОК"_s);
    // Flat buttons carry the standard icons, or they would read as plain text.
    SpeedButton1->setIcon(style()->standardIcon(QStyle::SP_FileDialogNewFolder));
    SpeedButton2->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
    SpeedButton3->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    for (QPushButton* b : {SpeedButton1, SpeedButton2, SpeedButton3}) {
        b->setFlat(true);
        FlatButtonFocus::Watch(b);
    }
    for (QPushButton* b : {Button2, Button3})
        b->setMinimumWidth(90);
    // Enter belongs to the grid (it ends a cell edit); no button is pressed by it.
    for (QPushButton* b : {SpeedButton1, SpeedButton2, SpeedButton3, Button2, Button3})
        b->setAutoDefault(false);
    auto* buttons = new QHBoxLayout(Panel2);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addWidget(SpeedButton1);
    buttons->addWidget(SpeedButton2);
    buttons->addWidget(SpeedButton3);
    buttons->addStretch(1);
    buttons->addWidget(Button3);
    buttons->addWidget(Button2);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Panel1);
    layout->addWidget(dxTreeList1, 1);
    layout->addWidget(Panel2);

    int width = 0;
    for (int c = 0; c < ColumnCount; ++c)
        width += header->sectionSize(c);
    // Wide enough for the columns as set, within a small screen.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int widthLimit = screen ? screen->availableGeometry().width() * 9 / 10 : 1000;
    resize(std::min(width + 60, widthLimit), 560);

    Button1Click();

    connect(ComboBox1, &QComboBox::activated, this, &TSpecOptionsForm::ComboBox1Select);
    connect(ComboBox2, &QComboBox::activated, this, &TSpecOptionsForm::ComboBox2Select);
    connect(dxTreeList1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TSpecOptionsForm::dxTreeList1ChangeNode);
    connect(dxTreeList1, &QAbstractItemView::clicked, this, &TSpecOptionsForm::dxTreeList1Click);
    connect(SpeedButton1, &QPushButton::clicked, this, &TSpecOptionsForm::SpeedButton1Click);
    connect(SpeedButton2, &QPushButton::clicked, this, &TSpecOptionsForm::SpeedButton2Click);
    connect(SpeedButton3, &QPushButton::clicked, this, &TSpecOptionsForm::SpeedButton3Click);
    connect(Button2, &QPushButton::clicked, this, &TSpecOptionsForm::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TSpecOptionsForm::Button3Click);
}

TSpecOptionsForm::~TSpecOptionsForm()
{
    // The grid's model watches Spec: it goes first, while Spec is still there.
    delete Model;
}

// The creation of the form: the stored list, then the reference spreadsheet,
// which is read even when the list could not be (the first use has no list).
void TSpecOptionsForm::Button1Click()
{
    LoadTempData();

    SpecSheet sheet;
    try {
        sheet = ReadSpecSpreadsheet(C.PathOf(u"spec.xls"_s));
    } catch (const VedarisError& e) {
        Ui.ShowMessage(Sentence(e.message()) + u"\nСправочник специальностей не загружен: выбирать из него "
                                                    "нечего, специальности можно добавить вручную."_s);
    }
    Spec.SetReference(std::move(sheet));

    ComboBox1->clear();
    for (const SpecChoice& choice : Spec.Choices())
        ComboBox1->addItem(choice.Text());
    ComboBox1->setCurrentIndex(-1);
    // A long name stays readable in the open list even past the box's width.
    ComboBox1->view()->setMinimumWidth(std::min(ComboBox1->view()->sizeHintForColumn(0) + 30, 1000));
}

void TSpecOptionsForm::LoadTempData()
{
    try {
        Spec.LoadTempData(C.PathOf(u"spec.xml"_s));
    } catch (const VedarisError& e) {
        Ui.ShowMessage(Sentence(e.message()) + u"\nСписок специальностей открыт пустым; \"ОК\" запишет файл "
                                                    "заново."_s);
    }
}

void TSpecOptionsForm::ComboBox1Select(int index)
{
    if (index < 0 || index >= Spec.Choices().size())
        return;
    ComboBox2->clear();
    ShowQualificationChoices(Spec.AddChoice(index));
    FocusRow(Spec.size() - 1);
}

void TSpecOptionsForm::ComboBox2Select(int index)
{
    const qsizetype row = CurrentRow();
    if (index < 0 || row < 0)
        return;
    if (Spec.AddQualification(row, ComboBox2->itemText(index)))
        dxTreeList1->setFocus();
}

void TSpecOptionsForm::dxTreeList1ChangeNode(const QModelIndex& current, const QModelIndex&)
{
    if (!current.isValid())
        return;
    const qsizetype row = current.row();
    ComboBox1->setCurrentIndex(int(Spec.ChoiceOfCode(Spec[row].Code)));
    ShowQualificationChoices(Spec.QualificationChoicesOfRow(row));
}

void TSpecOptionsForm::dxTreeList1Click(const QModelIndex& index)
{
    if (index.isValid() && index.column() == dxTreeList1Column5)
        Spec.ToggleMark(index.row());
}

bool TSpecOptionsForm::dxTreeList1KeyPress(QChar key)
{
    const int column = dxTreeList1->currentIndex().column();
    if (column == dxTreeList1Column4)
        return IsGradeChar(key);
    if (column == TreeList1Column2 || column == dxTreeList1Column3)
        return IsStorableChar(key);
    return true;
}

bool TSpecOptionsForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ComboBox1 || watched == ComboBox2) {
        auto* box = static_cast<QComboBox*>(watched);
        if (event->type() == QEvent::Wheel)
            return true;
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            const bool steps = key->key() == Qt::Key_Up || key->key() == Qt::Key_Down || key->key() == Qt::Key_PageUp
                || key->key() == Qt::Key_PageDown || key->key() == Qt::Key_Home || key->key() == Qt::Key_End;
            const bool letter = !key->text().isEmpty() && key->text()[0].isPrint() && key->text()[0] != u' ';
            if ((steps && !(key->modifiers() & Qt::AltModifier)) || letter) {
                box->showPopup(); // the list opens; Enter on an item picks it
                // The letter that opened it is the start of the search, not lost.
                if (letter && box->view()->isVisible())
                    QApplication::sendEvent(box->view(), event);
                return true;
            }
        }
        return QDialog::eventFilter(watched, event);
    }
    // Keys typed on the grid itself, before a cell editor is open: one the
    // column cannot hold must not open the editor (it would replace the
    // cell's text with nothing).
    if (watched == dxTreeList1 && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QModelIndex current = dxTreeList1->currentIndex();
        if (current.isValid() && current.column() == dxTreeList1Column5 && key->key() == Qt::Key_Space) {
            Spec.ToggleMark(current.row());
            return true;
        }
        const QString text = key->text();
        const bool command = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        if (!command && text.size() == 1 && text[0].unicode() >= 32 && !dxTreeList1KeyPress(text[0]))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TSpecOptionsForm::SpeedButton1Click()
{
    const auto name = OwnSpecialtyName(
        Ui.InputText(u"Добавить..."_s, u"Укажите название специальности"_s, NewSpecialtyName));
    if (!name)
        return;
    ComboBox2->clear();
    Spec.AddOwn(*name);
    FocusRow(Spec.size() - 1);
}

void TSpecOptionsForm::SpeedButton2Click()
{
    const qsizetype row = CurrentRow();
    if (row < 0)
        return;
    Spec.Remove(row);
    if (!dxTreeList1->currentIndex().isValid() && Spec.size() > 0)
        FocusRow(std::min(row, Spec.size() - 1));
}

void TSpecOptionsForm::SpeedButton3Click()
{
    ComboBox2->clear();
    FocusRow(Spec.MergeMarked());
}

void TSpecOptionsForm::Button2Click()
{
    if (const auto problem = Spec.SaveProblem()) {
        Ui.ShowMessage(problem->Message);
        FocusRow(problem->Row, dxTreeList1Column4);
        return;
    }
    // Another copy of the program may have stored its list meanwhile; it is
    // not replaced without a word.
    const QString question = Spec.ReplaceQuestion(C.PathOf(u"spec.xml"_s));
    if (!question.isEmpty() && !Ui.AskYesNo(question, false))
        return;
    if (Store && !Store(Spec))
        return; // told by the store; the working copy stays on screen
    accept();
}

QString SpecListNotStoredText(const QString& reason)
{
    return Sentence(reason) + u"\nСписок специальностей не сохранён, прежний файл остался без изменений."_s;
}

void TSpecOptionsForm::Button3Click()
{
    reject();
}

void TSpecOptionsForm::keyPressEvent(QKeyEvent* event)
{
    // Esc would throw away every edit, addition and merge of the working copy:
    // with changes it asks first. (Esc in a cell being edited only ends that
    // edit; the cell editor takes it before the dialog sees it.)
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (!Spec.Changed() || Ui.AskYesNo(u"Отменить все изменения?"_s, false))
            reject();
        return;
    }
    if (!PressFocusedButton(this, event))
        QDialog::keyPressEvent(event);
}

void TSpecOptionsForm::done(int result)
{
    FormClose();
    QDialog::done(result);
}

// However the dialog closes, the reference table goes with it.
void TSpecOptionsForm::FormClose()
{
    Spec.ClearReference();
    ComboBox1->clear();
    ComboBox2->clear();
}

void TSpecOptionsForm::ShowQualificationChoices(const QualificationChoices& choices)
{
    ComboBox2->clear();
    ComboBox2->addItems(choices.Items);
    ComboBox2->setCurrentIndex(choices.Selected);
    ComboBox2->view()->setMinimumWidth(std::min(ComboBox2->view()->sizeHintForColumn(0) + 30, 1000));
}

void TSpecOptionsForm::FocusRow(qsizetype row, int column)
{
    const QModelIndex index = Model->index(int(row), column);
    dxTreeList1->setCurrentIndex(index);
    dxTreeList1->scrollTo(index);
    dxTreeList1->setFocus();
}

qsizetype TSpecOptionsForm::CurrentRow() const
{
    const QModelIndex current = dxTreeList1->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void TSpecOptionsForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (const QScreen* s = screen())
        move(s->availableGeometry().center() - rect().center());
}

} // namespace vedaris::ui
