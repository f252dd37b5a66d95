#include "ui/GuiInteraction.h"

#include "ui/ChangeSchoolNameUnit.h"
#include "ui/SchoolLevelUnit.h"
#include "ui/WaitUnit.h"
#include "util/ShellOpen.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>

namespace vedaris::ui {

namespace {

void ShowBox(QWidget* parent, QMessageBox::Icon icon, const QString& text)
{
    QMessageBox box(icon, QStringLiteral("Ведарис"), text, QMessageBox::Ok, parent);
    // The text can be selected and copied: clerks pass error texts on.
    box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    box.exec();
}

void RememberFolder(const QString& file)
{
    if (!file.isEmpty())
        QDir::setCurrent(QFileInfo(file).absolutePath());
}

} // namespace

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

bool GuiInteraction::AskYesNo(const QString& text)
{
    WaitAside aside(Wait);
    return QMessageBox::question(Parent, QStringLiteral("Ведарис"), text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::Yes) == QMessageBox::Yes;
}

std::optional<QString> GuiInteraction::InputText(const QString& caption, const QString& prompt, const QString& initial)
{
    bool ok = false;
    const QString text = QInputDialog::getText(Parent, caption, prompt, QLineEdit::Normal, initial, &ok);
    if (!ok)
        return std::nullopt;
    return text;
}

QString GuiInteraction::OpenFileName(const QString& caption, const QString& filter)
{
    const QString file = QFileDialog::getOpenFileName(Parent, caption, QDir::currentPath(), filter);
    RememberFolder(file);
    return file;
}

QStringList GuiInteraction::OpenFileNames(const QString& caption, const QString& filter)
{
    // Several files are chosen only for a merge: the dialog bears its name.
    QFileDialog dialog(Parent, caption, QDir::currentPath(), filter);
    dialog.setObjectName(QStringLiteral("ContactDialog"));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    const QStringList files = dialog.exec() == QDialog::Accepted ? dialog.selectedFiles() : QStringList();
    if (!files.isEmpty())
        RememberFolder(files.first());
    return files;
}

void GuiInteraction::ShowWait(const QString& text)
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
    if (Wait)
        Wait->HideWait();
}

void GuiInteraction::ShellOpen(const QString& path, const QString& parameters)
{
    vedaris::ShellOpen(path, parameters);
}

bool GuiInteraction::EditSchoolAttributes(vedaris::Classifiers& classifiers)
{
    TSchoolLevelForm form(classifiers, *this, Parent);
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
