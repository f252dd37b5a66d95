#include "cli/CliInteraction.h"

#include "core/Classifiers.h"

#include <QDir>

#include <cstdio>

using namespace Qt::StringLiterals;

void PrintErr(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    std::fwrite(utf8.constData(), 1, size_t(utf8.size()), stderr);
    std::fputc('\n', stderr);
}

void CliInteraction::ShowMessage(const QString& text)
{
    // The classifier messages break lines as LF CR; a terminal wants LF alone.
    QString t = text;
    t.replace(u"\n\r"_s, u"\n"_s);
    PrintErr(t);
}

bool CliInteraction::AskYesNo(const QString& text, bool)
{
    PrintErr(text + u" — нет"_s);
    return false;
}

std::optional<QString> CliInteraction::InputText(const QString&, const QString&, const QString&)
{
    return std::nullopt;
}

void CliInteraction::ShellOpen(const QString& path, const QString&)
{
    PrintErr(QDir::toNativeSeparators(path));
}

bool CliInteraction::EditSchoolAttributes(vedaris::Classifiers& classifiers)
{
    PrintErr(u"Файл атрибутов \"%1\" отсутствует: приняты учебное заведение %2 и год %3."_s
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
    PrintErr(u"Учебного заведения \"%1\" (дата выдачи документа %2) нет в классификаторе, и для него не указано "
                            "--map \"%1=КОД\": чтение прервано."_s.arg(name, issueText));
    return std::nullopt;
}
