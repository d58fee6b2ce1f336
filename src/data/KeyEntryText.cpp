/*
 * Builds the texts for subscribers and key entries, finds the unused subscribers and reads a
 * subscriber's number back from a list item. The writing and the reading share one prefix, and the
 * note in brackets is ignored on reading, so both spellings of subscriber 1 give 1.
 */
#include "KeyEntryText.h"

#include "DayDate.h"
#include "KeyCode.h"

#include <algorithm>

namespace k5t {

namespace {

const QString kSubscriberPrefix = QStringLiteral("Абонент ");
constexpr double kEnteredThreshold = 0.1;  // below this the entry was never set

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
        // An entry that is not installed does not block its subscriber number.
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
    // Nine digits at most keep the value within int; a longer run is cut to its first nine. The
    // result is not checked against 1..32.
    while (digits < rest.size() && digits < 9 && rest.at(digits) >= u'0' && rest.at(digits) <= u'9')
        ++digits;
    if (digits == 0)
        return std::nullopt;
    return rest.left(digits).toInt();
}

QString keyStateText(const KeyEntry& entry)
{
    if (!isKeyInstalled(entry))
        return QStringLiteral("Свободно");
    return QStringLiteral("Установлен (") + keyCodeDisplayText(entry.code) + QLatin1Char(')');
}

QString keyEnteredText(const KeyEntry& entry)
{
    // A negative or NaN date also fails this comparison and shows dashes.
    return entry.entered > kEnteredThreshold ? dayDateText(entry.entered) : QStringLiteral("---");
}

}  // namespace k5t
