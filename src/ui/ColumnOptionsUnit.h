#pragma once

#include "core/Classifiers.h"
#include "ui/FormParts.h"

#include <QDialog>

#include <array>

class QCheckBox;

namespace vedaris::ui {

// Which of the 16 grid columns are shown. "ОК" hands the choice to the owner's
// store step (the owner keeps it in "MEKOColumns.xml"); the dialog closes once
// it is stored.
class TColumnOptionsForm : public QDialog {
    Q_OBJECT
public:
    explicit TColumnOptionsForm(const vedaris::ColumnVisibility& shown, QWidget* parent = nullptr);
    void SetStore(StoreStep<vedaris::ColumnVisibility> store) { Store = std::move(store); }
    // The choice accepted by "ОК".
    const vedaris::ColumnVisibility& Result() const { return Chosen; }

public slots:
    void SelectAllButtonClick();
    void DeselectButtonClick();
    void Button1Click();

private:
    std::array<QCheckBox*, 16> Boxes{};
    vedaris::ColumnVisibility Chosen;
    StoreStep<vedaris::ColumnVisibility> Store;
};

} // namespace vedaris::ui
