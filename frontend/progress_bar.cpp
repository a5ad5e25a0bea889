/*
 * Turns run events into control calls: range at the start, one step per stage, position 0 at the
 * end.
 */
#include "frontend/progress_bar.h"

namespace kesh {

void ProgressBarEvents::BatchStarted(const BatchStart& batch) {
    control_.SetStep(1);
    // 70,000 stages keep only their low 16 bits, an upper bound of 4,464.
    control_.SetRange(0, static_cast<uint16_t>(static_cast<uint64_t>(batch.total) & 0xFFFF));
}

void ProgressBarEvents::StageDone(const StageProgress& /*progress*/) {
    control_.Step();
}

void ProgressBarEvents::BatchDone() {
    control_.SetPosition(0);
}

}  // namespace kesh
