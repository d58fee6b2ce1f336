#include "WalkChecklist.h"

#include "control/ControlProtocol.h"
#include "data/FirmwareGeneration.h"
#include "data/KeyCode.h"
#include "data/KiloOhmsText.h"
#include "data/Text1251.h"

#include <QStringList>

#include <algorithm>

namespace k5t {

namespace {

constexpr std::array<const char*, 5> kOutputNames{"Реле 1", "Зуммер", "Диод Охрана",
                                                  "Диод ЗУ Красный", "Диод ЗУ Зеленый"};

bool isAlarm(std::uint16_t ohms)
{
    return ohms < kShortLoopOhms || ohms >= kOpenLoopOhms;
}

QString ohmsText(std::uint16_t ohms)
{
    if (ohms >= kOpenLoopOhms)
        return QStringLiteral("обрыв");
    if (ohms < kShortLoopOhms)
        return QStringLiteral("КЗ ") + kiloOhmsText(ohms);
    return kiloOhmsText(ohms);
}

bool keyBound(const KeyEntry& key)
{
    return key.state == 1;
}

void setState(ChecklistItem& item, StepState state, QString reason = {})
{
    item.status = StepStatus{state, std::move(reason)};
}

}  // namespace

bool cardUsesTwoSims(const Card& card)
{
    return !fieldText(card.serverAddress2).isEmpty() || !fieldText(card.apn2).isEmpty();
}

WalkChecklist::WalkChecklist(const Card& card) : m_card(card)
{
    addLoops();
    addOutputs();
    addSim();
    addKeys();
}

void WalkChecklist::addLoops()
{
    for (int loop = 1; loop <= kLoopCount; ++loop) {
        ChecklistItem item{ChecklistKind::Loop, loop, QStringLiteral("Шлейф %1").arg(loop), {}, {}};
        if (m_card.loopType[static_cast<std::size_t>(loop - 1)] == 0)
            setState(item, StepState::Skipped, QStringLiteral("шлейф отключен в карточке"));
        m_items.push_back(item);
    }
}

void WalkChecklist::addOutputs()
{
    for (int bit = 0; bit < static_cast<int>(kOutputNames.size()); ++bit)
        m_items.push_back({ChecklistKind::Output,
                           bit,
                           QString::fromUtf8(kOutputNames[static_cast<std::size_t>(bit)]),
                           {},
                           {}});
}

void WalkChecklist::addSim()
{
    ChecklistItem item{ChecklistKind::Sim, 2, QStringLiteral("SIM 2"), {}, {}};
    if (!cardUsesTwoSims(m_card))
        setState(item, StepState::Skipped, QStringLiteral("карточка использует одну SIM"));
    m_items.push_back(item);
}

void WalkChecklist::addKeys()
{
    if (!hasPartitions(m_card.firmwareVersion)) {
        ChecklistItem item{ChecklistKind::Key, 0, QStringLiteral("Ключи"), {}, {}};
        setState(item, StepState::Skipped,
                 QStringLiteral("в прошивке «%1» ключи к разделу не привязываются")
                     .arg(firmwareGenerationText(m_card.firmwareVersion)));
        m_items.push_back(item);
        return;
    }
    for (const KeyEntry& key : m_card.keys) {
        if (!keyBound(key))
            continue;
        m_items.push_back(
            {ChecklistKind::Key,
             key.subscriber,
             QStringLiteral("Абонент %1: %2").arg(key.subscriber).arg(keyCodeTypedText(key.code)),
             {},
             {}});
    }
}

void WalkChecklist::update(const ControlSession& session)
{
    for (ChecklistItem& item : m_items) {
        if (item.status.state == StepState::Skipped)
            continue;
        switch (item.kind) {
        case ChecklistKind::Loop: updateLoop(item, session); break;
        case ChecklistKind::Output: updateOutput(item, session); break;
        case ChecklistKind::Sim: updateSim(item, session); break;
        case ChecklistKind::Key: updateKey(item, session); break;
        case ChecklistKind::UnknownKey: break;
        }
    }
    if (hasPartitions(m_card.firmwareVersion))
        flagUnknownKeys(session);
}

void WalkChecklist::updateLoop(ChecklistItem& item, const ControlSession& session) const
{
    const auto loop = static_cast<std::size_t>(item.number - 1);
    bool normal = false;
    bool alarm = false;
    QStringList seen;
    for (const LoopSample& sample : session.loops) {
        const std::uint16_t ohms = sample.ohms[loop];
        (isAlarm(ohms) ? alarm : normal) = true;
        const QString text = ohmsText(ohms);
        if (!seen.contains(text))
            seen << text;
    }
    item.seen = seen.join(QStringLiteral(", "));
    setState(item, normal && alarm ? StepState::Passed : StepState::Running);
}

void WalkChecklist::updateOutput(ChecklistItem& item, const ControlSession& session) const
{
    const auto bit = static_cast<std::uint8_t>(1u << item.number);
    bool on = false;
    bool offAfterOn = false;
    for (const OutputCommand& command : session.outputs) {
        if ((command.bits & bit) == 0 || !command.confirmedAtMs)
            continue;
        if ((command.outputs & bit) != 0)
            on = true;
        else if (on)
            offAfterOn = true;
    }
    item.seen =
        offAfterOn ? QStringLiteral("вкл., выкл.") : (on ? QStringLiteral("вкл.") : QString());
    setState(item, offAfterOn ? StepState::Passed : StepState::Running);
}

void WalkChecklist::updateSim(ChecklistItem& item, const ControlSession& session) const
{
    const bool second = std::any_of(session.sims.begin(), session.sims.end(),
                                    [](const SimSample& sample) { return sample.sim == 2; });
    item.seen = second ? QStringLiteral("SIM 2 активна") : QString();
    setState(item, second ? StepState::Passed : StepState::Running);
}

void WalkChecklist::updateKey(ChecklistItem& item, const ControlSession& session) const
{
    const bool touched =
        std::any_of(session.keys.begin(), session.keys.end(),
                    [&](const SeenKey& key) { return key.subscriber == item.number; });
    item.seen = touched ? QStringLiteral("поднесён") : QString();
    setState(item, touched ? StepState::Passed : StepState::Running);
}

void WalkChecklist::flagUnknownKeys(const ControlSession& session)
{
    for (const SeenKey& key : session.keys) {
        if (key.subscriber != 0)
            continue;
        const QString title =
            QStringLiteral("Ключ %1: не привязан к карточке").arg(keyCodeTypedText(key.code));
        const bool flagged =
            std::any_of(m_items.begin(), m_items.end(), [&](const ChecklistItem& i) {
                return i.kind == ChecklistKind::UnknownKey && i.title == title;
            });
        if (flagged)
            continue;
        ChecklistItem item{ChecklistKind::UnknownKey, 0, title, {}, QStringLiteral("поднесён")};
        setState(item, StepState::Failed, QStringLiteral("ключа нет в карточке"));
        m_items.push_back(item);
    }
}

void WalkChecklist::close()
{
    for (ChecklistItem& item : m_items) {
        if (!item.status.isFinished())
            setState(item, StepState::Failed,
                     item.seen.isEmpty() ? QStringLiteral("не проверялся")
                                         : QStringLiteral("проверен не полностью"));
    }
}

bool WalkChecklist::allPassed() const
{
    return std::all_of(m_items.begin(), m_items.end(), [](const ChecklistItem& item) {
        return item.status.state == StepState::Passed || item.status.state == StepState::Skipped;
    });
}

QStringList WalkChecklist::waitingFor() const
{
    QStringList lines;
    for (const ChecklistItem& item : m_items) {
        if (item.status.isFinished())
            continue;
        switch (item.kind) {
        case ChecklistKind::Loop:
            lines << QStringLiteral("%1: переведите в норму и в тревогу (обрыв или КЗ)")
                         .arg(item.title);
            break;
        case ChecklistKind::Key:
            lines << QStringLiteral("%1: поднесите ключ к считывателю УОО").arg(item.title);
            break;
        default: lines << item.title; break;
        }
    }
    return lines;
}

}  // namespace k5t
