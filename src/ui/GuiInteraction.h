#pragma once

#include "core/SchoolInteraction.h"

#include <QElapsedTimer>
#include <QPointer>

class QWidget;

namespace vedaris::ui {

class TWaitForm;

// Qt's dialogs of files and printing list folders on threads of their own,
// and when memory runs out there Qt ends the program: such a dialog opens
// only with room for a thread to spare. False, and the lack of memory said,
// when there is none.
bool RoomForDialogThreads(vedaris::UserInteraction& ui);

// The person at the desktop: Qt dialogs, the wait window and the shell.
class GuiInteraction : public vedaris::SchoolInteraction {
public:
    explicit GuiInteraction(QWidget* parent = nullptr);
    ~GuiInteraction() override;
    void SetParent(QWidget* parent);

    void ShowMessage(const QString& text) override;
    void ShowError(const QString& text) override;
    bool AskYesNo(const QString& text, bool defaultYes = true) override;
    Answer AskYesNoCancel(const QString& text) override;
    int AskChoice(const QString& text, const QStringList& answers) override;
    QString LastChosenFolder() const override { return ChosenFolder; }
    std::optional<QString> InputText(const QString& caption, const QString& prompt, const QString& initial) override;
    QString OpenFileName(const QString& caption, const QString& filter) override;
    QString SaveFileName(const QString& caption, const QString& suggested, const QString& filter) override;
    QStringList OpenFileNames(const QString& caption, const QString& filter) override;
    void ShowWait(const QString& text) override;
    void SetWaitText(const QString& text) override;
    void SetProgress(int position) override;
    void HideWait() override;
    void ShellOpen(const QString& path, const QString& parameters) override;
    bool EditSchoolAttributes(vedaris::Classifiers& classifiers) override;
    std::optional<qint32> ReconcileSchool(const vedaris::Classifiers& classifiers, const QString& name,
                                          const QString& issueText, const QDate& issued) override;

private:
    void LetWindowSystemRun();
    void RememberFolder(const QString& file);

    QPointer<QWidget> Parent;
    // Owned by the main window once there is one; the pointer clears itself when it goes.
    QPointer<TWaitForm> Wait;
    QElapsedTimer SinceTurn;
    QString ChosenFolder;
    int WaitDepth = 0; // nested ShowWait calls still open
};

} // namespace vedaris::ui
