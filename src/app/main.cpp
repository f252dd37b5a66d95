// vedaris: the desktop program.
#include "classifiers/ClassifierFiles.h"
#include "base/Cp1251.h"
#include "base/HandOverMessage.h"
#include "base/VedarisError.h"
#include "ui/AboutUnit.h"
#include "base/ProgramData.h"
#include "ui/GuiInteraction.h"
#include "ui/HandOver.h"
#include "ui/MainUnit.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QTimer>
#include <QTranslator>

#include <cstdio>
#include <cstring>
#include <new>

using namespace Qt::StringLiterals;

using namespace vedaris::ui;

namespace {

// The last net under every window's commands: Qt cannot carry an exception
// through its event loop, so one that a dialog did not catch becomes a
// message here instead of ending the program and its unsaved work.
class Application : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const vedaris::VedarisError& e) {
            Report(e.message());
        } catch (const std::bad_alloc&) {
            Report(vedaris::OutOfMemoryText());
        }
        return false;
    }

    // The program's own interaction, so that the message comes over its wait window.
    GuiInteraction* Ui = nullptr;

private:
    void Report(const QString& text)
    {
        if (Ui)
            Ui->ShowError(text);
        else
            GuiInteraction().ShowError(text);
    }
};

// The command line: `vedaris [--files ПАПКА] [ФАЙЛ]`, with help and version.
struct Arguments {
    QCommandLineParser Parser;
    QCommandLineOption Files{u"files"_s, u"Папка классификаторов."_s, u"ПАПКА"_s};
    Arguments()
    {
        Parser.setApplicationDescription(u"Ведарис: реестр выданных документов об образовании."_s);
        Parser.addHelpOption();
        Parser.addVersionOption();
        Parser.addOption(Files);
        Parser.addPositionalArgument(u"ФАЙЛ"_s, u"Документ (.diplom, .xml, .kmFL), который открыть."_s,
                                     u"[ФАЙЛ]"_s);
    }
};

void InstallQtTranslation(QTranslator& texts)
{
    // Qt's own dialogs (files, questions) speak Russian like the rest of the program.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    if (texts.load(QLocale(), u"qtbase"_s, u"_"_s, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&texts);
}

// --help and --version print and end before any window: they work without a display.
bool OnlyText(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        for (const char* o : {"-h", "--help", "--help-all", "-v", "--version"})
            if (std::strcmp(argv[i], o) == 0)
                return true;
    return false;
}

// The given file's own bytes: Qt's reading of the command line turns bytes
// that are no text into "�", which would name another file.
QByteArray GivenArgument(int argc, char** argv, const QString& given)
{
    for (int i = argc - 1; i > 0; --i)
        if (QString::fromLocal8Bit(argv[i]) == given)
            return QByteArray(argv[i]);
    return QFile::encodeName(given);
}

} // namespace

int main(int argc, char** argv)
{
    if (OnlyText(argc, argv)) {
        QCoreApplication text(argc, argv);
        vedaris::SetProgramName();
        QTranslator qtTexts;
        InstallQtTranslation(qtTexts);
        Arguments args;
        args.Parser.process(text);
        return 0;
    }
    vedaris::PrepareProcess();
    vedaris::GiveBackFreedTops();
    Application app(argc, argv);
    vedaris::SetProgramName();
    vedaris::PrepareMainThread();
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(u":/icons/vedaris-%1.png"_s.arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);
    QTranslator qtTexts;
    InstallQtTranslation(qtTexts);
    Arguments args;
    QCommandLineParser& parser = args.Parser;
    const QCommandLineOption& filesOption = args.Files;
    parser.process(app);
    if (parser.positionalArguments().size() > 1) {
        std::fputs("Укажите не более одного файла.\n", stderr);
        return 2;
    }
    const QByteArray given = parser.positionalArguments().isEmpty()
                                 ? QByteArray()
                                 : vedaris::handover::AbsoluteLocalPath(
                                       GivenArgument(argc, argv, parser.positionalArguments().first()));
    // A double-click while the program is open: the open program takes the
    // file, or says why not; this start ends either way.
    if (!given.isEmpty()) {
        const HandOverOutcome handedOver = HandOverToRunning(given);
        if (handedOver.Result == HandOverResult::Taken)
            return 0;
        if (handedOver.Result == HandOverResult::Refused) {
            std::fputs((handedOver.Reason + u'\n').toLocal8Bit().constData(), stderr);
            GuiInteraction().ShowError(handedOver.Reason);
            return 1;
        }
    }

    GuiInteraction ui;
    app.Ui = &ui;
    try {
        vedaris::cp1251::EnsureAvailable();
    } catch (const vedaris::VedarisError& e) {
        ui.ShowError(e.message());
        return 1;
    }

    // From here on a second start hands its file over: while the About box and
    // the reference data hold the start, the files wait for the window in turn.
    QStringList early;
    HandOverServer handOver;
    handOver.Take = [&early](const QString& path) {
        if (QString refusal = GivenFileKindRefusal(path); !refusal.isEmpty())
            return refusal;
        early.append(path);
        return QString();
    };
    handOver.Listen();

    // The About box first, then the reference data; without a mandatory
    // classifier the program cannot go on.
    TAboutForm about;
    about.exec();
    vedaris::ColumnVisibility columns = vedaris::AllColumnsVisible();
    vedaris::Classifiers classifiers;
    try {
        const QString files = vedaris::ChooseFilesFolder(vedaris::DefaultFilesFolderChoice(parser.value(filesOption)));
        classifiers = vedaris::LoadClassifiers(files, ui, columns);
    } catch (const vedaris::VedarisError& e) {
        ui.ShowError(e.message());
        return 0;
    }

    // New creates its file in the user's documents folder until a file dialog picks another.
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty() || !QDir().mkpath(documents))
        documents = QDir::currentPath();
    TMainForm window(classifiers, columns, ui, documents);
    ui.SetParent(&window);
    handOver.Take = [&window](const QString& path) { return window.TakeGivenFile(path); };
    window.show();
    QTimer::singleShot(0, &window, [&window, &ui, given, early = std::move(early)] {
        // A name that is no text is refused here as the running program refuses it.
        if (!given.isEmpty()) {
            if (const QString problem = vedaris::handover::PathNameProblem(given); !problem.isEmpty())
                ui.ShowMessage(problem);
            else
                window.OpenGivenFile(QFile::decodeName(given));
        }
        // Then those handed over while the program was starting, in turn.
        for (const QString& path : early)
            window.OpenGivenFile(path);
    });
    return app.exec();
}
