#include "ui/SchoolLevelUnit.h"

#include "classifiers/ClassifierFiles.h"
#include "ui/GuiInteraction.h"

#include "Fixtures.h"
#include "ScriptedInteraction.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using vedaris::ui::AttributesChoice;
using vedaris::ui::TSchoolLevelForm;

namespace {

// Group 7 was renamed in the middle of 2005; group 8 has two names from one
// day, of which the later in the list is the one in force; group 9 never
// changed its name. The list is not in alphabetical order.
Classifiers RenamedCollege()
{
    Classifiers c;
    c.SchoolList = SchoolTable({
        {30, 7, QDate(2000, 9, 1), u"Колледж связи"_s},
        {31, 7, QDate(2005, 7, 1), u"Высший колледж связи"_s},
        {40, 8, QDate(1995, 9, 1), u"Лицей № 3"_s},
        {41, 8, QDate(1995, 9, 1), u"Лицей № 3 имени Ф. Скорины"_s},
        {50, 9, QDate(1980, 9, 1), u"Гимназия № 1"_s},
    });
    c.CurrentSchoolCode = 30;
    c.CurrentYear = 2004;
    return c;
}

const QDate Today(2011, 3, 15);

template <class T>
T* Child(QWidget& form, const char* name)
{
    T* w = form.findChild<T*>(QString::fromLatin1(name));
    if (!w)
        qFatal("no control %s", name);
    return w;
}

QStringList Items(const QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out.append(box->itemText(i));
    return out;
}

// Types a year as the user would: the box is emptied and the text keyed in.
void TypeYear(TSchoolLevelForm& form, const QString& text)
{
    QLineEdit* edit = Child<QComboBox>(form, "Year_CB")->lineEdit();
    edit->clear();
    QTest::keyClicks(edit, text);
}

void ApplyFilter(TSchoolLevelForm& form, const QString& filter)
{
    Child<QLineEdit>(form, "FilterEdit")->setText(filter);
    QTest::mouseClick(Child<QPushButton>(form, "FilterButton"), Qt::LeftButton);
}

QString Period(TSchoolLevelForm& form)
{
    return Child<QLabel>(form, "Label1")->text();
}

// The store step the windows give the dialog: the attributes file, then the
// Classifiers. `stored` counts the stores that worked.
void StoreAsTheWindowsDo(TSchoolLevelForm& form, Classifiers& c, ScriptedInteraction& ui, int& stored)
{
    form.SetStore([&c, &ui, &stored](const AttributesChoice& chosen) {
        const bool done = vedaris::ui::StoredOrTold(
            [&] { vedaris::StoreSchoolAttributes(c, chosen.SchoolCode, chosen.Year); },
            [&](const QString& reason) { ui.ShowMessage(reason); });
        stored += done ? 1 : 0;
        return done;
    });
}

// A classifier folder for the dialog to write into.
struct Folder {
    QTemporaryDir Dir;
    QString Path() const { return Dir.path() + u'/'; }
    QString Attrib() const { return Path() + u"MEKOAttrib.xml"_s; }
};

// The dialog over the renamed college, storing as the window does into a folder of its own.
struct StoringForm {
    Folder folder;
    Classifiers c = RenamedCollege();
    ScriptedInteraction ui;
    int stored = 0;
    std::unique_ptr<TSchoolLevelForm> dialog;
    StoringForm()
    {
        c.FilesFolder = folder.Path();
        dialog = std::make_unique<TSchoolLevelForm>(c, ui, nullptr, Today);
        StoreAsTheWindowsDo(*dialog, c, ui, stored);
    }
};

} // namespace

class TestSchoolLevel : public QObject {
    Q_OBJECT

private slots:
    void yearBoxListsYearsUpToTodayAndShowsCurrentYear_data()
    {
        QTest::addColumn<int>("currentYear");
        QTest::newRow("listed") << 2005;
        QTest::newRow("before the list") << 1985;
        QTest::newRow("after today") << 2030;
    }
    void yearBoxListsYearsUpToTodayAndShowsCurrentYear()
    {
        QFETCH(int, currentYear);
        Classifiers c = RenamedCollege();
        c.CurrentYear = currentYear;
        ScriptedInteraction ui;
        TSchoolLevelForm form(c, ui, nullptr, Today);

        const QComboBox* years = Child<QComboBox>(form, "Year_CB");
        QStringList expected;
        for (int y = 1991; y <= 2011; ++y)
            expected.append(QString::number(y));
        QCOMPARE(Items(years), expected);
        QCOMPARE(years->currentText(), QString::number(currentYear));
        QVERIFY(years->isEditable());
        QVERIFY(!Child<QComboBox>(form, "SchoolName_CB")->isEditable());
    }

    // The year rule offers a name in force at either end of the year; the
    // filter rule one in force for the whole year. Both offer everything
    // before 1991. The list comes sorted.
    void yearRuleAndFilterRule_data()
    {
        QTest::addColumn<QString>("year");
        QTest::addColumn<bool>("filtered");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("names");

        const QString renamed = u"Высший колледж связи"_s, gymnasium = u"Гимназия № 1"_s,
                      college = u"Колледж связи"_s, lyceum = u"Лицей № 3"_s,
                      lyceumNamed = u"Лицей № 3 имени Ф. Скорины"_s;
        const QStringList all{renamed, gymnasium, college, lyceum, lyceumNamed};

        QTest::newRow("2005 year rule: both names of the renamed college")
            << u"2005"_s << false << QString() << QStringList{renamed, gymnasium, college, lyceumNamed};
        QTest::newRow("2005 filter rule: neither name of the renamed college")
            << u"2005"_s << true << QString() << QStringList{gymnasium, lyceum, lyceumNamed};
        QTest::newRow("2004 year rule") << u"2004"_s << false << QString()
                                        << QStringList{gymnasium, college, lyceumNamed};
        QTest::newRow("2004 filter rule") << u"2004"_s << true << QString()
                                          << QStringList{gymnasium, college, lyceum, lyceumNamed};
        QTest::newRow("2006 year rule") << u"2006"_s << false << QString()
                                        << QStringList{renamed, gymnasium, lyceumNamed};
        QTest::newRow("2006 filter rule") << u"2006"_s << true << QString()
                                          << QStringList{renamed, gymnasium, lyceum, lyceumNamed};
        QTest::newRow("1991 year rule: dates count from 1991") << u"1991"_s << false << QString()
                                                               << QStringList{gymnasium};
        QTest::newRow("1990 year rule: every name") << u"1990"_s << false << QString() << all;
        QTest::newRow("1990 filter rule: every name") << u"1990"_s << true << QString() << all;
        QTest::newRow("1990 filter rule narrowed by the text")
            << u"1990"_s << true << u"№ 3"_s << QStringList{lyceum, lyceumNamed};
        QTest::newRow("filter is case-sensitive: lower case misses the capital")
            << u"2004"_s << true << u"колледж"_s << QStringList{};
        QTest::newRow("filter with the capital finds it")
            << u"2004"_s << true << u"Колледж"_s << QStringList{college};
        QTest::newRow("filter keeps blanks") << u"2004"_s << true << u" Колледж"_s << QStringList{};
    }
    void yearRuleAndFilterRule()
    {
        QFETCH(QString, year);
        QFETCH(bool, filtered);
        QFETCH(QString, filter);
        QFETCH(QStringList, names);

        Classifiers c = RenamedCollege();
        ScriptedInteraction ui;
        TSchoolLevelForm form(c, ui, nullptr, Today);
        TypeYear(form, year);
        if (filtered)
            ApplyFilter(form, filter);

        QCOMPARE(Items(Child<QComboBox>(form, "SchoolName_CB")), names);
        QCOMPARE(ui.Messages, QStringList{});
    }

    // While the user types, only a complete four-character number rebuilds
    // the list.
    void partialYearLeavesListAlone()
    {
        Classifiers c = RenamedCollege();
        ScriptedInteraction ui;
        TSchoolLevelForm form(c, ui, nullptr, Today);
        const QComboBox* names = Child<QComboBox>(form, "SchoolName_CB");
        ApplyFilter(form, u"Лицей"_s);
        const QStringList filtered = Items(names);
        QCOMPARE(filtered.size(), 2);

        for (const QString& text : {u"200"_s, u"20x5"_s, u"2 06"_s}) {
            TypeYear(form, text);
            QVERIFY2(Items(names) == filtered, qPrintable(text));
        }
        TypeYear(form, u"2006"_s);
        QCOMPARE(Items(names), (QStringList{u"Высший колледж связи"_s, u"Гимназия № 1"_s,
                                            u"Лицей № 3 имени Ф. Скорины"_s}));
    }

    // The period line follows the institution the user picks, never the
    // filter or the year.
    void selectionAndPeriodLine()
    {
        Classifiers c = RenamedCollege();
        ScriptedInteraction ui;
        TSchoolLevelForm form(c, ui, nullptr, Today);
        QComboBox* names = Child<QComboBox>(form, "SchoolName_CB");
        const QString collegePeriod = u"Период выдачи документов: с 01.09.2000 по 01.07.2005"_s;

        QCOMPARE(names->currentText(), u"Колледж связи"_s);
        QCOMPARE(Period(form), collegePeriod);

        ApplyFilter(form, QString());
        QCOMPARE(names->currentIndex(), -1);
        QCOMPARE(Period(form), collegePeriod);

        // The user picks the first name with the keyboard.
        names->setFocus();
        QTest::keyClick(names, Qt::Key_Down);
        QCOMPARE(names->currentText(), u"Гимназия № 1"_s);
        QCOMPARE(Period(form), u"Период выдачи документов: с 01.09.1980 по 01.01.2100"_s);

        TypeYear(form, u"2006"_s);
        QCOMPARE(names->currentIndex(), 0);
        QCOMPARE(names->currentText(), u"Высший колледж связи"_s);
        QCOMPARE(Period(form), u"Период выдачи документов: с 01.09.1980 по 01.01.2100"_s);
    }

    // An institution the year does not offer leaves the first name selected,
    // and the period line describes it.
    void currentInstitutionNotOfferedSelectsFirst()
    {
        Classifiers c = RenamedCollege();
        c.CurrentSchoolCode = 31; // renamed in 2005, not offered for 2004
        ScriptedInteraction ui;
        TSchoolLevelForm form(c, ui, nullptr, Today);
        QCOMPARE(Child<QComboBox>(form, "SchoolName_CB")->currentText(), u"Гимназия № 1"_s);
        QCOMPARE(Period(form), u"Период выдачи документов: с 01.09.1980 по 01.01.2100"_s);
    }

    void okStoresAttributes()
    {
        StoringForm f;
        auto& [folder, c, ui, stored, dialog] = f;
        TSchoolLevelForm& form = *dialog;

        TypeYear(form, u"2006"_s); // selects "Высший колледж связи", code 31
        QTest::mouseClick(Child<QPushButton>(form, "SpeedButton1"), Qt::LeftButton);

        const QByteArray bytes = ReadAll(folder.Attrib());
        QCOMPARE(bytes, W(u"<код учебного заведения по справочнику>"_s) + "\r\n31\r\n" +
                            W(u"<актуальная год выдачи документов>"_s) + "\r\n2006\r\n");
        QVERIFY(bytes.startsWith("<\xEA\xEE\xE4 ")); // "<код " in Windows-1251
        QCOMPARE(c.CurrentSchoolCode, 31);
        QCOMPARE(c.CurrentYear, 2006);
        QCOMPARE(stored, 1);
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QCOMPARE(ui.Messages, QStringList{});
    }

    // The clerk's keys alone: the year is selected on arrival, so typing
    // replaces it; Enter in the filter line filters and presses nothing;
    // Enter on a focused button presses it, as Space does.
    void keyboardOnly()
    {
        StoringForm f;
        auto& [folder, c, ui, stored, dialog] = f;
        TSchoolLevelForm& form = *dialog;
        form.show();
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QLineEdit* year = Child<QComboBox>(form, "Year_CB")->lineEdit();
        QCOMPARE(QApplication::focusWidget(), Child<QComboBox>(form, "Year_CB"));
        QCOMPARE(year->selectedText(), u"2004"_s);
        QTest::keyClicks(year, u"2006"_s);
        QCOMPARE(year->text(), u"2006"_s);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        for (QChar letter : u"Лицей"_s) { // QTest's own key clicks know only ASCII
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(letter));
            QApplication::sendEvent(QApplication::focusWidget(), &press);
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(form.isVisible());
        QCOMPARE(Items(Child<QComboBox>(form, "SchoolName_CB")),
                 (QStringList{u"Лицей № 3"_s, u"Лицей № 3 имени Ф. Скорины"_s}));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), Child<QPushButton>(form, "SpeedButton1"));
        // A flat button shows its frame while it has the focus, or the focus on it cannot be seen.
        QVERIFY(!Child<QPushButton>(form, "SpeedButton1")->isFlat());
        QVERIFY(Child<QPushButton>(form, "SpeedButton2")->isFlat());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(stored, 1);
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QCOMPARE(c.CurrentSchoolCode, 40);
        QCOMPARE(c.CurrentYear, 2006);
    }

    // At start-up, with no attributes file, the desktop's dialog stores the
    // choice its OK accepts: the file and the Classifiers.
    void startUpDialogStoresTheChoice()
    {
        Folder folder;
        Classifiers c = RenamedCollege();
        c.FilesFolder = folder.Path();
        vedaris::ui::GuiInteraction gui;
        QTimer user;
        QObject::connect(&user, &QTimer::timeout, [&] {
            auto* form = qobject_cast<TSchoolLevelForm*>(QApplication::activeModalWidget());
            if (!form)
                return;
            user.stop();
            TypeYear(*form, u"2006"_s);
            QTest::mouseClick(Child<QPushButton>(*form, "SpeedButton1"), Qt::LeftButton);
        });
        user.start(10);
        QVERIFY(gui.EditSchoolAttributes(c));
        QCOMPARE(ReadAll(folder.Attrib()), W(u"<код учебного заведения по справочнику>"_s) + "\r\n31\r\n" +
                                               W(u"<актуальная год выдачи документов>"_s) + "\r\n2006\r\n");
        QCOMPARE(c.CurrentSchoolCode, 31);
        QCOMPARE(c.CurrentYear, 2006);
    }

    // Two institutions of one name: the name is offered twice, and either
    // pick stores the code of the first entry.
    void okTakesFirstCodeOfName()
    {
        Folder folder;
        Classifiers c;
        c.FilesFolder = folder.Path();
        c.SchoolList = SchoolTable({
            {60, 1, QDate(1990, 1, 1), u"Средняя школа № 5"_s},
            {61, 2, QDate(1990, 1, 1), u"Средняя школа № 5"_s},
        });
        c.CurrentSchoolCode = 61;
        ScriptedInteraction ui;
        TSchoolLevelForm form(c, ui, nullptr, Today);
        int stored = 0;
        StoreAsTheWindowsDo(form, c, ui, stored);
        QComboBox* names = Child<QComboBox>(form, "SchoolName_CB");
        QCOMPARE(names->count(), 2);
        names->setCurrentIndex(1);
        QTest::mouseClick(Child<QPushButton>(form, "SpeedButton1"), Qt::LeftButton);
        QCOMPARE(c.CurrentSchoolCode, 60);
        QCOMPARE(c.CurrentYear, 2007);
    }

    // "OK" that cannot store: the user is told, the dialog stays, and the
    // file and the attributes in memory are as they were.
    void okRefused_data()
    {
        QTest::addColumn<QString>("year");
        QTest::addColumn<bool>("filterFirst");
        QTest::addColumn<bool>("folderMissing");
        QTest::addColumn<QString>("refused"); // the control that gets the cursor, its text selected
        QTest::newRow("no institution selected after the filter") << u"2004"_s << true << false << u"SchoolName_CB"_s;
        QTest::newRow("year with a letter") << u"20x5"_s << false << false << u"Year_CB"_s;
        QTest::newRow("year emptied") << QString() << false << false << u"Year_CB"_s;
        QTest::newRow("file cannot be written") << u"2006"_s << false << true << u"SpeedButton1"_s;
    }
    void okRefused()
    {
        QFETCH(QString, year);
        QFETCH(bool, filterFirst);
        QFETCH(bool, folderMissing);
        QFETCH(QString, refused);

        Folder folder;
        Classifiers c = RenamedCollege();
        c.FilesFolder = folderMissing ? folder.Path() + u"absent/"_s : folder.Path();
        const QByteArray before = "x\r\n30\r\ny\r\n2004\r\n";
        WriteAll(folder.Attrib(), before);
        ScriptedInteraction ui;
        TSchoolLevelForm form(c, ui, nullptr, Today);
        int stored = 0;
        StoreAsTheWindowsDo(form, c, ui, stored);
        QSignalSpy finished(&form, &QDialog::finished);
        form.show();
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form));

        TypeYear(form, year);
        if (filterFirst)
            ApplyFilter(form, QString());
        auto* ok = Child<QPushButton>(form, "SpeedButton1");
        ok->setFocus();
        QTest::keyClick(ok, Qt::Key_Space);

        QCOMPARE(QApplication::focusWidget()->objectName(), refused);
        if (refused == u"Year_CB") {
            const QLineEdit* edit = Child<QComboBox>(form, "Year_CB")->lineEdit();
            QCOMPARE(edit->selectedText(), edit->text());
        }

        QCOMPARE(ui.Messages.size(), 1);
        QVERIFY(!ui.Messages.first().isEmpty());
        QCOMPARE(ReadAll(folder.Attrib()), before);
        QCOMPARE(c.CurrentSchoolCode, 30);
        QCOMPARE(c.CurrentYear, 2004);
        QCOMPARE(stored, 0);
        QCOMPARE(finished.count(), 0);
        QVERIFY(form.result() != QDialog::Accepted);
    }

    // A filter for a year that is no number is not applied.
    void filterWithBadYearTellsAndKeepsList()
    {
        Classifiers c = RenamedCollege();
        ScriptedInteraction ui;
        TSchoolLevelForm form(c, ui, nullptr, Today);
        const QComboBox* names = Child<QComboBox>(form, "SchoolName_CB");
        const QStringList before = Items(names);
        TypeYear(form, u"20x5"_s);
        ApplyFilter(form, u"Лицей"_s);
        QCOMPARE(ui.Messages.size(), 1);
        QCOMPARE(Items(names), before);
        QCOMPARE(names->currentText(), u"Колледж связи"_s);
    }

    void cancelChangesNothing()
    {
        StoringForm f;
        auto& [folder, c, ui, stored, dialog] = f;
        TSchoolLevelForm& form = *dialog;
        QSignalSpy rejected(&form, &QDialog::rejected);

        TypeYear(form, u"2006"_s);
        QTest::mouseClick(Child<QPushButton>(form, "SpeedButton2"), Qt::LeftButton);

        QCOMPARE(rejected.count(), 1);
        QCOMPARE(stored, 0);
        QVERIFY(!QFile::exists(folder.Attrib()));
        QCOMPARE(c.CurrentSchoolCode, 30);
        QCOMPARE(c.CurrentYear, 2004);
    }
};

QTEST_MAIN(TestSchoolLevel)
#include "test_ui_school_level.moc"

using namespace Qt::StringLiterals;
