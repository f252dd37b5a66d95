#pragma once

#include "base/CsvTable.h"
#include "core/Classifiers.h"
#include "core/OpenDocument.h"
#include "core/RecordEntry.h"
#include "exchange/GraduatesImport.h"

#include <QDialog>

#include <array>
#include <memory>

class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QTableWidget;
class QTimer;

namespace vedaris { class UserInteraction; }

namespace vedaris::ui {

// What the record editor shows now: the values a list's fields without a
// column are offered, and its choice lists.
struct ImportDefaults {
    vedaris::RecordEntry Current;
    QStringList Specs, Specializations, Grades;
};

// "Импорт списка выпускников": the list's columns matched to the record's
// fields (each match changeable), one value for every row in the fields no
// column gives, and every row with its verdict before anything is added.
class TImportListForm : public QDialog {
    Q_OBJECT
public:
    TImportListForm(const vedaris::Classifiers& classifiers, const vedaris::OpenDocument& doc,
                    const ImportDefaults& defaults, vedaris::TableRows table, const QString& listPath,
                    vedaris::UserInteraction& ui, QWidget* parent = nullptr);

    const QList<vedaris::ImportRow>& Rows() const { return Judged; }
    QList<QByteArray> AcceptedLines() const { return vedaris::AcceptedLines(Judged); }
    vedaris::ImportPlan Plan() const;

    QTableWidget* ColumnsGrid;   // a row per list column: its header and the field it gives
    QTableWidget* PreviewGrid;   // a row per list row: its verdict
    // The value for every row of each field, used while no column gives the field.
    std::array<QComboBox*, vedaris::FieldCount> Fixed{};
    QList<QComboBox*> FixedInOrder; // as they stand in the dialog
    QScrollArea* FixedScroll = nullptr;
    QLabel* SummaryLabel;
    QPushButton* ImportButton;
    QPushButton* SaveRefusedButton;
    QPushButton* CancelButton;

    // The combo of a list column's field.
    QComboBox* ColumnBox(int column) const;

public slots:
    void Rejudge();
    void SaveRefusedButtonClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ColumnChanged(int column);
    // Enter in a value box goes on to the next one the clerk may fill, as in
    // the record editor; from the last one to the import button.
    void EnterFrom(QComboBox* box);

    const vedaris::Classifiers& C;
    const vedaris::OpenDocument& Doc;
    vedaris::TableRows Table;
    QString ListPath;
    vedaris::UserInteraction& Ui;
    QList<vedaris::ImportRow> Judged;
    // The document's keys, made once: it does not change while the dialog is open.
    std::unique_ptr<vedaris::DocumentKeyIndex> DocKeys;
    bool Filling = false;
    // A long list is judged anew once the typing pauses, not at every key.
    QTimer* RejudgeSoon = nullptr;
};

// "245 записей", "1 запись", "3 записи".
QString RecordsCount(qsizetype n);

} // namespace vedaris::ui
