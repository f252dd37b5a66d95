#include "report/XlsxExport.h"

#include "base/Parse.h"
#include "base/TextFile.h"
#include "base/UserInteraction.h"
#include "base/VedarisError.h"
#include "core/GridFill.h"
#include "core/Record.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <cstdio>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace vedaris {

namespace {

// Code points of UTF-8 text: the bytes that start one.
qsizetype Characters(QByteArrayView utf8)
{
    qsizetype n = 0;
    for (char ch : utf8)
        n += (quint8(ch) & 0xC0) != 0x80;
    return n;
}

class Workbook {
public:
    Workbook(const QString& path, const QString& target) : Target(target)
    {
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE; // rows go to disk as they are written
        options.use_zip64 = LXW_TRUE;
        Book = workbook_new_opt(QFile::encodeName(path).constData(), &options);
        if (!Book)
            Fail(LXW_ERROR_MEMORY_MALLOC_FAILED);
        Bold = workbook_add_format(Book);
        format_set_bold(Bold);
        format_set_num_format(Bold, "@");
        Text = workbook_add_format(Book);
        format_set_num_format(Text, "@");
        Date = workbook_add_format(Book);
        format_set_num_format(Date, "dd.mm.yyyy");
    }
    ~Workbook()
    {
        if (Book) // a workbook given up on is still closed, to free it
            workbook_close(Book);
    }
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    [[noreturn]] void Fail(lxw_error error, const QString& where = QString()) const
    {
        QString reason = QString::fromUtf8(lxw_strerror(error));
        if (error == LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED)
            reason = u"в ячейке больше 32 767 знаков"_s;
        throw VedarisError(u"Не удалось записать файл Excel \"%1\"%2: %3"_s.arg(
            QDir::toNativeSeparators(Target), where.isEmpty() ? QString() : u" ("_s + where + u')', reason));
    }
    void Check(lxw_error error, const QString& where = QString()) const
    {
        if (error != LXW_NO_ERROR)
            Fail(error, where);
    }
    void Close()
    {
        lxw_workbook* book = Book;
        Book = nullptr;
        Check(workbook_close(book));
    }

    lxw_workbook* Book = nullptr;
    lxw_format* Bold = nullptr;
    lxw_format* Text = nullptr;
    lxw_format* Date = nullptr;
    QString Target;
};

} // namespace

void WriteXlsx(const QString& path, const OpenDocument& doc, const Classifiers& c, const GridView& view,
               UserInteraction& ui, qsizetype rowsPerSheet)
{
    // The workbook is written beside its place under a name of its own and
    // takes that place only once it is complete.
    const QFileInfo target(path);
    QTemporaryFile reserved(target.absoluteDir().filePath(u".%1.XXXXXX"_s.arg(target.fileName())));
    if (!reserved.open())
        throw VedarisError(FileErrorText(u"создать"_s, path, SystemReason(reserved.errorString())));
    reserved.close();
    const QString temporary = reserved.fileName();

    GridCells cells(c);
    const size_t columns = view.Columns.size();
    const qsizetype total = qsizetype(view.Records.size());
    {
        Workbook book(temporary, path);
        QByteArray text;
        text.reserve(4096);
        std::vector<double> widths;
        lxw_worksheet* sheet = nullptr;
        int sheets = 0;
        lxw_row_t row = 0;
        const auto finishSheet = [&] {
            for (size_t k = 0; k < columns; ++k)
                book.Check(worksheet_set_column(sheet, lxw_col_t(k), lxw_col_t(k), std::min(widths[k] + 2, 60.0),
                                                view.Columns[k] == Create ? book.Date : book.Text));
        };
        const auto startSheet = [&] {
            ++sheets;
            const QByteArray name = (sheets == 1 ? u"Реестр"_s : u"Реестр (%1)"_s.arg(sheets)).toUtf8();
            sheet = workbook_add_worksheet(book.Book, name.constData());
            if (!sheet)
                book.Fail(LXW_ERROR_MEMORY_MALLOC_FAILED);
            worksheet_freeze_panes(sheet, 1, 0);
            widths.assign(columns, 0);
            for (size_t k = 0; k < columns; ++k) {
                const QByteArray caption = QString::fromUtf16(GridColumns[size_t(view.Columns[k])].Caption).toUtf8();
                widths[k] = double(Characters(caption)) + 1;
                book.Check(worksheet_write_string(sheet, 0, lxw_col_t(k), caption.constData(), book.Bold));
            }
            row = 1;
        };
        startSheet();
        for (qsizetype i = 0; i < total; ++i) {
            if (row > lxw_row_t(rowsPerSheet)) {
                finishSheet();
                startSheet();
            }
            const int record = view.Records[size_t(i)];
            const RecordFields f = SplitRecord(doc.DiplomList()[record]);
            for (size_t k = 0; k < columns; ++k) {
                const int column = view.Columns[k];
                if (column == Create) {
                    if (const QDate d = ParseDate(f[Create]); d.isValid()) {
                        lxw_datetime when{d.year(), d.month(), d.day(), 0, 0, 0};
                        book.Check(worksheet_write_datetime(sheet, row, lxw_col_t(k), &when, book.Date));
                        widths[k] = std::max(widths[k], 10.0);
                        continue;
                    }
                }
                text.clear();
                cells.AppendUtf8(text, f, column);
                if (text.isEmpty())
                    continue;
                widths[k] = std::max(widths[k], double(Characters(text)));
                // The writer takes C strings and escapes the other control
                // characters itself; a NUL would end the cell early.
                if (text.contains('\0'))
                    text.replace(QByteArrayView("\0", 1), "_x0000_");
                text.append('\0');
                book.Check(worksheet_write_string(sheet, row, lxw_col_t(k), text.constData(), book.Text),
                           u"запись %1"_s.arg(record + 1));
            }
            ++row;
            ui.SetProgressOf(i + 1, total);
        }
        finishSheet();
        book.Close();
    }
    // The workbook is the user's file like any other: the usual permissions, not a temporary file's.
    const mode_t mask = umask(0);
    umask(mask);
    chmod(QFile::encodeName(temporary).constData(), 0666 & ~mask);
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) != 0)
        throw VedarisError(FileErrorText(u"записать"_s, path, SystemReason(u"Unknown error"_s)));
    reserved.setAutoRemove(false);
}

} // namespace vedaris
