/*
 * Declares the emulator's command line options and turns the parsed text into EmulatorOptions. The
 * two steps share the option names and must be used in order: addEmulatorOptions before the parser
 * runs, readEmulatorOptions after it. Small parsers for the version, loops and key return nothing
 * on bad text and leave the message to the caller, while the image reader words its own, because
 * it can fail in more than one way.
 */
#include "EmulatorOptions.h"

#include "data/FirmwareGeneration.h"
#include "emulator/SampleDeviceImage.h"

#include <QCommandLineParser>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>

namespace k5t {

namespace {

// Each name is used both to declare an option and to read it back, so one constant keeps the two
// from drifting apart.
const QString kGeneration = QStringLiteral("generation");
const QString kVersion = QStringLiteral("version");
const QString kImage = QStringLiteral("image");
const QString kSave = QStringLiteral("save");
const QString kFault = QStringLiteral("fault");
const QString kWriteAnswer = QStringLiteral("write-answer");
const QString kQuiet = QStringLiteral("quiet");
const QString kLoops = QStringLiteral("loops");
const QString kTouchKey = QStringLiteral("touch-key");
const QString kLatencyTimer = QStringLiteral("latency-timer");
const QString kSplitEvery = QStringLiteral("split-every");

// In bytes and inclusive: a file of exactly 4096 bytes is still served.
constexpr qint64 kLargestServedImage = 4096;

// Takes exactly three numbers, each fitting a byte: "20.8.0" gives {20, 8, 0}. "20.8" fails on the
// count, "20.256.0" on the range, and "20..0" because an empty part is not a number.
std::optional<std::array<std::uint8_t, 3>> parseVersion(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 3)
        return std::nullopt;
    std::array<std::uint8_t, 3> version{};
    for (std::size_t i = 0; i < 3; ++i) {
        bool ok = false;
        const uint number = parts[static_cast<qsizetype>(i)].toUInt(&ok);
        if (!ok || number > 255)
            return std::nullopt;
        version[i] = static_cast<std::uint8_t>(number);
    }
    return version;
}

// Sets `error` only when it returns nothing. An empty file is not refused and gives an empty
// image.
std::optional<QByteArray> readImage(const QString& path, QString& error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("Не удалось открыть образ %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    // Bigger than anything a device holds; served whole it would only test the host's limit,
    // which the endless-image fault does without a file.
    if (file.size() > kLargestServedImage) {
        error = QStringLiteral("Образ %1 длиннее %2 байт.").arg(path).arg(kLargestServedImage);
        return std::nullopt;
    }
    return file.readAll();
}

// Takes two resistances in ohms, with spaces allowed around each: "4700, 65535" passes, while
// "4700" fails on the count and "4700,65536" on the 16-bit range.
std::optional<std::array<std::uint16_t, 2>> parseLoops(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 2)
        return std::nullopt;
    std::array<std::uint16_t, 2> ohms{};
    for (std::size_t i = 0; i < 2; ++i) {
        bool ok = false;
        const uint value = parts[static_cast<qsizetype>(i)].trimmed().toUInt(&ok);
        if (!ok || value > 0xFFFF)
            return std::nullopt;
        ohms[i] = static_cast<std::uint16_t>(value);
    }
    return ohms;
}

// 16 hex digits: the reader's eight bytes in the order it delivers them.
std::optional<std::array<std::uint8_t, 8>> parseKey(const QString& text)
{
    const QByteArray bytes = QByteArray::fromHex(text.toLatin1());
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{16}$"));
    // fromHex skips characters that are not hex digits, so the size alone would let
    // "01-02-03-04-05-06-07-08" through; the pattern refuses it. Eight bytes are also what makes
    // the copy below fit the array.
    if (!hex.match(text).hasMatch() || bytes.size() != 8)
        return std::nullopt;
    std::array<std::uint8_t, 8> key{};
    std::copy(bytes.begin(), bytes.end(), key.begin());
    return key;
}

}  // namespace

// Defaults are given as text and pass through the same checks as typed values, so a changed
// default must still satisfy readEmulatorOptions. The version, image, save and touch-key options
// have none: their absence means something of its own.
void addEmulatorOptions(QCommandLineParser& parser)
{
    parser.addOption(
        {kGeneration,
         QStringLiteral("Поколение прошивки хранимого образа: 0, 1 или 2 (по умолчанию 2)."),
         QStringLiteral("N"), QStringLiteral("2")});
    parser.addOption({kVersion,
                      QStringLiteral("Версия прошивки в ответе на DEVICE (по умолчанию версия "
                                     "поколения: 20.8.0, 20.12.0 или 20.14.0)."),
                      QStringLiteral("A.B.C")});
    parser.addOption({kImage, QStringLiteral("Файл образа, который УОО отдаёт при считывании."),
                      QStringLiteral("ФАЙЛ")});
    parser.addOption({kSave, QStringLiteral("Файл, куда сохраняется каждый записанный образ."),
                      QStringLiteral("ФАЙЛ")});
    parser.addOption({kFault,
                      QStringLiteral("Неисправность: %1.")
                          .arg(programmingFaultNames().join(QStringLiteral(", "))),
                      QStringLiteral("ИМЯ"), QStringLiteral("none")});
    parser.addOption({kWriteAnswer,
                      QStringLiteral("Ответ на WRITE: readynext (по умолчанию) или ready."),
                      QStringLiteral("ОТВЕТ"), QStringLiteral("readynext")});
    parser.addOption({kQuiet, QStringLiteral("Не печатать запросы хоста.")});
    parser.addOption({kLoops,
                      QStringLiteral("Сопротивления шлейфов 1 и 2 в омах (по умолчанию 4700,4700; "
                                     "60000 и больше — обрыв)."),
                      QStringLiteral("ОМ1,ОМ2"), QStringLiteral("4700,4700")});
    parser.addOption({kTouchKey,
                      QStringLiteral("Ключ, поднесённый к считывателю УОО: 16 шестнадцатеричных "
                                     "цифр, байты в порядке выдачи считывателем."),
                      QStringLiteral("HEX")});
    parser.addOption({kLatencyTimer,
                      QStringLiteral("Отдавать ответы пакетами, как микросхема FTDI: по тактам "
                                     "таймера задержки в МС миллисекунд (1-255; 0 — сразу)."),
                      QStringLiteral("МС"), QStringLiteral("0")});
    parser.addOption({kSplitEvery,
                      QStringLiteral("С таймером задержки: каждый N-й ответ разрезать тактом "
                                     "на два пакета (0 — не резать)."),
                      QStringLiteral("N"), QStringLiteral("0")});
}

// Stops at the first value it cannot accept, returning nothing with the reason in `error`; on
// success `error` is left as it was. The generation is read first because the sample image and the
// default version both depend on it.
std::optional<EmulatorOptions> readEmulatorOptions(const QCommandLineParser& parser, QString& error)
{
    EmulatorOptions options;
    bool ok = false;
    const int generation = parser.value(kGeneration).toInt(&ok);
    // A failed toInt gives 0, which is a valid generation, so `ok` has to be tested along with the
    // range. The range check also keeps a bad index from the sample functions below.
    if (!ok || generation < 0 || generation >= kFirmwareGenerationCount) {
        error = QStringLiteral("Поколение прошивки должно быть 0, 1 или 2.");
        return std::nullopt;
    }
    options.servedImage = sampleDeviceImage(generation);
    // A file replaces the sample image only. The generation still sets the default version, so
    // "--generation 1 --image x" serves x with the version of generation 1.
    if (parser.isSet(kImage)) {
        const std::optional<QByteArray> image = readImage(parser.value(kImage), error);
        if (!image)
            return std::nullopt;
        options.servedImage = *image;
    }
    options.firmwareVersion = sampleFirmwareVersion(generation);
    if (parser.isSet(kVersion)) {
        const auto version = parseVersion(parser.value(kVersion));
        if (!version) {
            error = QStringLiteral("Версия прошивки задаётся как A.B.C, числа от 0 до 255.");
            return std::nullopt;
        }
        options.firmwareVersion = *version;
    }
    // Without --fault this looks up the default "none" like any other name.
    const auto fault = programmingFaultFromName(parser.value(kFault));
    if (!fault) {
        error = QStringLiteral("Неизвестная неисправность: %1").arg(parser.value(kFault));
        return std::nullopt;
    }
    options.fault = *fault;
    // The comparison is exact, so "Ready" is refused. Once past this check the text is one of two
    // words, and the choice below needs to test for only one of them.
    const QString writeAnswer = parser.value(kWriteAnswer);
    if (writeAnswer != QLatin1String("ready") && writeAnswer != QLatin1String("readynext")) {
        error = QStringLiteral("Ответ на WRITE: ready или readynext.");
        return std::nullopt;
    }
    options.writeAnswer = writeAnswer == QLatin1String("ready")
                              ? ProgrammingDevice::WriteAnswer::Ready
                              : ProgrammingDevice::WriteAnswer::ReadyNext;
    // An empty path when --save is not given.
    options.saveWrittenTo = parser.value(kSave);
    options.quiet = parser.isSet(kQuiet);
    const auto loops = parseLoops(parser.value(kLoops));
    if (!loops) {
        error = QStringLiteral("Шлейфы задаются как ОМ1,ОМ2, числа от 0 до 65535.");
        return std::nullopt;
    }
    options.loopOhms = *loops;
    // `ok` is shared by the numeric options and overwritten by each conversion, so it must be
    // tested before the next one. Here it tells a typed 0, which is allowed, from text that is no
    // number and also converts to 0.
    options.latencyTimerMs = parser.value(kLatencyTimer).toInt(&ok);
    if (!ok || options.latencyTimerMs < 0 || options.latencyTimerMs > 255) {
        error = QStringLiteral("Таймер задержки задаётся числом от 0 до 255.");
        return std::nullopt;
    }
    // Has no upper limit beyond what an int holds. It is checked apart from the timer, so a count
    // given with a timer of 0 is accepted here too.
    options.splitEvery = parser.value(kSplitEvery).toInt(&ok);
    if (!ok || options.splitEvery < 0) {
        error = QStringLiteral("Разрезаемый ответ задаётся числом от 0.");
        return std::nullopt;
    }
    // Parsed only when given, so an unset `waitingKey` means that no key was asked for, and a
    // malformed one is an error instead of being ignored.
    if (parser.isSet(kTouchKey)) {
        options.waitingKey = parseKey(parser.value(kTouchKey));
        if (!options.waitingKey) {
            error = QStringLiteral("Ключ задаётся 16 шестнадцатеричными цифрами.");
            return std::nullopt;
        }
    }
    return options;
}

}  // namespace k5t
