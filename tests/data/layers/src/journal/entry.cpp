#include "removal/remove.h"
