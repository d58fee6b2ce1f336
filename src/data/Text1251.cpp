#include "Text1251.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>

namespace k5t {

namespace {
constexpr const char* kCodecName = "windows-1251";
}

// Opening the converter costs ten times what converting a field does, and the card list and
// its search convert thousands of fields: each thread keeps one open.
QString decode1251(QByteArrayView bytes)
{
    thread_local QStringDecoder decoder(kCodecName);
    Q_ASSERT(decoder.isValid());
    QString text = decoder.decode(bytes);
    decoder.resetState();
    return text;
}

QByteArray encode1251(const QString& text)
{
    QStringEncoder encoder(kCodecName);
    Q_ASSERT(encoder.isValid());
    QByteArray bytes = encoder.encode(text);
    // The converter marks a character the code page lacks with SUB; show it as '?', as the
    // system's own conversion does.
    bytes.replace('\x1A', '?');
    return bytes;
}

QString fieldText(std::span<const char> field)
{
    const auto end = std::find(field.begin(), field.end(), '\0');
    return decode1251(QByteArrayView(field.data(), end - field.begin()));
}

void setFieldText(std::span<char> field, const QString& text)
{
    std::fill(field.begin(), field.end(), '\0');
    if (field.empty())
        return;
    QByteArray bytes = encode1251(text);
    // A zero inside the text would end it early on the device; keep what precedes it.
    if (const auto zero = bytes.indexOf('\0'); zero >= 0)
        bytes.truncate(zero);
    const auto count = std::min<std::size_t>(static_cast<std::size_t>(bytes.size()), field.size() - 1);
    std::copy_n(bytes.constData(), count, field.begin());
}

}  // namespace k5t
