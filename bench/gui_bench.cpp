// Times the main window on a large document: open to the first paint, a sort
// by a column header, a search that finds nothing, the first save, a save
// after one edit and the error check; then the peak memory against the file size. The document
// is copied to a scratch folder first, so the save leaves it alone.
//   vedaris-gui-bench FILES_FOLDER DOCUMENT
#include "classifiers/ClassifierFiles.h"
#include "core/SchoolInteraction.h"
#include "ui/DiplomTableModel.h"
#include "ui/MainUnit.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>

#include <cstdio>

#include <sys/resource.h>

using namespace Qt::StringLiterals;

using namespace vedaris::ui;

namespace {

// Answers the file dialog with the document and stays silent otherwise.
class BenchInteraction : public vedaris::SchoolInteraction {
public:
    QString File;
    void ShowMessage(const QString& text) override { std::fprintf(stderr, "%s\n", text.toUtf8().constData()); }
    bool AskYesNo(const QString&, bool) override { return false; }
    std::optional<QString> InputText(const QString&, const QString&, const QString&) override { return std::nullopt; }
    QString OpenFileName(const QString&, const QString&) override { return File; }
    QStringList OpenFileNames(const QString&, const QString&) override { return {File}; }
    void ShowWait(const QString&) override {}
    void SetProgress(int) override {}
    void HideWait() override {}
    void ShellOpen(const QString&, const QString&) override {}
    std::optional<qint32> ReconcileSchool(const vedaris::Classifiers&, const QString&, const QString&, const QDate&) override
    {
        return std::nullopt;
    }
    bool EditSchoolAttributes(vedaris::Classifiers&) override { return false; }
};

} // namespace

int main(int argc, char** argv)
{
    vedaris::GiveBackFreedTops(); // as the program does
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: vedaris-gui-bench FILES_FOLDER DOCUMENT\n");
        return 2;
    }
    QTemporaryDir scratch;
    const QString source = QString::fromLocal8Bit(argv[2]);
    BenchInteraction ui;
    ui.File = scratch.filePath(QFileInfo(source).fileName());
    if (!QFile::copy(source, ui.File)) {
        std::fprintf(stderr, "cannot copy %s\n", argv[2]);
        return 1;
    }
    const QString filesFolder = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    QDir::setCurrent(scratch.path()); // the reports go there
    vedaris::ColumnVisibility columns;
    vedaris::Classifiers c = vedaris::LoadClassifiers(filesFolder, ui, columns);
    TMainForm w(c, columns, ui, scratch.path());
    w.show();
    QApplication::processEvents();

    // The peak of each step and what is held after it: VmHWM and VmRSS of
    // /proc, the peak set back after each read (Linux).
    QStringList peaks;
    const auto stepPeak = [&](const char* step) {
        QFile status(u"/proc/self/status"_s);
        if (!status.open(QIODevice::ReadOnly))
            return;
        QString peak, now;
        for (const QByteArray& line : status.readAll().split('\n')) {
            const QString mb = QString::number(line.mid(6).trimmed().chopped(3).toLongLong() / 1024);
            if (line.startsWith("VmHWM:"))
                peak = mb;
            else if (line.startsWith("VmRSS:"))
                now = mb;
        }
        peaks.append(u"%1 %2/%3"_s.arg(QString::fromLatin1(step), peak, now));
        QFile reset(u"/proc/self/clear_refs"_s);
        if (reset.open(QIODevice::WriteOnly))
            reset.write("5");
    };
    QElapsedTimer t;
    const char* const steps[] = {"open", "sort", "search", "first save", "edit", "save", "check", "record check"};
    int stepNo = 0;
    // After each step the window is left idle a moment, as the clerk looks
    // at the grid; what it does then (giving memory back) is not timed.
    const auto lap = [&] {
        const double s = t.elapsed() / 1000.0;
        QElapsedTimer idle;
        idle.start();
        while (idle.elapsed() < 500)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        stepPeak(steps[std::min(stepNo++, 7)]);
        t.restart();
        return s;
    };
    stepPeak("start");
    t.start();
    w.OpenFileButtonClick();
    w.grab(); // the first paint of the filled grid
    const double open = lap();
    w.Grid()->horizontalHeader()->setSortIndicator(3, Qt::AscendingOrder); // as a header click does
    w.grab();
    const double sort = lap();
    w.findChild<QLineEdit*>(u"Edit1"_s)->setText(u"нет такого текста"_s);
    w.SearchButtonClick(); // nothing found: every visible cell read
    const double search = lap();
    // The first save cleans what the file brought; then one record edited, as
    // the editor's OK leaves it, and saved again.
    w.SaveFileButtonClick();
    const double firstSave = lap();
    const QByteArray edited = w.Document().DiplomList()[0].toByteArray();
    w.Document().Replace(0, edited);
    lap();
    w.SaveFileButtonClick();
    const double save = lap();
    w.ErrorCheckClick();
    const double check = lap();
    // The check of every record, held against the error check just before it.
    w.RecordCheckClick();
    const double recordCheck = lap();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double peakMb = usage.ru_maxrss / 1024.0;
    const double fileMb = QFileInfo(ui.File).size() / 1048576.0;
    std::printf("records %lld  open %.3f s  header sort %.3f s  search miss %.3f s  first save %.3f s  "
                "save after one edit %.3f s  error check %.3f s  record check %.3f s  peak memory %.0f MB = %.2f x the file\n",
                static_cast<long long>(w.Model()->rowCount()), open, sort, search, firstSave, save, check, recordCheck, peakMb,
                peakMb / fileMb);
    std::printf("  memory of each step, peak/after, MB: %s\n", qPrintable(peaks.join(u", "_s)));
    return 0;
}
