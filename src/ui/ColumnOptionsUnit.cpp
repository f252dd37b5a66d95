/*
 * Lets the user tick which grid columns are visible. One index links the parts: Boxes, GridColumns
 * and ColumnVisibility use it for the same column. The ticks are only working state; the OK button
 * gathers them, offers them to the store step and, when that agrees, makes them the result.
 * Closing the dialog any other way leaves the result as the visibility it was opened with.
 */
#include "ui/ColumnOptionsUnit.h"

#include "core/GridCells.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace vedaris::ui {

TColumnOptionsForm::TColumnOptionsForm(const vedaris::ColumnVisibility& shown, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      Chosen(shown)
{
    setObjectName(u"ColumnOptionsForm"_s);
    setWindowTitle(u"Настройка отображения..."_s);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Named<QLabel>(this, u"Label1"_s, u"Определите видимость полей таблицы:"_s));
    auto* bevel = Named<QFrame>(this, u"Bevel1"_s);
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    layout->addWidget(bevel);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(24);
    for (int i = 0; i < 16; ++i) {
        auto* box = Named<QCheckBox>(this, u"CheckBox%1"_s.arg(i + 1), QString::fromUtf16(vedaris::GridColumns[i].OptionCaption));
        box->setChecked(shown[i]);
        // Two columns of eight, filled downwards: index 10 lands in row 2, column 1, and its
        // object name is CheckBox11.
        grid->addWidget(box, i % 8, i / 8);
        Boxes[i] = box;
    }
    layout->addLayout(grid);
    auto* buttons = new QHBoxLayout;
    auto* selectAll = Named<QPushButton>(this, u"SelectAllButton"_s, u"Выделить все"_s);
    selectAll->setToolTip(u"Выбрать все поля таблицы"_s);
    auto* deselect = Named<QPushButton>(this, u"DeselectButton"_s, u"Снять выделение"_s);
    auto* ok = Named<QPushButton>(this, u"Button1"_s, u"ОК"_s);
    ok->setDefault(true);
    buttons->addWidget(selectAll);
    buttons->addWidget(deselect);
    buttons->addStretch();
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    connect(selectAll, &QPushButton::clicked, this, &TColumnOptionsForm::SelectAllButtonClick);
    connect(deselect, &QPushButton::clicked, this, &TColumnOptionsForm::DeselectButtonClick);
    connect(ok, &QPushButton::clicked, this, &TColumnOptionsForm::Button1Click);
    // Done last, because the size hint counts just what the layouts already hold.
    setFixedSize(sizeHint());
}

void TColumnOptionsForm::SelectAllButtonClick()
{
    for (QCheckBox* b : Boxes)
        b->setChecked(true);
}

void TColumnOptionsForm::DeselectButtonClick()
{
    for (QCheckBox* b : Boxes)
        b->setChecked(false);
}

void TColumnOptionsForm::Button1Click()
{
    // Gathered apart from Chosen, so that a refused store leaves Result unchanged.
    vedaris::ColumnVisibility chosen{};
    for (int i = 0; i < 16; ++i)
        chosen[i] = Boxes[i]->isChecked();
    // An unset store step counts as agreement, and the choice is accepted directly.
    if (Store && !Store(chosen))
        return; // the dialog stays open, no column has changed
    Chosen = chosen;
    accept();
}

} // namespace vedaris::ui
