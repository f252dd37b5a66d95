#pragma once

#include "core/Classifiers.h"

#include <QDialog>

#include <array>

class QCheckBox;
namespace vedaris { class UserInteraction; }

namespace vedaris::ui {

// Which of the 16 grid columns are shown; "ОК" stores the choice in "MEKOColumns.xml".
class TColumnOptionsForm : public QDialog {
    Q_OBJECT
public:
    TColumnOptionsForm(const vedaris::ColumnVisibility& shown, const QString& columnsFile, vedaris::UserInteraction& ui,
                       QWidget* parent = nullptr);
    // The choice stored by "ОК".
    const vedaris::ColumnVisibility& Result() const { return Chosen; }

public slots:
    void SelectAllButtonClick();
    void DeselectButtonClick();
    void Button1Click();

private:
    std::array<QCheckBox*, 16> Boxes{};
    vedaris::ColumnVisibility Chosen;
    QString ColumnsFile;
    vedaris::UserInteraction& Ui;
};

} // namespace vedaris::ui
