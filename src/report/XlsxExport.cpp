#include "report/XlsxExport.h"

#include "base/Parse.h"
#include "base/PendingFile.h"
#include "base/TextFile.h"
#include "base/UserInteraction.h"
#include "base/VedarisError.h"
#include "core/GridCells.h"
#include "core/Record.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/statvfs.h>
#include <unistd.h>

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

// The library tells of its failures on stderr as well as in its results, in
// English lines meant for developers. While it works they are caught and kept
// off the user's screen; what else reaches stderr meanwhile goes on there.
class QuietLibrary {
public:
    explicit QuietLibrary(QByteArray& said) : Said(said)
    {
        Said.clear();
        std::fflush(stderr);
        Capture = ::memfd_create("vedaris-xlsx-stderr", MFD_CLOEXEC);
        Saved = Capture >= 0 ? ::fcntl(2, F_DUPFD_CLOEXEC, 3) : -1;
        if (Saved < 0 || ::dup2(Capture, 2) < 0) {
            if (Saved >= 0)
                ::close(Saved);
            if (Capture >= 0)
                ::close(Capture);
            Saved = Capture = -1;
        }
    }
    ~QuietLibrary()
    {
        if (Saved < 0)
            return;
        const int error = errno;
        std::fflush(stderr);
        ::dup2(Saved, 2);
        ::close(Saved);
        const off_t size = ::lseek(Capture, 0, SEEK_END);
        QByteArray said(qsizetype(std::clamp<off_t>(size, 0, 1 << 20)), '\0');
        if (::pread(Capture, said.data(), size_t(said.size()), 0) != ssize_t(said.size()))
            said.clear();
        ::close(Capture);
        for (const QByteArray& line : said.split('\n'))
            if (line.startsWith("[ERROR]") || line.startsWith("[WARNING]") || line.startsWith("[DEBUG]"))
                Said += line + '\n';
            else if (!line.isEmpty())
                std::fprintf(stderr, "%s\n", line.constData());
        errno = error;
    }
    QuietLibrary(const QuietLibrary&) = delete;
    QuietLibrary& operator=(const QuietLibrary&) = delete;

private:
    QByteArray& Said; // the library's own lines, once it is done
    int Saved = -1;
    int Capture = -1;
};

// The library's result in the user's words: the system's reason where a file
// of its own failed.
QString ReasonOf(lxw_error error, int systemError, const QByteArray& said)
{
    switch (error) {
    case LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED:
        return u"в ячейке больше 32 767 знаков"_s;
    case LXW_ERROR_CREATING_XLSX_FILE:
    case LXW_ERROR_CREATING_TMPFILE:
    case LXW_ERROR_READING_TMPFILE:
    case LXW_ERROR_ZIP_FILE_OPERATION:
    case LXW_ERROR_ZIP_FILE_ADD:
    case LXW_ERROR_ZIP_CLOSE: {
        if (systemError != 0)
            return SystemErrorText(systemError);
        // The library printed the reason it saw.
        const qsizetype at = said.indexOf("System error = ");
        if (at >= 0)
            return QString::fromLocal8Bit(said.mid(at + 15, said.indexOf('\n', at) - at - 15));
        return error == LXW_ERROR_CREATING_TMPFILE || error == LXW_ERROR_READING_TMPFILE
                   ? u"ошибка временного файла"_s
                   : u"ошибка записи"_s;
    }
    default:
        return u"ошибка библиотеки записи книг Excel (%1)"_s.arg(QString::fromUtf8(lxw_strerror(error)));
    }
}

class Workbook {
public:
    Workbook(const QString& path, const QString& target)
        : Target(target), TempFolder(QFile::encodeName(QDir::tempPath()))
    {
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE; // rows go to disk as they are written
        options.use_zip64 = LXW_TRUE;
        options.tmpdir = TempFolder.data();
        {
            QuietLibrary quiet(Said);
            Book = workbook_new_opt(QFile::encodeName(path).constData(), &options);
        }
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
        if (Book) { // a workbook given up on is still closed, to free it
            QuietLibrary quiet(Said);
            workbook_close(Book);
        }
    }
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    [[noreturn]] void Fail(lxw_error error, int systemError = 0, const QString& where = QString()) const
    {
        // Memory that ran out, in the library or under its files, is said as
        // every command says it.
        if (error == LXW_ERROR_MEMORY_MALLOC_FAILED || systemError == ENOMEM
            || (systemError == 0 && Said.contains("Cannot allocate memory")))
            throw std::bad_alloc();
        FailWith(ReasonOf(error, systemError, Said), where);
    }
    [[noreturn]] void FailWith(const QString& reason, const QString& where = QString()) const
    {
        throw VedarisError(u"Не удалось записать файл Excel \"%1\"%2: %3"_s.arg(
            QDir::toNativeSeparators(Target), where.isEmpty() ? QString() : u" ("_s + where + u')', reason));
    }
    void Check(lxw_error error, const QString& where = QString()) const
    {
        if (error != LXW_NO_ERROR)
            Fail(error, 0, where);
    }
    lxw_worksheet* AddSheet(const QByteArray& name)
    {
        lxw_worksheet* sheet = nullptr;
        int systemError = 0;
        {
            QuietLibrary quiet(Said);
            errno = 0;
            sheet = workbook_add_worksheet(Book, name.constData());
            systemError = errno;
        }
        if (!sheet) // its rows go to a temporary file
            Fail(LXW_ERROR_CREATING_TMPFILE, systemError, TempFolderText());
        Sheets.push_back(sheet);
        return sheet;
    }
    void Close()
    {
        CheckRows();
        lxw_workbook* book = Book;
        Book = nullptr;
        lxw_error error = LXW_NO_ERROR;
        int systemError = 0;
        {
            QuietLibrary quiet(Said);
            errno = 0;
            error = workbook_close(book);
            systemError = errno;
        }
        if (error != LXW_NO_ERROR)
            Fail(error, systemError);
    }

    lxw_workbook* Book = nullptr;
    lxw_format* Bold = nullptr;
    lxw_format* Text = nullptr;
    lxw_format* Date = nullptr;
    QString Target;

private:
    // The library keeps the rows in temporary files without looking whether
    // they were written, and copies each sheet once more on closing: a full
    // temporary folder would give a workbook short of rows, and no error.
    void CheckRows() const
    {
        const QString where = TempFolderText();
        off_t largest = 0;
        for (lxw_worksheet* sheet : Sheets) {
            FILE* rows = sheet->optimize_tmpfile;
            if (!rows)
                continue;
            if (std::fflush(rows) != 0 || std::ferror(rows)) {
                if (errno == ENOMEM)
                    throw std::bad_alloc();
                FailWith(SystemErrorText(errno ? errno : EIO), where);
            }
            largest = std::max(largest, ::ftello(rows));
        }
        struct statvfs disk {};
        if (::statvfs(TempFolder.constData(), &disk) == 0
            && off_t(disk.f_bavail) * off_t(disk.f_frsize) < largest + (off_t(1) << 20))
            FailWith(SystemErrorText(ENOSPC), where);
    }

    QString TempFolderText() const
    {
        return u"временная папка \"%1\""_s.arg(QDir::toNativeSeparators(QFile::decodeName(TempFolder)));
    }

    QByteArray TempFolder;
    std::vector<lxw_worksheet*> Sheets;
    QByteArray Said;
};

// Temporaries that earlier versions left beside the workbooks they were
// killed writing (".NAME.xlsx.XXXXXX"), once they are surely nobody's.
void RemoveOldLeftovers(const QDir& folder)
{
    static const QRegularExpression name(u"^\\..+\\.xlsx\\.[A-Za-z0-9]{6}\\z"_s); // \z: no line feed after it
    const QDateTime longAgo = QDateTime::currentDateTime().addSecs(-3600);
    for (const QFileInfo& f : folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot))
        if (name.match(f.fileName()).hasMatch() && f.lastModified() < longAgo)
            QFile::remove(f.absoluteFilePath());
}

} // namespace

void WriteXlsx(const QString& path, const OpenDocument& doc, const Classifiers& c, const GridView& view,
               UserInteraction& ui, qsizetype rowsPerSheet)
{
    if (view.Columns.empty()) // a sheet without even its header
        throw VedarisError(NoColumnsShownText());
    // The workbook is written beside its place under a name of its own and
    // takes that place only once it is complete; what a killed export left
    // there goes first.
    const QFileInfo target(path);
    RemoveOldLeftovers(target.absoluteDir());
    PendingFile pending(path);
    if (!pending.IsOpen())
        throw VedarisError(FileErrorText(u"создать"_s, path, SystemErrorText(pending.Error())));

    GridCells cells(c);
    const size_t columns = view.Columns.size();
    const qsizetype total = qsizetype(view.Records.size());
    // The library does not look at what its small allocations return: the
    // workbook is made and its rows written only with room to spare.
    constexpr size_t LibraryRoom = size_t(16) << 20;
    if (!HasRoom(LibraryRoom))
        throw std::bad_alloc();
    {
        Workbook book(pending.Path(), path);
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
            sheet = book.AddSheet(name);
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
            if (i % 1024 == 0 && !HasRoom(LibraryRoom))
                throw std::bad_alloc();
            if (row > lxw_row_t(rowsPerSheet)) {
                finishSheet();
                startSheet();
            }
            const int record = view.Records[size_t(i)];
            const RecordFields f = SplitRecord(doc.DiplomList()[record]);
            for (size_t k = 0; k < columns; ++k) {
                const int column = view.Columns[k];
                if (column == Create) {
                    // Excel's days begin with 1900: an earlier date would show
                    // as "#####" and goes as the text stored.
                    if (const QDate d = ParseDate(f[Create]); d.isValid() && d.year() >= 1900) {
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
                // A failure names the record as the grid shows it.
                if (const lxw_error written = worksheet_write_string(sheet, row, lxw_col_t(k), text.constData(), book.Text);
                    written != LXW_NO_ERROR)
                    book.Check(written, u"запись "_s + RecordName(doc.DiplomList()[record], record));
            }
            ++row;
            ui.SetProgressOf(i + 1, total);
        }
        finishSheet();
        book.Close();
    }
    if (!pending.Commit(path, true))
        throw VedarisError(FileErrorText(u"записать"_s, path, SystemErrorText(pending.Error())));
}

} // namespace vedaris
