// vedaris-cli: the register commands without windows.
#include "cli/CliInteraction.h"

#include "classifiers/ClassifierFiles.h"
#include "base/Cp1251.h"
#include "core/Backups.h"
#include "core/DocumentFile.h"
#include "exchange/DocumentFormats.h"
#include "exchange/GraduatesImport.h"
#include "exchange/GraduatesList.h"
#include "classifiers/TableFile.h"
#include "core/GridFill.h"
#include "core/OutputTarget.h"
#include "core/RecordCheck.h"
#include "base/InOrderRuns.h"
#include "base/ProgramData.h"
#include "base/VedarisError.h"
#include "exchange/LegacyFile.h"
#include "exchange/Merge.h"
#include "exchange/Statistics.h"
#include "exchange/XmlExchange.h"
#include "base/Parse.h"
#include "core/GridCells.h"
#include "core/Record.h"
#ifdef VEDARIS_REPORT
#include "report/RegisterPrint.h"
#include "report/XlsxExport.h"
#endif

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#ifdef VEDARIS_REPORT
#include <QGuiApplication>
#endif
#include <QHash>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>
#include <new>

#include <cerrno>
#include <unistd.h>

using namespace Qt::StringLiterals;

using namespace vedaris;

namespace {

// Printed to stdout with exit code 0 for --help, and to stderr with code 2 by UsageError. Nothing
// ties it to the parser: a command or option changed in Run has to be changed here by hand too.
const char Usage[] =
    "Использование: vedaris-cli [--files ПАПКА] [--map \"НАЗВАНИЕ=КОД\"]... [--] КОМАНДА ...\n"
    "\n"
    "  --files ПАПКА   папка классификаторов (по умолчанию Files рядом с программой,\n"
    "                  а у установленной программы — копия справочников пользователя)\n"
    "  --version       версия программы\n"
    "  --map \"НАЗВАНИЕ=КОД\"\n"
    "                  код классификатора для учебного заведения, которого нет в\n"
    "                  классификаторе (файлы .kmFL); без ответа чтение прерывается\n"
    "  --              конец параметров: всё, что дальше, — команда и файлы\n"
    "                  (так указывается файл, имя которого начинается с \"-\")\n"
    "\n"
    "Параметры можно указывать и после команды.\n"
    "\n"
    "Команды (ФАЙЛ: .diplom, .xml или .kmFL):\n"
    "  show ФАЙЛ       открыть документ и вывести таблицу: строка на запись,\n"
    "                  16 ячеек через табуляцию, UTF-8\n"
    "  save ФАЙЛ       открыть документ и сохранить его, как команда «Сохранить»;\n"
    "                  выводит путь сохраненного файла; документ, открытый\n"
    "                  другой программой, не сохраняется\n"
    "  export ФАЙЛ     записать рядом с документом файл обмена Export_ИМЯ.xml;\n"
    "                  выводит его путь\n"
    "  stats ФАЙЛ      записать в текущую папку отчет-статистику _ИМЯ.txt;\n"
    "                  выводит его путь\n"
    "  pdf ФАЙЛ [ВЫХОД.pdf]\n"
    "                  записать реестр в PDF (A4, альбомная): все столбцы, записи в\n"
    "                  порядке файла; по умолчанию ИМЯ.pdf рядом с документом;\n"
    "                  имя без .pdf получает это расширение\n"
    "  xlsx ФАЙЛ [ВЫХОД.xlsx]\n"
    "                  записать реестр в книгу Excel: все столбцы, записи в порядке\n"
    "                  файла; по умолчанию ИМЯ.xlsx рядом с документом;\n"
    "                  имя без .xlsx получает это расширение\n"
    "  check ФАЙЛ ...  проверить каждую запись, как ее проверил бы редактор записи:\n"
    "                  строка на ошибку (файл, рег. номер, ФИО, поле, сообщение\n"
    "                  через табуляцию, UTF-8); несколько файлов проверяются на\n"
    "                  дубликаты как один список; код выхода 1, если есть ошибки;\n"
    "                  файлы не меняются, Error.txt не пишется\n"
    "  import ФАЙЛ СПИСОК [--set ПОЛЕ=ЗНАЧЕНИЕ]... [--column ПОЛЕ=ЗАГОЛОВОК]...\n"
    "         [--skip-refused] [--refused ОТКАЗЫ.csv]\n"
    "                  добавить в документ записи из списка выпускников (.csv, .xls,\n"
    "                  .xlsx, .ods) и сохранить его, как команда save; столбцы\n"
    "                  списка находятся по заголовкам; ПОЛЕ — заголовок столбца\n"
    "                  таблицы (\"Дата вруч.\") или имя поля (Create);\n"
    "                  --column берет поле из столбца с этим заголовком;\n"
    "                  --set дает полю одно значение для всех строк (уровень, тип и\n"
    "                  учреждение — названием или кодом; без учреждения — текущее);\n"
    "                  каждая строка проверяется, как ее проверил бы редактор\n"
    "                  записи; при отклоненных строках они выводятся и ничего не\n"
    "                  добавляется (код 1), с --skip-refused добавляются принятые;\n"
    "                  --refused записывает отклоненные строки с причиной отказа\n"
    "                  в CSV (как кнопка \"Сохранить отклоненные...\" окна)\n"
    "  merge ИТОГ ФАЙЛ1 ФАЙЛ2 ...\n"
    "                  объединить файлы в ИТОГ.diplom (в папке первого файла);\n"
    "                  при дубликатах пишет Error.txt в текущую папку\n"
    "\n"
    "Выходной файл не может заменить документ, его копию .temp или файл-источник;\n"
    "файлы .diplom, .kmFL и .xml не заменяются выводом pdf и xlsx.\n"
    "\n"
    "Коды выхода: 0 — выполнено, 1 — отказ или ошибка, 2 — неверный вызов.\n";

// Prints the reason and then the whole help, and returns the exit code so that Run can end with
// "return UsageError(...)". CommandUsageError is the shorter form for a known command called with
// the wrong files.
int UsageError(const QString& text)
{
    PrintErr(text);
    std::fputs(Usage, stderr);
    return 2;
}

// Writes by size, not up to a zero byte, and adds no line end: callers append their own. Messages
// go to stderr through PrintErr, so a script can take stdout as the command's result.
void WriteOut(const QByteArray& bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
}

int Show(const OpenDocument& doc, const Classifiers& c)
{
    // The rows are formatted by every core, a run of records each, and
    // written in file order: the output is the same bytes as one thread's.
    const GridCells cells(c);
    // Each slot owns one buffer: the first lambda fills it on a worker, the second writes it out.
    // The buffer is emptied at the start of the slot's next run, so its rows must have been
    // written by then. Workers touch only their own buffer and read the shared lines and cells.
    const LineStore& lines = doc.DiplomList();
    std::vector<QByteArray> outs(static_cast<size_t>(RunSlots()));
    InOrderRuns(
        lines.size(), 2048, // a few megabytes of rows for every core
        [&](int slot, qsizetype from, qsizetype to) {
            QByteArray& out = outs[size_t(slot)];
            out.truncate(0); // keeps the room: clear() would free it
            for (qsizetype i = from; i < to; ++i)
                cells.AppendRowUtf8(out, SplitRecord(lines[i]));
        },
        [&](int slot, qsizetype, qsizetype) { WriteOut(outs[size_t(slot)]); });
    return 0;
}

// A text as `show` writes a cell: UTF-8, with tab, CR, LF and the backslash written as \t, \r, \n and \\.
void AppendShown(QByteArray& out, const QString& text)
{
    // Going byte by byte is sound in UTF-8, because these four ASCII characters cannot occur
    // inside a longer sequence. A cell holding a, tab, b comes out as a\tb, which keeps one record
    // on one line and its columns countable.
    for (char c : text.toUtf8()) {
        const char escaped = c == '\t' ? 't' : c == '\r' ? 'r' : c == '\n' ? 'n' : c == '\\' ? '\\' : 0;
        if (escaped) {
            out += '\\';
            out += escaped;
        } else {
            out += c;
        }
    }
}

// The records of a file as they stand in it, without what opening does
// besides (the grid's fill re-codes institutions and writes or removes
// "Error.txt"; a save takes the lock): the check changes no file.
LineStore RecordsOf(const Classifiers& c, SchoolInteraction& ui, const QString& path, bool& read)
{
    // The caller has to judge by this flag and not by the returned store, since a readable
    // document may also hold no records.
    read = true;
    switch (DocumentFormatOf(path)) {
    case DocumentFormat::Diplom:
        return ReadDiplomRecords(path);
    case DocumentFormat::Exchange: {
        // A document that lives only for this call, used as the place the XML reader fills; its
        // lists are created before the reading starts, and the records are returned from it.
        OpenDocument doc;
        doc.CreateLists();
        read = ReadXmlFile(doc, c, ui, path);
        return doc.DiplomList();
    }
    case DocumentFormat::Legacy: {
        TkmFL legacy(path);
        legacy.LoadFile(&ui);
        // Declared for each file, so nothing gathered in it while converting one file carries over
        // to the next.
        SchoolMap schools;
        read = legacy.ConvertRecords(c, ui, schools);
        // Told by ShowMessage and not ShowError, so these remarks leave ui.Errors alone and do not
        // by themselves turn the exit code of the check to 1.
        if (!legacy.Problems.isEmpty())
            ui.ShowMessage(u"Не все строки файла взяты как есть:\n"_s + ListSome(legacy.Problems, legacy.Problems.size()));
        return LineStore::Of(legacy.Records);
    }
    case DocumentFormat::Other:
        break;
    }
    ui.ShowMessage(u"Файл \"%1\" не проверен: он не является документом Ведарис."_s.arg(QDir::toNativeSeparators(path)));
    read = false;
    return {};
}

// The check of every record: one line a failing record, exit 1 when there is one.
int Check(const Classifiers& c, CliInteraction& ui, const QStringList& given)
{
    // All files are loaded before any record is checked, because duplicates are sought across them
    // as one list. The first file that cannot be read ends the command with 1 and no result lines,
    // since a check of the remaining files could not tell whether their records are repeated in
    // it.
    std::vector<LineStore> stores;
    stores.reserve(size_t(given.size()));
    for (const QString& f : given) {
        bool read = false;
        stores.push_back(RecordsOf(c, ui, QDir::current().absoluteFilePath(f), read));
        if (!read)
            return 1;
    }
    // The pointers are taken only after the last push_back: adding a store later could move the
    // elements and leave them dangling. The stores must also outlive the index, which is built
    // over these pointers.
    std::vector<const LineStore*> lists;
    std::vector<qsizetype> starts;
    qsizetype total = 0;
    for (const LineStore& s : stores) {
        lists.push_back(&s);
        // Gives the number of the file's first record in the run through all files, which is the
        // numbering that p.Record uses below.
        starts.push_back(total);
        total += s.size();
    }
    const DocumentKeyIndex index(lists);
    const QList<RecordProblem> problems = CheckRecords(c, index);
    QByteArray out;
    for (const RecordProblem& p : problems) {
        // Finds the file a record came from: the last one whose start is not beyond the record's
        // number. Files of 3, 0 and 5 records have starts 0, 3, 3; for record 3 upper_bound gives
        // index 3, less one is 2, the third file, so the empty file is passed over.
        const size_t file = size_t(std::upper_bound(starts.begin(), starts.end(), p.Record) - starts.begin()) - 1;
        const RecordFields f = SplitRecord(index.Record(p.Record));
        QStringList name;
        for (Field part : {F, I, O})
            if (!f[part].isEmpty())
                name.append(cp1251::Decode(f[part]));
        // The path is shown as the user gave it, not in the absolute form used for reading, so the
        // output can be matched with the arguments.
        const QString cells[] = {QDir::toNativeSeparators(given[qsizetype(file)]), cp1251::Decode(f[RegNum]),
                                 name.join(u' '), p.Verdict.FieldName, p.Verdict.Message};
        for (size_t k = 0; k < std::size(cells); ++k) {
            AppendShown(out, cells[k]);
            out += k + 1 < std::size(cells) ? '\t' : '\n';
        }
        // Written out about every megabyte, so a long list of errors does not pile up in memory;
        // truncate(0) keeps the buffer's room for the next lines.
        if (out.size() > (1 << 20)) {
            WriteOut(out);
            out.truncate(0);
        }
    }
    WriteOut(out);
    // An error told through ShowError while the files were read also gives code 1, even when every
    // record passed.
    return problems.isEmpty() && ui.Errors == 0 ? 0 : 1;
}

#ifndef VEDARIS_REPORT
// Pages and workbooks are made by the helper with the graphics libraries:
// it takes this process's place with the same arguments, so its output and
// exit code are the command's.
int HandOverToReport(const QStringList& arguments)
{
    // The helper's path takes the place of the program name, and the other arguments follow
    // unchanged. They are encoded back to the local 8-bit form because execv takes bytes.
    const QByteArray helper = QFile::encodeName(HelperProgram(u"vedaris-report"_s));
    std::vector<QByteArray> args{helper};
    for (const QString& a : arguments.mid(1))
        args.push_back(a.toLocal8Bit());
    // These point into the buffers of args, so they are collected only once args is complete, and
    // args must stay untouched until execv. The null entry after them is how execv finds the end
    // of the list.
    std::vector<char*> argv;
    for (QByteArray& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // execv replaces the process image without flushing stdio, so text still in the buffer would
    // be lost.
    std::fflush(stdout);
    ::execv(helper.constData(), argv.data());
    // Reached only when execv failed: on success it does not return.
    PrintErr(u"Команда не выполнена: не удалось запустить \"%1\" (%2)."_s.arg(
        QFile::decodeName(helper), QString::fromLocal8Bit(std::strerror(errno))));
    return 1;
}
#endif

// The argument, as it was written, that gave the option the parser did not know.
QString WrittenOption(const QStringList& arguments, const QString& name)
{
    // The parser reports an unknown option without its dashes, so the arguments are searched for
    // the one that yields that name. "--foo=1" is cut to "--foo", compared as "foo" and returned
    // as "--foo"; "-foo" would be returned with its single dash. The search ends at "--", after
    // which arguments are files.
    for (const QString& a : arguments.mid(1)) {
        if (a == u"--")
            break;
        if (a.size() < 2 || !a.startsWith(u'-'))
            continue;
        // Without "=" indexOf gives -1, and left() with a negative length keeps the whole
        // argument.
        const QString written = a.left(a.indexOf(u'=')); // "--name=value" is named without its value
        QStringView bare(written);
        while (bare.startsWith(u'-'))
            bare = bare.sliced(1);
        if (bare == name)
            return written;
    }
    return u"--"_s + name;
}

// The grid's caption of a field, as the clerk knows it.
QString CaptionOfField(int field)
{
    // Columns and fields are numbered differently, so the column is found by asking each one for
    // its field. A field that no column shows falls back to its own name.
    for (int column = 0; column < FieldCount; ++column)
        if (GridCells::FieldOf(column) == field)
            return QString::fromUtf16(GridColumns[size_t(column)].Caption);
    return FieldName(field);
}

// What --set and --column give: a field named by its caption or its name, and a text.
struct FieldValue {
    // An index that FieldByName has accepted: FieldValues refuses negative ones, so Import can use
    // it as a subscript without testing it again.
    int Field;
    QString Value;
};
// Returns nothing at the first argument it cannot use, after printing the reason, so the caller
// only has to return the exit code. With no arguments given it returns an empty list, which is a
// good result.
std::optional<QList<FieldValue>> FieldValues(const QStringList& given, const QString& option)
{
    QList<FieldValue> out;
    for (const QString& g : given) {
        // The first "=" divides, so the value may hold more of them: "Spec=a=b" gives the text
        // "a=b". "Spec=" is accepted with an empty text, while "=a" has no field name and is
        // refused along with an argument that has no "=".
        const qsizetype eq = g.indexOf(u'=');
        const int field = eq > 0 ? FieldByName(g.first(eq)) : -1;
        if (field < 0) {
            PrintErr(eq > 0 ? u"%1 %2: поля «%3» нет; поле называется заголовком столбца таблицы или своим именем "
                               "(RegNum, Level, DocType, F, I, O, Start, Stop, Create, Ser, Num, Pasp, Spec, Spz, Kw, "
                               "School)."_s.arg(option, g, g.first(eq))
                            : u"После %1 нужно ПОЛЕ=ЗНАЧЕНИЕ, а дано «%2»."_s.arg(option, g));
            return std::nullopt;
        }
        out.append({field, g.sliced(eq + 1)});
    }
    return out;
}

// Records added from a graduates list, then the document saved as `save`
// does. A refused row adds nothing unless the clerk asks for the rest.
int Import(OpenDocument& doc, const Classifiers& c, CliInteraction& ui, const QString& path, const QString& listPath,
           const QList<FieldValue>& sets, const QList<FieldValue>& columns, bool skipRefused, const QString& refusedPath)
{
    // Checked before anything is read: the rows may not replace the list, the document or another register.
    OutputTarget refusedTarget;
    // Without --refused the target stays empty, and its empty Path later tells that no file of
    // refused rows is wanted.
    if (!refusedPath.isEmpty()) {
        refusedTarget = RefusedRowsTarget(refusedPath, listPath, path);
        if (!refusedTarget.Refusal.isEmpty()) {
            PrintErr(refusedTarget.Refusal);
            return 1;
        }
    }
    // Opening and saving the document write "Error.txt" in the current folder, or remove it: never the list itself.
    if (SameFile(listPath, DuplicateReportPath())) {
        PrintErr(u"Файл «%1» — список выпускников, а в этот файл пишется отчет о дубликатах; записи не добавлены: "
                  "переименуйте список."_s.arg(QDir::toNativeSeparators(listPath)));
        return 1;
    }
    // A list that cannot be read throws to main, which prints the message and ends with 1; the
    // document has not been opened at that point.
    const TableRows table = ReadTableFile(listPath);
    if (table.isEmpty()) {
        PrintErr(u"Список \"%1\" пуст: в нем нет даже строки заголовков."_s.arg(QDir::toNativeSeparators(listPath)));
        return 1;
    }
    // The first row is taken as the headers, which is why an empty table had to be turned away
    // above.
    ImportPlan plan = PlanFor(table[0]);
    // A value given for the whole list is the clerk's word over the column its
    // header suggests; a column named by --column over both.
    for (const FieldValue& given : sets) {
        // Column -1 takes away the column suggested by the header, so that the field is left with
        // the fixed value alone.
        plan.SetColumn(given.Field, -1);
        plan.Fixed[size_t(given.Field)] = given.Value;
    }
    for (const FieldValue& given : columns) {
        int column = -1;
        // Both sides go through HeaderKey, so headers are compared by their keys and not letter by
        // letter. When several columns have the same key, the first one is taken.
        for (qsizetype i = 0; i < table[0].size() && column < 0; ++i)
            if (HeaderKey(table[0][i]) == HeaderKey(given.Value))
                column = int(i);
        if (column < 0) {
            PrintErr(u"В списке нет столбца «%1». Заголовки списка: %2."_s.arg(given.Value, table[0].join(u"; "_s)));
            return 1;
        }
        plan.SetColumn(given.Field, column);
    }
    // Looked for only after --set and --column have been applied, since either can supply a field
    // the headers did not. The fields are named together, so the user can mend the call in one go.
    const QList<int> missing = MissingFields(plan);
    if (!missing.isEmpty()) {
        QStringList names;
        for (int field : missing)
            names.append(u"«%1» (%2)"_s.arg(CaptionOfField(field), FieldName(field)));
        PrintErr(u"Записи не добавлены: для полей %1 в списке нет столбца. Укажите столбец (--column ПОЛЕ=ЗАГОЛОВОК) "
                  "или значение для всех строк (--set ПОЛЕ=ЗНАЧЕНИЕ)."_s.arg(names.join(u", "_s)));
        return 1;
    }
    // Opened only now: a list that cannot be read leaves the document's lock alone.
    if (!OpenGivenDocument(doc, c, ui, path))
        return 1;
    // The candidates are built from the list alone and then judged against the records already in
    // the document, so the document has to be open by now. Judging sets Accepted on the rows; the
    // document itself is not changed before the Append loop, and each return until then leaves its
    // records as they were.
    QList<ImportRow> rows = BuildCandidates(table, plan, c);
    JudgeCandidates(doc.DiplomList(), rows, c);
    const qsizetype accepted = AcceptedCount(rows);
    // Printed with --skip-refused as well, so that rows left out are not passed over in silence.
    for (const ImportRow& r : rows)
        if (!r.Accepted)
            PrintErr(RefusalText(r));
    // Written before the document changes, also when nothing is added: the
    // clerk mends those rows and imports them again.
    if (!refusedTarget.Path.isEmpty()) {
        // Caught here and not in main, so the message can add that no records were added. Going on
        // would lose the refused rows the user asked to keep.
        try {
            WriteRefusedRows(refusedTarget.Path, table, rows);
        } catch (const VedarisError& e) {
            PrintErr(e.message() + u" Записи не добавлены."_s);
            return 1;
        }
        PrintErr(u"Отклоненные строки (%1) сохранены в файл \"%2\"."_s.arg(rows.size() - accepted)
                     .arg(QDir::toNativeSeparators(refusedTarget.Path)));
    }
    // Of 10 rows with 2 refused, nothing is added and the code is 1; with --skip-refused the other
    // 8 go on to be appended.
    if (accepted < rows.size() && !skipRefused) {
        PrintErr(u"Записи не добавлены: отклонено строк %1 из %2. Исправьте их или добавьте принятые с "
                  "--skip-refused."_s.arg(rows.size() - accepted).arg(rows.size()));
        return 1;
    }
    // Also reached when the list gave no candidate rows: 0 < 0 is false above. The document is
    // left unsaved, and having nothing to do counts as success.
    if (accepted == 0) {
        PrintErr(u"Добавить нечего: в списке нет принятых строк; документ не изменен."_s);
        return 0;
    }
    // Appends to the open document only; SaveDocument is what writes it, once, after the last
    // line.
    for (const QByteArray& line : AcceptedLines(rows))
        doc.Append(line);
    if (!SaveDocument(doc, c, ui))
        return 1;
    PrintErr(u"Добавлено записей: %1."_s.arg(accepted));
    WriteOut(QDir::toNativeSeparators(doc.CurrentFileName()).toUtf8() + '\n');
    // The bool becomes the exit code: 1 when ShowError was called on the way, even though the
    // records were saved and the path printed.
    return ui.Errors > 0;
}

// A command given the wrong number of files: what it needs, and how it is called.
int CommandUsageError(const QString& text, const QString& usage)
{
    // Shows how this one command is called instead of the whole help, and returns 2 as UsageError
    // does.
    PrintErr(text + u"\nИспользование: vedaris-cli [ПАРАМЕТРЫ] [--] "_s + usage + u"\nСправка: vedaris-cli --help"_s);
    return 2;
}

// Carries one command from arguments to exit code: 0 done, 1 refused or failed, 2 wrong call. The
// call is checked in full first, then the output file, and only then are the classifiers loaded
// and documents opened, so a mistyped call costs no reading and changes nothing. Merge, check and
// import go their own ways; the other commands share one opened document and, apart from show, end
// by printing the path of the result.
int Run(const QStringList& arguments)
{
    // Options stand anywhere until "--"; every argument after it is a file,
    // so a file whose name begins with "-" can still be given.
    QCommandLineParser parser;
    // Makes "-files" mean the same as "--files"; by default Qt would take it as a row of
    // one-letter options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{u"h"_s, u"help"_s});
    const QCommandLineOption version(u"version"_s);
    const QCommandLineOption files(u"files"_s, QString(), u"ПАПКА"_s);
    const QCommandLineOption map(u"map"_s, QString(), u"НАЗВАНИЕ=КОД"_s);
    const QCommandLineOption set(u"set"_s, QString(), u"ПОЛЕ=ЗНАЧЕНИЕ"_s);
    const QCommandLineOption column(u"column"_s, QString(), u"ПОЛЕ=ЗАГОЛОВОК"_s);
    const QCommandLineOption skipRefused(u"skip-refused"_s);
    const QCommandLineOption refused(u"refused"_s, QString(), u"ФАЙЛ"_s);
    parser.addOptions({help, version, files, map, set, column, skipRefused, refused});
    // parse() and not process(): the latter would print Qt's own text and end the program by
    // itself, while here errors come back to be told in Russian with exit code 2.
    if (!parser.parse(arguments)) {
        if (!parser.unknownOptionNames().isEmpty())
            return UsageError(u"Неизвестный параметр «%1»."_s.arg(WrittenOption(arguments, parser.unknownOptionNames().first())));
        const QString error = parser.errorText();
        // The option that lacks its value is recognised by its name inside Qt's error text. What
        // matches none of these ends in the --map message, so a new option that takes a value
        // needs its own branch here.
        return UsageError(error.contains(u"files"_s) ? u"После --files нужна папка."_s
                          : error.contains(u"set"_s) ? u"После --set нужно ПОЛЕ=ЗНАЧЕНИЕ."_s
                          : error.contains(u"column"_s) ? u"После --column нужно ПОЛЕ=ЗАГОЛОВОК."_s
                          : error.contains(u"refused"_s) ? u"После --refused нужно имя файла для отклоненных строк."_s
                                                        : u"После --map нужно \"НАЗВАНИЕ=КОД\" с целым кодом."_s);
    }
    // Answered before the command is looked at, so --help and --version work without one.
    if (parser.isSet(help)) {
        std::fputs(Usage, stdout);
        return 0;
    }
    if (parser.isSet(version)) {
        WriteOut(QByteArrayLiteral("vedaris-cli " VEDARIS_VERSION "\n"));
        return 0;
    }
    const QString filesOption = parser.value(files);
    QHash<QString, qint32> schoolAnswers;
    for (const QString& answer : parser.values(map)) {
        // The last "=" divides here, because a school's name may contain the sign while a code
        // cannot: "A=B=12" answers for the name "A=B" with code 12.
        const qsizetype eq = answer.lastIndexOf(u'=');
        // One empty result stands for no "=", an empty name and a code that is not a whole number,
        // so a single test below covers the three.
        const auto code = eq > 0 ? ParseInt(QStringView(answer).sliced(eq + 1)) : std::nullopt;
        if (!code)
            return UsageError(u"После --map нужно \"НАЗВАНИЕ=КОД\" с целым кодом."_s);
        // A name given twice keeps its last code, as insert() replaces the earlier one.
        schoolAnswers.insert(answer.first(eq), *code);
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.isEmpty())
        return UsageError(u"Не указана команда."_s);
    const QString command = positional.first();
    const QStringList rest = positional.mid(1);
    // A name added here also needs its branch below: the chain at the end treats a command it does
    // not single out as stats.
    static const QStringList commands{u"show"_s, u"check"_s, u"save"_s, u"export"_s, u"stats"_s, u"merge"_s, u"pdf"_s, u"xlsx"_s, u"import"_s};
    if (!commands.contains(command))
        return UsageError(u"Неизвестная команда %1."_s.arg(command));
    const bool withOutput = command == u"pdf" || command == u"xlsx";
    if (command == u"merge" && rest.size() < 2)
        return CommandUsageError(u"Команде merge нужны имя итогового файла и файлы-источники."_s,
                                 u"merge ИТОГ ФАЙЛ1 ФАЙЛ2 ..."_s);
    if (withOutput && (rest.isEmpty() || rest.size() > 2))
        return CommandUsageError(u"Команде %1 нужны файл и, если угодно, имя выходного файла."_s.arg(command),
                                 u"%1 ФАЙЛ [ВЫХОД.%1]"_s.arg(command));
    if (command != u"import" && (parser.isSet(set) || parser.isSet(column) || parser.isSet(skipRefused) || parser.isSet(refused)))
        return UsageError(u"Параметры --set, --column, --skip-refused и --refused — только для команды import."_s);
    if (command == u"import" && rest.size() != 2)
        return CommandUsageError(u"Команде import нужны документ и список выпускников."_s,
                                 u"import ФАЙЛ СПИСОК [--set ПОЛЕ=ЗНАЧЕНИЕ]... [--column ПОЛЕ=ЗАГОЛОВОК]... [--skip-refused] [--refused ОТКАЗЫ.csv]"_s);
    const auto sets = FieldValues(parser.values(set), u"--set"_s);
    const auto givenColumns = FieldValues(parser.values(column), u"--column"_s);
    // FieldValues has already printed what is wrong, so only the code for a wrong call is left to
    // return.
    if (!sets || !givenColumns)
        return 2;
    if (command == u"check" && rest.isEmpty())
        return CommandUsageError(u"Команде check нужны файлы."_s, u"check ФАЙЛ ..."_s);
    // With this test passed, rest holds at least one entry whatever the command, and rest[0] below
    // relies on it.
    if (command != u"merge" && command != u"check" && command != u"import" && !withOutput && rest.size() != 1)
        return CommandUsageError(u"Команде %1 нужен один файл."_s.arg(command), u"%1 ФАЙЛ"_s.arg(command));

#ifndef VEDARIS_REPORT
    // Handed over only after the call has been checked, so wrong usage is told here. The helper
    // gets the original arguments, options included, and parses them again.
    if (withOutput)
        return HandOverToReport(arguments);
#endif
    // What the command writes is weighed before anything is read: never over
    // the document, its copies or another register.
    const QString path = QDir::current().absoluteFilePath(rest[0]);
    QString output;
    // Stays empty for commands whose target is not weighed here; import checks its file of refused
    // rows itself.
    std::optional<OutputKind> outputKind;
    if (command == u"export") {
        outputKind = OutputKind::Exchange;
        output = ExportPathOf(path);
    } else if (command == u"stats") {
        outputKind = OutputKind::Statistics;
        output = StatisticReportPathOf(path);
    }
#ifdef VEDARIS_REPORT
    else if (withOutput) {
        outputKind = command == u"pdf" ? OutputKind::Pdf : OutputKind::Xlsx;
        output = rest.size() > 1 ? rest[1] : BesideDocument(path, command);
    }
#endif
    if (outputKind) {
        const OutputTarget target = CheckOutputTarget(output, GuardedFilesOf(path), *outputKind);
        if (!target.Refusal.isEmpty()) {
            PrintErr(target.Refusal);
            return 1;
        }
        // The checked path may differ from the one given, so pdf and xlsx must write to this one.
        output = target.Path;
    }
    const QString filesFolder = ChooseFilesFolder(DefaultFilesFolderChoice(filesOption));
    CliInteraction ui;
    // Set before anything is read, because ReconcileSchool looks here when a document names a
    // school the classifier does not have.
    ui.SchoolAnswers = schoolAnswers;
    ColumnVisibility columns;
    const Classifiers c = LoadClassifiers(filesFolder, ui, columns);
    if (command == u"merge") {
        QStringList sources;
        for (const QString& f : rest.mid(1))
            sources.append(QDir::current().absoluteFilePath(f));
        // The sources are made absolute, but the result's name is passed as the user wrote it: by
        // the help text it belongs in the first source's folder, not the current one.
        const MergeOutcome out = MergeFiles(c, ui, sources, rest[0]);
        if (!out.Written)
            return 1;
        if (!out.FormerCopy.isEmpty())
            PrintErr(FormerCopyText(out.ResultPath, out.FormerCopy));
        WriteOut(QDir::toNativeSeparators(out.ResultPath).toUtf8() + '\n');
        // A merge that was cut short still has its file written and its path printed above, but
        // ends with 1 so that a script notices.
        return out.CutShort.isEmpty() && ui.Errors == 0 ? 0 : 1;
    }
    if (command == u"check")
        return Check(c, ui, rest);
    OpenDocument doc;
    // A save writes the document: it holds the lock, and one another program holds is refused.
    doc.SetLocking(command == u"save" || command == u"import");
    if (command == u"import")
        return Import(doc, c, ui, path, QDir::current().absoluteFilePath(rest[1]), *sets, *givenColumns,
                      parser.isSet(skipRefused), parser.value(refused));
    if (!OpenGivenDocument(doc, c, ui, path))
        return 1;
    if (command == u"show") {
        const int shown = Show(doc, c);
        return shown != 0 ? shown : ui.Errors > 0;
    }
    QString result;
    if (command == u"save") {
        if (!SaveDocument(doc, c, ui))
            return 1;
        result = doc.CurrentFileName();
    } else if (withOutput) {
#ifdef VEDARIS_REPORT
        result = output;
        const GridView all = GridView::WholeDocument(doc);
        if (command == u"pdf")
            WriteRegisterPdf(result, doc, c, all, HeadingOf(doc, c, QDate::currentDate()), ui);
        else
            WriteXlsx(result, doc, c, all, ui);
#endif
    } else if (command == u"export") {
        // Export and statistics are not handed the output path checked above: that check only
        // serves to refuse early, and the path printed is the one these functions return.
        result = ExportToXml(doc, c, ui);
        if (result.isEmpty()) {
            PrintErr(u"Ошибка!! Экспорт не выполнен"_s);
            return 1;
        }
    } else {
        result = StatisticReport(doc, c, ui, QDateTime::currentDateTime());
    }
    WriteOut(QDir::toNativeSeparators(result).toUtf8() + '\n');
    return ui.Errors > 0;
}

} // namespace

// Sets up the process, creates the application, and runs the command inside a try, so that a
// VedarisError or exhausted memory ends in a message and exit code 1. The application has to exist
// before Run, which takes its arguments from it, and so the search for "pdf" must go through the
// raw argv. It looks at every position, since options may stand before the command.
int main(int argc, char** argv)
{
    PrepareProcess();
    std::unique_ptr<QCoreApplication> app;
#ifdef VEDARIS_REPORT
    // Pages are laid out with fonts, which only an application with a
    // platform has; the command line has no windows, so none are shown.
    if (std::any_of(argv + 1, argv + argc, [](const char* a) { return std::strcmp(a, "pdf") == 0; })) {
        // Set before the application is constructed, because that is when Qt chooses its platform
        // plugin; this one needs no display.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // The platform's notes (no runtime folder and the like) are no news to the user.
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type == QtCriticalMsg || type == QtFatalMsg)
                PrintErr(text);
        });
        app = std::make_unique<QGuiApplication>(argc, argv);
    }
#endif
    // Taken by every other command, xlsx among them, and by builds without the report part.
    if (!app)
        app = std::make_unique<QCoreApplication>(argc, argv);
    SetProgramName();
    PrepareMainThread();
    try {
        // Inside the try, so that a VedarisError from it is shown like any other, and before Run,
        // whose commands decode cp1251 text.
        cp1251::EnsureAvailable();
        return Run(app->arguments());
    } catch (const VedarisError& e) {
        // The CliInteraction of Run is destroyed by the time this handler runs, so a temporary one
        // prints the message; going through ShowMessage also mends the LF CR line breaks.
        CliInteraction().ShowMessage(e.message());
        return 1;
    } catch (const std::bad_alloc&) {
        CliInteraction().ShowMessage(OutOfMemoryText());
        return 1;
    }
}
