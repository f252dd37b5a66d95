#include "ui/GuiInteraction.h"

#include "base/VedarisError.h"
#include "classifiers/ClassifierFiles.h"

#include "ui/ChangeSchoolNameUnit.h"
#include "ui/SchoolLevelUnit.h"
#include "ui/ShellOpen.h"
#include "ui/WaitUnit.h"

#include <QApplication>

#include <algorithm>
#include <cstdlib>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace vedaris::ui {

namespace {

void ShowBox(QWidget* parent, QMessageBox::Icon icon, const QString& text)
{
    QMessageBox box(icon, u"Ведарис"_s, text, QMessageBox::Ok, parent);
    // The text can be selected and copied: clerks pass error texts on.
    box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    box.exec();
}

} // namespace

void GuiInteraction::RememberFolder(const QString& file)
{
    if (file.isEmpty())
        return;
    ChosenFolder = QFileInfo(file).absolutePath();
    QDir::setCurrent(ChosenFolder);
}

GuiInteraction::GuiInteraction(QWidget* parent) : Parent(parent)
{
    SinceTurn.start();
}

GuiInteraction::~GuiInteraction()
{
    if (Wait && !Wait->parent())
        delete Wait;
}

void GuiInteraction::SetParent(QWidget* parent)
{
    Parent = parent;
}

// A question or message shown while the wait window is up would sit behind
// it (the wait window stays on top): it steps aside for the time being.
class WaitAside {
public:
    explicit WaitAside(TWaitForm* wait) : Wait(wait && wait->isVisible() ? wait : nullptr)
    {
        if (Wait)
            Wait->hide();
    }
    ~WaitAside()
    {
        if (Wait)
            Wait->show();
    }

private:
    QPointer<TWaitForm> Wait;
};

void GuiInteraction::ShowMessage(const QString& text)
{
    WaitAside aside(Wait);
    ShowBox(Parent, QMessageBox::Information, text);
}

void GuiInteraction::ShowError(const QString& text)
{
    WaitAside aside(Wait);
    ShowBox(Parent, QMessageBox::Critical, text);
}

bool GuiInteraction::AskYesNo(const QString& text, bool defaultYes)
{
    WaitAside aside(Wait);
    return QMessageBox::question(Parent, u"Ведарис"_s, text, QMessageBox::Yes | QMessageBox::No,
                                 defaultYes ? QMessageBox::Yes : QMessageBox::No) == QMessageBox::Yes;
}

UserInteraction::Answer GuiInteraction::AskYesNoCancel(const QString& text)
{
    WaitAside aside(Wait);
    QMessageBox box(QMessageBox::Question, u"Ведарис"_s, text,
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, Parent);
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::Cancel); // Esc and the close box keep everything as it is
    switch (box.exec()) {
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    default: return Answer::Cancel;
    }
}

int GuiInteraction::AskChoice(const QString& text, const QStringList& answers)
{
    WaitAside aside(Wait);
    QMessageBox box(QMessageBox::Warning, u"Ведарис"_s, text, QMessageBox::NoButton, Parent);
    QList<QAbstractButton*> buttons;
    for (qsizetype i = 0; i < answers.size(); ++i) {
        // The first is what Enter means, the last the way out of Esc and the close box.
        const auto role = i == answers.size() - 1 ? QMessageBox::RejectRole : QMessageBox::AcceptRole;
        buttons.append(box.addButton(answers[i], role));
    }
    box.setDefaultButton(qobject_cast<QPushButton*>(buttons.value(0)));
    box.setEscapeButton(buttons.value(buttons.size() - 1));
    box.exec();
    const qsizetype chosen = buttons.indexOf(box.clickedButton());
    return int(chosen < 0 ? answers.size() - 1 : chosen);
}

std::optional<QString> GuiInteraction::InputText(const QString& caption, const QString& prompt, const QString& initial)
{
    QInputDialog dialog(Parent);
    dialog.setWindowTitle(caption);
    dialog.setLabelText(prompt);
    dialog.setTextValue(initial);
    // Wide enough for the caption in the title bar and a long file name.
    const int captionWidth = dialog.fontMetrics().horizontalAdvance(caption) + 160;
    dialog.setMinimumWidth(std::max(420, captionWidth));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

bool RoomForDialogThreads(vedaris::UserInteraction& ui)
{
    // A new thread takes its stack and an arena of the C library's own:
    // some 72 MB of address space, whatever it then uses.
    const bool room = HasRoom(size_t(96) << 20);
    if (!room)
        ui.ShowError(OutOfMemoryText());
    return room;
}

QString GuiInteraction::OpenFileName(const QString& caption, const QString& filter)
{
    if (!RoomForDialogThreads(*this))
        return {};
    const QString file = QFileDialog::getOpenFileName(Parent, caption, QDir::currentPath(), filter);
    RememberFolder(file);
    return file;
}

QString GuiInteraction::SaveFileName(const QString& caption, const QString& suggested, const QString& filter)
{
    if (!RoomForDialogThreads(*this))
        return {};
    return QFileDialog::getSaveFileName(Parent, caption, suggested, filter);
}

QStringList GuiInteraction::OpenFileNames(const QString& caption, const QString& filter)
{
    if (!RoomForDialogThreads(*this))
        return {};
    // Several files are chosen only for a merge: the dialog bears its name.
    QFileDialog dialog(Parent, caption, QDir::currentPath(), filter);
    dialog.setObjectName(u"ContactDialog"_s);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    const QStringList files = dialog.exec() == QDialog::Accepted ? dialog.selectedFiles() : QStringList();
    if (!files.isEmpty())
        RememberFolder(files.first());
    return files;
}

void GuiInteraction::ShowWait(const QString& text)
{
    ++WaitDepth;
    SetWaitText(text);
}

void GuiInteraction::SetWaitText(const QString& text)
{
    if (!Wait)
        Wait = new TWaitForm(Parent);
    Wait->ShowWait(text);
    // Paint the wait window now, before the work starts.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    SinceTurn.restart();
}

void GuiInteraction::SetProgress(int position)
{
    if (Wait && Wait->isVisible())
        Wait->SetProgress(position);
    LetWindowSystemRun();
}

void GuiInteraction::LetWindowSystemRun()
{
    // Called once per item: the window system gets its turn every ~50 ms, so
    // a million items stay fast and the windows still repaint. User input waits.
    if (SinceTurn.elapsed() < 50)
        return;
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    SinceTurn.restart();
}

void GuiInteraction::HideWait()
{
    // Only the outermost command closes the window.
    WaitDepth = std::max(0, WaitDepth - 1);
    if (Wait && WaitDepth == 0)
        Wait->HideWait();
}

void GuiInteraction::ShellOpen(const QString& path, const QString& parameters)
{
    if (!vedaris::ShellOpen(path, parameters))
        ShowMessage(u"Система не смогла открыть файл \"%1\": нет программы для его просмотра. "
                                   "Откройте файл вручную."_s.arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath())));
}

bool GuiInteraction::EditSchoolAttributes(vedaris::Classifiers& classifiers)
{
    TSchoolLevelForm form(classifiers, *this, Parent);
    form.SetStore([&](const AttributesChoice& chosen) {
        return StoredOrTold([&] { StoreSchoolAttributes(classifiers, chosen.SchoolCode, chosen.Year); },
                            [this](const QString& reason) { ShowMessage(reason); });
    });
    return form.exec() == QDialog::Accepted;
}

std::optional<qint32> GuiInteraction::ReconcileSchool(const vedaris::Classifiers& classifiers, const QString& name,
                                                      const QString& issueText, const QDate& issued)
{
    TChangeSchoolForm form(classifiers, Parent);
    form.OldSchoolNameLabel->setText(name);
    form.InitSchoolsList(issued);
    form.YearLabel->setText(issueText);
    int result = 0;
    {
        WaitAside aside(Wait);
        result = form.exec();
    }
    if (result != TChangeSchoolForm::Yes)
        return std::nullopt;
    return form.NewSchoolCode;
}

} // namespace vedaris::ui
