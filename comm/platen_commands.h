// The platen commands: raising or lowering the platen (with when the new
// height applies) and moving the platen unit. Their operation codes reach the
// printer as their low byte, unchecked.
#pragma once

#include "comm/command_set.h"

namespace QzBidi::commands {

class AdjustPlatenHeight : public ResultCommand<"AdjustPlatenHeight"> {
 public:
  AdjustPlatenHeight(qzbidi_platen_height_t height, qzbidi_platen_height_timing_t timing)
      : height_(height), timing_(timing) {}
  RequestBytes CreateRequestPayload() const;

 private:
  qzbidi_platen_height_t height_;
  qzbidi_platen_height_timing_t timing_;
};

class DrivePlatenUnit : public ResultCommand<"DrivePlatenUnit"> {
 public:
  explicit DrivePlatenUnit(qzbidi_platen_unit_operation_t operation) : operation_(operation) {}
  RequestBytes CreateRequestPayload() const;

 private:
  qzbidi_platen_unit_operation_t operation_;
};

}  // namespace QzBidi::commands
