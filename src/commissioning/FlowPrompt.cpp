#include "FlowPrompt.h"

#include "CommissioningFlow.h"

namespace k5t {

namespace {

const QString kYes = QStringLiteral("д");
const QString kNo = QStringLiteral("н");

FlowPrompt walkingPrompt(const CommissioningFlow& flow)
{
    FlowPrompt prompt;
    prompt.holdsUp = false;
    if (const auto& checklist = flow.checklist())
        prompt.text =
            QStringLiteral("Ожидается: ") + checklist->waitingFor().join(QStringLiteral("; "));
    prompt.choices = {{FlowAnswer::EndWalkTest, QStringLiteral("Закончить проверку"), kNo}};
    return prompt;
}

}  // namespace

FlowPrompt flowPrompt(const CommissioningFlow& flow)
{
    switch (flow.question()) {
    case FlowQuestion::None: return {};
    case FlowQuestion::SwitchOffLeft:
        return {QStringLiteral("Проверка прервалась; на УОО могли остаться включёнными выходы "
                               "или SIM 2"),
                {{FlowAnswer::SwitchOffLeft, QStringLiteral("Выключить"), kYes}}};
    case FlowQuestion::OfferResume:
        return {QStringLiteral("Выходы выключены. Продолжить прерванную проверку?"),
                {{FlowAnswer::Resume, QStringLiteral("Продолжить прерванную проверку"), kYes},
                 {FlowAnswer::StartAnew, QStringLiteral("Начать"), kNo}}};
    case FlowQuestion::SaveEdits:
        return {QStringLiteral("В редакторе есть несохранённые изменения. Сохранить их и "
                               "записать в УОО сохранённую карточку?"),
                {{FlowAnswer::SaveEdits, QStringLiteral("Сохранить и продолжить"), kYes}}};
    case FlowQuestion::FixCard:
        return {QStringLiteral("Поле с ошибкой выделено в редакторе."),
                {{FlowAnswer::FixInEditor, QStringLiteral("Исправить в редакторе"), kYes, true}}};
    case FlowQuestion::ConfirmMismatch:
        return {QStringLiteral("Записать карточку в УОО другой версии прошивки или сменить "
                               "версию карточки на версию УОО?"),
                {{FlowAnswer::WriteAnyway, QStringLiteral("Записать всё равно"), kYes},
                 {FlowAnswer::SwitchGeneration, QStringLiteral("Сменить версию карточки"),
                  QStringLiteral("с")}}};
    case FlowQuestion::Jumper:
        return {QStringLiteral("Снимите перемычку программирования, передёрните питание УОО и "
                               "нажмите «Продолжить»."),
                {{FlowAnswer::JumperRemoved, QStringLiteral("Продолжить"), kYes}}};
    case FlowQuestion::Walking: return walkingPrompt(flow);
    }
    return {};
}

void answerFlow(CommissioningFlow& flow, FlowAnswer answer)
{
    switch (answer) {
    case FlowAnswer::SwitchOffLeft: flow.switchOffLeft(); break;
    case FlowAnswer::Resume: flow.resume(); break;
    case FlowAnswer::StartAnew: flow.start(); break;
    case FlowAnswer::SaveEdits: flow.saveEditsAndGoOn(); break;
    case FlowAnswer::FixInEditor: flow.fixInEditor(); break;
    case FlowAnswer::WriteAnyway: flow.confirmMismatch(); break;
    case FlowAnswer::SwitchGeneration: flow.switchCardGeneration(); break;
    case FlowAnswer::JumperRemoved: flow.jumperRemoved(); break;
    case FlowAnswer::EndWalkTest: flow.endWalkTest(); break;
    }
}

}  // namespace k5t
