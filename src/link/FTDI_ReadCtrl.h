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
    enum class FrameVerdict { Ignored, Good, End, Fault };

    [[nodiscard]] PhaseResult queryVersion();
    [[nodiscard]] bool versionAnswerIsValid(std::uint32_t count) const;
    [[nodiscard]] ExchangeResult receiveImage();
    [[nodiscard]] FrameVerdict judgePoll(std::uint32_t count, std::int32_t& received);
};

}  // namespace k5t
