/*
 * Works out the editor's dependent values as plain functions: each takes the present choice by
 * value and returns the corrected one, touching no widget. A caller can compare the two to see
 * what has to change.
 */
#include "EditorDecisions.h"

#include "ProfileTexts.h"
#include "data/FirmwareGeneration.h"
#include "data/LoopType.h"

namespace k5t {

namespace {

bool isEntryLoop(int firstLoop)
{
    return firstLoop == loopItem(LoopType::Entry);
}

}  // namespace

// The first loop's type is left as chosen; the other values give way. With an entry loop first,
// first partition 2 becomes 0, while an ordinary second loop in partition 3 stays there. Without
// an entry loop, a second loop that depends on one is switched off and its partition is kept.
LoopChoice afterLoopTypeChosen(LoopChoice choice)
{
    if (isEntryLoop(choice.firstLoop)) {
        choice.firstPartition = 0;
        if (isBehindEntryLoop(choice.secondLoop))
            choice.secondPartition = 0;
    } else if (isBehindEntryLoop(choice.secondLoop)) {
        choice.secondLoop = loopItem(LoopType::Off);
    }
    return choice;
}

LoopChoice afterFirstPartitionChosen(LoopChoice choice)
{
    if (isEntryLoop(choice.firstLoop))
        choice.firstPartition = 0;
    return choice;
}

LoopChoice afterSecondPartitionChosen(LoopChoice choice)
{
    if (choice.secondLoop == loopItem(LoopType::PassThrough))
        choice.secondPartition = 0;
    return choice;
}

LoopChoice afterPartitionSupportChanged(LoopChoice choice, bool supported)
{
    if (!supported) {
        choice.firstPartition = 0;
        choice.secondPartition = 0;
    }
    return choice;
}

bool entryDelayEnabled(int firstLoop)
{
    return isEntryLoop(firstLoop);
}

GenerationView generationView(int generation)
{
    return {hasPartitions(generation), hasReserveConsole(generation)};
}

SmsControlsEnabled smsControlsEnabled(bool toNumber1, bool toNumber2)
{
    // One number is enough for the event kinds: true and false give true, false, true.
    return {toNumber1, toNumber2, toNumber1 || toNumber2};
}

QString profileDescription(int page, int item)
{
    return page == kBuzzerPage ? buzzerProfileText(item) : outputProfileText(item);
}

}  // namespace k5t
