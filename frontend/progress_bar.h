// The dialogs' progress bar: a run's events turned into the operations of a standard
// progress control, which each dialog's toolkit carries out.
#pragma once

#include <cstdint>

#include "run/run.h"

namespace kesh {

// The four operations of a standard progress control.
class ProgressControl {
  public:
    virtual ~ProgressControl() = default;
    virtual void SetStep(int step) = 0;
    // Lower and upper bound, each 16 bits, as a standard progress control takes them.
    virtual void SetRange(uint16_t lower, uint16_t upper) = 0;
    virtual void Step() = 0;
    virtual void SetPosition(int position) = 0;
};

// Drives `control` as the dialog's bar follows a run: at the start of the batch a step of 1
// and the range 0 .. the batch's stages taken modulo 65536 (so a batch of more than 65535
// stages wraps, as the control's 16-bit bound does), one step per stage done, and the
// position 0 once the batch is done. A batch of no file sets the range 0 .. 0 and steps
// never.
class ProgressBarEvents final : public RunEvents {
  public:
    explicit ProgressBarEvents(ProgressControl& control) : control_(control) {}

    void BatchStarted(const BatchStart& batch) override;
    void StageDone(const StageProgress& progress) override;
    void BatchDone() override;

  private:
    ProgressControl& control_;
};

}  // namespace kesh
