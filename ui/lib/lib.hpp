// The toolkit's core: identities, the context and its frame begin, per-identity state, input and
// responses, the popup stack and node declaration.
#pragma once

#include "ui/lib/context.hpp"
#include "ui/lib/declare.hpp"
#include "ui/lib/event.hpp"
#include "ui/lib/id.hpp"
#include "ui/lib/input.hpp"
#include "ui/lib/node.hpp"
#include "ui/lib/popup.hpp"
#include "ui/lib/records.hpp"
#include "ui/lib/state.hpp"
