// The one AppState of the run and the two work texts.

#include "front/app_state.h"

namespace front {

AppState appState;
text::FixedText workText;

}  // namespace front
