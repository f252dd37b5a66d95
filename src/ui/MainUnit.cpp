#include "ui/MainUnit.h"

#include "classifiers/ClassifierFiles.h"
#include "core/Backups.h"
#include "core/DocumentFile.h"
#include "exchange/DocumentFormats.h"
#include "exchange/DocumentKinds.h"
#include "base/Cp1251.h"
#include "base/HandOverMessage.h"
#include "core/GridFill.h"
#include "base/ProgramData.h"
#include "base/TextFile.h"
#include "core/Record.h"
#include "core/SchoolInteraction.h"
#include "base/VedarisError.h"
#include "exchange/LegacyFile.h"
#include "exchange/Merge.h"
#include "exchange/Statistics.h"
#include "exchange/XmlExchange.h"
#include "report/RegisterPrint.h"
#include "report/XlsxExport.h"
#include "ui/AboutUnit.h"
#include "ui/BackupUnit.h"
#include "ui/GuiInteraction.h"
#include "ui/ColumnOptionsUnit.h"
#include "ui/DiplomTableModel.h"
#include "ui/EditDiplomUnit.h"
#include "ui/FormParts.h"
#include "ui/ImportListUnit.h"
#include "classifiers/TableFile.h"
#include "core/RecordCheck.h"
#include "core/RecordEntry.h"
#include "ui/ProblemsUnit.h"
#include "ui/SchoolLevelUnit.h"
#include "ui/SpecOptionsUnit.h"
#include "ui/UndoCommands.h"
#include "core/Cleaning.h"
#include "core/Search.h"

#include <QAction>
#include <optional>
#include <cstdio>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScopeGuard>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QSettings>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <QTemporaryFile>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUndoStack>

using namespace Qt::StringLiterals;

namespace vedaris::ui {

using namespace vedaris;

namespace {

// A tool-bar picture drawn from a glyph, so the program needs no image files.
QIcon GlyphIcon(const QString& glyph, const QColor& color)
{
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawRoundedRect(QRectF(2, 2, 28, 28), 6, 6);
    QFont f(u"DejaVu Sans"_s);
    f.setPixelSize(20);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(pm.rect(), Qt::AlignCenter, glyph);
    return QIcon(pm);
}

// A printer: the body, the sheet coming out of it, the slot.
QIcon PrinterIcon()
{
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x37, 0x47, 0x4f));
    p.drawRoundedRect(QRectF(2, 10, 28, 14), 4, 4);
    p.setBrush(Qt::white);
    p.setPen(QPen(QColor(0x37, 0x47, 0x4f), 1.5));
    p.drawRect(QRectF(8, 3, 16, 8));
    p.drawRect(QRectF(8, 19, 16, 10));
    p.setPen(QPen(QColor(0x90, 0xa4, 0xae), 1.2));
    p.drawLine(QPointF(11, 23), QPointF(21, 23));
    p.drawLine(QPointF(11, 26), QPointF(19, 26));
    return QIcon(pm);
}

} // namespace

TMainForm::TMainForm(Classifiers& classifiers, const ColumnVisibility& columns, SchoolInteraction& ui,
                     const QString& documentsFolder, QWidget* parent)
    : QMainWindow(parent), C(classifiers), Ui(ui), DocumentsFolder(documentsFolder)
{
    setObjectName(u"MainForm"_s);
    ExecDialog = [](QDialog& d) { return d.exec(); };
    // Given files waiting behind a dialog are looked at now and then until it closes.
    WaitingFilesTimer = new QTimer(this);
    WaitingFilesTimer->setInterval(100);
    connect(WaitingFilesTimer, &QTimer::timeout, this, &TMainForm::OpenWaitingFiles);
    // A clerk on a shared folder holds the document open: a second program is told who.
    Doc.SetLocking(true);
    resize(995, 531);

    CreateMenus();
    CreateToolBar();
    CreateGrid();
    CreateColumnMenu();
    ConnectGrid();
    CreateStatusBar();
    CreateUndoStack();
    CreateProblemsDock();
    // The record editor lives for the whole run, so its fields carry over between records.
    CreateEditor();

    ApplyColumns(columns);
    UpdateCaption();
    ShowActiveButton();
    if (const QScreen* screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// The main menu. The grid and the problems list are made here too: the menu's
// grid shortcuts live on the grid, and the problems item follows the panel.
void TMainForm::CreateMenus()
{
    menuBar()->setObjectName(u"MainMenu1"_s);
    // Every menu and item has its underlined letter: Alt+letter, or F10 and the arrows.
    QMenu* nastr = TopMenu("NastrIt", u"&Настройки"_s);
    MenuItem(nastr, "SchoolIt", u"&Учреждение образования"_s, &TMainForm::SchoolItClick);
    MenuItem(nastr, "N3", u"&Специальности и квалификации"_s, &TMainForm::N3Click);
    QMenu* file = TopMenu("FileIt", u"&Файл"_s);
    MenuItem(file, "NewIt", u"&Новый"_s, &TMainForm::NewFileButtonClick)->setShortcut(QKeySequence::New);
    MenuItem(file, "OpenIt", u"&Открыть"_s, &TMainForm::OpenFileButtonClick)->setShortcut(QKeySequence::Open);
    RecentMenu = file->addMenu(u"Пос&ледние файлы"_s);
    RecentMenu->menuAction()->setObjectName(u"RecentIt"_s);
    Controls.insert(u"RecentIt"_s, RecentMenu->menuAction());
    connect(RecentMenu, &QMenu::aboutToShow, this, &TMainForm::FillRecentMenu);
    MenuItem(file, "ImportFromDBDF", u"&Импорт данных из kmFL"_s, &TMainForm::ImportFromDBDFClick)->setVisible(false);
    MenuItem(file, "ImportListIt", u"Импорт списка в&ыпускников..."_s, &TMainForm::ImportListClick);
    MenuItem(file, "SaveIt", u"&Сохранить"_s, &TMainForm::SaveFileButtonClick)->setShortcut(QKeySequence::Save);
    MenuItem(file, "SaveAsIt", u"Сохранить &как..."_s, &TMainForm::SaveAsItClick)
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    MenuItem(file, "CloseIt", u"&Закрыть"_s, &TMainForm::CloseItButtonClick)->setShortcut(QKeySequence::Close);
    MenuItem(file, "RestoreIt", u"Восстановить из &резервной копии..."_s, &TMainForm::RestoreBackupClick);
    file->addSeparator()->setObjectName(u"N16"_s);
    MenuItem(file, "PreviewIt", u"&Предварительный просмотр"_s, &TMainForm::PreViewButtonClick);
    MenuItem(file, "PrintIt", u"Пе&чать"_s, &TMainForm::PrintButtonClick)->setShortcut(QKeySequence::Print);
    MenuItem(file, "PdfIt", u"Сохранить в P&DF..."_s, &TMainForm::PdfItClick);
    MenuItem(file, "ExcelIt", u"Экспорт в &Excel..."_s, &TMainForm::ExcelItClick);
    file->addSeparator()->setObjectName(u"N8"_s);
    MenuItem(file, "ExitIt", u"&Выход"_s, &TMainForm::CloseButtonClick)->setShortcut(QKeySequence::Quit);
    QMenu* edit = TopMenu("PravkaIt", u"&Правка"_s);
    MenuItem(edit, "UndoIt", u"&Отменить"_s, &TMainForm::UndoItClick)->setShortcut(QKeySequence::Undo);
    MenuItem(edit, "RedoIt", u"&Повторить"_s, &TMainForm::RedoItClick)
        ->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    edit->addSeparator();
    MenuItem(edit, "FindIt", u"&Найти"_s, &TMainForm::FindItClick)->setShortcut(QKeySequence::Find);
    MenuItem(edit, "FindNextIt", u"Найти &далее"_s, &TMainForm::FindNextItClick)->setShortcut(QKeySequence::FindNext);
    MenuItem(edit, "FindPrevIt", u"Найти пр&едыдущее"_s, &TMainForm::FindPrevItClick)
        ->setShortcut(QKeySequence::FindPrevious);
    QMenu* format = TopMenu("FormatIt", u"Ф&ормирование"_s);
    // Ins, F2 and Del belong to the grid: typed in the search box they stay keys of the text.
    const auto gridShortcut = [this](QAction* a, const QKeySequence& key) {
        a->setShortcut(key);
        a->setShortcutContext(Qt::WidgetShortcut);
        TreeList1->addAction(a);
    };
    // The grid carries these shortcuts, so it is made here, before the tool bar.
    TreeList1 = Named<QTableView>(this, u"TreeList1"_s);
    gridShortcut(MenuItem(format, "AddIt", u"&Добавить"_s, &TMainForm::AddRecordButtonClick), Qt::Key_Insert);
    gridShortcut(MenuItem(format, "EditIt", u"&Исправить"_s, &TMainForm::EditButtonClick), Qt::Key_F2);
    gridShortcut(MenuItem(format, "DelIt", u"&Удалить"_s, &TMainForm::DeleteRecordButtonClick), QKeySequence::Delete);
    QMenu* servis = TopMenu("ServisIt", u"С&ервис"_s);
    MenuItem(servis, "StatIt", u"&Статистика"_s, &TMainForm::FileStatisticButtonClick);
    MenuItem(servis, "ContactIt", u"&Объединение файлов"_s, &TMainForm::ContactFilesButtonClick);
    MenuItem(servis, "Export_to_XML", u"&Экспорт в XML"_s, &TMainForm::Export_to_XMLClick);
    MenuItem(servis, "RecordCheckIt", u"Проверка &записей"_s, &TMainForm::RecordCheckClick);
    Problems = new TProblemsPanel(this);
    // F8 brings the list up and into focus; pressed in the list, it puts it away.
    QAction* problemsItem = MenuItem(servis, "ProblemsIt", u"&Проблемы"_s, nullptr);
    problemsItem->setCheckable(true);
    problemsItem->setShortcut(Qt::Key_F8);
    connect(Problems, &QDockWidget::visibilityChanged, problemsItem, [this, problemsItem] {
        problemsItem->setChecked(Problems->isVisible());
    });
    connect(problemsItem, &QAction::triggered, this, [this] {
        if (Problems->isVisible() && Problems->List()->hasFocus()) {
            Problems->hide();
            TreeList1->setFocus();
            return;
        }
        Problems->show();
        Problems->List()->setFocus();
    });
    QMenu* help = TopMenu("HelpIt", u"&Справка"_s);
    MenuItem(help, "AboutIt", u"&О программе"_s, &TMainForm::AboutItClick);
    MenuItem(help, "N2", u"&Помощь"_s, &TMainForm::N2Click)->setShortcut(QKeySequence::HelpContents);
    auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), this);
    connect(f10, &QShortcut::activated, this, [this] {
        QMenuBar* bar = menuBar();
        bar->setFocus(Qt::ShortcutFocusReason);
        bar->setActiveAction(bar->actions().value(0));
    });
}

QMenu* TMainForm::TopMenu(const char* name, const QString& caption)
{
    QMenu* m = menuBar()->addMenu(caption);
    m->setObjectName(QString::fromLatin1(name));
    return m;
}

void TMainForm::CreateToolBar()
{
    ToolBar1 = addToolBar(u"ToolBar1"_s);
    ToolBar1->setObjectName(u"ToolBar1"_s);
    ToolBar1->setIconSize(QSize(32, 32));
    ToolBar1->setMovable(false);
    QStyle* st = style();
    ToolButton("NewFileButton", u"Создать новый"_s, st->standardIcon(QStyle::SP_FileIcon), &TMainForm::NewFileButtonClick);
    ToolButton("OpenFileButton", u"Открыть файл"_s, st->standardIcon(QStyle::SP_DialogOpenButton), &TMainForm::OpenFileButtonClick);
    ToolButton("SaveFileButton", u"Сохранить файл"_s, st->standardIcon(QStyle::SP_DialogSaveButton), &TMainForm::SaveFileButtonClick);
    ToolButton("CloseItButton", u"Закрыть файл"_s, st->standardIcon(QStyle::SP_DialogCloseButton), &TMainForm::CloseItButtonClick);
    ToolBar1->addSeparator();
    ToolButton("AddRecordButton", u"Добавить новую запись"_s, GlyphIcon(u"+"_s, QColor(0x2e, 0x7d, 0x32)), &TMainForm::AddRecordButtonClick);
    ToolButton("DeleteRecordButton", u"Удалить"_s, GlyphIcon(u"−"_s, QColor(0xc6, 0x28, 0x28)), &TMainForm::DeleteRecordButtonClick);
    ToolButton("EditButton", u"Исправить запись"_s, GlyphIcon(u"✎"_s, QColor(0x15, 0x65, 0xc0)), &TMainForm::EditButtonClick);
    ToolBar1->addSeparator();
    ToolButton("ContactFilesButton", u"Объединение файлов"_s, GlyphIcon(u"⇉"_s, QColor(0x6a, 0x1b, 0x9a)), &TMainForm::ContactFilesButtonClick);
    ToolButton("FileStatisticButton", u"Статистика по файлу"_s, GlyphIcon(u"Σ"_s, QColor(0xef, 0x6c, 0x00)), &TMainForm::FileStatisticButtonClick);
    ToolBar1->addSeparator();
    auto* panel = Named<QWidget>(ToolBar1, u"Panel1"_s);
    panel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* panelLayout = new QHBoxLayout(panel);
    panelLayout->setContentsMargins(4, 0, 4, 0);
    Edit1 = Named<QLineEdit>(panel, u"Edit1"_s, u"Диплом"_s);
    Edit1->setFixedWidth(200);
    Edit1->setToolTip(u"Текст для поиска"_s);
    panelLayout->addWidget(Edit1);
    ToolBar1->addWidget(panel);
    // Enter finds the next row and leaves the focus here, so Enter again finds
    // the one after; Esc goes back to the grid on the row found.
    connect(Edit1, &QLineEdit::returnPressed, this, [this] { FindInGrid(SearchDirection::Down, true); });
    Edit1->installEventFilter(this);
    ToolButton("SearchButton", u"Поиск"_s, st->standardIcon(QStyle::SP_FileDialogContentsView), &TMainForm::SearchButtonClick);
    ToolBar1->addSeparator();
    ToolButton("CloseButton", QString(), st->standardIcon(QStyle::SP_DialogCancelButton), &TMainForm::CloseButtonClick);
    ToolButton("PreViewButton", u"Просмотр документа"_s, GlyphIcon(u"◫"_s, QColor(0x45, 0x5a, 0x64)), &TMainForm::PreViewButtonClick);
    ToolButton("PrintButton", u"Печать"_s, PrinterIcon(), &TMainForm::PrintButtonClick);
    ToolBar1->addSeparator();
}

void TMainForm::CreateGrid()
{
    GridModel = new DiplomTableModel(Doc, C, this);
    GridModel->Progress = [this](int position) { Ui.SetProgress(position); };
    GridModel->AroundRefill = [this](const std::function<void()>& refill) { SortingLarge(RefillText, refill); };
    TreeList1->setModel(GridModel);
    TreeList1->setSelectionBehavior(QAbstractItemView::SelectRows);
    TreeList1->setSelectionMode(QAbstractItemView::SingleSelection);
    TreeList1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeList1->setAlternatingRowColors(true);
    TreeList1->setWordWrap(false);
    TreeList1->verticalHeader()->hide();
    TreeList1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    TreeList1->verticalHeader()->setDefaultSectionSize(TreeList1->fontMetrics().height() + 6);
    QHeaderView* header = TreeList1->horizontalHeader();
    header->setSectionsMovable(true);
    header->setHighlightSections(false);
    header->setSortIndicatorShown(true);
    header->setSortIndicator(0, Qt::AscendingOrder);
    // Each header text shows whole, with room for the sort mark.
    const int widths[16] = {80, 160, 200, 110, 90, 110, 50, 55, 80, 55, 70, 110, 200, 160, 90, 260};
    const QFontMetrics headerFont(header->font());
    const int chrome = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header)
        + header->style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, header) + 16;
    for (int i = 0; i < 16; ++i) {
        const QString caption = GridModel->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
        header->resizeSection(i, std::max(widths[i], headerFont.horizontalAdvance(caption) + chrome));
    }
    connect(header, &QHeaderView::sortIndicatorChanged, this, [this](int column, Qt::SortOrder order) {
        RunCommand([&] {
            bool sorted = true;
            SortingLarge(u"Сортировка..."_s, [&] { sorted = GridModel->SortBy(column, order); });
            if (!sorted) {
                // The rows stay as they were, and so does the header's mark.
                const QSignalBlocker quiet(TreeList1->horizontalHeader());
                TreeList1->horizontalHeader()->setSortIndicator(GridModel->SortedColumn(), GridModel->SortedOrder());
                throw std::bad_alloc();
            }
            TreeList1->horizontalHeader()->setSortIndicatorShown(true);
            const QModelIndex current = TreeList1->currentIndex();
            if (current.isValid())
                TreeList1->scrollTo(current);
        });
    });
}

// The column menu: the sort of the column it was opened on, and the column
// dialog. A right-click opens it, and on the grid the context-menu key and
// Shift+F10 too (for the focused cell's column).
void TMainForm::CreateColumnMenu()
{
    QHeaderView* header = TreeList1->horizontalHeader();
    TreeList1->setContextMenuPolicy(Qt::CustomContextMenu);
    PopupMenu1 = Named<QMenu>(this, u"PopupMenu1"_s);
    SortColumnTitle = PopupMenu1->addSection(QString());
    SortColumnTitle->setObjectName(u"SortColumnTitle"_s);
    SortAscendingItem = PopupMenu1->addAction(u"Сортировать по возрастанию"_s);
    SortAscendingItem->setObjectName(u"SortAscendingIt"_s);
    connect(SortAscendingItem, &QAction::triggered, this, [this] { SortByColumn(MenuColumn, Qt::AscendingOrder); });
    SortDescendingItem = PopupMenu1->addAction(u"Сортировать по убыванию"_s);
    SortDescendingItem->setObjectName(u"SortDescendingIt"_s);
    connect(SortDescendingItem, &QAction::triggered, this, [this] { SortByColumn(MenuColumn, Qt::DescendingOrder); });
    PopupMenu1->addSeparator();
    QAction* columnsItem = PopupMenu1->addAction(u"Видимость столбцов"_s);
    columnsItem->setObjectName(u"ColumnViewOptions"_s);
    connect(columnsItem, &QAction::triggered, this, &TMainForm::ColumnViewOptionsClick);
    connect(TreeList1, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        ShowColumnMenu(TreeList1->columnAt(pos.x()), TreeList1->viewport()->mapToGlobal(pos), false);
    });
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QWidget::customContextMenuRequested, this, [this, header](const QPoint& pos) {
        ShowColumnMenu(header->logicalIndexAt(pos), header->mapToGlobal(pos), false);
    });
}

// Rows chosen, moved, removed or opened, and the keys of the grid.
void TMainForm::ConnectGrid()
{
    connect(TreeList1->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TMainForm::TreeList1ChangeNode);
    // Rows that move or go tell the panel too: the focused row's position changed.
    connect(GridModel, &QAbstractItemModel::layoutChanged, this, &TMainForm::TreeList1ChangeNode);
    connect(GridModel, &QAbstractItemModel::rowsRemoved, this, &TMainForm::TreeList1ChangeNode);
    connect(GridModel, &QAbstractItemModel::rowsInserted, this, &TMainForm::TreeList1ChangeNode);
    // Double-click or Enter on a row corrects it.
    connect(TreeList1, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            EditButtonClick();
    });
    TreeList1->installEventFilter(this);
    TreeList1->viewport()->installEventFilter(this);
    setCentralWidget(TreeList1);
}

void TMainForm::CreateStatusBar()
{
    QStatusBar* status = statusBar();
    status->setObjectName(u"StatusBar1"_s);
    StatusPanel0 = Named<QLabel>(this, u"StatusPanel0"_s);
    StatusPanel0->setMinimumWidth(150);
    StatusPanel1 = Named<QLabel>(this, u"StatusPanel1"_s);
    StatusPanel1->setMinimumWidth(180);
    status->addWidget(StatusPanel0);
    status->addWidget(StatusPanel1);
    StatusMessage = Named<QLabel>(this, u"StatusMessage"_s);
    status->addWidget(StatusMessage, 1);
    // "Текст ... не найден" is said of the records searched: records added,
    // changed, removed or another document no longer bear it out.
    connect(GridModel, &QAbstractItemModel::modelReset, StatusMessage, &QLabel::clear);
    connect(GridModel, &QAbstractItemModel::rowsInserted, StatusMessage, &QLabel::clear);
    connect(GridModel, &QAbstractItemModel::rowsRemoved, StatusMessage, &QLabel::clear);
    connect(GridModel, &QAbstractItemModel::dataChanged, StatusMessage, &QLabel::clear);
}

void TMainForm::CreateUndoStack()
{
    Undo = new QUndoStack(this);
    UndoGeneration = Doc.ListsGeneration();
    connect(Undo, &QUndoStack::indexChanged, this, &TMainForm::UpdateUndoActions);
    // Walking back to the state last saved leaves nothing to save.
    connect(Undo, &QUndoStack::cleanChanged, this, [this](bool clean) {
        if (!ClearingUndo)
            Doc.SetModified(!clean);
        UpdateCaption();
    });
}

// The problems list: a row leads to its record in the grid, Esc back to the grid.
void TMainForm::CreateProblemsDock()
{
    addDockWidget(Qt::BottomDockWidgetArea, Problems);
    Problems->hide();
    connect(GridModel, &DiplomTableModel::RecordRemoved, Problems, &TProblemsPanel::RecordRemoved);
    connect(GridModel, &DiplomTableModel::RecordInserted, Problems, &TProblemsPanel::RecordInserted);
    connect(Problems, &TProblemsPanel::RecordChosen, this, [this](qsizetype record) {
        if (Busy || record >= Doc.DiplomList().size())
            return;
        FocusRow(GridModel->RowOfRecord(int(record)));
        TreeList1->setFocus();
    });
    // A record the check refused opens in the editor, on the field it refused.
    connect(Problems, &TProblemsPanel::RecordToEdit, this, [this](qsizetype record, EntryField field) {
        if (Busy || record >= Doc.DiplomList().size())
            return;
        const int row = GridModel->RowOfRecord(int(record));
        if (row < 0)
            return;
        FocusRow(row);
        EditDiplomForm->StartField = field;
        EditButtonClick();
        EditDiplomForm->StartField = EntryField::RegNum;
    });
    connect(Problems, &TProblemsPanel::Left, this, [this] { TreeList1->setFocus(); });
}

void TMainForm::CreateEditor()
{
    EditDiplomForm = new TEditDiplomForm(C, Ui, this);
    EditDiplomForm->Document = &Doc;
}

TMainForm::~TMainForm()
{
    // The stack outlives the actions among the children; it tells nobody when it goes.
    disconnect(Undo, nullptr, this, nullptr);
}

QAction* TMainForm::MenuItem(QMenu* menu, const char* name, const QString& caption, void (TMainForm::*slot)())
{
    QAction* a = menu->addAction(caption);
    a->setObjectName(QString::fromLatin1(name));
    if (slot)
        connect(a, &QAction::triggered, this, slot);
    Controls.insert(a->objectName(), a);
    return a;
}

QToolButton* TMainForm::ToolButton(const char* name, const QString& hint, const QIcon& icon, void (TMainForm::*slot)())
{
    auto* b = new QToolButton(ToolBar1);
    b->setObjectName(QString::fromLatin1(name));
    b->setIcon(icon);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    if (slot)
        connect(b, &QToolButton::clicked, this, slot);
    // A widget in a tool bar is shown and hidden through its action.
    QAction* place = ToolBar1->addWidget(b);
    place->setObjectName(b->objectName() + u"Place"_s);
    Controls.insert(b->objectName(), b);
    return b;
}

void TMainForm::SetEnabled(const char* name, bool enabled)
{
    QObject* o = Controls.value(QString::fromLatin1(name));
    if (auto* a = qobject_cast<QAction*>(o))
        a->setEnabled(enabled);
    else if (auto* w = qobject_cast<QWidget*>(o))
        w->setEnabled(enabled);
}

void TMainForm::ShowActiveButton()
{
    const bool open = Doc.IsOpen();
    const bool rows = open && GridModel->rowCount() > 0;
    for (const char* n : {"NewFileButton", "NewIt", "OpenFileButton", "OpenIt", "RecentIt", "ImportFromDBDF"})
        SetEnabled(n, !open);
    for (const char* n : {"SaveFileButton", "SaveIt", "SaveAsIt", "CloseItButton", "CloseIt", "AddRecordButton", "AddIt", "RestoreIt", "ImportListIt"})
        SetEnabled(n, open);
    for (const char* n : {"DeleteRecordButton", "DelIt", "EditButton", "EditIt", "FileStatisticButton", "StatIt",
                          "SearchButton", "FindNextIt", "FindPrevIt", "PreViewButton", "PreviewIt", "PrintButton", "PrintIt", "PdfIt", "ExcelIt",
                          "Export_to_XML", "RecordCheckIt"})
        SetEnabled(n, rows);
    UpdateUndoActions();
}

void TMainForm::UpdateUndoActions()
{
    const auto set = [this](const char* name, const QString& caption, bool can, const QString& text) {
        auto* a = qobject_cast<QAction*>(Controls.value(QString::fromLatin1(name)));
        a->setEnabled(can && Doc.IsOpen());
        a->setText(can ? caption + u": "_s + text : caption);
    };
    set("UndoIt", u"&Отменить"_s, Undo->canUndo(), Undo->undoText());
    set("RedoIt", u"&Повторить"_s, Undo->canRedo(), Undo->redoText());
}

void TMainForm::SetBusy(bool busy)
{
    // The window system runs between the items of a long command; nothing
    // may start on the lists the command is changing.
    menuBar()->setEnabled(!busy);
    ToolBar1->setEnabled(!busy);
    TreeList1->setEnabled(!busy);
}

bool TMainForm::RunCommand(const std::function<void()>& command)
{
    if (Busy)
        return false;
    Busy = true;
    SetBusy(true);
    bool ok = true;
    try {
        command();
    } catch (const VedarisError& e) {
        ok = false;
        Ui.ShowError(e.message());
    } catch (const std::bad_alloc&) {
        ok = false;
        Ui.ShowError(OutOfMemoryText());
    } catch (const std::exception& e) {
        ok = false;
        Ui.ShowError(u"Ошибка: "_s + QString::fromLocal8Bit(e.what()));
    }
    SetBusy(false);
    Busy = false;
    // The command did its work, but the grid had no room for all of it.
    switch (GridModel->TakeShortfall()) {
    case DiplomTableModel::RefillShortfall::None:
        break;
    case DiplomTableModel::RefillShortfall::Unsorted:
        Ui.ShowError(u"Недостаточно памяти для сортировки: строки таблицы показаны в порядке файла."_s);
        break;
    case DiplomTableModel::RefillShortfall::NoRows:
        Ui.ShowError(u"Недостаточно памяти, чтобы показать строки таблицы; записи документа целы."_s);
        break;
    }
    // Steps name records by their place: they end with the lists they belong to.
    if (Doc.ListsGeneration() != UndoGeneration) {
        ClearingUndo = true;
        Undo->clear();
        if (Doc.Modified())
            Undo->resetClean(); // a restored copy stays unsaved whatever is undone
        ClearingUndo = false;
        Problems->Clear();
        UndoGeneration = Doc.ListsGeneration();
    }
    UpdateCaption();
    ShowActiveButton();
    TreeList1->setFocus();
    return ok;
}

void TMainForm::UpdateCaption()
{
    // Qt's mark of unsaved changes stands after the name; a "[*]" of the
    // name's own is doubled so that it shows as typed.
    QString title = WindowCaption(Doc).replace(u"[*]"_s, u"[*][*]"_s);
    if (Doc.IsOpen()) {
        const QString name = u'"' + QString(Doc.DisplayName()).replace(u"[*]"_s, u"[*][*]"_s) + u'"';
        const qsizetype at = title.indexOf(name);
        title.insert(at >= 0 ? at + name.size() : title.size(), u"[*]"_s);
    }
    setWindowTitle(title);
    setWindowModified(Doc.IsOpen() && Doc.Modified());
}

void TMainForm::SortingLarge(const QString& waitText, const std::function<void()>& sort)
{
    // Sorting a large document takes a moment: the wait window tells so.
    std::optional<WaitWindow> wait;
    if (Doc.DiplomList().size() >= 50000)
        wait.emplace(Ui, waitText);
    sort();
}

void TMainForm::DrawDiplomsList_dotDiplot(int focusRecord)
{
    // Rows added or edited since the last sort, or rewritten by a check, take their places.
    if (!GridModel->InOrder())
        SortingLarge(RefillText, [&] { GridModel->SortAgain(); });
    TreeList1->horizontalHeader()->setSortIndicatorShown(GridModel->InOrder());
    StatusPanel0->setText(RecordCountText(Doc));
    // The record that had the focus keeps it; otherwise the first row, so Edit
    // and Delete act at once.
    if (GridModel->rowCount() > 0) {
        const int row = focusRecord >= 0 && focusRecord < Doc.DiplomList().size() ? GridModel->RowOfRecord(focusRecord) : 0;
        FocusRow(std::max(row, 0));
    }
    TreeList1ChangeNode();
}

void TMainForm::FocusRow(int row)
{
    // The first column the user sees, wherever it was dragged.
    const QModelIndex index = GridModel->index(row, std::max(0, TreeList1->horizontalHeader()->logicalIndexAt(0)));
    TreeList1->setCurrentIndex(index);
    TreeList1->selectRow(row);
    TreeList1->scrollTo(index);
}

void TMainForm::TreeList1ChangeNode()
{
    const QModelIndex current = TreeList1->selectionModel()->currentIndex();
    StatusPanel1->setText(current.isValid() ? u"Выбрана запись "_s + QString::number(current.row() + 1) : QString());
}

void TMainForm::AfterRowChange()
{
    StatusPanel0->setText(u"Записей: "_s + QString::number(Doc.DiplomList().size()));
    TreeList1->horizontalHeader()->setSortIndicatorShown(GridModel->InOrder());
    const QModelIndex current = TreeList1->selectionModel()->currentIndex();
    if (current.isValid())
        TreeList1->scrollTo(current);
    TreeList1ChangeNode();
    ShowActiveButton();
    UpdateCaption();
    TreeList1->setFocus();
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    // The grid made lower (the problems panel opening under it after a save,
    // the window resized) keeps the focused row in sight if it was in sight:
    // the clerk still sees the record just saved or chosen.
    if (event->type() == QEvent::Resize && watched == TreeList1->viewport()) {
        const auto* resize = static_cast<QResizeEvent*>(event);
        const QModelIndex current = TreeList1->currentIndex();
        if (current.isValid() && resize->size().height() < resize->oldSize().height()) {
            const QRect row = TreeList1->visualRect(current);
            if (row.bottom() >= 0 && row.top() < resize->oldSize().height() && row.bottom() >= resize->size().height())
                TreeList1->scrollTo(current);
        }
    }
    if (watched == TreeList1 && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier
            && TreeList1->currentIndex().isValid()) {
            EditButtonClick();
            return true;
        }
        if ((key->key() == Qt::Key_Menu && key->modifiers() == Qt::NoModifier)
            || (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier)) {
            ShowColumnMenuOfFocusedCell();
            return true;
        }
    }
    // The window system's own menu request from the keyboard (the X server
    // sends it at the mouse pointer after the context-menu key) is the
    // focused cell's too; the menu already open stays where it is.
    if (watched == TreeList1 && event->type() == QEvent::ContextMenu
        && static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard) {
        ShowColumnMenuOfFocusedCell();
        return true;
    }
    if (watched == Edit1 && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        const QModelIndex current = TreeList1->currentIndex();
        if (current.isValid())
            TreeList1->scrollTo(current);
        TreeList1->setFocus(Qt::ShortcutFocusReason);
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TMainForm::ShowColumnMenuOfFocusedCell()
{
    // Under the focused cell, or at the grid's corner when it is out of sight.
    const QModelIndex current = TreeList1->currentIndex();
    const QRect cell = current.isValid() ? TreeList1->visualRect(current) : QRect();
    const QPoint at =
        cell.isValid() && TreeList1->viewport()->rect().contains(cell.center()) ? cell.bottomLeft() : QPoint(0, 0);
    ShowColumnMenu(current.isValid() ? current.column() : -1, TreeList1->viewport()->mapToGlobal(at), true);
}

void TMainForm::ShowColumnMenu(int column, const QPoint& globalPos, bool fromKeyboard)
{
    // One request of a key may come twice, as the key and as the window system's menu request.
    if (Busy || PopupMenu1->isVisible())
        return;
    const bool sortable = column >= 0 && column < GridModel->columnCount() && !TreeList1->isColumnHidden(column);
    MenuColumn = sortable ? column : -1;
    SortColumnTitle->setText(
        sortable ? u"Столбец «%1»"_s.arg(GridModel->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString())
                 : QString());
    SortColumnTitle->setVisible(sortable);
    SortAscendingItem->setEnabled(sortable);
    SortDescendingItem->setEnabled(sortable);
    PopupMenu1->popup(globalPos);
    // From the keyboard Enter sorts at once, the arrows choose.
    if (fromKeyboard)
        PopupMenu1->setActiveAction(sortable ? SortAscendingItem : PopupMenu1->actions().constLast());
}

void TMainForm::SortByColumn(int column, Qt::SortOrder order)
{
    if (column < 0 || Busy)
        return;
    QHeaderView* header = TreeList1->horizontalHeader();
    if (header->sortIndicatorSection() != column || header->sortIndicatorOrder() != order) {
        header->setSortIndicator(column, order); // sorts, as a click on the header does
        return;
    }
    // The same order again puts added and edited rows in their places.
    RunCommand([&] {
        SortingLarge(u"Сортировка..."_s, [&] { GridModel->sort(column, order); });
        header->setSortIndicatorShown(true);
        if (const QModelIndex current = TreeList1->currentIndex(); current.isValid())
            TreeList1->scrollTo(current);
    });
}

ColumnVisibility TMainForm::VisibleColumns() const
{
    ColumnVisibility v{};
    for (int i = 0; i < 16; ++i)
        v[i] = !TreeList1->isColumnHidden(i);
    return v;
}

void TMainForm::ApplyColumns(const ColumnVisibility& columns)
{
    for (int i = 0; i < 16; ++i)
        TreeList1->setColumnHidden(i, !columns[i]);
}

void TMainForm::NewFileButtonClick()
{
    // The folder of the last file dialog, the documents folder before that:
    // never beside the program, which an installed program cannot write to.
    const QString chosen = Ui.LastChosenFolder();
    RunFileCommand([&] { NewDocument(Doc, C, Ui, chosen.isEmpty() ? DocumentsFolder : chosen); });
}

bool TMainForm::RunFileCommand(const std::function<void()>& command, const QString& waitText)
{
    return RunCommand([&] {
        // The grid shows the document as the command left it, even when it
        // failed; a record of the same document keeps the focus.
        struct Refresh {
            TMainForm* F;
            bool WasOpen;
            int Focused;
            ~Refresh()
            {
                F->RefillText = RedrawText;
                // Run on the way out of a failed command too: nothing is thrown from here.
                try {
                    F->DrawDiplomsList_dotDiplot(WasOpen && F->Doc.IsOpen() ? Focused : -1);
                } catch (const std::bad_alloc&) {
                }
                ReturnFreeMemory();
            }
        } refresh{this, Doc.IsOpen(), FocusedRecord()};
        // The grid refills itself as the command changes the document; a
        // large one is sorted under the command's wait text.
        RefillText = waitText;
        command();
        // Every document opened, created or saved under a name goes first in the recent files.
        if (Doc.IsOpen())
            RememberRecentFile(*UserSettings(), Doc.CurrentFileName());
    });
}

QString GivenFileKindRefusal(const QString& path)
{
    // A file the program does not open is not taken: the second start says why.
    if (DocumentFormatOf(path) == DocumentFormat::Other)
        return u"Файл \"%1\" не принят: открываются только документы Ведарис (*.diplom), файлы XML (*.xml) "
               "и файлы kmFL (*.kmFL)."_s.arg(QDir::toNativeSeparators(path));
    return {};
}

void TMainForm::OpenGivenFile(const QString& path)
{
    WaitingFiles.append(path);
    OpenWaitingFiles();
}

QString TMainForm::TakeGivenFile(const QString& path)
{
    // A file taken now would be lost with the program: the second start says so instead.
    if (Closing)
        return u"Программа Ведарис закрывается и файл \"%1\" не приняла. Откройте его снова, когда она закроется."_s
            .arg(QDir::toNativeSeparators(path));
    if (QString refusal = GivenFileKindRefusal(path); !refusal.isEmpty())
        return refusal;
    WaitingFiles.append(path);
    // Opened from the event loop, never inside the answer to the second start.
    WaitingFilesTimer->start();
    QTimer::singleShot(0, this, &TMainForm::OpenWaitingFiles);
    if (!CanOpenGivenFile())
        QApplication::alert(this); // the clerk's dialog keeps the focus
    return {};
}

bool TMainForm::CanOpenGivenFile() const
{
    // A dialog (the record editor, a settings dialog, a file dialog, a message)
    // works on the open document or asks about it: it must not change under it.
    return !Busy && !OpeningWaiting && !QApplication::activeModalWidget() && !QGuiApplication::modalWindow()
           && !QApplication::activePopupWidget() && QThread::currentThread()->loopLevel() <= 1;
}

void TMainForm::OpenWaitingFiles()
{
    if (WaitingFiles.isEmpty()) {
        WaitingFilesTimer->stop();
        return;
    }
    if (!CanOpenGivenFile()) {
        if (!WaitingFilesTimer->isActive())
            WaitingFilesTimer->start();
        return;
    }
    WaitingFilesTimer->stop();
    struct Opening {
        bool& Flag;
        explicit Opening(bool& f) : Flag(f) { Flag = true; }
        ~Opening() { Flag = false; }
    } opening(OpeningWaiting);
    raise();
    activateWindow();
    // Files given meanwhile (behind the close question) join the line and open in turn.
    while (!WaitingFiles.isEmpty()) {
        const QString path = WaitingFiles.takeFirst();
        // It may have gone while it waited.
        if (const QString problem = handover::GivenFileProblem(QFile::encodeName(path)); !problem.isEmpty()) {
            Ui.ShowMessage(problem);
            continue;
        }
        if (!CloseFirst())
            continue;
        // Reports go to the document's folder, as after the file dialog.
        QDir::setCurrent(QFileInfo(path).absolutePath());
        Doc.CreateLists();
        RunFileCommand([&] { OpenGivenDocument(Doc, C, Ui, path); }, u"Выполняется открытие файла"_s);
    }
}

bool TMainForm::CloseFirst()
{
    bool closed = true;
    return !Doc.IsOpen() || (RunFileCommand([&] { closed = CloseDocument(Doc, C, Ui); }) && closed);
}

void TMainForm::FillRecentMenu()
{
    RecentMenu->clear();
    const QStringList files = RecentFiles(*UserSettings());
    if (files.isEmpty())
        RecentMenu->addAction(u"(список пуст)"_s)->setEnabled(false);
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QString path = files[i];
        QAction* a = RecentMenu->addAction(u"&%1 %2"_s.arg(i + 1).arg(QDir::toNativeSeparators(path)));
        connect(a, &QAction::triggered, this, [this, path] { OpenRecentFile(path); });
    }
}

void TMainForm::OpenRecentFile(const QString& path)
{
    if (!QFileInfo::exists(path)) {
        ForgetRecentFile(*UserSettings(), path);
        Ui.ShowMessage(u"Файл \"%1\" не найден и убран из списка последних файлов."_s
                           .arg(QDir::toNativeSeparators(path)));
        return;
    }
    OpenGivenFile(path);
}

void TMainForm::OpenFileButtonClick()
{
    Doc.CreateLists();
    const QString path = Ui.OpenFileName(u"Открыть"_s, OpenDialogFilter());
    if (!path.isEmpty())
        RunFileCommand([&] { OpenDocumentFile(Doc, C, Ui, path); }, u"Выполняется открытие файла"_s);
}

void TMainForm::SaveFileButtonClick()
{
    if (RunCleaning(u"исправление ошибок при сохранении"_s, [&] { return SaveDocument(Doc, C, Ui); }))
        Undo->setClean();
}

void TMainForm::SaveAsItClick()
{
    if (!Doc.IsOpen() || Busy)
        return;
    if (RunCleaning(u"исправление ошибок при сохранении"_s, [&] { return SaveDocumentAs(Doc, C, Ui); }))
        Undo->setClean();
}

void TMainForm::ErrorCheckClick()
{
    RunCleaning(u"исправление ошибок"_s, [&] {
        // The check works on a copy, which then takes the document's place:
        // the grid is told only the records it rewrote.
        OpenDocument checked = Doc;
        FillReport report = ErrorCheck(checked, C, Ui);
        Doc.TakeChecked(std::move(checked));
        return std::optional<FillReport>(std::move(report));
    });
}

void TMainForm::RecordCheckClick()
{
    if (!Doc.IsOpen())
        return;
    const bool checked = RunCommand([&] {
        WaitWindow wait(Ui, u"Проверка записей..."_s);
        const DocumentKeyIndex list({&Doc.DiplomList()});
        const QList<RecordProblem> problems =
            CheckRecords(C, list, [&](qsizetype done, qsizetype total) { Ui.SetProgressOf(done, total); });
        Problems->ShowCheck(problems, Doc);
    });
    if (checked) {
        Problems->show();
        Problems->List()->setFocus();
    }
}

bool TMainForm::RunCleaning(const QString& text, const std::function<std::optional<FillReport>()>& command)
{
    // The state before, for the undo step: without room for it nothing starts.
    std::optional<CleaningCommand::Lists> before;
    try {
        before.emplace(CleaningCommand::Of(Doc));
    } catch (const std::bad_alloc&) {
        Ui.ShowError(OutOfMemoryText());
        return false;
    }
    std::optional<FillReport> report;
    // A save refused or cancelled did nothing: the problems shown stay.
    if (!RunFileCommand([&] { report = command(); }) || !report)
        return false;
    try {
        Problems->Show(*report, Doc);
        if (report->ProblemCount > 0)
            Problems->show();
        CleaningCommand::Lists after = CleaningCommand::Of(Doc);
        if (CleaningCommand::Differ(*before, after))
            Undo->push(new CleaningCommand(text, Doc, std::move(*before), std::move(after)));
    } catch (const std::bad_alloc&) {
        // The command did its work; the steps before it would now undo the wrong lines.
        ClearingUndo = true;
        Undo->clear();
        ClearingUndo = false;
        Ui.ShowError(u"Недостаточно памяти, чтобы запомнить шаг отмены; прежние шаги отмены сброшены."_s);
    }
    return true;
}

void TMainForm::RestoreBackupClick()
{
    if (!Doc.IsOpen() || Busy)
        return;
    const QString document = SaveTargetOf(Doc.CurrentFileName());
    TBackupForm form(document, this);
    const bool chosen = ExecDialog(form) == QDialog::Accepted && form.Chosen();
    TreeList1->setFocus();
    if (!chosen)
        return;
    // Read before the close question: its save keeps a copy of its own and
    // may remove the oldest, and a copy that cannot be read closes nothing.
    QByteArray content;
    if (!RunCommand([&] {
            const WaitWindow wait(Ui, u"Выполняется открытие файла"_s);
            content = ReadBackup(form.Chosen()->Path);
        }))
        return;
    if (!CloseFirst())
        return;
    RunFileCommand([&] { OpenBackup(Doc, C, Ui, document, *form.Chosen(), std::move(content)); },
                   u"Выполняется открытие файла"_s);
}

GridView TMainForm::ShownView() const
{
    GridView view;
    const QHeaderView* header = TreeList1->horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual)
        if (const int column = header->logicalIndex(visual); !header->isSectionHidden(column))
            view.Columns.push_back(column);
    view.Records.reserve(size_t(GridModel->rowCount()));
    for (int row = 0; row < GridModel->rowCount(); ++row)
        view.Records.push_back(GridModel->RecordAt(row));
    return view;
}

namespace {

void SetUpPrinter(QPrinter& printer, const QString& title)
{
    printer.setPageLayout(RegisterPageLayout());
    printer.setDocName(title);
    printer.setCreator(u"Ведарис"_s);
}

// The preview draws every page into memory first: a register larger than
// this is previewed from its beginning.
constexpr size_t PreviewRecordLimit = 5000;

} // namespace

bool TMainForm::CanPrint() const
{
    return Doc.IsOpen() && GridModel->rowCount() > 0 && !Busy;
}

bool TMainForm::ShowsAColumn()
{
    const QHeaderView* header = TreeList1->horizontalHeader();
    for (int column = 0; column < header->count(); ++column)
        if (!header->isSectionHidden(column))
            return true;
    // Told before any dialog: the pages and the sheet would hold nothing.
    Ui.ShowMessage(NoColumnsShownText());
    return false;
}

void TMainForm::PaintTo(QPrinter& printer, const GridView& view, const RegisterHeading& heading)
{
    std::optional<WaitWindow> wait;
    if (view.Records.size() >= 5000)
        wait.emplace(Ui, u"Подготовка страниц..."_s);
    // Printed to a file, the pages go to a file beside it that takes its
    // place only once complete: a print that fails leaves the file as it was.
    const QString target = printer.outputFormat() == QPrinter::PdfFormat ? printer.outputFileName() : QString();
    // Never over the open document, its copies or another register.
    if (!target.isEmpty())
        if (const OutputTarget checked = CheckOutputTarget(target, GuardedFilesOf(Doc.CurrentFileName()), OutputKind::PrintFile);
            !checked.Refusal.isEmpty())
            throw VedarisError(checked.Refusal);
    QTemporaryFile part(target + u".XXXXXX"_s);
    if (!target.isEmpty()) {
        if (!part.open())
            throw VedarisError(FileErrorText(u"создать"_s, target, SystemReason(part.errorString())));
        part.close();
        printer.setOutputFileName(part.fileName());
    }
    const auto printed = qScopeGuard([&] {
        if (!target.isEmpty())
            printer.setOutputFileName(target);
    });
    // A print that fails half-way is dropped, not sent with the pages drawn so far.
    if (PrintRegister(printer, Doc, C, view, heading, Ui, [&] { printer.abort(); }) < 0)
        throw VedarisError(u"Не удалось начать печать: принтер недоступен."_s);
    if (target.isEmpty())
        return;
    part.setPermissions(QFileInfo::exists(target) ? QFile::permissions(target)
                                                  : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser
                                                        | QFile::WriteUser | QFile::ReadGroup | QFile::ReadOther);
    if (std::rename(QFile::encodeName(part.fileName()).constData(), QFile::encodeName(target).constData()) != 0)
        throw VedarisError(FileErrorText(u"записать"_s, target, SystemReason(QString())));
}

void TMainForm::PreViewButtonClick()
{
    if (!CanPrint() || !ShowsAColumn())
        return;
    GridView view = ShownView();
    RegisterHeading heading = HeadingOf(Doc, C, QDate::currentDate());
    if (view.Records.size() > PreviewRecordLimit) {
        heading.Note = u"В просмотре первые %1 записей из %2; весь реестр печатается командой \"Печать\" "
                       "и сохраняется командой \"Сохранить в PDF...\"."_s.arg(PreviewRecordLimit).arg(view.Records.size());
        view.Records.resize(PreviewRecordLimit);
    }
    if (!RoomForDialogThreads(Ui))
        return;
    QPrinter printer(QPrinter::HighResolution);
    SetUpPrinter(printer, Doc.DisplayName());
    QPrintPreviewDialog dialog(&printer, this);
    dialog.setObjectName(u"PreviewDialog"_s);
    dialog.setWindowTitle(u"Просмотр документа"_s);
    dialog.resize(size() * 0.95);
    connect(&dialog, &QPrintPreviewDialog::paintRequested, this, [&](QPrinter* target) {
        // Called from the dialog's own event: a failure is told here.
        try {
            PaintTo(*target, view, heading);
        } catch (const VedarisError& e) {
            Ui.ShowError(e.message());
        } catch (const std::bad_alloc&) {
            Ui.ShowError(OutOfMemoryText());
        }
    });
    ExecDialog(dialog);
    TreeList1->setFocus();
}

void TMainForm::PrintButtonClick()
{
    if (!CanPrint() || !ShowsAColumn())
        return;
    if (!RoomForDialogThreads(Ui))
        return;
    QPrinter printer(QPrinter::HighResolution);
    SetUpPrinter(printer, Doc.DisplayName());
    QPrintDialog dialog(&printer, this);
    dialog.setObjectName(u"PrintDialog"_s);
    dialog.setWindowTitle(u"Печать"_s);
    if (ExecDialog(dialog) != QDialog::Accepted) {
        TreeList1->setFocus();
        return;
    }
    RunCommand([&] { PaintTo(printer, ShownView(), HeadingOf(Doc, C, QDate::currentDate())); });
}

void TMainForm::ExportShown(const QString& caption, OutputKind kind, const QString& filter,
                            const std::function<QString(const QString& path)>& write)
{
    if (!CanPrint() || !ShowsAColumn())
        return;
    const QString chosen =
        Ui.SaveFileName(caption, BesideDocument(SaveTargetOf(Doc.CurrentFileName()), OutputExtension(kind)), filter);
    if (chosen.isEmpty())
        return;
    // Never over the open document, its copies or another register.
    const OutputTarget target = CheckOutputTarget(chosen, GuardedFilesOf(Doc.CurrentFileName()), kind);
    if (!target.Refusal.isEmpty()) {
        Ui.ShowMessage(target.Refusal);
        TreeList1->setFocus();
        return;
    }
    const QString path = target.Path;
    // The dialog asked about replacing the name as typed, not the one with the extension.
    if (QFileInfo(path).fileName() != QFileInfo(chosen).fileName() && QFileInfo::exists(path)
        && !Ui.AskYesNo(u"Файл «%1» уже существует. Заменить его?"_s.arg(QDir::toNativeSeparators(path)), false)) {
        TreeList1->setFocus();
        return;
    }
    RunCommand([&] {
        QString more;
        {
            // The outcome is told once the wait window is gone.
            WaitWindow wait(Ui, caption + u"..."_s);
            more = write(path);
        }
        Ui.ShowMessage(u"Сформирован файл \"%1\"%2"_s.arg(QDir::toNativeSeparators(path), more));
    });
}

void TMainForm::PdfItClick()
{
    ExportShown(u"Сохранить в PDF"_s, OutputKind::Pdf, u"Файлы PDF (*.pdf)"_s, [&](const QString& path) {
        const int pages = WriteRegisterPdf(path, Doc, C, ShownView(), HeadingOf(Doc, C, QDate::currentDate()), Ui);
        return u" (страниц: %1)"_s.arg(pages);
    });
}

void TMainForm::ExcelItClick()
{
    ExportShown(u"Экспорт в Excel"_s, OutputKind::Xlsx, u"Книги Excel (*.xlsx)"_s, [&](const QString& path) {
        WriteXlsx(path, Doc, C, ShownView(), Ui);
        return QString();
    });
}

void TMainForm::UndoItClick()
{
    UndoStep(true);
}

void TMainForm::RedoItClick()
{
    UndoStep(false);
}

void TMainForm::UndoStep(bool back)
{
    if (Busy || !Doc.IsOpen() || !(back ? Undo->canUndo() : Undo->canRedo()))
        return;
    const int focused = FocusedRecord();
    const DocumentCommand* step = nullptr;
    // An import tells the grid no record one by one: the problems list is
    // told here of the records its undo took away or its redo brought back.
    std::optional<LineStore> before;
    RunCommand([&] {
        step = static_cast<const DocumentCommand*>(Undo->command(back ? Undo->index() - 1 : Undo->index()));
        if (dynamic_cast<const ImportCommand*>(step) && Problems->List()->topLevelItemCount() > 0)
            before.emplace(Doc.DiplomList());
        back ? Undo->undo() : Undo->redo();
    });
    if (!step)
        return;
    if (step->Refilled) {
        if (before && Doc.DiplomList().size() < before->size())
            Problems->RecordsCut(Doc.DiplomList().size(), *before);
        else if (before && Doc.DiplomList().size() > before->size())
            Problems->RecordsAppended(before->size(), Doc.DiplomList());
        // The first record a redone import brought back, else the one focused before.
        DrawDiplomsList_dotDiplot(step->FocusRecord >= 0 ? int(step->FocusRecord) : focused);
        return;
    }
    if (step->FocusRecord >= 0)
        FocusRow(GridModel->RowOfRecord(int(step->FocusRecord)));
    AfterRowChange();
}

void TMainForm::CloseItButtonClick()
{
    RunFileCommand([&] { CloseDocument(Doc, C, Ui); });
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    // Files handed over before the clerk asked to leave were promised to
    // open: they do, and the window stays.
    if (!WaitingFiles.isEmpty()) {
        event->ignore();
        QTimer::singleShot(0, this, &TMainForm::OpenWaitingFiles);
        return;
    }
    // A failed save on the way out, or "Отмена", keeps the window and the changes.
    bool closed = false;
    Closing = true;
    if (Busy || !RunFileCommand([&] { closed = CloseDocument(Doc, C, Ui); }) || !closed) {
        Closing = false;
        event->ignore();
        return;
    }
    event->accept();
}

void TMainForm::CloseButtonClick()
{
    close();
}

int TMainForm::FocusedRecord() const
{
    const QModelIndex current = TreeList1->selectionModel()->currentIndex();
    return current.isValid() ? GridModel->RecordAt(current.row()) : -1;
}

void TMainForm::AddRecordButtonClick()
{
    if (!Doc.IsOpen() || Busy)
        return;
    const QByteArray school = QByteArray::number(C.CurrentSchoolCode);
    for (;;) {
        EditDiplomForm->PrepareForAdd();
        if (ExecDialog(*EditDiplomForm) != QDialog::Accepted)
            break;
        Undo->push(new RecordCommand(RecordCommand::Add, Doc, *GridModel, Doc.DiplomList().size(), {},
                                     EditDiplomForm->RecordLine(school)));
        AfterRowChange();
    }
    TreeList1->setFocus();
}

void TMainForm::EditButtonClick()
{
    const int record = FocusedRecord();
    if (record < 0 || Busy)
        return;
    const QByteArray line = Doc.DiplomList()[record].toByteArray();
    if (!EditDiplomForm->ShowRecord(line))
        Ui.ShowMessage(u"Дата выдачи документа \"%1\" не является датой. Укажите верную дату."_s
                           .arg(cp1251::Decode(SplitRecord(line)[Create])));
    if (ExecDialog(*EditDiplomForm) == QDialog::Accepted) {
        // The institution of an edited record stays the one it was issued by.
        QByteArray edited = EditDiplomForm->RecordLine(SplitRecord(line)[School]);
        if (edited != line)
            Undo->push(new RecordCommand(RecordCommand::Edit, Doc, *GridModel, record, line, std::move(edited)));
    }
    Doc.SetModified(true);
    AfterRowChange();
}

void TMainForm::DeleteRecordButtonClick()
{
    const QModelIndex current = TreeList1->selectionModel()->currentIndex();
    if (!current.isValid() || Busy)
        return;
    const int record = GridModel->RecordAt(current.row());
    // Ctrl+Z brings the record back: the question says so.
    if (!Ui.AskYesNo(u"Удалить запись %1? Отменить удаление можно командой «Отменить» (Ctrl+Z)."_s.arg(
            RecordName(Doc.DiplomList()[record], record))))
        return;
    Undo->push(new RecordCommand(RecordCommand::Delete, Doc, *GridModel, record, Doc.DiplomList()[record].toByteArray(), {},
                                 current.row()));
    AfterRowChange();
}

void TMainForm::ContactFilesButtonClick()
{
    // The open document, its grid and its unsaved changes stay as they are.
    RunCommand([&] {
        const MergeOutcome outcome = MergeCommand(C, Ui);
        if (!outcome.Written)
            return;
        QString said = u"Файлы объединены: в файл \"%1\" записано записей: %2."_s
                           .arg(QDir::toNativeSeparators(outcome.ResultPath))
                           .arg(outcome.Records);
        // A file of the result's name was replaced: the clerk learns where it went.
        if (!outcome.FormerCopy.isEmpty())
            said += u' ' + FormerCopyText(outcome.ResultPath, outcome.FormerCopy);
        Ui.ShowMessage(said);
    });
}

void TMainForm::ImportFromDBDFClick()
{
    const QString path = Ui.OpenFileName(u"Импорт данных из kmFL"_s, DocumentKindOf(DocumentFormat::Legacy).DialogFilter());
    if (!path.isEmpty())
        RunFileCommand([&] { ImportLegacyDocument(Doc, C, Ui, path); }, u"Выполняется открытие файла"_s);
}

void TMainForm::ImportListClick()
{
    if (!Doc.IsOpen() || Busy)
        return;
    const QString path = Ui.OpenFileName(u"Импорт списка выпускников"_s, TableFileFilter());
    if (path.isEmpty())
        return;
    TableRows table;
    if (!RunCommand([&] {
            const WaitWindow wait(Ui, u"Чтение списка выпускников..."_s);
            table = ReadTableFile(path);
        }))
        return;
    if (table.size() < 2) {
        Ui.ShowMessage(u"В списке \"%1\" нет строк под заголовком: добавлять нечего."_s.arg(QDir::toNativeSeparators(path)));
        return;
    }
    // The fields no column gives are offered as the editor shows them now.
    ImportDefaults defaults;
    defaults.Current = EditDiplomForm->Entry();
    defaults.Specs = EditDiplomForm->ChoiceItems(EntryField::Spec);
    defaults.Specializations = EditDiplomForm->ChoiceItems(EntryField::Spz);
    defaults.Grades = EditDiplomForm->ChoiceItems(EntryField::Kw);
    TImportListForm form(C, Doc, defaults, std::move(table), path, Ui, this);
    if (ExecDialog(form) != QDialog::Accepted)
        return;
    QList<QByteArray> lines = form.AcceptedLines();
    if (lines.isEmpty())
        return;
    const int first = int(Doc.DiplomList().size());
    RunCommand([&] { Undo->push(new ImportCommand(Doc, std::move(lines))); });
    DrawDiplomsList_dotDiplot(first);
}

void TMainForm::N3Click()
{
    TSpecOptionsForm form(C, Ui, this);
    form.SetStore([this](const SpecList& list) {
        return StoredOrTold([&] { list.WriteSpecFile(C.PathOf(u"spec.xml"_s)); },
                            [this](const QString& reason) { Ui.ShowMessage(SpecListNotStoredText(reason)); });
    });
    // The record editor offers the new lists at once.
    if (ExecDialog(form) == QDialog::Accepted)
        EditDiplomForm->InitVariables();
    TreeList1->setFocus();
}

void TMainForm::FileStatisticButtonClick()
{
    RunCommand([&] { StatisticsCommand(Doc, C, Ui, QDateTime::currentDateTime()); });
}

void TMainForm::Export_to_XMLClick()
{
    RunCommand([&] { ExportCommand(Doc, C, Ui); });
}

void TMainForm::SearchButtonClick()
{
    FindInGrid(SearchDirection::Down, false);
}

void TMainForm::FindItClick()
{
    if (Busy)
        return;
    Edit1->setFocus(Qt::ShortcutFocusReason);
    Edit1->selectAll();
}

void TMainForm::FindNextItClick()
{
    FindInGrid(SearchDirection::Down, Edit1->hasFocus());
}

void TMainForm::FindPrevItClick()
{
    FindInGrid(SearchDirection::Up, Edit1->hasFocus());
}

void TMainForm::FindInGrid(SearchDirection direction, bool stayInBox)
{
    if (!Doc.IsOpen() || GridModel->rowCount() == 0 || Busy)
        return;
    const ColumnVisibility shown = VisibleColumns();
    const QString wanted = Edit1->text().toLower();
    std::optional<int> row;
    RunCommand([&] {
        // A large document takes a moment: the wait window tells so and the
        // windows keep being painted.
        const int rows = GridModel->rowCount();
        std::optional<WaitWindow> wait;
        if (rows >= 50000)
            wait.emplace(Ui, u"Поиск..."_s);
        if (wanted.isEmpty())
            return; // an empty text never matches and changes nothing
        const CellSearch search = GridModel->Search(shown, wanted);
        row = GridModel->FindRow(search, SearchStartRow, direction, [&](qsizetype done) { Ui.SetProgressOf(done, rows); });
    });
    StatusMessage->setText(row || wanted.isEmpty() ? QString()
                                                   : u"Текст \"%1\" не найден"_s.arg(Edit1->text()));
    if (row)
        FocusRow(*row);
    if (stayInBox)
        Edit1->setFocus(Qt::OtherFocusReason);
    else
        TreeList1->setFocus();
}

void TMainForm::SchoolItClick()
{
    TSchoolLevelForm form(C, Ui, this);
    form.SetStore([this](const AttributesChoice& chosen) {
        return StoredOrTold([&] { StoreSchoolAttributes(C, chosen.SchoolCode, chosen.Year); },
                            [this](const QString& reason) { Ui.ShowMessage(reason); });
    });
    if (ExecDialog(form) == QDialog::Accepted)
        EditDiplomForm->InitVariables();
    TreeList1->setFocus();
}

void TMainForm::ColumnViewOptionsClick()
{
    TColumnOptionsForm form(VisibleColumns(), this);
    form.SetStore([this](const ColumnVisibility& chosen) {
        return StoredOrTold([&] { WriteColumnsFile(C.PathOf(u"Columns.xml"_s), chosen); },
                            [this](const QString& reason) { Ui.ShowError(reason); });
    });
    if (ExecDialog(form) == QDialog::Accepted)
        ApplyColumns(form.Result());
    TreeList1->setFocus();
}

void TMainForm::AboutItClick()
{
    TAboutForm about(this);
    ExecDialog(about);
    TreeList1->setFocus();
}

void TMainForm::N2Click()
{
    const QString doc = C.FilesFolder + u"Инструкция.doc"_s;
    Ui.ShellOpen(QFileInfo::exists(doc) ? doc : C.FilesFolder + u"Инструкция.html"_s);
}

} // namespace vedaris::ui
