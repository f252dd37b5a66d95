#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace vedaris {

// Every point where the program talks to the person. The desktop program answers
// with dialogs, the command-line tool with stderr and options, the tests with
// scripted answers that also record what was shown. The questions that need
// the layers above extend it there.
class UserInteraction {
public:
    virtual ~UserInteraction() = default;

    virtual void ShowMessage(const QString& text) = 0;
    // The general error report of a command that failed.
    virtual void ShowError(const QString& text) { ShowMessage(text); }
    // A Yes/No question; `defaultYes` false makes No the answer of Enter.
    virtual bool AskYesNo(const QString& text, bool defaultYes = true) = 0;
    // A Yes/No question with a third way out, "Отмена", which Esc and the
    // window's close box also mean.
    enum class Answer { Yes, No, Cancel };
    virtual Answer AskYesNoCancel(const QString& text) { return AskYesNo(text) ? Answer::Yes : Answer::No; }
    // A question with answers of its own: the index of the one chosen. The
    // last is the way out, which Esc and the close box also mean; where there
    // is nobody to ask, it is taken.
    virtual int AskChoice(const QString& text, const QStringList& answers)
    {
        ShowMessage(text);
        return int(answers.size()) - 1;
    }
    // A document another program holds open; `heldBy` says who and since when.
    // True opens it read-only, false leaves it closed.
    virtual bool OpenReadOnly(const QString& heldBy)
    {
        using namespace Qt::StringLiterals;
        return AskYesNo(heldBy + u". Открыть его только для чтения?"_s);
    }
    // Empty optional when the user cancels.
    virtual std::optional<QString> InputText(const QString& caption, const QString& prompt, const QString& initial) = 0;

    // The wait window of long commands; the position runs from 0 to 28. Called
    // once per item: an implementation decides how often the window system gets
    // its turn. Shown waits nest: a command run inside another keeps the one
    // window, which closes with the outermost HideWait.
    virtual void ShowWait(const QString& text) = 0;
    // A new text in the window already shown (a command's next step).
    virtual void SetWaitText(const QString& text) { ShowWait(text); }
    virtual void SetProgress(int position) = 0;
    // The same told as items done of a total, which a terminal can show.
    virtual void SetProgressOf(qsizetype done, qsizetype total);
    virtual void HideWait() = 0;

    // File dialogs; the empty text or list when cancelled. A chosen file's
    // folder becomes the current folder, where reports are written.
    virtual QString OpenFileName(const QString& caption, const QString& filter) = 0;
    virtual QStringList OpenFileNames(const QString& caption, const QString& filter) = 0;
    // The name to write a file under, `suggested` offered first; empty when
    // cancelled. Without a dialog the suggested name is taken.
    virtual QString SaveFileName(const QString& caption, const QString& suggested, const QString& filter)
    {
        (void)caption;
        (void)filter;
        return suggested;
    }
    // The folder of the file last chosen in a file dialog; empty before the first.
    virtual QString LastChosenFolder() const { return {}; }

    // Hands a file to the user (the shell opens it); when the system cannot
    // open it, the user is told where the file is.
    virtual void ShellOpen(const QString& path, const QString& parameters = QString()) = 0;
};

// Shows the wait window for a command and closes it however the command ends.
class WaitWindow {
public:
    WaitWindow(UserInteraction& ui, const QString& text) : Ui(ui) { Ui.ShowWait(text); }
    ~WaitWindow() { Ui.HideWait(); }
    WaitWindow(const WaitWindow&) = delete;
    WaitWindow& operator=(const WaitWindow&) = delete;

private:
    UserInteraction& Ui;
};

// Position of the wait window's bar after `done` of `total` items.
inline int ProgressPosition(qsizetype done, qsizetype total)
{
    return total > 0 ? int(done * 28 / total) : 0;
}

inline void UserInteraction::SetProgressOf(qsizetype done, qsizetype total)
{
    SetProgress(ProgressPosition(done, total));
}

} // namespace vedaris
