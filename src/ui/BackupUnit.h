#pragma once

#include "core/Backups.h"

#include <QDialog>
#include <QList>

#include <optional>

class QSpinBox;
class QTableWidget;

namespace vedaris::ui {

// "Восстановить из резервной копии...": the backups of a document, newest
// first, with their time, records and size, and how many a save keeps.
class TBackupForm : public QDialog {
    Q_OBJECT
public:
    explicit TBackupForm(const QString& document, QWidget* parent = nullptr);
    // The backup chosen with "Открыть", none after "Закрыть".
    std::optional<vedaris::BackupInfo> Chosen() const { return Result; }
    QTableWidget* List() const { return Table; }
    QSpinBox* Count() const { return Keep; }

private:
    void OpenClick();

    QList<vedaris::BackupInfo> Backups;
    std::optional<vedaris::BackupInfo> Result;
    QTableWidget* Table = nullptr;
    QSpinBox* Keep = nullptr;
};

} // namespace vedaris::ui
