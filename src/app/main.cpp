// vedaris: the desktop program.
#include "classifiers/ClassifierFiles.h"
#include "core/Cp1251.h"
#include "core/VedarisError.h"
#include "ui/AboutUnit.h"
#include "ui/GuiInteraction.h"
#include "ui/MainUnit.h"

#include <QApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QTranslator>

#include <new>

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

} // namespace

int main(int argc, char** argv)
{
    Application app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ведарис"));
    // Qt's own dialogs (files, questions) speak Russian like the rest of the program.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    QTranslator qtTexts;
    if (qtTexts.load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTexts);
    GuiInteraction ui;
    app.Ui = &ui;
    try {
        vedaris::cp1251::EnsureAvailable();
    } catch (const vedaris::VedarisError& e) {
        ui.ShowError(e.message());
        return 1;
    }

    // The About box first, then the reference data; without a mandatory
    // classifier the program cannot go on.
    TAboutForm about;
    about.exec();
    const QString programFolder = QCoreApplication::applicationDirPath();
    vedaris::ColumnVisibility columns = vedaris::AllColumnsVisible();
    vedaris::Classifiers classifiers;
    try {
        classifiers = vedaris::LoadClassifiers(programFolder + QStringLiteral("/Files/"), ui, columns);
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
    window.show();
    return app.exec();
}
