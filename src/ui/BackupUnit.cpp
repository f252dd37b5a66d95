/*
 * Lists the saved backups of one document in a dialog and hands back the one picked. The list is
 * read once, in the constructor, and both the table and the later choice work from it, so a table
 * row and an index in Backups mean the same entry. Opening stores that entry in Result and
 * accepts; closing leaves Result empty. The spin box stands apart from this: it changes the number
 * of kept backups at once, whichever way the dialog ends.
 */
#include "ui/BackupUnit.h"

#include "base/VedarisError.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace vedaris::ui {

using namespace vedaris;

TBackupForm::TBackupForm(const QString& document, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      Backups(ListBackups(document))
{
    setObjectName(u"BackupForm"_s);
    setWindowTitle(u"Восстановление из резервной копии"_s);
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(Backups.isEmpty()
                                 ? u"У файла \"%1\" пока нет резервных копий: они появляются при сохранении."_s.arg(
                                       QDir::toNativeSeparators(document))
                                 : u"Резервные копии файла \"%1\". Выбранная копия откроется как несохраненный "
                                   "документ; при сохранении она заменит файл, а его текущее содержимое "
                                   "останется в резервной копии."_s.arg(QDir::toNativeSeparators(document)),
                             this);
    label->setObjectName(u"Label1"_s);
    label->setWordWrap(true);
    layout->addWidget(label);

    // Rows are filled in the order of Backups and the table's own sorting stays off: OpenClick
    // indexes Backups with the row number, so a reordered table would open another backup.
    Table = new QTableWidget(int(Backups.size()), 3, this);
    Table->setObjectName(u"BackupList"_s);
    Table->setHorizontalHeaderLabels({u"Копия от"_s, u"Записей"_s, u"Размер"_s});
    Table->setSelectionBehavior(QAbstractItemView::SelectRows);
    Table->setSelectionMode(QAbstractItemView::SingleSelection);
    Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Table->verticalHeader()->hide();
    Table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    const QLocale russian(QLocale::Russian);
    QApplication::setOverrideCursor(Qt::WaitCursor); // counting the records of a large register takes a moment
    for (int row = 0; row < Backups.size(); ++row) {
        const BackupInfo& b = Backups[row];
        QString records;
        // An unreadable backup loses only its record count: its time and size are still shown, and
        // the rows after it keep their numbers.
        try {
            records = russian.toString(CountBackupRecords(b.Path));
        } catch (const VedarisError&) {
            records = u"не читается"_s;
        }
        // Sizes are counted in units of 1024 with one decimal: 1536 bytes reads as 1,5 of the
        // kilobyte unit.
        const QString cells[] = {b.Saved.toString(u"dd.MM.yyyy HH:mm:ss"_s), records,
                                 russian.formattedDataSize(b.Size, 1, QLocale::DataSizeTraditionalFormat)};
        for (int column = 0; column < 3; ++column) {
            auto* item = new QTableWidgetItem(cells[column]);
            if (column > 0)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            Table->setItem(row, column, item);
        }
    }
    QApplication::restoreOverrideCursor();
    // The first row becomes current as well as selected, so the open button works without a click
    // in the table.
    if (!Backups.isEmpty())
        Table->selectRow(0);
    layout->addWidget(Table);

    auto* countRow = new QHBoxLayout;
    auto* countLabel = new QLabel(u"&Хранить копий (0 — не хранить):"_s, this);
    Keep = new QSpinBox(this);
    Keep->setObjectName(u"BackupCount"_s);
    Keep->setRange(0, 1000);
    // Set before the connection below, so that showing the stored count does not store it again.
    Keep->setValue(BackupCount());
    countLabel->setBuddy(Keep);
    connect(Keep, &QSpinBox::valueChanged, this, [](int count) { SetBackupCount(count); });
    countRow->addWidget(countLabel);
    countRow->addWidget(Keep);
    countRow->addStretch();
    layout->addLayout(countRow);

    auto* buttons = new QHBoxLayout;
    auto* open = new QPushButton(u"&Открыть"_s, this);
    open->setObjectName(u"OpenButton"_s);
    open->setEnabled(!Backups.isEmpty());
    open->setDefault(!Backups.isEmpty());
    auto* close = new QPushButton(u"&Закрыть"_s, this);
    close->setObjectName(u"CloseButton"_s);
    buttons->addStretch();
    buttons->addWidget(open);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    // OpenClick takes no arguments, so the button and the double click below can share it.
    connect(open, &QPushButton::clicked, this, &TBackupForm::OpenClick);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(Table, &QTableWidget::cellDoubleClicked, this, &TBackupForm::OpenClick);
    Table->setFocus();
    resize(560, 360);
}

void TBackupForm::OpenClick()
{
    const int row = Table->currentRow();
    // currentRow is -1 while no cell is current, as in an empty table; the dialog then stays open.
    if (row < 0 || row >= Backups.size())
        return;
    // Filled before accept, so that Chosen already answers when the caller learns the dialog has
    // closed.
    Result = Backups[row];
    accept();
}

} // namespace vedaris::ui
