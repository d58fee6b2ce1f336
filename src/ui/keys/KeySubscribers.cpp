/*
 * Offers free subscribers as list texts and later parses the chosen text back into a number, so
 * both text helpers must agree.
 */
#include "KeySubscribers.h"

#include <QComboBox>

namespace k5t {

void fillSubscriberList(QComboBox& list, const PartitionKeys& keys)
{
    list.clear();
    for (int subscriber : freeSubscribers(keys))
        list.addItem(subscriberListText(subscriber));
    list.setCurrentIndex(0);
}

std::uint8_t selectedSubscriber(const QComboBox& list)
{
    // Text that does not parse gives 0.
    return static_cast<std::uint8_t>(subscriberOfListText(list.currentText()).value_or(0));
}

}  // namespace k5t
