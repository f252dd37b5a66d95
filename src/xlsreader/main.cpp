// vedaris-xls: reads spreadsheets for the program in a process of its own,
// so that a damaged file that crashes or hangs a reading library, or a
// hostile one that would take the memory, ends only this helper.
//   vedaris-xls FILE.xls           the reference spreadsheet "MEKOspec.xls"
//   vedaris-xls --table FILE       the first sheet of a .xls, .xlsx or .ods list
// The sheet goes to standard output packed; a failure is a message on
// standard error, exit 1.
#include "base/TextFile.h"
#include "base/VedarisError.h"
#include "classifiers/TableFile.h"
#include "xlsreader/FreexlSheet.h"
#include "xlsreader/ZipSheet.h"

#include <QFileInfo>

#include <QCoreApplication>

#include <cstdio>
#include <new>

#include <sys/resource.h>

using namespace Qt::StringLiterals;

namespace {

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
#define VEDARIS_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VEDARIS_SANITIZED 1
#endif

// A damaged file must not make the library take the machine's memory; a real
// sheet needs a few megabytes. Sanitizers reserve far more address space.
void LimitMemory()
{
#ifndef VEDARIS_SANITIZED
    const rlim_t limit = rlim_t(2) << 30;
    const rlimit r{limit, limit};
    setrlimit(RLIMIT_AS, &r);
#endif
}

int Say(const QString& message)
{
    const QByteArray text = message.toUtf8() + '\n';
    std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    LimitMemory();
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool table = args.size() == 3 && args[1] == u"--table";
    if (args.size() != 2 && !table)
        return Say(u"Использование: vedaris-xls ФАЙЛ.xls | vedaris-xls --table ФАЙЛ.xls|.xlsx|.ods"_s);
    const QString path = args.constLast();
    try {
        QByteArray packed;
        if (!table) {
            packed = vedaris::PackSpecSheet(vedaris::ReadSpecSpreadsheetInProcess(path));
        } else {
            const QString extension = QFileInfo(path).suffix().toLower();
            packed = vedaris::PackTable(vedaris::IsZipFile(path) ? vedaris::ReadZipWorkbookInProcess(path)
                                        : extension == u"xlsx"       ? vedaris::ReadXlsxInProcess(path)
                                        : extension == u"ods"        ? vedaris::ReadOdsInProcess(path)
                                                                     : vedaris::ReadXlsTableInProcess(path));
        }
        if (std::fwrite(packed.constData(), 1, size_t(packed.size()), stdout) != size_t(packed.size()) ||
            std::fflush(stdout) != 0)
            return Say(u"Не удалось передать прочитанную книгу"_s);
        return 0;
    } catch (const vedaris::VedarisError& e) {
        return Say(e.message());
    } catch (const std::bad_alloc&) {
        return Say(vedaris::FileErrorText(u"прочитать"_s, path,
                                          u"недостаточно памяти; файл, видимо, повреждён"_s));
    }
}
