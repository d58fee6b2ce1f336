/*
 * Builds the list of things to try on the object from the card and works out how each stands from
 * the recorded session. The constructor lays out loops, outputs, SIM 2 and keys, marking those the
 * card does not use as skipped; update then derives the remaining states from the session's
 * samples, commands and touched keys. Outputs and the SIM share one path, heldSwitch, which reads
 * the progress of a switch from the command record. The flow reads the list through waitingLine,
 * awaitingAnswer and failuresText. close belongs at the end, since it turns whatever is unfinished
 * into a failure.
 */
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

constexpr int kChecklistOutputCount = 5;

// The relay and the buzzer are driven by their profiles, and one whose profile is «Выключен»
// stays off whatever happens on the object: nothing is wired to it to look at. The LEDs serve
// every card.
bool outputInUse(const Card& card, int bit)
{
    switch (bit) {
    case kRelay1Bit: return card.outputProfile[0] != 0;
    case kBuzzerBit: return card.outputProfile[1] != 0;
    default: return true;
    }
}

bool isAlarm(std::uint16_t ohms)
{
    // The lower limit itself is still normal and the upper one is already an alarm. ohmsText draws
    // the same borders, so change the two together or the text will contradict the state.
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

ChecklistItem makeItem(ChecklistKind kind, int number, QString title)
{
    ChecklistItem item;
    item.kind = kind;
    item.number = number;
    item.title = std::move(title);
    return item;
}

void setState(ChecklistItem& item, StepState state, QString reason = {})
{
    item.status = StepStatus{state, std::move(reason)};
}

// How far a switch held for the installer has gone, from the record of the commands.
enum class HeldStage {
    NotSent,
    Switching,    // sent, not yet confirmed
    Unconfirmed,  // the device never confirmed it, and the check went on
    Held,         // confirmed on; the installer has not answered
    Refused,      // the installer said it does not work
    SwitchingBack,
    BackUnconfirmed,
    Done
};

// The defaults describe a switch that was never sent, which is what heldSwitch returns when it
// finds no command.
struct HeldSwitch {
    HeldStage stage = HeldStage::NotSent;
    InstallerAnswer answer = InstallerAnswer::None;
};

bool switchesOn(const OutputCommand& command, std::uint8_t bit)
{
    // Only a command aimed at this bit alone starts its test. For bit 2, bits 0x04 with outputs
    // 0x04 counts, while bits 0x06 with outputs 0x06 does not.
    return command.bits == bit && (command.outputs & bit) != 0;
}

// The last command that switched the bit on is the one that counts: a resumed check sends it again.
HeldSwitch heldSwitch(const ControlSession& session, int bitNumber)
{
    const auto bit = static_cast<std::uint8_t>(1u << bitNumber);
    const auto& commands = session.outputs;
    const auto on = std::find_if(commands.rbegin(), commands.rend(),
                                 [bit](const auto& command) { return switchesOn(command, bit); });
    if (on == commands.rend())
        return {};
    // base() of a reverse iterator points one past its element, so prev gives the forward iterator
    // to the command found.
    const auto onAt = std::prev(on.base());
    const bool laterSent = std::next(onAt) != commands.end();
    // A missing confirmation is final only once another command has followed. If the switch-on is
    // the last command, the device may still confirm it and the stage is Switching; with one after
    // it, the stage is Unconfirmed.
    if (!onAt->confirmedAtMs)
        return {laterSent ? HeldStage::Unconfirmed : HeldStage::Switching, onAt->answer};
    // A refusal settles the item at once, whether or not the output has been switched back.
    if (onAt->answer == InstallerAnswer::DoesNotWork)
        return {HeldStage::Refused, onAt->answer};
    if (onAt->answer == InstallerAnswer::None)
        return {HeldStage::Held, onAt->answer};
    // The way back is matched more loosely than the way on: a later command that clears this bit
    // along with others counts too. The search starts after the switch-on, so an earlier
    // switch-off is not mistaken for the return.
    const auto back = std::find_if(std::next(onAt), commands.end(), [bit](const auto& command) {
        return (command.bits & bit) != 0 && (command.outputs & bit) == 0;
    });
    if (back == commands.end())
        return {HeldStage::SwitchingBack, onAt->answer};
    // The same rule as for switching on: an unconfirmed return is given up only when a further
    // command follows it.
    if (!back->confirmedAtMs)
        return {std::next(back) != commands.end() ? HeldStage::BackUnconfirmed
                                                  : HeldStage::SwitchingBack,
                onAt->answer};
    return {HeldStage::Done, onAt->answer};
}

// What the installer has seen of it, or that nobody looked.
QString answeredText(const ChecklistItem& item, InstallerAnswer answer)
{
    if (answer == InstallerAnswer::NotInspected)
        return QStringLiteral("подтверждено УОО, не осмотрено");
    if (item.kind == ChecklistKind::Sim)
        return QStringLiteral("пульт получил сообщение по SIM 2");
    return QStringLiteral("работает");
}

}  // namespace

QString outputBitName(int bit)
{
    switch (bit) {
    case kRelay1Bit: return QStringLiteral("Реле 1");
    case kBuzzerBit: return QStringLiteral("Зуммер");
    case kGuardLedBit: return QStringLiteral("Диод Охрана");
    case kReaderRedLedBit: return QStringLiteral("Диод ЗУ Красный");
    case kReaderGreenLedBit: return QStringLiteral("Диод ЗУ Зеленый");
    case kSimSelectBit: return QStringLiteral("SIM 2");
    default: return QStringLiteral("бит %1").arg(bit);
    }
}

QString heldQuestion(const ChecklistItem& held)
{
    if (held.kind == ChecklistKind::Sim)
        return QStringLiteral("УОО работает через SIM 2. Получил ли пульт сообщение по SIM 2?");
    return QStringLiteral("%1 включено. Работает?").arg(held.title);
}

QString outputsLeftOnText(std::uint8_t outputs)
{
    // Names come in bit order: 0x05 gives bits 0 and 2. Zero gives an empty string.
    QStringList on;
    for (int bit = 0; bit < 8; ++bit) {
        if ((outputs & (1u << bit)) != 0)
            on << outputBitName(bit);
    }
    return on.join(QStringLiteral(", "));
}

bool cardUsesTwoSims(const Card& card)
{
    // Either field is enough, so a second APN with no second server address still brings in the
    // SIM 2 item.
    return !fieldText(card.serverAddress2).isEmpty() || !fieldText(card.apn2).isEmpty();
}

WalkChecklist::WalkChecklist(const Card& card) : m_card(card)
{
    build();
}

void WalkChecklist::build()
{
    // Clearing drops the states and any unknown keys added by update, so the session has to be
    // applied again after a rebuild.
    m_items.clear();
    addLoops();
    addOutputs();
    addSim();
    addKeys();
}

void WalkChecklist::setCard(const Card& card, const ControlSession& session)
{
    // The order matters: build reads m_card, and update restores from the session the progress
    // that build has just wiped.
    m_card = card;
    build();
    update(session);
}

void WalkChecklist::addLoops()
{
    for (int loop = 1; loop <= kLoopCount; ++loop) {
        ChecklistItem item =
            makeItem(ChecklistKind::Loop, loop, QStringLiteral("Шлейф %1").arg(loop));
        // Loops are numbered from 1 for the installer but stored from 0, so loop 1 reads
        // loopType[0].
        if (m_card.loopType[static_cast<std::size_t>(loop - 1)] == 0)
            setState(item, StepState::Skipped, QStringLiteral("шлейф отключен в карточке"));
        m_items.push_back(item);
    }
}

void WalkChecklist::addOutputs()
{
    // Here the item's number is the bit itself, which updateSwitched hands to heldSwitch. The SIM
    // bit gets an item of its own in addSim.
    for (int bit = 0; bit < kChecklistOutputCount; ++bit) {
        ChecklistItem item = makeItem(ChecklistKind::Output, bit, outputBitName(bit));
        if (!outputInUse(m_card, bit))
            setState(item, StepState::Skipped, QStringLiteral("выход выключен в карточке"));
        m_items.push_back(item);
    }
}

void WalkChecklist::addSim()
{
    ChecklistItem item = makeItem(ChecklistKind::Sim, 2, outputBitName(kSimSelectBit));
    if (!cardUsesTwoSims(m_card))
        setState(item, StepState::Skipped, QStringLiteral("карточка использует одну SIM"));
    m_items.push_back(item);
}

void WalkChecklist::addKeys()
{
    // Where keys cannot be bound to a partition, one skipped item stands for them and says why,
    // instead of the section silently missing.
    if (!hasPartitions(m_card.firmwareVersion)) {
        ChecklistItem item = makeItem(ChecklistKind::Key, 0, QStringLiteral("Ключи"));
        setState(item, StepState::Skipped,
                 QStringLiteral("в прошивке «%1» ключи к разделу не привязываются")
                     .arg(firmwareGenerationText(m_card.firmwareVersion)));
        m_items.push_back(item);
        return;
    }
    for (const KeyEntry& key : m_card.keys) {
        if (!keyBound(key))
            continue;
        // The subscriber number is what updateKey later matches against the touched keys.
        m_items.push_back(makeItem(
            ChecklistKind::Key, key.subscriber,
            QStringLiteral("Абонент %1: %2").arg(key.subscriber).arg(keyCodeTypedText(key.code))));
    }
}

void WalkChecklist::update(const ControlSession& session)
{
    // States are worked out from the whole session each time, so repeated calls with the same
    // session give the same result. Skipped items are left alone, because the card has already
    // decided them.
    for (ChecklistItem& item : m_items) {
        if (item.status.state == StepState::Skipped)
            continue;
        switch (item.kind) {
        case ChecklistKind::Loop: updateLoop(item, session); break;
        case ChecklistKind::Output:
        case ChecklistKind::Sim: updateSwitched(item, session); break;
        case ChecklistKind::Key: updateKey(item, session); break;
        // An unknown key is added as failed and nothing in the session can change that.
        case ChecklistKind::UnknownKey: break;
        }
    }
    if (hasPartitions(m_card.firmwareVersion))
        flagUnknownKeys(session);
}

// A loop passes once it has been seen in alarm and then back at rest: a loop left shorted or open
// would keep the object from being armed.
void WalkChecklist::updateLoop(ChecklistItem& item, const ControlSession& session) const
{
    const auto loop = static_cast<std::size_t>(item.number - 1);
    bool alarmSeen = false;
    bool backToNormal = false;
    bool inAlarm = false;
    QStringList seen;
    for (const LoopSample& sample : session.loops) {
        const std::uint16_t ohms = sample.ohms[loop];
        inAlarm = isAlarm(ohms);
        alarmSeen = alarmSeen || inAlarm;
        // Uses alarmSeen as just updated, so rest counts only after an alarm. Samples normal,
        // open, normal pass at the third; normal samples alone never do. After the loop inAlarm
        // holds the state of the last sample.
        backToNormal = backToNormal || (alarmSeen && !inAlarm);
        const QString text = ohmsText(ohms);
        // Each distinct reading is listed once, in order of first appearance, so a long steady
        // stretch adds one entry.
        if (!seen.contains(text))
            seen << text;
    }
    item.seen = seen.join(QStringLiteral(", "));
    if (backToNormal) {
        setState(item, StepState::Passed);
        item.todo.clear();
        return;
    }
    setState(item, StepState::Running);
    item.todo = inAlarm ? QStringLiteral("%1: верните шлейф в норму").arg(item.title)
                        : QStringLiteral(
                              "%1: переведите в тревогу (обрыв или КЗ), затем верните "
                              "в норму")
                              .arg(item.title);
    // Kept for close, which uses it as the reason for the failure. With no samples it is not set
    // here, and close falls back to its general wording.
    if (inAlarm)
        item.endReason = QStringLiteral("шлейф остался в тревоге");
    else if (!session.loops.empty())
        item.endReason = QStringLiteral("шлейф не был в тревоге");
}

void WalkChecklist::updateSwitched(ChecklistItem& item, const ControlSession& session) const
{
    const bool sim = item.kind == ChecklistKind::Sim;
    const HeldSwitch held = heldSwitch(session, sim ? kSimSelectBit : item.number);
    // This flag is what awaitingAnswer searches for, so it has to drop as soon as the stage moves
    // past Held.
    item.awaitsAnswer = held.stage == HeldStage::Held;
    // Only the Held stage sets these again; clearing them first keeps an old request from
    // outliving the answer to it.
    item.todo.clear();
    item.endReason.clear();
    switch (held.stage) {
    case HeldStage::NotSent:
        item.seen.clear();
        setState(item, StepState::NotStarted);
        return;
    case HeldStage::Switching:
        item.seen = sim ? QStringLiteral("переключается на SIM 2") : QStringLiteral("включается");
        setState(item, StepState::Running);
        return;
    case HeldStage::Unconfirmed:
        setState(item, StepState::Failed,
                 sim ? QStringLiteral("УОО не подтвердило переход на SIM 2")
                     : QStringLiteral("УОО не подтвердило включение"));
        return;
    case HeldStage::Held:
        item.seen = sim ? QStringLiteral("SIM 2 активна, ждёт ответа") : QStringLiteral("включено");
        item.todo = sim ? QStringLiteral("SIM 2: получил ли пульт сообщение по SIM 2?")
                        : QStringLiteral("%1 включено: работает?").arg(item.title);
        item.endReason = QStringLiteral("нет ответа установщика");
        // Stays Running so that waitingFor still lists the request; a finished state would hide
        // it.
        setState(item, StepState::Running);
        return;
    case HeldStage::Refused:
        item.seen = sim ? QStringLiteral("SIM 2 была активна") : QStringLiteral("включено");
        setState(item, StepState::Failed,
                 sim ? QStringLiteral("пульт не получил сообщение по SIM 2")
                     : QStringLiteral("Не работает"));
        return;
    case HeldStage::SwitchingBack:
        item.seen =
            answeredText(item, held.answer)
            + (sim ? QStringLiteral(", возврат на SIM 1") : QStringLiteral(", выключается"));
        setState(item, StepState::Running);
        return;
    case HeldStage::BackUnconfirmed:
        item.seen = answeredText(item, held.answer);
        // The item fails even if the installer said it works, since the output may still be on or
        // SIM 2 still active.
        setState(item, StepState::Failed,
                 sim ? QStringLiteral("УОО не подтвердило возврат на SIM 1")
                     : QStringLiteral("УОО не подтвердило выключение"));
        return;
    case HeldStage::Done:
        item.seen = answeredText(item, held.answer)
                    + (sim ? QStringLiteral("; возврат на SIM 1 подтверждён УОО")
                           : QStringLiteral(", выключено"));
        setState(item, StepState::Passed);
        return;
    }
}

void WalkChecklist::updateKey(ChecklistItem& item, const ControlSession& session) const
{
    // One touch is enough, at any point of the session. The match is by subscriber number, not by
    // key code.
    const bool touched =
        std::any_of(session.keys.begin(), session.keys.end(),
                    [&](const SeenKey& key) { return key.subscriber == item.number; });
    item.seen = touched ? QStringLiteral("поднесён") : QString();
    item.todo = touched ? QString()
                        : QStringLiteral("%1: поднесите ключ к считывателю УОО").arg(item.title);
    setState(item, touched ? StepState::Passed : StepState::Running);
}

void WalkChecklist::flagUnknownKeys(const ControlSession& session)
{
    for (const SeenKey& key : session.keys) {
        // Subscriber 0 marks a touched key tied to no subscriber; the others are handled by
        // updateKey.
        if (key.subscriber != 0)
            continue;
        // update goes through the whole session each time, so without this check the same key
        // would gain another item on each call. The code tells unknown keys apart, as they share
        // number 0.
        const bool flagged =
            std::any_of(m_items.begin(), m_items.end(), [&](const ChecklistItem& i) {
                return i.kind == ChecklistKind::UnknownKey && i.keyCode == key.code;
            });
        if (flagged)
            continue;
        ChecklistItem item = makeItem(
            ChecklistKind::UnknownKey, 0,
            QStringLiteral("Ключ %1: не привязан к карточке").arg(keyCodeTypedText(key.code)));
        item.seen = QStringLiteral("поднесён");
        item.keyCode = key.code;
        setState(item, StepState::Failed, QStringLiteral("ключа нет в карточке"));
        m_items.push_back(item);
    }
}

void WalkChecklist::close()
{
    for (ChecklistItem& item : m_items) {
        // Cleared on finished items as well, so nothing is asked or awaited once the walk test is
        // over. A later update would recompute the states and undo this.
        item.awaitsAnswer = false;
        item.todo.clear();
        if (item.status.isFinished())
            continue;
        // The specific reason wins. An output still held gives "нет ответа установщика"; one
        // caught while switching has only its seen text and gives "проверен не полностью"; a key
        // never touched has neither and gives "не проверялся".
        QString reason = item.endReason;
        if (reason.isEmpty())
            reason = item.seen.isEmpty() ? QStringLiteral("не проверялся")
                                         : QStringLiteral("проверен не полностью");
        setState(item, StepState::Failed, reason);
    }
}

bool WalkChecklist::allPassed() const
{
    return std::all_of(m_items.begin(), m_items.end(), [](const ChecklistItem& item) {
        // Skipped items do not stand in the way of a pass, whereas allFinished also accepts failed
        // ones.
        return item.status.state == StepState::Passed || item.status.state == StepState::Skipped;
    });
}

bool WalkChecklist::allFinished() const
{
    return std::all_of(m_items.begin(), m_items.end(),
                       [](const ChecklistItem& item) { return item.status.isFinished(); });
}

QStringList WalkChecklist::waitingFor() const
{
    QStringList lines;
    for (const ChecklistItem& item : m_items) {
        // An output still switching has no request, so it is unfinished yet not listed: the
        // installer has nothing to do for it.
        if (!item.status.isFinished() && !item.todo.isEmpty())
            lines << item.todo;
    }
    return lines;
}

QString WalkChecklist::waitingLine() const
{
    QStringList waiting = waitingFor();
    // The held item's request is put separately as heldQuestion, so it is taken out here by its
    // text.
    if (const ChecklistItem* held = awaitingAnswer())
        waiting.removeAll(held->todo);
    return waiting.isEmpty() ? QString()
                             : QStringLiteral("Ожидается: ") + waiting.join(QStringLiteral("; "));
}

const ChecklistItem* WalkChecklist::awaitingAnswer() const
{
    const auto held = std::find_if(m_items.begin(), m_items.end(),
                                   [](const ChecklistItem& item) { return item.awaitsAnswer; });
    // Null when nothing is held. The pointer leads into m_items, so do not keep it across setCard,
    // which clears the list.
    return held == m_items.end() ? nullptr : &*held;
}

QString WalkChecklist::failuresText() const
{
    QStringList lines;
    for (const ChecklistItem& item : m_items) {
        // Unfinished items are not failures yet; they appear here, with their reason, only after
        // close.
        if (item.status.state == StepState::Failed)
            lines << item.title + QStringLiteral(": ") + item.status.reason;
    }
    return lines.join(QStringLiteral("; "));
}

}  // namespace k5t
