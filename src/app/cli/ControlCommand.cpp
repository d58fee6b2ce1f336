/*
 * Runs the control link for a set time on the Qt event loop, printing what the device answers and,
 * with --record, keeping the check in the journal. Options are read first, then the card's check
 * is prepared, and only then is the link started. Two timers drive the run: one takes results and
 * passes them to the recorder and the terminal, the other asks for the state. The first state
 * answer triggers the requested outputs and SIM. After the loop ends the link is stopped, the
 * check is stored and the exit status follows from the number of state answers.
 */
#include "ControlCommand.h"

#include "ChosenCable.h"
#include "CliOutput.h"
#include "StopOnInterrupt.h"
#include "commissioning/CheckKeptAsItGoes.h"
#include "commissioning/JournalCheckRecords.h"
#include "control/ControlDisplay.h"
#include "control/ControlSessionRecorder.h"
#include "control/FTDI_OstvanCtrl.h"
#include "data/HexText.h"
#include "link/JobTexts.h"
#include "platform/SerialD2xx.h"
#include "records/RecordsPlace.h"

#include <QCoreApplication>
#include <QTimer>

#include <optional>

namespace k5t::cli {

namespace {

constexpr int kDefaultSeconds = 10;
constexpr int kResultTickMs = 10;
constexpr int kStateRequestMs = 1000;

// The optionals keep "not asked" apart from a real value: an outputs byte of 00 is a valid request
// to switch everything off and must still be sent.
struct ControlOptions {
    int seconds = kDefaultSeconds;
    std::optional<std::uint8_t> outputs;
    std::optional<bool> simTwo;
    std::optional<QString> recordRow;
};

ControlOptions readOptions(const QCommandLineParser& parser)
{
    ControlOptions options;
    if (parser.isSet(QStringLiteral("seconds"))) {
        bool ok = false;
        options.seconds = parser.value(QStringLiteral("seconds")).toInt(&ok);
        // A run needs at least one second; text that is not a number is refused by the same
        // message.
        if (!ok || options.seconds < 1)
            throw UsageError{QStringLiteral("--seconds: целое число секунд, не меньше 1.")};
    }
    if (parser.isSet(QStringLiteral("set-outputs"))) {
        bool ok = false;
        const QString text = parser.value(QStringLiteral("set-outputs"));
        const uint value = text.toUInt(&ok, 16);
        // The length limit keeps the value within a byte, so the cast below loses nothing: "1F"
        // gives 31 and "5" gives 5, while "1FF" and "0x1F" are refused.
        if (!ok || text.size() > 2)
            throw UsageError{QStringLiteral("--set-outputs: байт выходов, две шестнадцатеричные "
                                            "цифры: %1")
                                 .arg(text)};
        options.outputs = static_cast<std::uint8_t>(value);
    }
    if (parser.isSet(QStringLiteral("sim"))) {
        const QString sim = parser.value(QStringLiteral("sim"));
        if (sim != QLatin1String("1") && sim != QLatin1String("2"))
            throw UsageError{QStringLiteral("--sim: 1 или 2.")};
        options.simTwo = sim == QLatin1String("2");
    }
    if (parser.isSet(QStringLiteral("record")))
        options.recordRow = parser.value(QStringLiteral("record"));
    return options;
}

// The bits a whole outputs byte means to switch: the five outputs always, the SIM when it changes
// the SIM, and the bits the program never sets when asked to (the device refuses those).
std::uint8_t commandedBits(std::uint8_t before, std::uint8_t outputs)
{
    // For example, when before and outputs agree on the SIM bit, outputs 0x25 gives 0x1F | 0 |
    // 0x20 = 0x3F. The XOR brings the SIM bit in only when the two bytes differ there, so an
    // unchanged SIM is not recorded as a command.
    constexpr std::uint8_t kOutputs = 0x1F;
    constexpr std::uint8_t kNeverSet = 0x60;
    const std::uint8_t sim = 1u << kSimSelectBit;
    return static_cast<std::uint8_t>(kOutputs | ((before ^ outputs) & sim) | (outputs & kNeverSet));
}

// The update must hold loopLines, which is dereferenced unchecked; takeResult calls this only when
// it does. Without a SIM number, SIM 1 is printed.
QString stateLine(const ControlUpdate& update, std::uint8_t outputs)
{
    return QStringLiteral("%1\t%2\tSIM %3\tвыходы %4")
        .arg((*update.loopLines)[0], (*update.loopLines)[1])
        .arg(update.simNumber.value_or(1))
        .arg(BytesToHexText(std::span(&outputs, 1)).trimmed());
}

// What a check given --record keeps: the recorder's bookkeeping, stored as it goes.
struct RecordedCheck {
    RecordedCheck(const Card& card, int row, const RecordsPlace& journal)
        : recorder(card, row, QDateTime::currentMSecsSinceEpoch()),
          records(journal, messages),
          kept(records)
    {}

    // The order of these members matters: records is built with messages, and kept is built with
    // records, so each must be declared before the one that uses it. As they refer to one another,
    // the struct has to stay where it was built.
    ControlSessionRecorder recorder;
    StderrMessageSink messages;
    JournalCheckRecords records;
    CheckKeptAsItGoes kept;
};

// The window's two timers without the window: one takes a result every 10 ms, the other asks for
// the state once a second while nothing is pending. With a check to record, it is kept as the
// window keeps it.
class ControlRun {
public:
    // The link starts and the first state is requested here, but results are taken only once the
    // event loop runs and the timers fire. The check is not owned, may be null and must outlive
    // the run.
    ControlRun(D2xx& driver, const ControlOptions& options, RecordedCheck* check)
        : m_worker(driver, m_clock), m_options(options), m_check(check)
    {
        QObject::connect(&m_resultTimer, &QTimer::timeout, [this] { takeResult(); });
        QObject::connect(&m_stateTimer, &QTimer::timeout, [this] { requestState(); });
        m_resultTimer.start(kResultTickMs);
        m_stateTimer.start(kStateRequestMs);
        m_worker.StartLink();
        m_worker.RequestState();
    }

    [[nodiscard]] int stateAnswers() const { return m_stateAnswers; }
    [[nodiscard]] ControlLink& link() { return m_worker; }
    void stop() { m_worker.StopLink(); }

private:
    void takeResult()
    {
        // This is how an interrupt ends the program: the handler only stops the link, and the next
        // tick, about 10 ms later, sees that and leaves the event loop.
        if (!m_worker.IsLinkRunning()) {  // stopped by Ctrl+C
            QCoreApplication::quit();
            return;
        }
        const ControlUpdate update = takeControlResult(m_worker, m_clock);
        if (m_check) {
            // The recorder takes the update first, because the session handed to kept on the next
            // line has to include it. This is done on every tick, even when there is nothing to
            // print.
            m_check->recorder.take(update, nowMs());
            m_check->kept.took(m_check->recorder.session(), nowMs());
        }
        if (!update.logLine.isEmpty())
            printLine(update.logLine);
        if (update.keyText)
            printLine(QStringLiteral("Ключ TM: ") + *update.keyText);  // as the window's field
        // Loop lines mark a state answer. The requested outputs wait for the first one and are
        // sent only then; the counter also tells controlCommand whether the device answered at
        // all.
        if (update.loopLines) {
            printLine(stateLine(update, m_worker.OutputsState()));
            if (++m_stateAnswers == 1)
                applyRequestedOutputs();
        }
    }
    void requestState()
    {
        // Waiting for an empty queue keeps requests from piling up when the device answers more
        // slowly than once a second.
        if (m_worker.PendingCount() == 0 && m_worker.IsLinkRunning())
            m_worker.RequestState();
    }
    void applyRequestedOutputs()
    {
        if (m_options.outputs) {
            // Read before SetOutputs, because commandedBits has to compare the requested byte with
            // the state that preceded it.
            const std::uint8_t before = m_worker.OutputsState();
            m_worker.SetOutputs(*m_options.outputs);
            commanded(commandedBits(before, *m_options.outputs));
        }
        // Applied after the outputs byte, so with both options given --sim has the last word on
        // the SIM. The state is asked for at once to show the result without waiting for the
        // timer.
        if (m_options.simTwo) {
            m_worker.SetSimSelect(*m_options.simTwo);
            commanded(1u << kSimSelectBit);
            m_worker.RequestState();
        }
    }
    void commanded(std::uint8_t bits)
    {
        // Called after the command was given, so OutputsState() is read with the command already
        // made, and bits says which of its bits were meant.
        if (m_check)
            m_check->recorder.outputsCommanded(m_worker.OutputsState(), bits, nowMs());
    }
    [[nodiscard]] qint64 nowMs() const { return m_clock.now().toMSecsSinceEpoch(); }

    RealClock m_clock;
    FTDI_OstvanCtrl m_worker;
    ControlOptions m_options;
    QTimer m_resultTimer;
    QTimer m_stateTimer;
    int m_stateAnswers = 0;
    RecordedCheck* m_check;
};

// Goes on with the card's check that was cut off, when there is one.
void resumeCheck(RecordedCheck& check, const Card& card, int row)
{
    // Without an earlier check the recorder is left as it was built, so the run simply records a
    // new one.
    std::optional<ControlSession> earlier = check.records.unfinishedCheck(card, row);
    if (!earlier) {
        printLine(QStringLiteral("Прерванной проверки нет, начата новая."));
        return;
    }
    // The number is copied out first, because the session is moved into the recorder on the next
    // line and is needed again for kept and the message.
    const qint64 id = earlier->id;
    check.recorder.resume(std::move(*earlier));
    check.kept.begin(id);
    printLine(QStringLiteral("resumed %1").arg(id));
}

// Stores the check as it ended; false when it could not be kept.
bool storeCheck(RecordedCheck& check)
{
    // The session is finished before it is handed to kept, so that what is stored carries its end
    // time.
    check.recorder.finish(QDateTime::currentMSecsSinceEpoch());
    if (!check.kept.ended(check.recorder.session()))
        return false;
    // A check the server could not take is numbered on this computer until it moves there.
    if (check.kept.checkId() > 0)
        printLine(QStringLiteral("recorded %1").arg(check.kept.checkId()));
    else
        printLine(
            QStringLiteral("Проверка сохранена на этом компьютере и будет перенесена на "
                           "сервер, как только он станет доступен."));
    return true;
}

}  // namespace

// --resume has an effect only together with --record; controlCommand does not look at it
// otherwise.
void addControlOptions(QCommandLineParser& parser)
{
    parser.addOption(
        {QStringLiteral("seconds"),
         QStringLiteral("Время контроля в секундах (по умолчанию %1).").arg(kDefaultSeconds),
         QStringLiteral("N")});
    parser.addOption({QStringLiteral("set-outputs"),
                      QStringLiteral("Байт выходов (шестнадцатеричный), передаваемый после первого "
                                     "ответа о состоянии."),
                      QStringLiteral("HEX")});
    parser.addOption(
        {QStringLiteral("sim"), QStringLiteral("Выбор SIM: 1 или 2."), QStringLiteral("1|2")});
    parser.addOption({QStringLiteral("resume"),
                      QStringLiteral("С --record: продолжить прерванную проверку карточки.")});
    parser.addOption({QStringLiteral("record"),
                      QStringLiteral("Записать проверку в журнал для карточки в строке СТРОКА."),
                      QStringLiteral("СТРОКА")});
}

int controlCommand(CliContext& context)
{
    const ControlOptions options = readOptions(context.parser);
    // Declared before the run, which holds a pointer to it, so that it is destroyed after the run.
    std::optional<RecordedCheck> recorded;
    if (options.recordRow) {
        const Card* card = context.cardInRow(*options.recordRow);
        // No message is needed here: cardInRow has already printed why the row cannot be used.
        if (!card)
            return ExitFailure;
        // toInt() needs no check here, because cardInRow has refused a malformed or out-of-range
        // row with a UsageError.
        recorded.emplace(*card, options.recordRow->toInt(), context.recordsPlace());
        if (context.parser.isSet(QStringLiteral("resume")))
            resumeCheck(*recorded, *card, options.recordRow->toInt());
    }
    SerialD2xx driver(context.parser.value(QStringLiteral("port")));
    ControlRun session(driver, options, recorded ? &*recorded : nullptr);

    // Ctrl+C ends the run the way closing the window does: the link stops and the cable closes.
    const StopOnInterrupt interrupt([](void* link) { static_cast<ControlLink*>(link)->StopLink(); },
                                    &session.link());
    QTimer::singleShot(options.seconds * 1000, Qt::PreciseTimer, [] { QCoreApplication::quit(); });
    QCoreApplication::exec();
    // Stops the link when the time ran out; after an interrupt it is stopped already. The event
    // loop has ended, so no timer adds to the session while it is stored.
    session.stop();

    // A check that never reached the device is not stored. When storing fails, the command fails
    // even if the device answered.
    if (recorded && reachedTheDevice(recorded->recorder.session()) && !storeCheck(*recorded))
        return ExitFailure;
    if (session.stateAnswers() == 0) {
        if (context.parser.isSet(QStringLiteral("port"))) {
            // NoCable is passed in as the assumed reason: if it comes back unchanged, the port had
            // no problem to report and only the general message below is printed.
            const QString problem = openFailureReason(context, JobText::NoCable);
            if (problem != JobText::NoCable)
                printError(problem);
        }
        if (recorded)
            printError(QStringLiteral("Проверка не записана: УОО не ответило."));
        printError(QStringLiteral("УОО не ответило на запрос состояния."));
        return ExitFailure;
    }
    // One state answer is enough for success, also when the run was cut short by Ctrl+C.
    return ExitOk;
}

}  // namespace k5t::cli
