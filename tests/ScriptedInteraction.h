#pragma once

#include "core/Classifiers.h"
#include "core/SchoolInteraction.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <functional>

// Answers the program's questions from a script and records everything shown.
class ScriptedInteraction : public vedaris::SchoolInteraction {
public:
    QStringList Messages;
    QStringList Questions;
    QStringList WaitTexts;
    QStringList Opened;
    QList<int> Progress;
    QList<bool> YesNoAnswers;                 // taken in order; No when exhausted
    QList<std::optional<QString>> TextAnswers; // taken in order; cancel when exhausted
    std::function<bool(vedaris::Classifiers&)> AttributesDialog;
    int AttributesDialogShown = 0;
    bool WaitShown = false;

    void ShowMessage(const QString& text) override { Messages.append(text); }
    QList<bool> DefaultYes; // the default button of every Yes/No question
    bool AskYesNo(const QString& text, bool defaultYes = true) override
    {
        Questions.append(text);
        DefaultYes.append(defaultYes);
        return YesNoAnswers.isEmpty() ? false : YesNoAnswers.takeFirst();
    }
    int CancelQuestions = 0; // how many of the next three-way questions are cancelled
    Answer AskYesNoCancel(const QString& text) override
    {
        if (CancelQuestions > 0) {
            --CancelQuestions;
            Questions.append(text);
            return Answer::Cancel;
        }
        return AskYesNo(text) ? Answer::Yes : Answer::No;
    }
    QList<int> ChoiceAnswers; // taken in order; the way out (the last answer) when exhausted
    int AskChoice(const QString& text, const QStringList& answers) override
    {
        Questions.append(text + u'|' + answers.join(u'|'));
        return ChoiceAnswers.isEmpty() ? int(answers.size()) - 1 : ChoiceAnswers.takeFirst();
    }
    std::optional<QString> InputText(const QString& caption, const QString& prompt, const QString&) override
    {
        Questions.append(caption + u'|' + prompt);
        return TextAnswers.isEmpty() ? std::nullopt : TextAnswers.takeFirst();
    }
    QList<QStringList> FileAnswers; // taken in order; cancel when exhausted
    QString OpenFileName(const QString& caption, const QString& filter) override
    {
        const QStringList files = OpenFileNames(caption, filter);
        return files.isEmpty() ? QString() : files.first();
    }
    QStringList OpenFileNames(const QString& caption, const QString& filter) override
    {
        Questions.append(caption + u'|' + filter);
        return FileAnswers.isEmpty() ? QStringList() : FileAnswers.takeFirst();
    }
    QStringList SaveAnswers; // taken in order; the suggested name when exhausted, "" cancels
    QString SaveFileName(const QString& caption, const QString& suggested, const QString&) override
    {
        Questions.append(caption + u'|' + suggested);
        return SaveAnswers.isEmpty() ? suggested : SaveAnswers.takeFirst();
    }
    int WaitDepth = 0;
    int WaitWindowsShown = 0; // outermost ShowWait calls: each a window of its own
    void ShowWait(const QString& text) override
    {
        if (WaitDepth++ == 0)
            ++WaitWindowsShown;
        WaitTexts.append(text);
        WaitShown = true;
    }
    void SetWaitText(const QString& text) override { WaitTexts.append(text); }
    // Run at every progress step: what the window system would see in between.
    std::function<void()> OnProgress;
    void SetProgress(int position) override
    {
        Progress.append(position);
        if (OnProgress)
            OnProgress();
    }
    void HideWait() override
    {
        WaitDepth = std::max(0, WaitDepth - 1);
        WaitShown = WaitDepth > 0;
    }
    void ShellOpen(const QString& path, const QString& parameters) override
    {
        Opened.append(parameters.isEmpty() ? path : path + u' ' + parameters);
    }
    QHash<QString, qint32> SchoolAnswers; // name -> code; a name without an answer breaks off
    QStringList Reconciled;               // "name|issue text" of every question
    std::optional<qint32> ReconcileSchool(const vedaris::Classifiers&, const QString& name, const QString& issueText,
                                          const QDate&) override
    {
        Reconciled.append(name + u'|' + issueText);
        const auto it = SchoolAnswers.constFind(name);
        return it == SchoolAnswers.constEnd() ? std::nullopt : std::optional<qint32>(*it);
    }
    bool EditSchoolAttributes(vedaris::Classifiers& c) override
    {
        ++AttributesDialogShown;
        return AttributesDialog ? AttributesDialog(c) : false;
    }
};
