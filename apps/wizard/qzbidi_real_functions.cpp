// The table of the real flat printer interface, for programs linked with the
// communication library.
#include "apps/wizard/qzbidi_functions.h"
#include "apps/wizard/qzbidi_wrap.h"

namespace vemra::wizard {

const QzBidiFunctions& realQzBidiFunctions() {
  static const QzBidiFunctions functions{
#define VEMRA_WIZARD_QZBIDI_REAL(name) &::qzbidi_##name,
      VEMRA_WIZARD_QZBIDI_FUNCTIONS(VEMRA_WIZARD_QZBIDI_REAL)
#undef VEMRA_WIZARD_QZBIDI_REAL
  };
  return functions;
}

QzBidiWrap::QzBidiWrap() : QzBidiWrap(realQzBidiFunctions()) {}

}  // namespace vemra::wizard
