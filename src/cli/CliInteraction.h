#pragma once

#include "base/UserInteraction.h"

#include <QHash>
#include <QString>

// The command-line side of the person: messages go to stderr, there is nobody
// to answer questions, and a file the program would open for the user is
// named on stderr instead.
class CliInteraction : public vedaris::UserInteraction {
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
    std::optional<QString> InputText(const QString& caption, const QString& prompt, const QString& initial) override;
    QString OpenFileName(const QString&, const QString&) override { return QString(); }
    QStringList OpenFileNames(const QString&, const QString&) override { return {}; }
    void ShowWait(const QString&) override {}
    void SetProgress(int) override {}
    void HideWait() override {}
    void ShellOpen(const QString& path, const QString& parameters) override;
    bool EditSchoolAttributes(vedaris::Classifiers& classifiers) override;
    // Answered by --map "NAME=CODE"; a name without an answer breaks off.
    std::optional<qint32> ReconcileSchool(const vedaris::Classifiers& classifiers, const QString& name,
                                          const QString& issueText, const QDate& issued) override;
    QHash<QString, qint32> SchoolAnswers;
};

void PrintErr(const QString& text);
