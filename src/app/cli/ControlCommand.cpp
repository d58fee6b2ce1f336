#include "ControlCommand.h"

#include "CliOutput.h"
#include "StopOnInterrupt.h"
#include "control/ControlDisplay.h"
#include "control/FTDI_OstvanCtrl.h"
#include "data/HexText.h"
#include "platform/SerialD2xx.h"

#include <QCoreApplication>
#include <QTimer>

#include <optional>

namespace k5t::cli {

namespace {

constexpr int kDefaultSeconds = 10;
constexpr int kResultTickMs = 10;
constexpr int kStateRequestMs = 1000;

struct ControlOptions {
    int seconds = kDefaultSeconds;
    std::optional<std::uint8_t> outputs;
    std::optional<bool> simTwo;
};

ControlOptions readOptions(const QCommandLineParser& parser)
{
    ControlOptions options;
    if (parser.isSet(QStringLiteral("seconds"))) {
        bool ok = false;
        options.seconds = parser.value(QStringLiteral("seconds")).toInt(&ok);
        if (!ok || options.seconds < 1)
            throw UsageError{QStringLiteral("--seconds: целое число секунд, не меньше 1.")};
    }
    if (parser.isSet(QStringLiteral("set-outputs"))) {
        bool ok = false;
        const QString text = parser.value(QStringLiteral("set-outputs"));
        const uint value = text.toUInt(&ok, 16);
        if (!ok || text.size() > 2)
            throw UsageError{QStringLiteral("--set-outputs: байт выходов, две шестнадцатеричные "
                                            "цифры: %1").arg(text)};
        options.outputs = static_cast<std::uint8_t>(value);
    }
    if (parser.isSet(QStringLiteral("sim"))) {
        const QString sim = parser.value(QStringLiteral("sim"));
        if (sim != QLatin1String("1") && sim != QLatin1String("2"))
            throw UsageError{QStringLiteral("--sim: 1 или 2.")};
        options.simTwo = sim == QLatin1String("2");
    }
    return options;
}

QString stateLine(const ControlUpdate& update, std::uint8_t outputs)
{
    return QStringLiteral("%1\t%2\tSIM %3\tвыходы %4")
        .arg((*update.loopLines)[0], (*update.loopLines)[1])
        .arg(update.simNumber.value_or(1))
        .arg(BytesToHexText(std::span(&outputs, 1)).trimmed());
}

// The window's two timers without the window: one takes a result every 10 ms, the other asks for
// the state once a second while nothing is pending.
class ControlSession {
public:
    ControlSession(D2xx& driver, const ControlOptions& options)
        : m_worker(driver, m_clock), m_options(options)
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
        if (!m_worker.IsLinkRunning()) {  // stopped by Ctrl+C
            QCoreApplication::quit();
            return;
        }
        const ControlUpdate update = takeControlResult(m_worker, m_clock.now().time());
        if (!update.logLine.isEmpty())
            printLine(update.logLine);
        if (update.keyText)
            printLine(QStringLiteral("Ключ TM: ") + *update.keyText);  // as the window's field
        if (update.loopLines) {
            printLine(stateLine(update, m_worker.OutputsState()));
            if (++m_stateAnswers == 1)
                applyRequestedOutputs();
        }
    }
    void requestState()
    {
        if (m_worker.PendingCount() == 0 && m_worker.IsLinkRunning())
            m_worker.RequestState();
    }
    void applyRequestedOutputs()
    {
        if (m_options.outputs)
            m_worker.SetOutputs(*m_options.outputs);
        if (m_options.simTwo) {
            m_worker.SetSimSelect(*m_options.simTwo);
            m_worker.RequestState();
        }
    }

    RealClock m_clock;
    FTDI_OstvanCtrl m_worker;
    ControlOptions m_options;
    QTimer m_resultTimer;
    QTimer m_stateTimer;
    int m_stateAnswers = 0;
};

}  // namespace

void addControlOptions(QCommandLineParser& parser)
{
    parser.addOption({QStringLiteral("seconds"),
                      QStringLiteral("Время контроля в секундах (по умолчанию %1).")
                          .arg(kDefaultSeconds),
                      QStringLiteral("N")});
    parser.addOption({QStringLiteral("set-outputs"),
                      QStringLiteral("Байт выходов (шестнадцатеричный), передаваемый после первого "
                                     "ответа о состоянии."),
                      QStringLiteral("HEX")});
    parser.addOption({QStringLiteral("sim"), QStringLiteral("Выбор SIM: 1 или 2."),
                      QStringLiteral("1|2")});
}

int controlCommand(CliContext& context)
{
    const ControlOptions options = readOptions(context.parser);
    SerialD2xx driver(context.parser.value(QStringLiteral("port")));
    ControlSession session(driver, options);

    // Ctrl+C ends the run the way closing the window does: the link stops and the cable closes.
    const StopOnInterrupt interrupt(
        [](void* link) { static_cast<ControlLink*>(link)->StopLink(); }, &session.link());
    QTimer::singleShot(options.seconds * 1000, Qt::PreciseTimer, [] { QCoreApplication::quit(); });
    QCoreApplication::exec();
    session.stop();

    if (session.stateAnswers() == 0) {
        printError(QStringLiteral("УОО не ответило на запрос состояния."));
        return ExitFailure;
    }
    return ExitOk;
}

}  // namespace k5t::cli
