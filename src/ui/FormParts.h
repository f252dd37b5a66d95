#pragma once

#include "base/VedarisError.h"

#include <QApplication>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include <functional>
#include <utility>

namespace vedaris::ui {

// Grid columns are no objects: their object names are told through the header,
// so tests find a column by name.
constexpr int ObjectNameRole = Qt::UserRole + 1;

// A control of a form under its object name (the name tests find it by); the
// arguments are those the control's constructor takes before its parent.
template <class W, class... Args>
W* Named(QWidget* parent, const QString& name, Args&&... args)
{
    auto* w = new W(std::forward<Args>(args)..., parent);
    w->setObjectName(name);
    return w;
}

// A label of a form, named so that tests find it, added to the layout.
inline QLabel* AddLabel(QBoxLayout* layout, QWidget* parent, const QString& name, const QString& text, bool bold, bool wrap)
{
    auto* l = Named<QLabel>(parent, name, text);
    l->setWordWrap(wrap);
    if (bold) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    layout->addWidget(l);
    return l;
}

// Enter on a focused button of `dialog` presses it, as Space does. The
// dialogs whose buttons are kept from being the default (Enter belongs to a
// field there) call this from keyPressEvent: a button that is no default
// leaves Enter to its dialog.
inline bool PressFocusedButton(QWidget* dialog, const QKeyEvent* key)
{
    if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
        (key->modifiers() & ~Qt::KeypadModifier))
        return false;
    auto* button = qobject_cast<QPushButton*>(QApplication::focusWidget());
    if (!button || !button->isEnabled() || !dialog->isAncestorOf(button))
        return false;
    button->click();
    return true;
}

// A flat button draws no frame, so the keyboard focus on it cannot be seen:
// it takes its frame while it has the focus.
class FlatButtonFocus : public QObject {
public:
    using QObject::QObject;
    static void Watch(QPushButton* button) { button->installEventFilter(new FlatButtonFocus(button)); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
            if (auto* button = qobject_cast<QPushButton*>(watched))
                button->setFlat(event->type() == QEvent::FocusOut);
        return false;
    }
};

// What a settings dialog's "OK" hands to its owner: the owner stores the values
// and tells a failure itself. The dialog closes only when the store worked, so
// a refused store leaves the user's edit on screen.
template <class T>
using StoreStep = std::function<bool(const T&)>;

// Runs a whole-or-nothing write; its refusal is told through `tell` and gives false.
template <class Write, class Tell>
bool StoredOrTold(Write&& write, Tell&& tell)
{
    try {
        write();
        return true;
    } catch (const VedarisError& e) {
        tell(e.message());
        return false;
    }
}

} // namespace vedaris::ui
