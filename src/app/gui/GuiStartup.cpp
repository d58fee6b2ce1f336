/*
 * Builds the services and windows in the order they depend on each other: base, records, hardware,
 * main window, then SecondaryWindows. The main window gets callbacks instead of finished windows.
 * A callback asks SecondaryWindows, which makes the window on the first call and returns the same
 * one later; commissioning differs, with a new window for each run. The callbacks hold a reference
 * to GuiServices, so it must stay in place while they can be called.
 */
#include "GuiStartup.h"

#include "CardBaseChoice.h"
#include "app/common/CardBases.h"
#include "ui/records/BaseChoiceDialog.h"
#include "ui/records/ConflictDialog.h"

#include <QCoreApplication>
#include <QProcess>
#include "commissioning/JournalCheckRecords.h"
#include "ui/commissioning/CardCheckReport.h"
#include "ui/commissioning/CommissioningWindow.h"
#include "ui/keys/KeyBinding.h"

namespace k5t {

SecondaryWindows::SecondaryWindows(GuiServices& services, HardwareRoot& hardware, TForm1& form1)
    : m_services(services), m_hardware(hardware), m_form1(form1)
{}

SecondaryWindows::~SecondaryWindows() = default;

TftdiDialog& SecondaryWindows::ftdiDialog()
{
    if (!m_ftdiDialog)
        m_ftdiDialog = std::make_unique<TftdiDialog>(&m_form1);
    return *m_ftdiDialog;
}

TForm2& SecondaryWindows::form2()
{
    if (!m_form2)
        m_form2 = std::make_unique<TForm2>(&m_form1);
    return *m_form2;
}

TForm4& SecondaryWindows::form4()
{
    if (!m_form4) {
        // The form comes first because attachCommissioning works on it. Both steps share one
        // check, so the pane is attached once, together with the form's making.
        m_form4 = std::make_unique<TForm4>(m_hardware.controlCable(), m_services.clock, &m_form1);
        m_commissioning =
            attachCommissioning(*m_form4, m_services.database,
                                std::make_unique<JournalCheckRecords>(
                                    m_services.base->recordsPlace(), m_services.messages),
                                m_services.dialogs, m_services.messages, m_services.clock,
                                m_hardware.demoDeviceKeyToucher());
    }
    return *m_form4;
}

KeyWindows& SecondaryWindows::keys()
{
    // One call makes the whole set of key windows, so keysForm alone tells whether they exist.
    if (!m_keys.keysForm) {
        m_keys = createKeyWindows(m_services.database, m_services.messages, m_services.dialogs,
                                  m_services.clock, m_hardware.keyReader(),
                                  m_hardware.demoKeyToucher(), &m_form1);
    }
    return m_keys;
}

// Lets the commissioning flow reach the main window through functions. Each reads the state when
// it is called, so the flow sees the card and the edits as they are then, not as they were when it
// was made.
CommissioningEditor SecondaryWindows::commissioningEditor()
{
    // form refers to the main window itself, so the lambdas that capture it stay valid after this
    // method returns, for as long as that window lives.
    TForm1& form = m_form1;
    CommissioningEditor editor;
    editor.currentSlot = [this] { return m_services.database.currentIndex; };
    editor.hasUnsavedEdits = [&form] { return form.isEditing(); };
    editor.showFailedField = [&form](const QString& name) { form.showFailedField(name); };
    editor.saveEdits = [&form] { return form.saveEditsInEditor(); };
    editor.fixInEditor = [&form] { form.fixFailedField(); };
    editor.cableSerial = [&form] { return form.chosenCableSerial(); };
    editor.addJournalEntry = m_services.records->windowRecords().addJournalEntry;
    return editor;
}

// Runs one commissioning session from start to end inside this call. Locals are destroyed in
// reverse order, so the window and its flow go before the records and the preview they were given.
void SecondaryWindows::runCommissioning()
{
    JournalCheckRecords records(m_services.base->recordsPlace(), m_services.messages);
    ReportPreview preview(m_services.dialogs, m_services.messages);
    auto flow = std::make_unique<CommissioningFlow>(
        m_services.database,
        CommissioningFlow::Devices{m_hardware.jobCable(), m_hardware.controlCable()},
        commissioningEditor(), records, m_services.messages, m_services.clock);
    CommissioningWindow window(
        std::move(flow), records, preview, m_services.clock,
        {m_hardware.demoDeviceLoopsAlarm(), m_hardware.demoDeviceKeyToucher()}, &m_form1);
    // keys() is called inside the lambda, so the key windows are not made until a key is actually
    // bound.
    window.setKeyBinder([this](const KeyCode& code) {
        return bindKeyToCard(m_services.database, m_services.database.currentIndex, code,
                             *keys().manualKeyDlg, m_services.messages);
    });
    // Set only while the modal loop runs. leaveCommissioning, called from within that loop, finds
    // the window through it, and finds null at other times.
    m_openCommissioning = &window;
    m_services.dialogs.run(window);
    m_openCommissioning = nullptr;
}

void SecondaryWindows::leaveCommissioning()
{
    if (m_openCommissioning == nullptr)
        return;
    // shutDown has to come first: reject ends the modal loop, after which runCommissioning
    // destroys the window together with its flow.
    m_openCommissioning->flow().shutDown();
    m_openCommissioning->reject();
}

int SecondaryWindows::madeCount() const
{
    // The key windows are made together and count as three: with them and the cable dialog made,
    // the result is 1 + 3 = 4.
    return int(m_ftdiDialog != nullptr) + int(m_form2 != nullptr) + int(m_form4 != nullptr)
           + (m_keys.keysForm ? 3 : 0);
}

namespace {

// Starts the program anew on the chosen base, once this window has closed as any exit does (it
// may refuse, to keep edits).
void chooseBase(GuiServices& services, TForm1& form1)
{
    BaseChoiceDialog dialog(&form1);
    // Starts from the base that a launch with these options would take, so a --db given now is
    // offered ahead of the remembered one.
    dialog.setChoice(startupBase(services.options));
    if (services.dialogs.run(dialog) != QDialog::Accepted)
        return;
    // Remembered before the window is asked to close, so the choice holds for a later start even
    // if the close is refused and no new process is launched.
    rememberBase(dialog.choice());
    if (!form1.close())
        return;
    QStringList arguments = services.options.otherArguments;
    // The new process is told the base outright, since startupBase puts --db ahead of the
    // remembered choice.
    arguments << QStringLiteral("--db") << dialog.choice();
    QProcess::startDetached(QCoreApplication::applicationFilePath(), arguments);
}

}  // namespace

// The assignment destroys an earlier base before the new one is attached. createWindows hands
// *base to GuiRecords and to signal connections, so a base has to be chosen before that call.
void GuiServices::useBase(std::unique_ptr<CardBase> chosen)
{
    base = std::move(chosen);
    base->attach(database);
}

void connectSharedBase(GuiServices& services, TForm1& form1)
{
    form1.setBaseChoiceOpener([&services, &form1] { chooseBase(services, form1); });
    CardBase& base = *services.base;
    QObject::connect(&base, &CardBase::reachabilityChanged, &form1, &TForm1::showBaseState);
    QObject::connect(&base, &CardBase::waitingStampsChanged, &form1, &TForm1::showOutbox);
    // The signals cover later changes only; stamps already waiting at start-up are shown by this
    // call.
    form1.showOutbox(base.waitingStamps(), {});
    base.setConflictResolver([&services, &form1](const CardConflict& conflict) {
        return askAboutConflict(services.dialogs, &form1, conflict);
    });
}

GuiWindows createWindows(GuiServices& services)
{
    // The card file is read on another core while the windows are made; the main window takes
    // the cards.
    if (!services.base)
        services.useBase(
            openCardBase(services.database.databaseFileName, CardBaseUser::Window).base);
    services.database.readAhead();
    GuiWindows windows;
    windows.caretRest = std::make_unique<CaretRest>();
    services.records = std::make_unique<GuiRecords>(services.database, *services.base,
                                                    services.clock, services.messages);
    windows.hardware = std::make_unique<HardwareRoot>(services.options, services.clock);
    windows.form1 = std::make_unique<TForm1>(services.database, services.messages, services.clock);
    windows.secondary =
        std::make_unique<SecondaryWindows>(services, *windows.hardware, *windows.form1);
    // Refers to the object on the heap, not to the local windows, so the callbacks that capture it
    // stay valid after windows is returned.
    SecondaryWindows& secondary = *windows.secondary;
    DialogRunner& dialogs = services.dialogs;
    windows.form1->setKeysWindowOpener(
        [&secondary, &dialogs] { dialogs.run(*secondary.keys().keysForm); });
    windows.form1->setControlWindowOpener(
        [&secondary, &dialogs] { dialogs.run(secondary.form4()); });
    // The accessors are passed as functions, so the cable dialog and TForm2 are made when a job
    // first asks for them.
    windows.form1->setJobWindows(
        windows.hardware->jobCable(),
        [&secondary]() -> TftdiDialog& { return secondary.ftdiDialog(); },
        [&secondary]() -> TForm2& { return secondary.form2(); }, dialogs);
    WindowRecords records = services.records->windowRecords();
    // The report reads the journal itself: the control window is not made for it.
    records.showCheckReport = [&services, form1 = windows.form1.get()](const Card& card, int row) {
        // form1 was captured as a plain pointer because the local windows is out of reach by the
        // time a report is asked for.
        showCardCheckReport(card, row, services.base->recordsPlace(), services.dialogs,
                            services.messages, services.clock, form1);
    };
    // records is moved away here, so showCheckReport has to be filled in before this line.
    windows.form1->setRecords(std::move(records));
    windows.form1->setCommissioningWindowOpener([&secondary] { secondary.runCommissioning(); });
    connectSharedBase(services, *windows.form1);
    if (services.options.demo)
        windows.form1->setWindowTitle(windows.form1->windowTitle() + QStringLiteral(" - Демо"));
    return windows;
}

void showMainWindow(GuiWindows& windows)
{
    // show comes first so that a message about an unreadable file does not precede the main
    // window.
    windows.form1->show();
    windows.form1->reportUnreadableDatabase();
}

}  // namespace k5t
