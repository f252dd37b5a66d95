#include "Fixtures.h"
#include "ScriptedInteraction.h"

#include "core/DocumentFile.h"
#include "exchange/DocumentFormats.h"
#include "core/Record.h"
#include "exchange/Statistics.h"
#include "exchange/XmlExchange.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace vedaris;

namespace {

QStringList Rec(const QString& regNum, const QString& level, const QString& type, const QString& f, const QString& i,
                const QString& o, const QString& start, const QString& stop, const QString& issued, const QString& ser,
                const QString& num, const QString& pasp, const QString& spec, const QString& spz, const QString& kw,
                const QString& school)
{
    return {regNum, level, type, f, i, o, start, stop, issued, ser, num, pasp, spec, spz, kw, school};
}

const QList<QByteArray> GoldenRecords = {
    Line(Rec(u"12\"&<"_qs, u"0"_qs, u"10"_qs, u"Смит & Ко <1>"_qs, u"Иван"_qs, u"Иванович"_qs, u"1999"_qs, u"2004"_qs,
             u"20.06.2004"_qs, u"МГ"_qs, u"555"_qs, u"-"_qs, u"a]]>b"_qs, u"Финансы"_qs, u"3"_qs, u"77"_qs)),
    Line(Rec(u"13"_qs, u"1"_qs, u"3"_qs, u"Петрова"_qs, u"Анна"_qs, u"Сергеевна"_qs, u"2000"_qs, u"2004"_qs,
             u"01.07.2004"_qs, u"АБ"_qs, u"1234567"_qs, u"  "_qs, u"Экономика"_qs, QString(), u"-"_qs, u"12"_qs)),
};

QByteArray Golden() { return ReadAll(QStringLiteral(VEDARIS_TEST_DATA "/exchange/export_golden.xml")); }

// A small exchange file: the prolog, diploms and the given record elements.
QByteArray Exchange(const QString& records)
{
    return W(u"<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<diploms>\r\n"_qs + records + u"</diploms>\r\n"_qs);
}

QString Diplom(const QString& regNum, const QString& inner)
{
    return u"<diplom RegNum=\""_qs + regNum + u"\">"_qs + inner + u"</diplom>\r\n"_qs;
}

const QString AllFields = u"<Level>Высшее</Level><DocType>Диплом</DocType><F>Иванов</F><I>Иван</I><O>Иванович</O>"
                          u"<Start>1999</Start><Stop>2004</Stop><Create>20.06.2004</Create><Ser>АБ</Ser><Num>1</Num>"
                          u"<Pasp>-</Pasp><Spec>Экономика</Spec><Spz>Финансы</Spz><Kw>3</Kw><School>Гимназия № 1</School>"_qs;

} // namespace

class TestExchange : public QObject {
    Q_OBJECT

    QTemporaryDir Dir;
    Classifiers C = MakeClassifiers();
    QString P(const QString& name) const { return Dir.filePath(name); }

    OpenDocument Doc(const QString& name, const QList<QByteArray>& records) const { return DocumentAt(P(name), records); }

    // Reads an exchange file; the records, or nullopt when it was refused.
    std::optional<QList<QByteArray>> Read(const QByteArray& bytes, ScriptedInteraction& ui)
    {
        WriteAll(P(u"in.xml"_qs), bytes);
        OpenDocument doc;
        doc.CreateLists();
        if (!ReadXmlFile(doc, C, ui, P(u"in.xml"_qs))) {
            if (!doc.DiplomList.isEmpty())
                return QList<QByteArray>{"refused, yet records were appended"};
            return std::nullopt;
        }
        return doc.DiplomList;
    }

private slots:
    void init()
    {
        QVERIFY(FreshFolder(Dir)); // reports land in the current folder
    }

    void exportIsByteExact()
    {
        const OpenDocument doc = Doc(u"group.2008.diplom"_qs, GoldenRecords);
        ScriptedInteraction ui;
        const QString path = ExportCommand(doc, C, ui);
        QCOMPARE(path, P(u"Export_group.xml"_qs));
        QCOMPARE(ReadAll(path), Golden());
        QCOMPARE(ui.Messages, QStringList{u"Сформирован файл \""_qs + QDir::toNativeSeparators(path) + u'"'});
    }

    void exportOfEmptyDocument()
    {
        ScriptedInteraction ui;
        const QString path = ExportToXml(Doc(u"Export_a.diplom"_qs, {}), C, ui);
        QCOMPARE(path, P(u"Export_Export_a.xml"_qs));
        QCOMPARE(ReadAll(path), QByteArray("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<diploms>\r\n</diploms>\r\n"));
    }

    void exportWithoutNamesWarnsOnce()
    {
        QList<QByteArray> records = GoldenRecords;
        QStringList r = Rec(u"1"_qs, u"-1"_qs, u"x"_qs, u"А"_qs, u"Б"_qs, u"В"_qs, u"1999"_qs, u"2004"_qs, u"01.07.2004"_qs,
                            u"АБ"_qs, u"1"_qs, u"-"_qs, u"С"_qs, QString(), u"-"_qs, u"12"_qs);
        records.append(Line(r));
        records.append(Line(r));
        ScriptedInteraction ui;
        const QString path = ExportToXml(Doc(u"n.diplom"_qs, records), C, ui);
        QVERIFY(!path.isEmpty());
        QCOMPARE(ui.Messages.size(), 1);
        QVERIFY(ui.Messages[0].contains(u"запись 3: Level \"-1\""_qs));
        QVERIFY(ui.Messages[0].contains(u"запись 4: DocType \"x\""_qs));
        const QByteArray xml = ReadAll(path);
        QCOMPARE(xml.count("<Level></Level>"), 2);
        QCOMPARE(xml.count("<DocType></DocType>"), 2);
    }

    void failedExportKeepsEarlierFile()
    {
        const QString target = P(u"Export_c.xml"_qs);
        WriteAll(target, "earlier export");
        QList<QByteArray> records = GoldenRecords;
        QStringList r = Rec(u"1"_qs, u"0"_qs, u"0"_qs, u"Ли\u0001"_qs, u"Б"_qs, u"В"_qs, u"1999"_qs, u"2004"_qs, u"01.07.2004"_qs,
                            u"АБ"_qs, u"1"_qs, u"-"_qs, u"С"_qs, QString(), u"-"_qs, u"12"_qs);
        records.append(Line(r));
        ScriptedInteraction ui;
        QCOMPARE(ExportCommand(Doc(u"c.diplom"_qs, records), C, ui), QString());
        QCOMPARE(ReadAll(target), QByteArray("earlier export"));
        QCOMPARE(ui.Messages.size(), 2);
        QVERIFY(ui.Messages[0].contains(u"Запись 3, поле F"_qs));
        QCOMPARE(ui.Messages[1], u"Ошибка!! Экспорт не выполнен"_qs);

        // A target that cannot be written at all.
        QVERIFY(QDir(Dir.path()).mkdir(u"Export_d.xml"_qs));
        ScriptedInteraction ui2;
        QCOMPARE(ExportCommand(Doc(u"d.diplom"_qs, GoldenRecords), C, ui2), QString());
        QCOMPARE(ui2.Messages.last(), u"Ошибка!! Экспорт не выполнен"_qs);
    }

    void controlCharactersInValues()
    {
        QStringList r = Rec(u"12\tA"_qs, u"0"_qs, u"3"_qs, u"Иванов"_qs, u"Иван"_qs, u"Иванович"_qs, u"1999"_qs, u"2004"_qs,
                            u"20.06.2004"_qs, u"АБ"_qs, u"1"_qs, u"-"_qs, u"Эконо\tмика"_qs, QString(), u"-"_qs, u"12"_qs);
        ScriptedInteraction ui;
        const QString path = ExportToXml(Doc(u"t.diplom"_qs, {Line(r)}), C, ui);
        QVERIFY(ReadAll(path).contains("RegNum=\"12&#9;A\""));
        const auto back = Read(ReadAll(path), ui);
        QVERIFY(back);
        QCOMPARE(SplitRecordTexts(back->at(0))[RegNum], u"12\tA"_qs);
        QCOMPARE(SplitRecordTexts(back->at(0))[Spec], u"Эконо\tмика"_qs);

        r[F] = u"Ива\rнов"_qs; // would come back as a line break
        ScriptedInteraction ui2;
        QCOMPARE(ExportToXml(Doc(u"t.diplom"_qs, {Line(r)}), C, ui2), QString());
        QVERIFY(ui2.Messages[0].contains(u"Запись 1, поле F"_qs));
    }

    void emptyLevelOrTypeIsNotFound()
    {
        QString inner = AllFields;
        inner.replace(u"<DocType>Диплом</DocType>"_qs, u"<DocType/>"_qs);
        ScriptedInteraction ui;
        const auto records = Read(Exchange(Diplom(u"1"_qs, inner)), ui);
        QVERIFY(records);
        QCOMPARE(SplitRecordTexts(records->at(0))[DocType], u"-1"_qs); // not the gap at code 1
        QCOMPARE(ui.Messages.size(), 1);
        QVERIFY(ui.Messages[0].contains(u"(значение = \"\")"_qs));
    }

    void roundTripShowsTheDocumentedAsymmetries()
    {
        ScriptedInteraction ui;
        const auto records = Read(Golden(), ui);
        QVERIFY(records);
        QList<QByteArray> expected = GoldenRecords;
        QStringList first = SplitRecordTexts(expected[0]);
        first[Pasp] = u"Не установлен"_qs; // an unset number comes back as its text
        first[School] = u"-1"_qs;          // an institution the classifier lacks
        expected[0] = Line(first);
        QCOMPARE(*records, expected);
        QCOMPARE(ui.Messages.size(), 1);
        QVERIFY(ui.Messages[0].contains(u"\"Нет в классификаторе.\" — записей: 1"_qs));
    }

    void readerGoesByNameNotPosition()
    {
        ScriptedInteraction ui;
        const QString shuffled = u"<School>Гимназия № 1</School><Kw>3</Kw><Spz/><Spec>Экономика</Spec><Pasp>-</Pasp>"
                                 u"<Extra><Deep>x</Deep></Extra><Num>1</Num><Ser>АБ</Ser><Create>20.06.2004</Create>"
                                 u"<Stop>2004</Stop><Start>1999</Start><O>Иванович</O><I>Иван</I><F>Иванов</F>"
                                 u"<DocType>Диплом</DocType><Level>Высшее</Level><F>второй</F>"_qs;
        const auto records = Read(Exchange(u"<record RegNum=\"5\">\r\n    "_qs + shuffled + u"</record>\r\n"_qs), ui);
        QVERIFY(records);
        QCOMPARE(records->size(), 1);
        QCOMPARE(SplitRecordTexts(records->at(0)),
                 (QStringList{u"5"_qs, u"0"_qs, u"3"_qs, u"Иванов"_qs, u"Иван"_qs, u"Иванович"_qs, u"1999"_qs, u"2004"_qs,
                              u"20.06.2004"_qs, u"АБ"_qs, u"1"_qs, u"-"_qs, u"Экономика"_qs, QString(), u"3"_qs, u"12"_qs}));
        QVERIFY(ui.Messages.isEmpty());
    }

    void wrongNamesAreToldOncePerValue()
    {
        QString inner = AllFields;
        inner.replace(u"<Level>Высшее</Level>"_qs, u"<Level>высшее</Level>"_qs);
        inner.replace(u"<DocType>Диплом</DocType>"_qs, u"<DocType>Справка</DocType>"_qs);
        ScriptedInteraction ui;
        const auto records = Read(Exchange(Diplom(u"1"_qs, inner) + Diplom(u"2"_qs, inner)), ui);
        QVERIFY(records);
        QCOMPARE(records->size(), 2);
        QCOMPARE(SplitRecordTexts(records->at(1))[Level], u"-1"_qs);
        QCOMPARE(SplitRecordTexts(records->at(1))[DocType], u"-1"_qs);
        QCOMPARE(ui.Messages,
                 (QStringList{u"Внимание!\n\rОбнаружен документ с некорректным полем \"Уровень образования\"\n\r"
                              u"(значение = \"высшее\")\n\rПроверьте загружаемый файл"_qs,
                              u"Внимание!\n\rОбнаружен документ с некорректным полем \"Тип документа\"\n\r"
                              u"(значение = \"Справка\")\n\rПроверьте загружаемый файл"_qs}));
    }

    void utf8ExchangeFileReadsToo()
    {
        const QString text = u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<diploms>"_qs + Diplom(u"1"_qs, AllFields) + u"</diploms>"_qs;
        ScriptedInteraction ui;
        const auto records = Read(text.toUtf8(), ui);
        QVERIFY(records);
        QCOMPARE(SplitRecordTexts(records->at(0))[F], u"Иванов"_qs);
    }

    void brokenFilesAreRefusedWhole_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("reason");
        const QString good = Diplom(u"1"_qs, AllFields);
        QString noNum = AllFields;
        noNum.remove(u"<Num>1</Num>"_qs);
        QString nested = AllFields;
        nested.replace(u"<F>Иванов</F>"_qs, u"<F>Ив<b>а</b>нов</F>"_qs);
        QString newline = AllFields;
        newline.replace(u"<F>Иванов</F>"_qs, u"<F>Ива\r\nнов</F>"_qs);
        QString foreign = AllFields;
        foreign.replace(u"<F>Иванов</F>"_qs, u"<F>Ли&#x4E2D;</F>"_qs);
        QString emoji = AllFields;
        emoji.replace(u"<F>Иванов</F>"_qs, u"<F>Ли&#x1F600;</F>"_qs);
        QString separator = AllFields;
        separator.replace(u"<F>Иванов</F>"_qs, u"<F>a&#15;b</F>"_qs);
        QTest::newRow("not well-formed") << Exchange(good + u"<diplom RegNum=\"2\"><F>x</diplom>\r\n"_qs) << u"строка 4"_qs;
        QTest::newRow("empty file") << QByteArray() << u"ошибка XML"_qs;
        QTest::newRow("no diploms") << W(u"<?xml version=\"1.0\" encoding=\"windows-1251\"?><list>"_qs + good + u"</list>"_qs) << u"diploms"_qs;
        QTest::newRow("no RegNum") << Exchange(good + u"<diplom>"_qs + AllFields + u"</diplom>"_qs) << u"записи 2 нет атрибута RegNum"_qs;
        QTest::newRow("element missing") << Exchange(good + Diplom(u"2"_qs, noNum)) << u"записи 2 нет элемента Num"_qs;
        QTest::newRow("nested element") << Exchange(Diplom(u"1"_qs, nested)) << u"элемент F содержит вложенные"_qs;
        QTest::newRow("line break in a value") << Exchange(Diplom(u"1"_qs, newline)) << u"поле F содержит перевод строки"_qs;
        QTest::newRow("not in Windows-1251") << Exchange(Diplom(u"1"_qs, foreign)) << u"поле F содержит символ"_qs;
        QTest::newRow("beyond the BMP, shown whole") << Exchange(Diplom(u"1"_qs, emoji)) << u"символ \"\U0001F600\" (U+1F600)"_qs;
        QTest::newRow("separator character") << Exchange(Diplom(u"1"_qs, separator)) << u"ошибка XML"_qs;
        // Entities: the parser expands no external file and no runaway text;
        // a field whose entity is left unresolved would lose its text.
        const QString secret = P(u"secret.txt"_qs);
        WriteAll(secret, "Секрет");
        const auto withDtd = [&](const QString& dtd, const QString& f) {
            QString fields = AllFields;
            fields.replace(u"<F>Иванов</F>"_qs, u"<F>"_qs + f + u"</F>"_qs);
            return W(u"<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<!DOCTYPE diploms [\r\n"_qs + dtd +
                     u"]>\r\n<diploms>\r\n"_qs + Diplom(u"1"_qs, AllFields) + Diplom(u"2"_qs, fields) + u"</diploms>\r\n"_qs);
        };
        const QString local = u"<!ENTITY x SYSTEM \"file://"_qs + secret + u"\">"_qs;
        QTest::newRow("external entity naming a local file")
            << withDtd(local, u"Ива&x;нов"_qs) << u"внешняя сущность x (\"file://"_qs + secret;
        QTest::newRow("external parameter entity")
            << withDtd(u"<!ENTITY % p SYSTEM \"file://"_qs + secret + u"\"> %p;"_qs, u"Иванов"_qs)
            << u"внешняя сущность p"_qs;
        // Beside an external declaration set, which is never read, an
        // undeclared entity is left unresolved.
        QString undeclared = AllFields;
        undeclared.replace(u"<F>Иванов</F>"_qs, u"<F>&y;</F>"_qs);
        QTest::newRow("entity of an external declaration set")
            << W(u"<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<!DOCTYPE diploms SYSTEM \"file://"_qs + secret +
                 u"\">\r\n<diploms>\r\n"_qs + Diplom(u"1"_qs, AllFields) + Diplom(u"2"_qs, undeclared) + u"</diploms>\r\n"_qs)
            << u"в записи 2 элемент F ссылается на сущность &y;"_qs;
        QTest::newRow("undeclared entity") << Exchange(Diplom(u"1"_qs, AllFields).replace(u"Иванов<"_qs, u"&z;<"_qs))
                                          << u"ошибка XML"_qs;
        QString laughs = u"<!ENTITY a \"ааааааааааааааааааааааааааааааааааааааааааааааааааа\">"_qs;
        QString ref = u"&a;"_qs;
        for (char16_t c = u'b'; c <= u'k'; ++c) {
            laughs += u"<!ENTITY "_qs + QChar(c) + u" \""_qs + ref.repeated(10) + u"\">"_qs;
            ref = u"&"_qs + QChar(c) + u";"_qs;
        }
        QTest::newRow("entity expansion") << withDtd(laughs, ref) << u"ошибка XML"_qs;
    }
    void brokenFilesAreRefusedWhole()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, reason);
        ScriptedInteraction ui;
        const auto records = Read(file, ui);
        QVERIFY(!records);
        QCOMPARE(ui.Messages.size(), 1);
        QVERIFY2(ui.Messages[0].contains(reason), qPrintable(ui.Messages[0]));
    }

    // An internal entity is plain text and reads as such.
    void declaredEntityReadsAsItsText()
    {
        QString fields = AllFields;
        fields.replace(u"<F>Иванов</F>"_qs, u"<F>&n;-&amp;</F>"_qs);
        const QByteArray file = W(u"<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n"
                                  u"<!DOCTYPE diploms [<!ENTITY n \"Иванов\">]>\r\n<diploms>"_qs +
                                  Diplom(u"1"_qs, fields) + u"</diploms>"_qs);
        ScriptedInteraction ui;
        const auto records = Read(file, ui);
        QVERIFY(records);
        QCOMPARE(SplitRecordTexts(records->at(0))[F], u"Иванов-&"_qs);
    }

    void openOfRefusedFileLeavesNoDocument()
    {
        WriteAll(P(u"bad.XML"_qs), "<diploms><diplom>");
        ScriptedInteraction ui;
        OpenDocument doc;
        QVERIFY(!OpenDocumentFile(doc, C, ui, P(u"bad.XML"_qs)));
        QVERIFY(!doc.IsOpen());
        QVERIFY(doc.DiplomList.isEmpty());
        QCOMPARE(WindowCaption(doc), u"Ведарис"_qs);

        WriteAll(P(u"good.xml"_qs), Golden());
        QVERIFY(OpenDocumentFile(doc, C, ui, P(u"good.xml"_qs)));
        QCOMPARE(doc.DiplomList.size(), 2);
        QCOMPARE(doc.DocKeys.size(), 2);
        QCOMPARE(WindowCaption(doc), u"Ведарис - \"good\""_qs);
    }

    void statisticsLayout()
    {
        const auto rec = [](const QString& type, const QString& school, const QString& stop, const QString& spec) {
            return Line(Rec(u"1"_qs, u"0"_qs, type, u"А"_qs, u"Б"_qs, u"В"_qs, u"1999"_qs, stop, u"01.07.2004"_qs,
                            u"АБ"_qs, u"1"_qs, u"-"_qs, spec, QString(), u"-"_qs, school));
        };
        const OpenDocument doc = Doc(u"group.diplom"_qs, {
            rec(u"3"_qs, u"12"_qs, u"2008"_qs, u"A"_qs), rec(u"3"_qs, u"12"_qs, u"2007"_qs, u"B"_qs),
            rec(u"3"_qs, u"12"_qs, u"2008"_qs, u"A"_qs), rec(u"3"_qs, u"5"_qs, u"2001"_qs, u"A"_qs),
            rec(u"10"_qs, u"77"_qs, u"1999"_qs, u"C"_qs), rec(u"3"_qs, u"5"_qs, u"1999"_qs, u"A"_qs),
            rec(u"3"_qs, u"5"_qs, u"2000x"_qs, u"A"_qs), rec(u"x"_qs, u"abc"_qs, u"2004"_qs, u"D"_qs),
        });
        ScriptedInteraction ui;
        const QString path = StatisticsCommand(doc, C, ui, QDateTime(QDate(2009, 3, 7), QTime(9, 5)));
        QCOMPARE(path, P(u"_group.diplom.txt"_qs));
        QCOMPARE(ui.Opened, QStringList{path});
        QCOMPARE(ui.WaitTexts, QStringList{u"Сбор информации о документах"_qs});
        QVERIFY(!ui.WaitShown);
        const QStringList expected{
            u"                  ТОРВИ-ЛАМНЕ"_qs,
            u"БАНК ДАННЫХ \"ОРВЕЛИНА\""_qs,
            QString(),
            u"Количественные характеристики файла \""_qs + QDir::toNativeSeparators(P(u"group.diplom"_qs)) + u'"',
            QString(),
            u"Всего записей: 8"_qs,
            u"Всего типов документов: 3"_qs,
            QString(),
            u"  #1 \"Диплом\" всего учебных заведений: 2"_qs,
            u"     #1 \"Гимназия № 1\" всего документов - 3"_qs,
            u"           2007 год: всего документов - 1"_qs,
            u"               1) \"B\", кол-во документов - 1"_qs,
            u"           2008 год: всего документов - 2"_qs,
            u"               1) \"A\", кол-во документов - 2"_qs,
            u"     #2 \"Политехнический техникум\" всего документов - 3"_qs,
            u"           1999 год: всего документов - 1"_qs,
            u"               1) \"A\", кол-во документов - 1"_qs,
            u"           2000 год: всего документов - 1"_qs,
            u"               1) \"A\", кол-во документов - 1"_qs,
            u"           2001 год: всего документов - 1"_qs,
            u"               1) \"A\", кол-во документов - 1"_qs,
            u"  #2 \"Диплом магистра\" всего учебных заведений: 1"_qs,
            u"     #1 \"Нет в классификаторе.\" всего документов - 1"_qs,
            u"           1999 год: всего документов - 1"_qs,
            u"               1) \"C\", кол-во документов - 1"_qs,
            u"  #3 \"\" всего учебных заведений: 1"_qs,
            u"     #1 \"Нет в классификаторе.\" всего документов - 1"_qs,
            u"           2004 год: всего документов - 1"_qs,
            u"               1) \"D\", кол-во документов - 1"_qs,
            QString(), QString(), QString(),
            u"Исполнитель                ________________        ________________________"_qs,
            QString(),
            u"Руководитель организации   ________________        ________________________"_qs,
            QString(),
            u"Дата составления отчета: 7.3.2009  9:5"_qs,
            u"Контактный телефон исполнителя: ______________"_qs,
            u"Электронная почта: _________________"_qs,
        };
        QCOMPARE(ReadAll(path), W(expected.join(u"\r\n"_qs) + u"\r\n"_qs));

        // A second report replaces the first.
        StatisticReport(Doc(u"group.diplom"_qs, {}), C, ui, QDateTime(QDate(2010, 12, 31), QTime(23, 59)));
        QVERIFY(ReadAll(path).contains(W(u"Всего записей: 0\r\nВсего типов документов: 0\r\n"_qs)));
        QVERIFY(ReadAll(path).contains("31.12.2010  23:59"));
    }
};

QTEST_GUILESS_MAIN(TestExchange)
#include "test_exchange.moc"
