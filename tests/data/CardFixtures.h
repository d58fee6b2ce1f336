#pragma once

#include "data/Card.h"
#include "data/DayDate.h"
#include "data/Text1251.h"

#include <QDateTime>

namespace k5t::test {

// A used card whose every field holds something recognisable.
inline Card sampleCard(std::uint32_t deviceCode = 1234567, const QString& cardNumber = "1234567890")
{
    Card card{};
    card.deviceCode = deviceCode;
    setFieldText(card.simPin1, QStringLiteral("1111"));
    setFieldText(card.simPin2, QStringLiteral("2222"));
    setFieldText(card.serverAddress1, QStringLiteral("10.0.0.1"));
    setFieldText(card.serverAddress2, QStringLiteral("10.0.0.2"));
    setFieldText(card.serverPort1, QStringLiteral("5001"));
    setFieldText(card.serverPort2, QStringLiteral("5002"));
    setFieldText(card.apn1, QStringLiteral("internet.mts.ru"));
    setFieldText(card.apnPassword1, QStringLiteral("секрет"));
    card.loopType = {1, 5};
    card.loopPartition = {0, 1};
    card.outputProfile = {7, 2};
    card.entryDelay = 30;
    card.optionFlags = 0x0311;
    card.smsFlags = 0xBF;
    setFieldText(card.smsNumber1, QStringLiteral("89001234567"));
    setFieldText(card.smsObjectName, QStringLiteral("Склад"));
    setFieldText(card.updateServerAddress, QStringLiteral("update.example.ru"));
    setFieldText(card.paramsServerPort, QStringLiteral("7001"));
    setFieldText(card.updateServerPort, QStringLiteral("7002"));
    setFieldText(card.reserveAddress1, QStringLiteral("192.168.1.1"));
    setFieldText(card.reservePort1, QStringLiteral("6001"));
    card.reserveFlags = 0x0F;
    setFieldText(card.cardNumber, cardNumber);
    setFieldText(card.objectName, QStringLiteral("Магазин «Ёлка»"));
    setFieldText(card.objectAddress, QStringLiteral("ул. Ленина, 1"));
    card.changedAt = daysFromDateTime(QDateTime(QDate(2024, 5, 6), QTime(12, 30, 15)));
    card.firmwareVersion = 2;
    for (std::size_t k = 0; k < kKeysPerCard; ++k) {
        card.keys[k].state = k % 2 == 0 ? 1 : 0;
        card.keys[k].subscriber = static_cast<std::uint8_t>(k + 1);
        for (std::size_t b = 0; b < 6; ++b)
            card.keys[k].code[b] = static_cast<std::uint8_t>(0x10 * (k + 1) + b);
    }
    return card;
}

// A sample card that passes every check the editor makes before it stores a card.
inline Card checkedCard(std::uint32_t deviceCode, const QString& cardNumber)
{
    Card card = sampleCard(deviceCode, cardNumber);
    card.loopType = {4, 5};  // a pass-through loop needs an entry loop before it
    card.loopPartition = {0, 0};
    card.optionFlags = 0x0211;  // no partition support: codes up to 31999
    setFieldText(card.apn2, QStringLiteral("internet.beeline.ru"));
    setFieldText(card.smsNumber2, QStringLiteral("89007654321"));
    setFieldText(card.reserveAddress2, QStringLiteral("192.168.1.2"));
    setFieldText(card.reservePort2, QStringLiteral("6002"));
    return card;
}

// Every byte different, so a byte out of place shows: byte i holds (7i + 3) mod 256.
inline Card patternCard()
{
    Card card{};
    auto bytes = cardBytes(card);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>((7 * i + 3) & 0xFF);
    return card;
}

}  // namespace k5t::test
