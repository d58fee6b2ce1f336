/*
 * Writes a card database file with every slot filled, for benchmarks that need a full one. Each
 * card is computed from its slot number alone, so repeated runs get the same cards; they are
 * collected in slot order and handed to the save in one call.
 */
#include "FullDatabase.h"

#include "data/CardDatabase.h"
#include "data/Text1251.h"

#include <vector>

namespace k5t::bench {

namespace {

class SilentSink final : public MessageSink {
public:
    void showMessage(const QString&, const QString&) override {}
};

Card filledCard(int slot)
{
    Card card{};
    card.deviceCode = static_cast<std::uint32_t>(slot);
    // Padded to six digits: slot 42 ends in 000042.
    setFieldText(card.cardNumber, QStringLiteral("К%1").arg(slot, 6, 10, QLatin1Char('0')));
    setFieldText(card.objectName,
                 QStringLiteral("Магазин «Продукты» № %1, торговый зал").arg(slot));
    setFieldText(card.objectAddress, QStringLiteral("г. Энск, ул. Садовая, д. %1").arg(slot % 200));
    setFieldText(card.simPin1, QStringLiteral("1234"));
    setFieldText(card.simPin2, QStringLiteral("4321"));
    setFieldText(card.serverAddress1, QStringLiteral("10.20.30.40"));
    setFieldText(card.serverAddress2, QStringLiteral("10.20.30.41"));
    setFieldText(card.serverPort1, QStringLiteral("9000"));
    setFieldText(card.serverPort2, QStringLiteral("9001"));
    setFieldText(card.apn1, QStringLiteral("internet.mts.ru"));
    setFieldText(card.apn2, QStringLiteral("internet.beeline.ru"));
    // The two codes start from different bases, so slot 42 gets 10000042 and 20000042, both eight
    // digits.
    setFieldText(card.simPuk1, QStringLiteral("%1").arg(10000000 + slot));
    setFieldText(card.simPuk2, QStringLiteral("%1").arg(20000000 + slot));
    setFieldText(card.simPhone1, QStringLiteral("8916%1").arg(slot, 7, 10, QLatin1Char('0')));
    setFieldText(card.simPhone2, QStringLiteral("8903%1").arg(slot, 7, 10, QLatin1Char('0')));
    setFieldText(card.simId1, QStringLiteral("8970101%1").arg(slot, 12, 10, QLatin1Char('0')));
    setFieldText(card.simId2, QStringLiteral("8970199%1").arg(slot, 12, 10, QLatin1Char('0')));
    card.firmwareVersion = 2;
    card.changedAt = 45000.5 + slot / 100.0;
    // Odd slots keep 0 here, so both kinds of card occur. Slot 150 gets 45002.75, later than its
    // changedAt of 45002.
    card.programmedAt = slot % 2 == 0 ? 45001.25 + slot / 100.0 : 0;
    return card;
}

}  // namespace

bool writeFullDatabase(const QString& path)
{
    std::vector<Card> cards;
    cards.reserve(kSlotCount);
    for (int slot = 0; slot < kSlotCount; ++slot)
        cards.push_back(filledCard(slot));
    SilentSink sink;
    // The result is the only sign of failure, as the sink drops the messages.
    return saveCardDatabase(path, cards, Card{}, sink);
}

}  // namespace k5t::bench
