/*
 * Turns the state of the commissioning flow into a question with its possible answers, and turns
 * the chosen answer back into a call on the flow. A front end asks flowPrompt for the text and
 * choices, shows them, and hands the picked FlowAnswer to answerFlow. Nothing is stored here, so
 * after each answer the prompt has to be asked for again. Within one prompt the terminal keys must
 * differ, as they are what tells typed answers apart.
 */
#include "FlowPrompt.h"

#include "CommissioningFlow.h"

namespace k5t {

namespace {

const QString kYes = QStringLiteral("д");
const QString kNo = QStringLiteral("н");

// The item held on is asked of first, its answer that goes on first; what else is awaited
// follows. The walk test goes on while it waits, so nothing here holds it up.
FlowPrompt walkingPrompt(const CommissioningFlow& flow)
{
    FlowPrompt prompt;
    prompt.holdsUp = false;
    // Before the flow has a checklist the text stays empty, and the choice to end is still
    // offered.
    if (const auto& checklist = flow.checklist())
        prompt.text = checklist->waitingLine();
    const FlowChoice end{FlowAnswer::EndWalkTest, QStringLiteral("Закончить проверку"),
                         QStringLiteral("к")};
    const ChecklistItem* held = flow.heldItem();
    // With no output or SIM waiting for a verdict, ending the test is the one thing left to
    // answer.
    if (held == nullptr) {
        prompt.choices = {end};
        return prompt;
    }
    const bool sim = held->kind == ChecklistKind::Sim;
    // The question comes on its own line above the rest, for instance "Реле 1 включено. Работает?"
    // and below it "Ожидается: ...". waitingLine leaves out the held item, so it is not asked
    // about twice.
    prompt.text = heldQuestion(*held) + (prompt.text.isEmpty() ? QString() : u'\n' + prompt.text);
    prompt.choices = {
        {FlowAnswer::Works, sim ? QStringLiteral("Сообщение получено") : QStringLiteral("Работает"),
         kYes},
        {FlowAnswer::DoesNotWork,
         sim ? QStringLiteral("Не получено") : QStringLiteral("Не работает"), kNo},
        end};
    return prompt;
}

}  // namespace

FlowPrompt flowPrompt(const CommissioningFlow& flow)
{
    switch (flow.question()) {
    // The empty prompt keeps holdsUp at its default of true, so a caller recognises "no question"
    // by the missing text and choices, not by that flag.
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
        // The trailing true sets inEditor, so a front end without the card editor can tell that it
        // cannot carry this answer out.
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
    // Reached only by a value outside the enumerators. The switch has no default, which lets
    // compilers that warn about unhandled enumerators point at a newly added question.
    return {};
}

// The answer is not compared with the question now open, so pass only one taken from the current
// prompt's choices.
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
    case FlowAnswer::Works: flow.answerHeld(true); break;
    case FlowAnswer::DoesNotWork: flow.answerHeld(false); break;
    case FlowAnswer::EndWalkTest: flow.endWalkTest(); break;
    }
}

}  // namespace k5t
