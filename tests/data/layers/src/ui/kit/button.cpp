// The kit knows no window.
#include "ui/window.h"
