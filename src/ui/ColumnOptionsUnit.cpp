#include "ui/ColumnOptionsUnit.h"

#include "classifiers/ClassifierFiles.h"
#include "core/GridCells.h"
#include "base/UserInteraction.h"
#include "base/VedarisError.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace vedaris::ui {

TColumnOptionsForm::TColumnOptionsForm(const vedaris::ColumnVisibility& shown, const QString& columnsFile,
                                       vedaris::UserInteraction& ui, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      Chosen(shown), ColumnsFile(columnsFile), Ui(ui)
{
    setObjectName(u"ColumnOptionsForm"_s);
    setWindowTitle(u"Настройка отображения..."_s);
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(u"Определите видимость полей таблицы:"_s, this);
    label->setObjectName(u"Label1"_s);
    layout->addWidget(label);
    auto* bevel = new QFrame(this);
    bevel->setObjectName(u"Bevel1"_s);
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    layout->addWidget(bevel);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(24);
    for (int i = 0; i < 16; ++i) {
        auto* box = new QCheckBox(QString::fromUtf16(vedaris::GridColumns[i].OptionCaption), this);
        box->setObjectName(u"CheckBox%1"_s.arg(i + 1));
        box->setChecked(shown[i]);
        grid->addWidget(box, i % 8, i / 8);
        Boxes[i] = box;
    }
    layout->addLayout(grid);
    auto* buttons = new QHBoxLayout;
    auto* selectAll = new QPushButton(u"Выделить все"_s, this);
    selectAll->setObjectName(u"SelectAllButton"_s);
    selectAll->setToolTip(u"Выбрать все поля таблицы"_s);
    auto* deselect = new QPushButton(u"Снять выделение"_s, this);
    deselect->setObjectName(u"DeselectButton"_s);
    auto* ok = new QPushButton(u"ОК"_s, this);
    ok->setObjectName(u"Button1"_s);
    ok->setDefault(true);
    buttons->addWidget(selectAll);
    buttons->addWidget(deselect);
    buttons->addStretch();
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    connect(selectAll, &QPushButton::clicked, this, &TColumnOptionsForm::SelectAllButtonClick);
    connect(deselect, &QPushButton::clicked, this, &TColumnOptionsForm::DeselectButtonClick);
    connect(ok, &QPushButton::clicked, this, &TColumnOptionsForm::Button1Click);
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
    vedaris::ColumnVisibility chosen{};
    for (int i = 0; i < 16; ++i)
        chosen[i] = Boxes[i]->isChecked();
    try {
        vedaris::WriteColumnsFile(ColumnsFile, chosen);
    } catch (const vedaris::VedarisError& e) {
        Ui.ShowError(e.message()); // the dialog stays open, no column has changed
        return;
    }
    Chosen = chosen;
    accept();
}

} // namespace vedaris::ui
