#include "app.h"

// No batch can run before the workspace lands.
void App::_stop_batch() {}
