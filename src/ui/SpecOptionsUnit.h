#pragma once

#include "core/Classifiers.h"
#include "classifiers/SpecialtyList.h"
#include "base/UserInteraction.h"
#include "ui/FormParts.h"

#include <QDialog>
#include <QModelIndex>

class QComboBox;
class QLabel;
class QPushButton;
class QTableView;
class QWidget;

namespace vedaris::ui {

class SpecListModel;

// Grid columns of the specialty editor, by their column names.
enum SpecColumn : int {
    dxTreeList1Column5 = 0, // "Х": the mark for merging
    TreeList1Column1 = 1,   // "Код"
    TreeList1Column2 = 2,   // "Название специальности"
    dxTreeList1Column3 = 3, // "Название квалификации (профессия)"
    dxTreeList1Column4 = 4, // "Разряд": digits and "-" only
};

// "Настройка специальностей, квалификаций...": the institution's specialty
// list, built from the reference spreadsheet and its own entries. The grid is
// a working copy; "ОК" hands it to the owner's store step (the owner writes
// "MEKOspec.xml"), and the dialog closes once it is stored.
class TSpecOptionsForm : public QDialog {
    Q_OBJECT

public:
    TSpecOptionsForm(const vedaris::Classifiers& classifiers, vedaris::UserInteraction& ui, QWidget* parent = nullptr);
    ~TSpecOptionsForm() override;

    // Fills the grid from "MEKOspec.xml"; a file that cannot be read is told.
    void LoadTempData();

    void SetStore(StoreStep<vedaris::SpecList> store) { Store = std::move(store); }
    // The edited list, as "ОК" accepted it.
    const vedaris::SpecList& Result() const { return Spec; }

public slots:
    void ComboBox1Select(int index);
    void ComboBox2Select(int index);
    void dxTreeList1ChangeNode(const QModelIndex& current, const QModelIndex& previous);
    void dxTreeList1Click(const QModelIndex& index);
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton3Click();
    void Button2Click();
    void Button3Click();

public:
    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Button1Click();
    void FormClose();
    // False when the typed character must be dropped.
    bool dxTreeList1KeyPress(QChar key);
    void ShowQualificationChoices(const vedaris::QualificationChoices& choices);
    void FocusRow(qsizetype row, int column = TreeList1Column2);
    qsizetype CurrentRow() const;

    const vedaris::Classifiers& C;
    vedaris::UserInteraction& Ui;
    vedaris::SpecList Spec;
    SpecListModel* Model = nullptr;
    StoreStep<vedaris::SpecList> Store;

    QWidget* Panel1 = nullptr;
    QLabel* Label1 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QLabel* Label2 = nullptr;
    QComboBox* ComboBox2 = nullptr;
    QTableView* dxTreeList1 = nullptr;
    QWidget* Panel2 = nullptr;
    QPushButton* SpeedButton1 = nullptr;
    QPushButton* SpeedButton2 = nullptr;
    QPushButton* SpeedButton3 = nullptr;
    QPushButton* Button3 = nullptr;
    QPushButton* Button2 = nullptr;
};

// What the owner tells when the list could not be written.
QString SpecListNotStoredText(const QString& reason);

} // namespace vedaris::ui
