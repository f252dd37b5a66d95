#pragma once

#include "core/SchoolInteraction.h"

#include <QElapsedTimer>
#include <QHash>
#include <QString>

// The command-line side of the person: messages go to stderr, there is nobody
// to answer questions, and a file the program would open for the user is
// named on stderr instead.
class CliInteraction : public vedaris::SchoolInteraction {
public:
    void ShowMessage(const QString& text) override;
    // A part of the command that did not happen (a report not written): the
    // command goes on, but ends with exit code 1.
    void ShowError(const QString& text) override
    {
        ++Errors;
        ShowMessage(text);
    }
    int Errors = 0;
    bool AskYesNo(const QString& text, bool defaultYes = true) override;
    // Nobody answers: the way out, named after the question.
    int AskChoice(const QString& text, const QStringList& answers) override;
    // A document another program holds is not written: the command fails naming the holder.
    bool OpenReadOnly(const QString& heldBy) override;
    std::optional<QString> InputText(const QString& caption, const QString& prompt, const QString& initial) override;
    QString OpenFileName(const QString&, const QString&) override { return QString(); }
    QStringList OpenFileNames(const QString&, const QString&) override { return {}; }
    // On a terminal a long command shows one progress line on stderr, drawn
    // anew in place a few times a second; elsewhere (scripts, the tests)
    // nothing, so the output stays as it is.
    void ShowWait(const QString& text) override;
    void SetWaitText(const QString& text) override;
    void SetProgress(int position) override;
    void SetProgressOf(qsizetype done, qsizetype total) override;
    void HideWait() override;
    void ShellOpen(const QString& path, const QString& parameters) override;
    bool EditSchoolAttributes(vedaris::Classifiers& classifiers) override;
    // Answered by --map "NAME=CODE"; a name without an answer breaks off.
    std::optional<qint32> ReconcileSchool(const vedaris::Classifiers& classifiers, const QString& name,
                                          const QString& issueText, const QDate& issued) override;
    QHash<QString, qint32> SchoolAnswers;

private:
    bool DrawDue() const;
    void DrawProgress();
    void ClearProgress();

    bool Terminal = false;
    int WaitDepth = 0;
    QString WaitText;
    QString Done; // "12 000 из 1 000 000" or a percent
    QElapsedTimer Started;
    QElapsedTimer Drawn;
    bool LineShown = false;

public:
    CliInteraction();
};

void PrintErr(const QString& text);
