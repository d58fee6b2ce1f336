/*
 * Finds a window's child controls by object name and type, and lists a combo box's texts in item
 * order.
 */
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QStringList>

namespace k5t::test {

template <typename T>
T& control(QWidget& window, const char* name)
{
    T* found = window.findChild<T*>(QString::fromLatin1(name));
    // The failure message names the control looked for.
    Q_ASSERT_X(found, "control", name);
    return *found;
}

inline QStringList comboItems(const QComboBox& combo)
{
    QStringList items;
    for (int i = 0; i < combo.count(); ++i)
        items.append(combo.itemText(i));
    return items;
}

}  // namespace k5t::test
