#include "KeyWindows.h"

#include "emulator/OneWireEmulator.h"
#include "platform/OneWireReaders.h"

namespace k5t {

namespace {

// Long enough for four confirmations 300 ms apart, as a hand resting the key on the reader.
constexpr std::chrono::milliseconds kDemoTouch{1500};

}  // namespace

KeyWindows createKeyWindows(CardDatabase& database, MessageService& messages,
                            DialogRunner& dialogs, const Clock& clock, bool demo,
                            const OneWireBackendSpec& oneWire, QWidget* parent)
{
    KeyWindows windows;
    EmulatedOneWire* demoReader = nullptr;
    if (demo) {
        auto emulated = std::make_unique<EmulatedOneWire>();
        demoReader = emulated.get();
        windows.reader = std::move(emulated);
    } else {
        windows.reader = createOneWireReader(oneWire);
    }
    windows.enterKeyDialog =
        std::make_unique<TenterKeyDialog>(*windows.reader, clock, messages, dialogs, parent);
    if (demoReader) {
        windows.enterKeyDialog->setDemoKeyToucher(
            [demoReader] { demoReader->holdKey(demoKeyIdentifier(), kDemoTouch); });
    }
    windows.manualKeyDlg = std::make_unique<TmanualKeyDlg>(messages, dialogs, clock, parent);
    windows.keysForm = std::make_unique<TkeysForm>(database, *windows.enterKeyDialog,
                                                   *windows.manualKeyDlg, messages, parent);
    return windows;
}

}  // namespace k5t
