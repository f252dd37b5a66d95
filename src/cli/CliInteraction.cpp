/*
 * Answers the program's questions without a person and draws its progress on stderr. ShowWait and
 * HideWait come in pairs: between them WaitDepth is above zero and the progress calls may redraw
 * the line. DrawProgress is the one place that puts the line on the screen and ClearProgress wipes
 * it, with LineShown telling whether there is something to wipe. When stderr is not a terminal no
 * line is drawn and only messages come out.
 */
#include "cli/CliInteraction.h"

#include "core/Classifiers.h"

#include <QDir>

#include <cstdio>

#include <unistd.h>

using namespace Qt::StringLiterals;

void PrintErr(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    std::fwrite(utf8.constData(), 1, size_t(utf8.size()), stderr);
    std::fputc('\n', stderr);
}

CliInteraction::CliInteraction() : Terminal(isatty(fileno(stderr)) == 1) {}

void CliInteraction::ShowMessage(const QString& text)
{
    // The classifier messages break lines as LF CR; a terminal wants LF alone.
    QString t = text;
    t.replace(u"\n\r"_s, u"\n"_s);
    // The line is wiped first so that the message starts in an empty row, then drawn again below
    // it while a wait is still open.
    ClearProgress();
    PrintErr(t);
    if (WaitDepth > 0)
        DrawProgress();
}

void CliInteraction::ShowWait(const QString& text)
{
    // Waits nest: only the outermost one restarts the clock and drops the old count; an inner one
    // replaces the text, which stays after its HideWait.
    if (WaitDepth++ == 0) {
        Started.start();
        Done.clear();
    }
    WaitText = text;
    DrawProgress();
}

void CliInteraction::SetWaitText(const QString& text)
{
    WaitText = text;
    DrawProgress();
}

bool CliInteraction::DrawDue() const
{
    // Told once a record: nothing is made of it until a line is due.
    return Terminal && WaitDepth > 0 && (!Drawn.isValid() || Drawn.elapsed() >= 250);
}

void CliInteraction::SetProgress(int position)
{
    if (!DrawDue())
        return;
    // Integer arithmetic: position 14 gives 1400 / 28 = 50%.
    Done = u"%1%"_s.arg(position * 100 / 28);
    DrawProgress();
}

void CliInteraction::SetProgressOf(qsizetype done, qsizetype total)
{
    if (!DrawDue())
        return;
    Done = u"%1 из %2 (%3%)"_s.arg(done).arg(total).arg(total > 0 ? done * 100 / total : 0);
    DrawProgress();
}

void CliInteraction::HideWait()
{
    // Testing for a positive depth first makes a surplus HideWait do nothing, so the depth cannot
    // go below zero.
    if (WaitDepth > 0 && --WaitDepth == 0)
        ClearProgress();
}

void CliInteraction::DrawProgress()
{
    if (!Terminal || WaitDepth == 0)
        return;
    // Restarted at every drawing, so DrawDue counts its 250 ms from the last line drawn, whichever
    // call drew it.
    Drawn.start();
    QString line = WaitText;
    if (!Done.isEmpty())
        line += u" — "_s + Done;
    line += u" — %1 с"_s.arg(Started.elapsed() / 1000);
    const QByteArray utf8 = "\r\x1b[K" + line.toUtf8();
    std::fwrite(utf8.constData(), 1, size_t(utf8.size()), stderr);
    std::fflush(stderr);
    LineShown = true;
}

void CliInteraction::ClearProgress()
{
    if (!LineShown)
        return;
    std::fputs("\r\x1b[K", stderr);
    LineShown = false;
}

bool CliInteraction::AskYesNo(const QString& text, bool)
{
    ShowMessage(text + u" — нет"_s);
    return false;
}

int CliInteraction::AskChoice(const QString& text, const QStringList& answers)
{
    // The way out has to be the last answer, and answers must hold at least one entry.
    ShowMessage(text + u" — "_s + answers.last());
    return int(answers.size()) - 1;
}

bool CliInteraction::OpenReadOnly(const QString& heldBy)
{
    ShowMessage(u"Команда не выполнена: "_s + heldBy + u'.');
    return false;
}

std::optional<QString> CliInteraction::InputText(const QString&, const QString&, const QString&)
{
    return std::nullopt;
}

void CliInteraction::ShellOpen(const QString& path, const QString&)
{
    ShowMessage(QDir::toNativeSeparators(path));
}

bool CliInteraction::EditSchoolAttributes(vedaris::Classifiers& classifiers)
{
    ShowMessage(u"Файл атрибутов \"%1\" отсутствует: приняты учебное заведение %2 и год %3."_s
                 .arg(QDir::toNativeSeparators(classifiers.PathOf(u"Attrib.xml"_s)))
                 .arg(classifiers.CurrentSchoolCode)
                 .arg(classifiers.CurrentYear));
    return false;
}

std::optional<qint32> CliInteraction::ReconcileSchool(const vedaris::Classifiers&, const QString& name, const QString& issueText,
                                                      const QDate&)
{
    const auto it = SchoolAnswers.constFind(name);
    if (it != SchoolAnswers.constEnd())
        return *it;
    ShowMessage(u"Учебного заведения \"%1\" (дата выдачи документа %2) нет в классификаторе, и для него не указано "
                            "--map \"%1=КОД\": чтение прервано."_s.arg(name, issueText));
    return std::nullopt;
}
