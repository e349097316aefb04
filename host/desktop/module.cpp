// The window module's entry table (host/common/modules.hpp).
#include "host/common/modules.hpp"
#include "host/desktop/desktop.hpp"

extern "C" const host::WindowModule intro_window_module = {&desktop::play, &desktop::sdlVersion};
