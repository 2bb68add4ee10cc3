#pragma once

#include <QLineEdit>
#include <QList>
#include <QSpinBox>
#include <QWidget>

namespace tw::fakes {

// The quick-label popup's name, date and notes fields, in that order: the copies box keeps a
// line edit of its own, which is left out.
inline QList<QLineEdit*> popup_fields(QWidget* popup) {
    QList<QLineEdit*> fields = popup->findChildren<QLineEdit*>();
    fields.removeIf([](QLineEdit* f) { return qobject_cast<QSpinBox*>(f->parent()) != nullptr; });
    return fields;
}

} // namespace tw::fakes
