#pragma once

// Shell tests reach widgets as a user does: by the object name the window gave them.

#include <QObject>
#include <QString>

#include <stdexcept>
#include <string>

namespace tw::testing_support {

// The widget of type T named `name` in `root`'s tree. A test that asks for one that is not
// there fails (the exception ends the test with the name in the message).
template <class T> T* widget(const QObject* root, const char* name) {
    if (!root) {
        throw std::runtime_error(std::string("no window to find '") + name + "' in");
    }
    T* found = root->findChild<T*>(QString::fromLatin1(name));
    if (!found) {
        throw std::runtime_error(std::string("no widget named '") + name + "'");
    }
    return found;
}

} // namespace tw::testing_support

#include <QAbstractButton>

namespace tw::testing_support {

// Clicks the button named `name` in `root`'s tree, as a user does: a disabled or hidden button
// does nothing.
inline void click(const QObject* root, const char* name) {
    auto* button = widget<QAbstractButton>(root, name);
    if (button->isEnabled() && button->isVisibleTo(button->window())) {
        button->click();
    }
}

} // namespace tw::testing_support
