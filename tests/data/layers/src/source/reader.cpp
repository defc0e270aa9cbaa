#include "import/state.h"
