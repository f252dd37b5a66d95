#pragma once

#include "core/Classifiers.h"
#include "core/OpenDocument.h"
#include "core/OutputTarget.h"
#include "core/Search.h"

#include <QHash>
#include <QMainWindow>

#include <functional>
#include <optional>


class QAction;
class QDialog;
class QLabel;
class QLineEdit;
class QMenu;
class QTableView;
class QTimer;
class QToolBar;
class QToolButton;
class QPrinter;
class QUndoStack;
namespace vedaris { struct GridView; struct RegisterHeading; }
namespace vedaris { class SchoolInteraction; struct FillReport; }

namespace vedaris::ui {

// The literals of the program's texts, u"..."_s, in every file of the namespace.
using namespace Qt::StringLiterals;

class TEditDiplomForm;
class TProblemsPanel;

// The wait text of a large grid refilled outside a command of its own.
inline const QString RedrawText = u"Перерисовка..."_s;
class DiplomTableModel;

// Why a file handed over by a second start is not taken for its kind; empty when it is.
QString GivenFileKindRefusal(const QString& path);

// The main window: menu, tool bar, the document grid and the status bar. The
// slots gather input, call the register logic and show the outcome.
class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    TMainForm(vedaris::Classifiers& classifiers, const vedaris::ColumnVisibility& columns, vedaris::SchoolInteraction& ui,
              const QString& documentsFolder, QWidget* parent = nullptr);
    ~TMainForm() override;

    // Runs a dialog modally; tests put a scripted runner here.
    std::function<int(QDialog&)> ExecDialog;

    vedaris::OpenDocument& Document() { return Doc; }
    DiplomTableModel* Model() const { return GridModel; }
    QTableView* Grid() const { return TreeList1; }
    TEditDiplomForm* Editor() const { return EditDiplomForm; }
    TProblemsPanel* ProblemsPanel() const { return Problems; }
    vedaris::ColumnVisibility VisibleColumns() const;
    QUndoStack* UndoStack() const { return Undo; }
    int SearchStartRow = 0;

    void ShowActiveButton();
    // After a file command (the grid has refilled itself from the document):
    // the sort mark, the panels and the focus; `focusRecord` (a DiplomList
    // position) gets the focus, the first row when it is -1.
    void DrawDiplomsList_dotDiplot(int focusRecord = -1);

public slots:
    void NewFileButtonClick();
    void OpenFileButtonClick();
    void SaveFileButtonClick();
    // "Сохранить как...": the document under a name the user chooses, which becomes its file.
    void SaveAsItClick();
    void CloseItButtonClick();
    void AddRecordButtonClick();
    void DeleteRecordButtonClick();
    void EditButtonClick();
    void ContactFilesButtonClick();
    void FileStatisticButtonClick();
    void SearchButtonClick();
    // Ctrl+F: the search box with its text selected; F3 and Shift+F3 the
    // next and the previous row holding it, from wherever the focus is.
    void FindItClick();
    void FindNextItClick();
    void FindPrevItClick();
    void CloseButtonClick();
    void SchoolItClick();
    void N3Click();
    void ColumnViewOptionsClick();
    void AboutItClick();
    void N2Click();
    void Export_to_XMLClick();
    void ImportFromDBDFClick();
    // "Импорт списка выпускников...": records added from a list the institution keeps, as one undo step.
    void ImportListClick();
    void TreeList1ChangeNode();
    void ErrorCheckClick();
    // "Проверка записей": every record judged as the editor would, the failing ones in the problems list.
    void RecordCheckClick();
    // "Правка": the clerk's changes of this document walked back and forth.
    void UndoItClick();
    // "Восстановить из резервной копии...": an earlier version of the open document.
    void RestoreBackupClick();
    // The register as the grid shows it: on screen, on paper, in PDF, in Excel.
    void PreViewButtonClick();
    void PrintButtonClick();
    void PdfItClick();
    void ExcelItClick();
    void RedoItClick();
    // A document given on the command line or from the recent files. It
    // waits in line until the clerk is back at this window, with no dialog,
    // message, menu or long command open (never swapped under a dialog that
    // works on the open document); then the close question, and it opens.
    // The files waiting open in the order they came.
    void OpenGivenFile(const QString& path);
    // A document handed over by a second start of the program, which is told
    // at once: an empty text when the file waits in line, else why it is not taken.
    QString TakeGivenFile(const QString& path);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The parts of the window, made in this order by the constructor.
    void CreateMenus();
    QMenu* TopMenu(const char* name, const QString& caption);
    void CreateToolBar();
    void CreateGrid();
    void CreateColumnMenu();
    void ConnectGrid();
    void CreateStatusBar();
    void CreateUndoStack();
    void CreateProblemsDock();
    void CreateEditor();

    // Runs one command: the others are disabled while it runs, a failure is shown
    // as the general error report and the window stays usable. False on failure.
    bool RunCommand(const std::function<void()>& command);
    // A command that changes the open document; the grid is refilled after it.
    bool RunFileCommand(const std::function<void()>& command, const QString& waitText = RedrawText);
    void SetBusy(bool busy);
    // After a row was added, changed or removed: panels, sort mark, focus.
    void AfterRowChange();
    // Makes `row` the focused, selected and visible row.
    void FocusRow(int row);
    void ApplyColumns(const vedaris::ColumnVisibility& columns);
    void UpdateCaption();
    // The search of the box's text down or up the grid; the found row is
    // selected, and the focus goes to the grid or stays in the box.
    void FindInGrid(vedaris::SearchDirection direction, bool stayInBox);
    // The column menu of the header and the grid, its sort items for `column`.
    void ShowColumnMenu(int column, const QPoint& globalPos, bool fromKeyboard);
    void ShowColumnMenuOfFocusedCell();
    void SortByColumn(int column, Qt::SortOrder order);
    void SortingLarge(const QString& waitText, const std::function<void()>& sort);
    // The DiplomList position of the record in the focused row, or -1.
    int FocusedRecord() const;
    QAction* MenuItem(QMenu* menu, const char* name, const QString& caption, void (TMainForm::*slot)());
    QToolButton* ToolButton(const char* name, const QString& hint, const QIcon& icon, void (TMainForm::*slot)());
    void SetEnabled(const char* name, bool enabled);
    // The "Последние файлы" list, read anew each time it opens.
    void FillRecentMenu();
    void OpenRecentFile(const QString& path);
    // One step of undo or redo, with the focus and the panels after it.
    void UndoStep(bool back);
    // The cleaning a save or the error check made, pushed as one step. False
    // when the command failed or did nothing (a save refused or cancelled).
    bool RunCleaning(const QString& text, const std::function<std::optional<vedaris::FillReport>()>& command);
    void UpdateUndoActions();
    // The shown columns in their order and the records in the order of the rows.
    vedaris::GridView ShownView() const;
    bool CanPrint() const;
    // Whether the grid shows a column; if not, the clerk is told.
    bool ShowsAColumn();
    // Asks where to write the register as the grid shows it and writes it;
    // `write` returns what the message adds to the file's name.
    void ExportShown(const QString& caption, OutputKind kind, const QString& filter,
                     const std::function<QString(const QString& path)>& write);
    // The open document closed first, with its close question: false when it stays.
    bool CloseFirst();
    // The clerk is back at this window: the given files may open now.
    bool CanOpenGivenFile() const;
    void OpenWaitingFiles();
    void PaintTo(QPrinter& printer, const vedaris::GridView& view, const vedaris::RegisterHeading& heading);

    vedaris::Classifiers& C;
    vedaris::SchoolInteraction& Ui;
    QString DocumentsFolder; // where New creates its file before any file dialog
    vedaris::OpenDocument Doc;
    bool Busy = false;
    QStringList WaitingFiles; // given files in the order they came, opened when the clerk is free
    QTimer* WaitingFilesTimer = nullptr;
    bool OpeningWaiting = false;
    bool Closing = false; // the window is being closed: no file is taken any more
    QMenu* RecentMenu = nullptr;
    QString RefillText = RedrawText; // the wait text of a large refill
    QUndoStack* Undo = nullptr;
    quint64 UndoGeneration = 0; // the document lists the stack's steps belong to
    bool ClearingUndo = false;

    QToolBar* ToolBar1 = nullptr;
    QTableView* TreeList1 = nullptr;
    DiplomTableModel* GridModel = nullptr;
    QLineEdit* Edit1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* SortColumnTitle = nullptr;
    QAction* SortAscendingItem = nullptr;
    QAction* SortDescendingItem = nullptr;
    int MenuColumn = -1; // the column the menu's sort items sort
    QLabel* StatusPanel0 = nullptr;
    QLabel* StatusPanel1 = nullptr;
    QLabel* StatusMessage = nullptr;
    TEditDiplomForm* EditDiplomForm = nullptr;
    TProblemsPanel* Problems = nullptr;
    QHash<QString, QObject*> Controls; // buttons and menu items by object name
};

} // namespace vedaris::ui
