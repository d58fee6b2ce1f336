#pragma once

#include <QString>

// What the editor's rules decide, apart from any widget: from the values the user has chosen to
// which controls are enabled or shown and what the lists hold. The rules apply these to the
// editor's controls.
namespace k5t {

struct LoopChoice {
    int firstLoop = 0;
    int secondLoop = 0;
    int firstPartition = 0;
    int secondPartition = 0;

    friend bool operator==(const LoopChoice&, const LoopChoice&) = default;
};

// After the user picks either loop's type. An entry loop, and a pass-through loop behind it,
// always belong to partition 0; a pass-through loop needs an entry loop before it.
[[nodiscard]] LoopChoice afterLoopTypeChosen(LoopChoice choice);
// After the user picks a partition: an entry loop, or a pass-through loop, stays in partition 0.
[[nodiscard]] LoopChoice afterFirstPartitionChosen(LoopChoice choice);
[[nodiscard]] LoopChoice afterSecondPartitionChosen(LoopChoice choice);
// Without partition support every loop is in partition 0.
[[nodiscard]] LoopChoice afterPartitionSupportChanged(LoopChoice choice, bool supported);
// The entry delay means something only for an entry loop.
[[nodiscard]] bool entryDelayEnabled(int firstLoop);

struct GenerationView {
    bool partitionControlsShown;  // the partition lists, their label, the key table and the switch
    bool reserveSheetShown;
};

[[nodiscard]] GenerationView generationView(int generation);

struct SmsControlsEnabled {
    bool number1;
    bool number2;
    bool eventKinds;  // which events are sent: they matter while either number gets them

    friend bool operator==(const SmsControlsEnabled&, const SmsControlsEnabled&) = default;
};

[[nodiscard]] SmsControlsEnabled smsControlsEnabled(bool toNumber1, bool toNumber2);

// The description of the profile `item` chosen on output page `page` ("Out1", "Зуммер", "Out2").
inline constexpr int kBuzzerPage = 1;
[[nodiscard]] QString profileDescription(int page, int item);

}  // namespace k5t
