// vedaris-cli: the register commands without windows.
#include "cli/CliInteraction.h"

#include "classifiers/ClassifierFiles.h"
#include "core/Cp1251.h"
#include "core/DocumentFile.h"
#include "core/GridFill.h"
#include "core/VedarisError.h"
#include "exchange/Statistics.h"
#include "exchange/XmlExchange.h"

#include <QCoreApplication>
#include <QDir>
#include <QStringList>

#include <cstdio>

using namespace vedaris;

namespace {

const char Usage[] =
    "Использование: vedaris-cli [--files ПАПКА] КОМАНДА ...\n"
    "\n"
    "  --files ПАПКА   папка классификаторов (по умолчанию Files рядом с программой)\n"
    "\n"
    "Команды:\n"
    "  show ФАЙЛ       открыть документ и вывести таблицу: строка на запись,\n"
    "                  16 ячеек через табуляцию, UTF-8\n"
    "  save ФАЙЛ       открыть документ и сохранить его, как команда «Сохранить»;\n"
    "                  выводит путь сохраненного файла\n"
    "  export ФАЙЛ     записать рядом с документом файл обмена Export_ИМЯ.xml;\n"
    "                  выводит его путь\n"
    "  stats ФАЙЛ      записать в текущую папку отчет-статистику _ИМЯ.txt;\n"
    "                  выводит его путь\n"
    "\n"
    "Коды выхода: 0 — выполнено, 1 — отказ или ошибка, 2 — неверный вызов.\n";

int UsageError(const QString& text)
{
    PrintErr(text);
    std::fputs(Usage, stderr);
    return 2;
}

void WriteOut(const QByteArray& bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
}

int Show(const OpenDocument& doc, const Classifiers& c)
{
    const GridCells cells(c);
    QByteArray out;
    out.reserve(1 << 21);
    for (const QByteArray& line : doc.DiplomList) {
        cells.AppendRowUtf8(out, SplitRecord(line));
        if (out.size() >= (1 << 20)) {
            WriteOut(out);
            out.truncate(0); // keeps the block: clear() would free it
        }
    }
    WriteOut(out);
    return 0;
}

int Run(const QStringList& args)
{
    QString filesFolder = QCoreApplication::applicationDirPath() + QStringLiteral("/Files/");
    qsizetype i = 0;
    for (; i < args.size() && args[i].startsWith(u'-'); ++i) {
        if (args[i] == u"--help" || args[i] == u"-h") {
            std::fputs(Usage, stdout);
            return 0;
        }
        if (args[i] == u"--files") {
            if (++i >= args.size())
                return UsageError(QStringLiteral("После --files нужна папка."));
            filesFolder = QDir(args[i]).absolutePath() + u'/';
            continue;
        }
        return UsageError(QStringLiteral("Неизвестный параметр %1.").arg(args[i]));
    }
    if (i >= args.size())
        return UsageError(QStringLiteral("Не указана команда."));
    const QString command = args[i++];
    const QStringList rest = args.mid(i);
    static const QStringList commands{u"show"_qs, u"save"_qs, u"export"_qs, u"stats"_qs};
    if (!commands.contains(command))
        return UsageError(QStringLiteral("Неизвестная команда %1.").arg(command));
    if (rest.size() != 1)
        return UsageError(QStringLiteral("Команде %1 нужен один файл.").arg(command));

    CliInteraction ui;
    ColumnVisibility columns;
    const Classifiers c = LoadClassifiers(filesFolder, ui, columns);
    OpenDocument doc;
    if (!OpenDocumentFile(doc, c, ui, QDir::current().absoluteFilePath(rest[0])))
        return 1;
    if (command == u"show")
        return Show(doc, c);
    QString result;
    if (command == u"save") {
        SaveDocument(doc, c, ui);
        result = doc.CurrentFileName;
    } else if (command == u"export") {
        result = ExportToXml(doc, c, ui);
        if (result.isEmpty()) {
            PrintErr(QStringLiteral("Ошибка!! Экспорт не выполнен"));
            return 1;
        }
    } else {
        result = StatisticReport(doc, c, ui, QDateTime::currentDateTime());
    }
    WriteOut(QDir::toNativeSeparators(result).toUtf8() + '\n');
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    args.removeFirst();
    try {
        cp1251::EnsureAvailable();
        return Run(args);
    } catch (const VedarisError& e) {
        CliInteraction().ShowMessage(e.message());
        return 1;
    }
}
