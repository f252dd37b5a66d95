// Runs one command of the main window on a document, for the out-of-memory
// walk (tests/cli/oom.sh), which starts it under an address-space limit: the
// file dialogs answer with the given paths, and whatever the window shows
// goes to stderr.
//   vedaris-window-command FILES DOCUMENT open|save|print|pdf|xlsx [OUTPUT]
// Exit codes: 0 the command did its work; 1 it said that memory ran out and
// left the open document as it was; 3 the window or the document could not
// be made ready before the command (memory ran out there); 2 a usage error;
// 4 another error was shown; 5 a failed command changed the open document.
#include "base/ProgramData.h"
#include "classifiers/ClassifierFiles.h"
#include "base/VedarisError.h"
#include "core/SchoolInteraction.h"
#include "ui/MainUnit.h"

#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>

using namespace Qt::StringLiterals;
using namespace vedaris;

namespace {

class WalkInteraction : public SchoolInteraction {
public:
    QString Document, Output;
    bool OutOfMemory = false;
    bool OtherError = false;

    void ShowMessage(const QString& text) override { Say("message", text); }
    void ShowError(const QString& text) override
    {
        // A grid that had no room for its sort or rows says so; the command did its work.
        if (text == OutOfMemoryText())
            OutOfMemory = true;
        else if (!text.startsWith(u"Недостаточно памяти"_s))
            OtherError = true;
        Say("error", text);
    }
    bool AskYesNo(const QString& text, bool) override
    {
        Say("question (no)", text);
        return false;
    }
    std::optional<QString> InputText(const QString&, const QString&, const QString&) override { return std::nullopt; }
    QString OpenFileName(const QString&, const QString&) override { return Document; }
    QStringList OpenFileNames(const QString&, const QString&) override { return {Document}; }
    QString SaveFileName(const QString&, const QString&, const QString&) override { return Output; }
    void ShowWait(const QString&) override {}
    void SetProgress(int) override {}
    void HideWait() override {}
    void ShellOpen(const QString&, const QString&) override {}
    std::optional<qint32> ReconcileSchool(const Classifiers&, const QString&, const QString&, const QDate&) override
    {
        return std::nullopt;
    }
    bool EditSchoolAttributes(Classifiers&) override { return false; }

private:
    static void Say(const char* kind, const QString& text)
    {
        std::fprintf(stderr, "%s: %s\n", kind, text.toUtf8().constData());
    }
};

// Until the window is up, a fatal note of Qt (no platform plugin, say) is a
// start that failed, not a command.
bool Started = false;

} // namespace

int main(int argc, char** argv)
{
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtFatalMsg && !Started) {
            std::fprintf(stderr, "start failed: %s\n", text.toLocal8Bit().constData());
            std::_Exit(3);
        }
        if (type == QtCriticalMsg || type == QtFatalMsg)
            std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    });
    if (argc < 4)
        return 2;
    const QByteArray command = argv[3];
    WalkInteraction shown;
    Classifiers c;
    ColumnVisibility columns;
    std::unique_ptr<QApplication> app;
    std::unique_ptr<ui::TMainForm> window; // gone first: it holds the others
    try {
        PrepareProcess(); // as the program does
        GiveBackFreedTops();
        app = std::make_unique<QApplication>(argc, argv);
        shown.Document = QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath();
        shown.Output = argc > 4 ? QFileInfo(QString::fromLocal8Bit(argv[4])).absoluteFilePath() : QString();
        c = LoadClassifiers(QString::fromLocal8Bit(argv[1]), shown, columns);
        window = std::make_unique<ui::TMainForm>(c, columns, shown, QFileInfo(shown.Document).absolutePath());
        // The print dialog prints to the output file; no other dialog is accepted.
        window->ExecDialog = [&shown](QDialog& dialog) {
            auto* print = qobject_cast<QPrintDialog*>(&dialog);
            if (!print)
                return int(QDialog::Rejected);
            print->printer()->setOutputFormat(QPrinter::PdfFormat);
            print->printer()->setOutputFileName(shown.Output);
            return int(QDialog::Accepted);
        };
        Started = true;
        window->OpenFileButtonClick();
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "start failed: out of memory\n");
        return 3;
    } catch (const VedarisError& e) {
        std::fprintf(stderr, "start failed: %s\n", e.what());
        return 3;
    }
    if (shown.OtherError)
        return 4;
    const bool opened = window->Document().IsOpen() && !shown.OutOfMemory;
    if (!opened && !shown.OutOfMemory)
        return 4; // not opened, and nothing said why
    if (command == "open") {
        if (opened)
            std::fprintf(stdout, "records: %lld\n", static_cast<long long>(window->Document().DiplomList().size()));
        return opened ? 0 : 1;
    }
    if (!opened)
        return 3;
    // What is open before the command; a failed one must leave it so.
    LineStore before;
    try {
        before = window->Document().DiplomList();
    } catch (const std::bad_alloc&) {
        return 3;
    }
    const bool modifiedBefore = window->Document().Modified();
    if (command == "save")
        window->SaveFileButtonClick();
    else if (command == "print")
        window->PrintButtonClick();
    else if (command == "pdf")
        window->PdfItClick();
    else if (command == "xlsx")
        window->ExcelItClick();
    else
        return 2;
    if (shown.OtherError)
        return 4;
    if (!shown.OutOfMemory)
        return 0;
    if (window->Document().DiplomList() != before || window->Document().Modified() != modifiedBefore)
        return 5;
    return 1;
}
