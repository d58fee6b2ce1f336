#include "KeySubscribers.h"

#include <QComboBox>

#include <algorithm>

namespace k5t {

namespace {

const QString kSubscriberPrefix = QStringLiteral("Абонент ");

}  // namespace

QString subscriberTableText(int subscriber)
{
    switch (subscriber) {
    case 1: return QStringLiteral("Абонент 1 (Ответственный)");
    case 2: return QStringLiteral("Абонент 2 (Дов. лицо)");
    default: return kSubscriberPrefix + QString::number(subscriber);
    }
}

QString subscriberListText(int subscriber)
{
    switch (subscriber) {
    case 1: return QStringLiteral("Абонент 1 (Ответсвенный)");
    case 2: return QStringLiteral("Абонент 2 (Дов. лицо)");
    default: return kSubscriberPrefix + QString::number(subscriber);
    }
}

std::vector<int> freeSubscribers(const PartitionKeys& keys)
{
    std::vector<int> free;
    for (int subscriber = 1; subscriber <= kSubscriberCount; ++subscriber) {
        const bool taken = std::any_of(keys.begin(), keys.end(), [subscriber](const KeyEntry& key) {
            return isKeyInstalled(key) && key.subscriber == subscriber;
        });
        if (!taken)
            free.push_back(subscriber);
    }
    return free;
}

std::optional<int> subscriberOfListText(const QString& itemText)
{
    if (!itemText.startsWith(kSubscriberPrefix))
        return std::nullopt;
    const QString rest = itemText.mid(kSubscriberPrefix.size());
    qsizetype digits = 0;
    while (digits < rest.size() && digits < 9 && rest.at(digits) >= u'0' && rest.at(digits) <= u'9')
        ++digits;
    if (digits == 0)
        return std::nullopt;
    return rest.left(digits).toInt();
}

void fillSubscriberList(QComboBox& list, const PartitionKeys& keys)
{
    list.clear();
    for (int subscriber : freeSubscribers(keys))
        list.addItem(subscriberListText(subscriber));
    list.setCurrentIndex(0);
}

std::uint8_t selectedSubscriber(const QComboBox& list)
{
    return static_cast<std::uint8_t>(subscriberOfListText(list.currentText()).value_or(0));
}

}  // namespace k5t
