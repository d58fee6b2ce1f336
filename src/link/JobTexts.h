#pragma once

#include <QString>

// What the programming and reading jobs tell the user, word for word.
namespace k5t::JobText {

inline const QString NoCable = QStringLiteral("Кабель FTDI не найден.");
inline const QString DriverNotResponding = QStringLiteral(
    "Драйвер FTDI не отвечает.\nПроверьте наличие драйвера и перезапустите программу.");
inline const QString LinkError = QStringLiteral("Ошибка при обращении к устройству FTDI.");
inline const QString DeviceErrorWhileProgramming =
    QStringLiteral("УОО вернул ошибку при программировании");
inline const QString DeviceErrorWhileReading = QStringLiteral("УОО вернул ошибку при считывании");
inline const QString BadData = QStringLiteral("Получены неверные данные от УОО.");
// A card whose firmware generation no image layout exists for; the device is never touched then.
inline const QString UnknownFirmware =
    QStringLiteral("В карточке указана неизвестная версия прошивки УОО.");

inline const QString ProgrammingSucceeded = QStringLiteral(
    "Программирование произведено успешно!\n\nВыключите УОО и снимите перемычку "
    "программирования.\nНа ПЦН удалите и снова поставьте УОО на обслуживание!");
// The device took the card but the card file could not be written: the file still shows the
// card as it was before, and only programming it again after the disk is put right makes the two
// agree.
inline const QString ProgrammedButNotSaved = QStringLiteral(
    "УОО запрограммирован, но база карточек НЕ ЗАПИСАНА на диск: в файле базы эта карточка не "
    "отмечена как запрограммированная.\n\nОсвободите место на диске или проверьте права на запись "
    "в папку базы, затем запрограммируйте УОО этой карточкой ещё раз, чтобы база и УОО "
    "совпадали.");
inline const QString ProgrammingStopped = QStringLiteral(
    "Программирование ОСТАНОВЛЕНО! УОО K5T остался не запрограммированным.\n\nПроверьте, что "
    "перемычка программирования установлена,а 1-й вывод кабеля FTDI соответствует 1-му контакту "
    "на плате УОО K5T. Передерните питание УОО и повторите попытку программирования.");
inline const QString ReadingStopped = QStringLiteral("Считывание ОСТАНОВЛЕНО!");
inline const QString EmptySlot = QStringLiteral(
    "Текущая запись НЕ СОДЕРЖИТ ДАННЫХ!\nВыберите запись с данными или создайте новую");

inline const QString TitleDone = QStringLiteral("Операция завершена");
inline const QString TitleNotDone = QStringLiteral("Операция не завершена");
inline const QString TitleAttention = QStringLiteral("Внимание");
inline const QString TitleAttentionStrong = QStringLiteral("Внимание!");

[[nodiscard]] inline QString programmingFailure(const QString& reason)
{
    return QStringLiteral("Программирование НЕ проведено!\n\nПричина:\n") + reason
           + QStringLiteral("\n\n");
}

[[nodiscard]] inline QString readingFailure(const QString& reason)
{
    return QStringLiteral("СЧИТЫВАНИЕ НЕ ПРОИЗВЕДЕНО\n\nПричина:\n") + reason
           + QStringLiteral("\n\n");
}

}  // namespace k5t::JobText
