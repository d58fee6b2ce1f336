#pragma once

#include "FTDI_Controller.h"

namespace k5t {

// The reading link: the same cable handling, with the read sequence in place of the write. On
// success the image read back is in image() and the firmware version in versionTextRead().
class FTDI_ReadCtrl final : public FTDI_Controller {
public:
    FTDI_ReadCtrl(D2xx& driver, Clock& clock);

protected:
    ExchangeResult Exchange() override;

private:
    [[nodiscard]] PhaseResult queryVersion();
    [[nodiscard]] bool versionAnswerIsValid(std::uint32_t count) const;
    [[nodiscard]] ExchangeResult receiveImage();
};

}  // namespace k5t
