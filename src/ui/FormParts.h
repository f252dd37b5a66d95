#pragma once

#include <QBoxLayout>
#include <QLabel>

namespace vedaris::ui {

// Grid columns are no objects: their object names are told through the header,
// so tests find a column by name.
constexpr int ObjectNameRole = Qt::UserRole + 1;

// A label of a form, named so that tests find it, added to the layout.
inline QLabel* AddLabel(QBoxLayout* layout, QWidget* parent, const QString& name, const QString& text, bool bold, bool wrap)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setWordWrap(wrap);
    if (bold) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    layout->addWidget(l);
    return l;
}

} // namespace vedaris::ui
