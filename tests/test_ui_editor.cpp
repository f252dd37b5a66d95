#include "Fixtures.h"
#include "ScriptedInteraction.h"

#include "core/RecordEntry.h"
#include "ui/DiplomTableModel.h"
#include "ui/EditDiplomUnit.h"
#include "ui/MainUnit.h"
#include "ui/SpecOptionsUnit.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QKeyEvent>
#include <QTest>

using namespace vedaris;
using namespace vedaris::ui;
using vedaris::ui::TEditDiplomForm;

class TestUiEditor : public QObject {
    Q_OBJECT

    QTemporaryDir Dir;
    Classifiers C;
    QString P(const QString& name) const { return Dir.filePath(name); }

    // Fills the editor as a clerk would, for a record that passes every check.
    static void Type(TEditDiplomForm& e, const QString& regNum, const QString& surname, const QString& number)
    {
        e.DType_CB->setCurrentIndex(3);
        e.RegNo_Edit->setText(regNum);
        e.F_Edit->setText(surname);
        e.I_Edit->setText(u"Анна"_s);
        e.O_Edit->setText(u"Сергеевна"_s);
        e.DSeria_Edit->setText(u"АБ"_s);
        e.DNum_Edit->setText(number);
        e.YearBegin_CB->setEditText(u"2002"_s);
        e.YearEnd_CB->setEditText(u"2007"_s);
        e.IssDate_C->setDate(QDate(2007, 6, 30));
        e.SName_CB->setEditText(u"Экономика"_s);
        e.Specialization_CB->setEditText(u"Финансы"_s);
        e.Kw_CB->setEditText(u"3"_s);
    }

    // Types text key by key; QTest's own key clicks know only ASCII.
    static void TypeKeys(QWidget* w, const QString& text)
    {
        for (QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(w, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(w, &release);
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY(Dir.isValid());
        QVERIFY(QDir(Dir.path()).mkdir(u"Files"_s));
        C = MakeClassifiers();
        C.FilesFolder = P(u"Files/"_s);
        C.CurrentSchoolCode = 12;
        C.CurrentYear = 2007;
        WriteAll(C.PathOf(u"spec.xml"_s), W(u"K1-001~Швея~Швея; закройщик~2-4\r\nK1-002~Швея~Портной~5\r\n"
                                              u"K1-003~Повар~Повар~3-x\r\nK1-004~Сварщик~Сварщик~1-500\r\n"_s));
        QVERIFY(QDir::setCurrent(Dir.path()));
    }

    void defaultsFollowTheAttributes()
    {
        ScriptedInteraction ui;
        TEditDiplomForm e(C, ui, nullptr, QDate(2026, 5, 1));
        QCOMPARE(e.windowTitle(), u"Поля документа"_s);
        QCOMPARE(e.DType_CB->count(), C.DocTypeNames.size());
        QCOMPARE(e.DType_CB->currentIndex(), 0);
        QCOMPARE(e.YearEnd_CB->currentText(), u"2007"_s);
        QCOMPARE(e.YearBegin_CB->currentText(), u"2002"_s);
        QCOMPARE(e.YearBegin_CB->itemText(0), u"1991"_s);
        QCOMPARE(e.YearEnd_CB->itemText(e.YearEnd_CB->count() - 1), u"2026"_s);
        QCOMPARE(e.IssDate_C->date(), QDate(2007, 3, 1));
        QCOMPARE(e.SchoolNameLabel->text(), u"Гимназия № 1"_s);
        QVERIFY(e.SchoolNameLabel->font().bold() && e.SchoolNameLabel->wordWrap());
        QCOMPARE(e.SName_CB->count(), 3);
        // The range outside 0 to 99 offers nothing and is told once.
        QCOMPARE(ui.Messages.size(), 1);
        QVERIFY(ui.Messages[0].contains(u"1-500"_s));
        e.InitVariables();
        QCOMPARE(ui.Messages.size(), 1);
    }

    void pickingNarrowsTheLists()
    {
        ScriptedInteraction ui;
        TEditDiplomForm e(C, ui);
        e.Specialization_CB->setEditText(u"typed before"_s);
        e.SName_CB->setCurrentIndex(e.SName_CB->findText(u"Швея"_s));
        e.SName_CBSelect();
        QCOMPARE(e.Specialization_CB->count(), 2);
        QCOMPARE(e.Specialization_CB->currentText(), u"typed before"_s); // several: the text stays
        e.Specialization_CB->setCurrentIndex(e.Specialization_CB->findText(u"Швея; закройщик"_s));
        e.Specialization_CBSelect();
        QCOMPARE(e.Kw_CB->count(), 3);
        e.SName_CB->setCurrentIndex(e.SName_CB->findText(u"Повар"_s));
        e.SName_CBSelect();
        QCOMPARE(e.Specialization_CB->currentText(), u"Повар"_s); // the only one is selected
        QCOMPARE(e.Kw_CB->count(), 4);
    }

    void keysAndEnterOrder()
    {
        ScriptedInteraction ui;
        TEditDiplomForm e(C, ui);
        e.show();
        QVERIFY(QTest::qWaitForWindowExposed(&e));
        e.F_Edit->setFocus();
        TypeKeys(e.F_Edit, u"иВА1Н_ОВ'-Ў"_s);
        QCOMPARE(e.F_Edit->text(), u"иВАНОВ'-Ў"_s);
        QTest::keyClick(e.F_Edit, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), e.I_Edit);
        QCOMPARE(e.F_Edit->text(), u"Иванов'-ў"_s); // capitalised on leaving
        e.DSeria_Edit->setFocus();
        TypeKeys(e.DSeria_Edit, u"абвгдеж"_s);
        QCOMPARE(e.DSeria_Edit->text(), u"абвгде"_s);
        e.DNum_Edit->setFocus();
        TypeKeys(e.DNum_Edit, u"12a345678"_s);
        QCOMPARE(e.DNum_Edit->text(), u"1234567"_s);
        QTest::keyClick(e.DNum_Edit, Qt::Key_Backspace);
        QCOMPARE(e.DNum_Edit->text(), u"123456"_s);
        // Enter walks every field in order, then OK.
        const QList<QWidget*> order{e.DType_CB, e.EduLevel_CB, e.RegNo_Edit, e.F_Edit, e.I_Edit, e.O_Edit, e.DSeria_Edit,
                                    e.DNum_Edit, e.IssDate_C, e.YearBegin_CB, e.YearEnd_CB, e.PasportEdit, e.SName_CB,
                                    e.Specialization_CB, e.Kw_CB, e.AddDiplomButton};
        for (qsizetype i = 0; i + 1 < order.size(); ++i) {
            order[i]->setFocus();
            QWidget* target = QApplication::focusWidget();
            QTest::keyClick(target, Qt::Key_Return);
            QWidget* now = QApplication::focusWidget();
            QVERIFY2(now == order[i + 1] || now->parentWidget() == order[i + 1], qPrintable(order[i]->objectName()));
        }
        QVERIFY(e.isVisible()); // Enter never closed the dialog
    }

    // A clerk walks the whole form with Enter over the values of the previous
    // record and types each field anew: every field holds exactly what was typed.
    void enterWalkOverPrefilledFieldsReplacesThem()
    {
        ScriptedInteraction ui;
        TEditDiplomForm e(C, ui);
        Type(e, u"10"_s, u"Петрова"_s, u"0358519"_s);
        e.PasportEdit->setText(u"Не установлен"_s);
        e.SName_CB->setCurrentIndex(e.SName_CB->findText(u"Швея"_s));
        e.SName_CBSelect(); // pre-fills the specialization
        e.show();
        QVERIFY(QTest::qWaitForWindowExposed(&e));
        e.EduLevel_CB->setFocus();
        QTest::keyClick(e.EduLevel_CB, Qt::Key_Return);
        const struct { QWidget* field; QString typed; } walk[] = {
            {e.RegNo_Edit, u"11"_s}, {e.F_Edit, u"Сидоров"_s}, {e.I_Edit, u"Олег"_s}, {e.O_Edit, u"Олегович"_s},
            {e.DSeria_Edit, u"МГ"_s}, {e.DNum_Edit, u"0842633"_s}, {e.IssDate_C, QString()},
            {e.YearBegin_CB, u"2015"_s}, {e.YearEnd_CB, u"2019"_s}, {e.PasportEdit, u"3105200A001PB5"_s},
            {e.SName_CB, u"Повар"_s}, {e.Specialization_CB, u"Кондитер"_s}, {e.Kw_CB, u"201"_s},
        };
        for (const auto& step : walk) {
            QWidget* focus = QApplication::focusWidget();
            QVERIFY2(focus == step.field || focus->parentWidget() == step.field, qPrintable(step.field->objectName()));
            TypeKeys(focus, step.typed);
            QTest::keyClick(focus, Qt::Key_Return);
        }
        QCOMPARE(QApplication::focusWidget(), e.AddDiplomButton);
        const RecordEntry typed = e.Entry();
        QCOMPARE((QStringList{typed.RegNum, typed.F, typed.I, typed.O, typed.Ser, typed.Num, typed.Start, typed.Stop,
                              typed.Pasp, typed.Spec, typed.Spz, typed.Kw}),
                 (QStringList{u"11"_s, u"Сидоров"_s, u"Олег"_s, u"Олегович"_s, u"МГ"_s, u"0842633"_s, u"2015"_s,
                              u"2019"_s, u"3105200A001PB5"_s, u"Повар"_s, u"Кондитер"_s, u"201"_s}));
    }

    void typingOverASelectionAndNoCompletion()
    {
        ScriptedInteraction ui;
        TEditDiplomForm e(C, ui);
        e.show();
        QVERIFY(QTest::qWaitForWindowExposed(&e));
        // A full number, selected, gives way to a new one of seven digits.
        e.DNum_Edit->setText(u"1234567"_s);
        e.DNum_Edit->setFocus();
        e.DNum_Edit->selectAll();
        TypeKeys(e.DNum_Edit, u"7654321"_s);
        QCOMPARE(e.DNum_Edit->text(), u"7654321"_s);
        TypeKeys(e.DNum_Edit, u"9"_s);
        QCOMPARE(e.DNum_Edit->text(), u"7654321"_s); // an eighth digit is still refused
        e.DSeria_Edit->setText(u"АБВГДЕ"_s);
        e.DSeria_Edit->setFocus();
        e.DSeria_Edit->setSelection(4, 2);
        TypeKeys(e.DSeria_Edit, u"ЖЗ"_s);
        QCOMPARE(e.DSeria_Edit->text(), u"АБВГЖЗ"_s);
        // The lists drop down but complete nothing.
        for (QComboBox* box : {e.YearBegin_CB, e.YearEnd_CB, e.SName_CB, e.Specialization_CB, e.Kw_CB}) {
            QVERIFY2(!box->completer(), qPrintable(box->objectName()));
            box->setFocus(Qt::TabFocusReason);
            TypeKeys(box->lineEdit(), box == e.SName_CB ? u"Шв"_s : u"201"_s);
            QCOMPARE(box->currentText(), box == e.SName_CB ? u"Шв"_s : u"201"_s);
        }
    }

    void gradeWithAMissingBoundIsExpanded()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(u"Files"_s));
        Classifiers c = C;
        c.FilesFolder = dir.filePath(u"Files/"_s);
        WriteAll(c.PathOf(u"spec.xml"_s), W(u"K1-001~Повар~Повар~3-\r\nK1-002~Швея~Швея~-2\r\nK1-003~Токарь\r\n"_s));
        ScriptedInteraction ui;
        TEditDiplomForm e(c, ui);
        e.SName_CB->setCurrentIndex(e.SName_CB->findText(u"Повар"_s));
        e.SName_CBSelect();
        QCOMPARE(e.Kw_CB->count(), 4); // 0 to 3, sorted as text
        QCOMPARE(e.Kw_CB->itemText(3), u"3"_s);
        // A line short of separators keeps its text in the grade, which is told.
        QCOMPARE(e.SName_CB->findText(u"Токарь"_s), -1);
        QCOMPARE(ui.Messages.size(), 1);
        QVERIFY(ui.Messages[0].contains(u"Токарь"_s));
    }

    void withoutTheSpecialtyFileTheListsAreEmpty()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(u"Files"_s));
        Classifiers c = C;
        c.FilesFolder = dir.filePath(u"Files/"_s);
        ScriptedInteraction ui;
        TEditDiplomForm e(c, ui);
        QCOMPARE(e.SName_CB->count(), 0);
        QCOMPARE(e.Specialization_CB->count(), 0);
        QCOMPARE(e.Kw_CB->count(), 0);
        QVERIFY(ui.Messages.isEmpty());
    }

    void addSeriesThenEditAndDelete()
    {
        WriteAll(P(u"a.diplom"_s), Document({Line(Fields(u"1"_s, u"3"_s, u"АБ"_s, u"54321"_s, u"12"_s)),
                                              Line(Fields(u"2"_s, u"10"_s, u"МГ"_s, u"77777"_s, u"5"_s, u"1985"_s))}));
        ScriptedInteraction ui;
        ui.FileAnswers = {{P(u"a.diplom"_s)}};
        TMainForm w(C, AllColumnsVisible(), ui, Dir.path());
        w.OpenFileButtonClick();
        TEditDiplomForm& e = *w.Editor();

        // Three records in one go; the fourth showing is cancelled.
        int shown = 0;
        QStringList seenOnShow;
        w.ExecDialog = [&](QDialog& d) {
            seenOnShow.append(e.F_Edit->text() + u'|' + e.PasportEdit->text() + u'|' + e.SName_CB->currentText());
            if (++shown == 1) {
                Type(e, u"10"_s, u"Петрова"_s, u"54321"_s); // the number of a record read from file
                e.AddDiplomButtonClick();
                if (d.result() == QDialog::Accepted)
                    return int(QDialog::Accepted);
                e.DNum_Edit->setText(u"0011111"_s);
            } else if (shown <= 3) {
                e.RegNo_Edit->setText(QString::number(10 + shown));
                e.F_Edit->setText(u"Сидоров"_s);
                e.I_Edit->setText(u"Олег"_s);
                e.O_Edit->setText(u"Олегович"_s);
                e.DSeria_Edit->setText(u"аб"_s);
                e.DNum_Edit->setText(QString::number(22220 + shown));
            } else {
                return int(QDialog::Rejected);
            }
            d.setResult(0);
            e.AddDiplomButtonClick();
            return d.result();
        };
        w.AddRecordButtonClick();
        QCOMPARE(ui.Messages.size(), 2); // the bad grade range at start-up, then the refusal
        QCOMPARE(ui.Messages.last(), u"Документ такого типа с таким номером и серией уже присутствует в списке"_s);
        QCOMPARE(shown, 4);
        QCOMPARE(w.Document().DiplomList().size(), 5);
        QCOMPARE(w.Model()->rowCount(), 5);
        QVERIFY(w.Document().Modified());
        QCOMPARE(seenOnShow[1], u"|Не установлен|Экономика"_s); // emptied per record, the rest carried over
        const QStringList added = SplitRecordTexts(w.Document().DiplomList()[2]);
        QCOMPARE(added[Num], u"0011111"_s); // kept as typed
        QCOMPARE(added[Ser], u"АБ"_s);
        QCOMPARE(added[Pasp], u"-"_s);
        QCOMPARE(added[School], u"12"_s);
        QCOMPARE(w.Model()->CellText(4, 11), u"Не установлен"_s);

        // Edit the record of another institution through its row; its number becomes free.
        const int row = w.Model()->RowOfRecord(1);
        w.Grid()->setCurrentIndex(w.Model()->index(row, 0));
        w.ExecDialog = [&](QDialog& d) {
            if (e.DNum_Edit->text() != u"77777")
                return int(QDialog::Rejected);
            e.DNum_Edit->setText(u"88888"_s);
            e.AddDiplomButtonClick();
            return d.result();
        };
        w.Document().SetModified(false);
        w.EditButtonClick();
        const QStringList edited = SplitRecordTexts(w.Document().DiplomList()[1]);
        QCOMPARE(edited[Num], u"88888"_s);
        QCOMPARE(edited[School], u"5"_s);
        QCOMPARE(edited[DocType], u"10"_s);
        QCOMPARE(w.Model()->CellText(row, 10), u"88888"_s);
        QVERIFY(!DocumentExists(w.Document(), 10, W(u"МГ"_s), "77777"));

        // Cancelled edit still marks the file modified.
        w.Document().SetModified(false);
        w.ExecDialog = [](QDialog&) { return int(QDialog::Rejected); };
        w.EditButtonClick();
        QVERIFY(w.Document().Modified());

        // Delete asks, and removes the record behind the focused row.
        ui.YesNoAnswers = {false, true};
        w.DeleteRecordButtonClick();
        QCOMPARE(w.Document().DiplomList().size(), 5);
        w.DeleteRecordButtonClick();
        QCOMPARE(ui.Questions.last(), u"Удаленная запись восстановлению не подлежит!\n\rВы действительно хотите удалить текущую запись?"_s);
        QCOMPARE(w.Document().DiplomList().size(), 4);
        QCOMPARE(w.Model()->rowCount(), 4);
        QVERIFY(!DocumentExists(w.Document(), 10, W(u"МГ"_s), "88888"));
        for (int r = 0; r < 4; ++r)
            QVERIFY(w.Model()->CellText(r, 10) != u"88888"_s);
    }

    void editorFollowsStoredLists()
    {
        const QByteArray before = ReadAll(C.PathOf(u"spec.xml"_s));
        ScriptedInteraction ui;
        TMainForm w(C, AllColumnsVisible(), ui, Dir.path());
        w.ExecDialog = [&](QDialog& d) {
            auto* form = qobject_cast<TSpecOptionsForm*>(&d);
            if (!form)
                return int(QDialog::Rejected);
            WriteAll(C.PathOf(u"spec.xml"_s), W(u"K1-009~Кондитер~Кондитер~4\r\n"_s));
            emit form->SpecListStored();
            return int(QDialog::Accepted);
        };
        w.N3Click();
        QCOMPARE(w.Editor()->SName_CB->count(), 1);
        QCOMPARE(w.Editor()->SName_CB->itemText(0), u"Кондитер"_s);
        WriteAll(C.PathOf(u"spec.xml"_s), before);
    }

    void recordWithoutADateCanBeEdited()
    {
        WriteAll(P(u"d.diplom"_s), Document({Line(Fields(u"1"_s, u"3"_s, u"АБ"_s, u"54321"_s, u"12"_s, u"1999"_s,
                                                          u"2004"_s, u"вчера"_s))}));
        ScriptedInteraction ui;
        ui.FileAnswers = {{P(u"d.diplom"_s)}};
        TMainForm w(C, AllColumnsVisible(), ui, Dir.path());
        w.OpenFileButtonClick();
        ui.Messages.clear();
        w.Grid()->setCurrentIndex(w.Model()->index(0, 0));
        TEditDiplomForm& e = *w.Editor();
        QDate shown;
        w.ExecDialog = [&](QDialog& d) {
            shown = e.IssDate_C->date();
            e.IssDate_C->setDate(QDate(2004, 6, 30));
            e.AddDiplomButtonClick();
            return d.result();
        };
        w.EditButtonClick();
        QCOMPARE(shown, QDate(2007, 3, 1)); // the default date, to be put right
        QCOMPARE(ui.Messages.size(), 1);
        QVERIFY(ui.Messages[0].contains(u"\"вчера\""_s));
        QCOMPARE(SplitRecordTexts(w.Document().DiplomList()[0])[Create], u"30.06.2004"_s);
    }

    void deleteTheLastRecord()
    {
        WriteAll(P(u"b.diplom"_s), Document({Line(Fields(u"1"_s, u"3"_s, u"АБ"_s, u"54321"_s, u"12"_s))}));
        ScriptedInteraction ui;
        ui.FileAnswers = {{P(u"b.diplom"_s)}};
        TMainForm w(C, AllColumnsVisible(), ui, Dir.path());
        w.OpenFileButtonClick();
        w.Grid()->setCurrentIndex(w.Model()->index(0, 0));
        ui.YesNoAnswers = {true};
        w.DeleteRecordButtonClick();
        QCOMPARE(w.findChild<QLabel*>(u"StatusPanel0"_s)->text(), u"Записей: 0"_s);
        QCOMPARE(w.Model()->rowCount(), 0);
    }
};

QTEST_MAIN(TestUiEditor)
#include "test_ui_editor.moc"

using namespace Qt::StringLiterals;
