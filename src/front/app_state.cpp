// The one AppState of the run and its work text.

#include "front/app_state.h"

namespace front {

AppState appState;
text::FixedText workText;

}  // namespace front
