#pragma once

#include <QObject>
#include <QString>

#include <stdexcept>

namespace k5t {

// The editor's controls are found by the names the forms give them; a missing one is a broken
// form, reported at once rather than as a crash later.
template <class T>
[[nodiscard]] T& findControl(const QObject& root, const char* name)
{
    T* control = root.findChild<T*>(QString::fromLatin1(name));
    if (control == nullptr)
        throw std::logic_error(std::string("control missing from the form: ") + name);
    return *control;
}

}  // namespace k5t
