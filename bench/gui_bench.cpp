// Times the main window on a large document: open to first paint, and a sort
// by clicking a column header. Usage: vedaris-gui-bench FILES_FOLDER DOCUMENT
#include "classifiers/ClassifierFiles.h"
#include "base/UserInteraction.h"
#include "ui/DiplomTableModel.h"
#include "ui/MainUnit.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>

#include <cstdio>

using namespace Qt::StringLiterals;

using namespace vedaris::ui;

namespace {

// Answers the file dialog with the document and stays silent otherwise.
class BenchInteraction : public vedaris::UserInteraction {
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
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: vedaris-gui-bench FILES_FOLDER DOCUMENT\n");
        return 2;
    }
    BenchInteraction ui;
    ui.File = QString::fromLocal8Bit(argv[2]);
    vedaris::ColumnVisibility columns;
    vedaris::Classifiers c = vedaris::LoadClassifiers(QString::fromLocal8Bit(argv[1]), ui, columns);
    TMainForm w(c, columns, ui, QDir::tempPath());
    w.show();
    QApplication::processEvents();

    QElapsedTimer t;
    t.start();
    w.OpenFileButtonClick();
    w.grab(); // the first paint of the filled grid
    const double open = t.elapsed() / 1000.0;
    t.restart();
    w.Grid()->horizontalHeader()->setSortIndicator(3, Qt::AscendingOrder); // as a header click does
    w.grab();
    const double sort = t.elapsed() / 1000.0;
    t.restart();
    w.findChild<QLineEdit*>(u"Edit1"_s)->setText(u"нет такого текста"_s);
    w.SearchButtonClick(); // nothing found: every visible cell read twice
    const double search = t.elapsed() / 1000.0;
    std::printf("records %lld  open-to-first-paint %.2f s  sort by surname %.2f s  search finding nothing %.2f s\n",
                static_cast<long long>(w.Model()->rowCount()), open, sort, search);
    return 0;
}
