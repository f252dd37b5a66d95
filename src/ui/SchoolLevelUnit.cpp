#include "ui/SchoolLevelUnit.h"

#include "classifiers/ClassifierFiles.h"
#include "base/Collation.h"
#include "core/SchoolPeriods.h"
#include "base/VedarisError.h"
#include "base/Parse.h"
#include "core/Record.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QStringList>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vedaris::ui {

namespace {

const QString PeriodCaption = u"Период выдачи документов:"_s;
constexpr int FirstListedYear = 1991;
constexpr int NamesBoxWidth = 560;

// The year rule: a name in force at the start or at the end of the year.
// Before 1991 the classifier has no usable dates, so every name is offered.
QStringList YearRuleNames(const SchoolTable& schools, qint32 year)
{
    QStringList names;
    if (year < FirstListedYear) {
        for (const TSchoolInfo& s : schools)
            names.append(s.Name);
        return names;
    }
    const QSet<qsizetype> atEnd = InForceOn(schools, QDate(year, 12, 31));
    const QSet<qsizetype> atStart = InForceOn(schools, QDate(year, 1, 1));
    for (qsizetype i = 0; i < schools.size(); ++i)
        if (atEnd.contains(i) || atStart.contains(i))
            names.append(schools[i].Name);
    return names;
}

// The filter rule: a name in force for the whole year that holds `filter`
// exactly as typed (case and blanks count).
QStringList FilterRuleNames(const SchoolTable& schools, qint32 year, const QString& filter)
{
    QStringList names;
    const QDate first(year, 1, 1);
    const QDate last(year, 12, 31);
    for (const TSchoolInfo& s : schools) {
        if (!filter.isEmpty() && !s.Name.contains(filter, Qt::CaseSensitive))
            continue;
        if (year >= FirstListedYear && !InForceThrough(schools, s, first, last))
            continue;
        names.append(s.Name);
    }
    return names;
}

// A year the OK and filter commands can use: a whole number that makes a
// calendar date in the dd.mm.yyyy form.
std::optional<qint32> UsableYear(const QString& text)
{
    const auto year = ParseInt(QStringView(text));
    if (!year || *year < 1 || *year > 9999)
        return std::nullopt;
    return year;
}

} // namespace

TSchoolLevelForm::TSchoolLevelForm(const vedaris::Classifiers& classifiers, vedaris::UserInteraction& ui, QWidget* parent,
                                   QDate today)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      Classifiers_(classifiers),
      Ui(ui)
{
    setObjectName(u"SchoolLevelForm"_s);
    setWindowTitle(u"Атрибуты учебного заведения"_s);

    Label2 = Named<QLabel>(this, u"Label2"_s, u"Дата выдачи документа об образовании"_s);

    Year_CB = Named<QComboBox>(this, u"Year_CB"_s);
    Year_CB->setEditable(true);
    // A typed year stays as typed: no completion to a listed year, and Enter
    // does not add it to the list.
    Year_CB->setCompleter(nullptr);
    Year_CB->setInsertPolicy(QComboBox::NoInsert);
    Year_CB->setMaxVisibleItems(15);
    Year_CB->setMinimumWidth(Year_CB->fontMetrics().horizontalAdvance(u"00000"_s) + 50);

    Label3 = Named<QLabel>(this, u"Label3"_s, u"Наименование учреждения образования, выдавшего документ об образовании"_s);

    FilterEdit = Named<QLineEdit>(this, u"FilterEdit"_s);

    FilterButton = Named<QPushButton>(this, u"FilterButton"_s, u"Фильтр"_s);

    SchoolName_CB = Named<QComboBox>(this, u"SchoolName_CB"_s);
    // The box keeps its width whatever the current list holds, so the dialog
    // does not jump when the year or the filter changes; it is wide enough for
    // the longest name of the classifier, within the screen.
    SchoolName_CB->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    int widest = 0;
    for (const TSchoolInfo& s : Classifiers_.SchoolList)
        widest = std::max(widest, SchoolName_CB->fontMetrics().horizontalAdvance(s.Name));
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int widthLimit = screen ? screen->availableGeometry().width() * 4 / 5 : 1000;
    SchoolName_CB->setMinimumWidth(std::clamp(widest + 50, NamesBoxWidth, std::max(NamesBoxWidth, widthLimit)));
    SchoolName_CB->setMaxVisibleItems(20);

    Label1 = Named<QLabel>(this, u"Label1"_s, PeriodCaption);

    SpeedButton2 = Named<QPushButton>(this, u"SpeedButton2"_s, u"Отмена"_s);
    SpeedButton1 = Named<QPushButton>(this, u"SpeedButton1"_s, u"OK"_s);
    // Flat buttons carry the standard icons, or they would read as plain text.
    SpeedButton2->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    SpeedButton1->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    for (QPushButton* b : {SpeedButton1, SpeedButton2}) {
        b->setFlat(true);
        FlatButtonFocus::Watch(b);
        b->setMinimumWidth(90);
    }
    // Enter belongs to the filter line; no button is pressed by it.
    for (QPushButton* b : {FilterButton, SpeedButton1, SpeedButton2})
        b->setAutoDefault(false);

    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(FilterEdit, 1);
    filterRow->addWidget(FilterButton);

    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch(1);
    buttonRow->addWidget(SpeedButton2);
    buttonRow->addWidget(SpeedButton1);

    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(Label2);
    layout->addWidget(Year_CB, 0, Qt::AlignLeft);
    layout->addSpacing(8);
    layout->addWidget(Label3);
    layout->addLayout(filterRow);
    layout->addWidget(SchoolName_CB);
    layout->addWidget(Label1);
    layout->addSpacing(8);
    layout->addLayout(buttonRow);

    FormCreate(today);

    // Connected after filling, so only the user's changes run the handlers.
    connect(Year_CB, &QComboBox::editTextChanged, this, &TSchoolLevelForm::Year_CBChange);
    connect(SchoolName_CB, &QComboBox::activated, this, &TSchoolLevelForm::SchoolName_CBChange);
    connect(FilterButton, &QPushButton::clicked, this, &TSchoolLevelForm::FilterButtonClick);
    connect(FilterEdit, &QLineEdit::returnPressed, this, &TSchoolLevelForm::FilterButtonClick);
    connect(SpeedButton1, &QPushButton::clicked, this, &TSchoolLevelForm::Button1Click);
    connect(SpeedButton2, &QPushButton::clicked, this, &TSchoolLevelForm::SpeedButton2Click);
}

void TSchoolLevelForm::FormCreate(QDate today)
{
    for (int y = FirstListedYear; y <= today.year(); ++y)
        Year_CB->addItem(QString::number(y));
    const QString current = QString::number(Classifiers_.CurrentYear);
    const int listed = Year_CB->findText(current);
    Year_CB->setCurrentIndex(listed);
    if (listed < 0)
        Year_CB->setEditText(current);

    SelectSchools();

    if (const TSchoolInfo* s = Classifiers_.SchoolList.FirstOfCode(Classifiers_.CurrentSchoolCode)) {
        const int at = SchoolName_CB->findText(s->Name, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (at >= 0)
            SchoolName_CB->setCurrentIndex(at);
    }
    SchoolName_CBChange();
}

void TSchoolLevelForm::SelectSchools()
{
    const auto year = ParseInt(QStringView(Year_CB->currentText()));
    if (!year)
        return;
    FillNames(YearRuleNames(Classifiers_.SchoolList, *year));
    if (SchoolName_CB->count() > 0)
        SchoolName_CB->setCurrentIndex(0);
}

void TSchoolLevelForm::FillNames(QStringList names)
{
    SortRussian(names);
    SchoolName_CB->clear();
    SchoolName_CB->addItems(names);
    // A long name stays readable in the open list even past the box's width.
    SchoolName_CB->view()->setMinimumWidth(SchoolName_CB->view()->sizeHintForColumn(0) + 30);
}

void TSchoolLevelForm::Year_CBChange()
{
    const QString text = Year_CB->currentText();
    if (text.size() == 4 && ParseInt(QStringView(text)))
        SelectSchools();
}

void TSchoolLevelForm::SchoolName_CBChange()
{
    const SchoolTable& schools = Classifiers_.SchoolList;
    const QString name = SchoolName_CB->currentIndex() >= 0 ? SchoolName_CB->currentText() : QString();
    const auto found = std::find_if(schools.begin(), schools.end(),
                                    [&](const TSchoolInfo& s) { return s.Name == name; });
    if (name.isEmpty() || found == schools.end()) {
        Label1->setText(PeriodCaption);
        return;
    }
    const SchoolPeriod period = PeriodOfName(schools, *found);
    Label1->setText(PeriodCaption + u" с "_s + FormatDate(period.From) + u" по "_s +
                    FormatDate(period.Until));
}

void TSchoolLevelForm::FilterButtonClick()
{
    const QString text = Year_CB->currentText();
    const auto year = UsableYear(text);
    if (!year) {
        TellBadYear(text);
        return;
    }
    FillNames(FilterRuleNames(Classifiers_.SchoolList, *year, FilterEdit->text()));
    // The user picks from the narrowed list himself.
    SchoolName_CB->setCurrentIndex(-1);
}

void TSchoolLevelForm::Button1Click()
{
    if (SchoolName_CB->currentIndex() < 0) {
        Ui.ShowMessage(u"Не выбрано учреждение образования. Выберите его из списка."_s);
        SchoolName_CB->setFocus();
        return;
    }
    const QString yearText = Year_CB->currentText();
    const auto year = UsableYear(yearText);
    if (!year) {
        TellBadYear(yearText);
        return;
    }
    const AttributesChoice chosen{Classifiers_.SchoolList.CodeOfName(SchoolName_CB->currentText()), *year};
    if (Store && !Store(chosen))
        return; // told by the store; the choice stays on screen
    Chosen = chosen;
    accept();
}

void TSchoolLevelForm::SpeedButton2Click()
{
    reject();
}

void TSchoolLevelForm::TellBadYear(const QString& text)
{
    Ui.ShowMessage(u"Год выдачи документов указан неверно: \"%1\". "
                                  "Укажите год целым числом, например 2008."_s
                       .arg(text));
    // The wrong year is selected, so the right one typed replaces it.
    Year_CB->setFocus();
    Year_CB->lineEdit()->selectAll();
}

void TSchoolLevelForm::keyPressEvent(QKeyEvent* event)
{
    if (!PressFocusedButton(this, event))
        QDialog::keyPressEvent(event);
}

void TSchoolLevelForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The dialog opens in the year, selected: a year typed replaces it.
    Year_CB->setFocus();
    Year_CB->lineEdit()->selectAll();
    // Centred on the screen, not over the main window: at start-up there is
    // no main window on screen yet.
    if (const QScreen* s = screen())
        move(s->availableGeometry().center() - rect().center());
}

} // namespace vedaris::ui
